// Comparisons, leaves and arithmetic terms in the solver: a comparison of a
// term with a constant becomes one simple bound of the term's variable; a
// variable or constant leaf its solver variable; an operator node an
// auxiliary variable defined by one complex bound, asserted by a unit clause.
#include <cassert>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "add_tree_to_tovi.h"
#include "nodeop.h"
#include "corvel_parser.h"

namespace tovi_frontend {

namespace {

bmc_info permanentOrigin() { return bmc_info(/*init=*/false, /*trans=*/true, /*spec=*/false, /*unwind=*/false, 0, 0); }

// A constant whose interval is one double.
bool isPoint(const Node* node, double& value) {
  const Constant* c = dynamic_cast<const Constant*>(node);
  if (c == nullptr || c->getBV() == nullptr) return false;
  const double lo = c->getBV()->getLowerDouble();
  if (lo != c->getBV()->getUpperDouble()) return false;
  value = lo;
  return true;
}

[[noreturn]] void refuse(const char* text) {
  // These texts are matched by users' scripts: keep them as they are.
  std::cout.flush();
  std::cerr << text;
  corvel_exit(1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Leaves

Node* AddTreeToTovi::visit(Realvar* node) {
  assert(node->getBV() != nullptr && "a variable with its interval");
  var_stack_.push_back(ptv_->addRealVarNumber(keyOfVar(node), tovi_, node->getBV(), false));
  return node;
}

Node* AddTreeToTovi::visit(Integervar* node) {
  assert(node->getBV() != nullptr && "a variable with its interval");
  const ptv_key key = keyOfVar(node);
  if (!ptv_->isNumVarInserted(key)) {
    aux::integer lo, hi;
    if (integerEnds(node->getBV(), lo, hi) == int_fit::overflow)
      refuseWideInteger("the range of integer variable " + node->getName());
  }
  var_stack_.push_back(ptv_->addIntVarNumber(key, tovi_, node->getBV(), parser_quant_domain()));
  return node;
}

Node* AddTreeToTovi::visit(Realconst* node) {
  assert(node->getBV() != nullptr && "a constant with its interval");
  var_stack_.push_back(ptv_->addRealVarNumber(ptv_key(idOf(node), 0), tovi_, node->getBV(), true));
  return node;
}

Node* AddTreeToTovi::visit(Integerconst* node) {
  assert(node->getBV() != nullptr && "a constant with its interval");
  const ptv_key key(idOf(node), 0);
  if (!ptv_->isNumVarInserted(key)) {
    aux::integer lo, hi;
    if (integerEnds(node->getBV(), lo, hi) != int_fit::fits)
      refuseWideInteger("the integer constant " + std::to_string(node->getValue()));
  }
  var_stack_.push_back(ptv_->addIntVarNumber(key, tovi_, node->getBV(), parser_quant_domain()));
  return node;
}

// ---------------------------------------------------------------------------
// Comparisons

void AddTreeToTovi::translateComparison(Node* node, rel_op rel) {
  assert(node->getNodeSize() == 2 && "a comparison has two operands");
  Node* lhs = node->getChild(0);
  Node* rhs = node->getChild(1);
  assert(dynamic_cast<Constant*>(rhs) != nullptr && "the right side of a comparison is a constant");
  const ptv_key key = keyOf(node);
  current_rel_ = rel;
  Compexp* comp = static_cast<Compexp*>(node);
  if (only_to_lp_ && !comp->isSimpBound() && comp->isLinCon()) {
    // A linear term stands as one real variable bounded by its interval.
    const ptv_key lkey = dynamic_cast<Variable*>(lhs) != nullptr ? keyOfVar(lhs) : keyOf(lhs);
    constraint* con;
    if (ptv_->isConstraintInserted(key)) {
      con = ptv_->getConstraint(key);
    } else {
      variable* v = ptv_->findVariable(lkey);
      if (v == nullptr) {
        Term* t = dynamic_cast<Term*>(lhs);
        assert(t != nullptr && t->getBV() != nullptr && "a term with its interval");
        v = ptv_->addRealVarNumber(lkey, tovi_, t->getBV(), false);
      }
      con = ptv_->addConstraint(key, addSaveSimpBound(v, current_rel_, rhs));
    }
    assert(con != nullptr && "con != __null");
    constraint_stack_.push_back(con);
    return;
  }
  // The left term is translated on every visit, so the unit clauses of its
  // operators are added again where the origin rule asks for it.
  lhs->accept(this);
  assert(var_stack_.size() == 1 && "the left term leaves one variable");
  variable* v = var_stack_.back();
  var_stack_.pop_back();
  constraint* con = ptv_->isConstraintInserted(key)
                        ? ptv_->getConstraint(key)
                        : ptv_->addConstraint(key, addSaveSimpBound(v, current_rel_, rhs));
  constraint_stack_.push_back(con);
}

Node* AddTreeToTovi::visit(LTexp* node) {
  translateComparison(node, TOVI_LES);
  return node;
}
Node* AddTreeToTovi::visit(LTEexp* node) {
  translateComparison(node, TOVI_LEQ);
  return node;
}
Node* AddTreeToTovi::visit(GTexp* node) {
  translateComparison(node, TOVI_GRE);
  return node;
}
Node* AddTreeToTovi::visit(GTEexp* node) {
  translateComparison(node, TOVI_GEQ);
  return node;
}

constraint* AddTreeToTovi::addSaveSimpBound(variable* var, rel_op rel, Node* const_part) {
  Constant* c = dynamic_cast<Constant*>(const_part);
  assert(c != nullptr && "const_part is a constant");
  assert(rel != TOVI_EQU && "rel != TOVI_EQU");
  assert(c->getBV() != nullptr && "a constant with its interval");
  const MpfrBoundValue* bv = c->getBV();
  const double lo = bv->getLowerDouble();
  const double hi = bv->getUpperDouble();
  if (var->is_int()) {
    // For an integer x and a constant k strictly between the integers fl and
    // ce, x > k and x >= k mean x >= ce, x < k and x <= k mean x <= fl.  A
    // 128-bit enclosure of a constant that fits 32 bits never spans an
    // integer, so the rounding is exact for inexact constants too.
    aux::integer fl, ce;
    int_var* x = static_cast<int_var*>(var);
    if (integerEnds(bv, fl, ce) != int_fit::fits) {
      // Every value of a solver integer lies in the 32-bit range (an integer
      // declared without a range has it as its range), so a constant beyond
      // that range decides the bound for every value alike: x >= 2^31 holds
      // for none, as x > 2^31 - 1 does, x <= 2^31 for all.  The bounds at the
      // ends of the range state that without a wider value.
      constexpr aux::integer kMin = std::numeric_limits<aux::integer>::min();
      constexpr aux::integer kMax = std::numeric_limits<aux::integer>::max();
      const bool lower_side = rel == TOVI_GRE || rel == TOVI_GEQ;
      if (mpfr_cmp_si(bv->getLower(), kMax) > 0) {
        return lower_side ? tovi_->add_int_sb(x, TOVI_GRE, kMax) : tovi_->add_int_sb(x, TOVI_LEQ, kMax);
      }
      if (mpfr_cmp_si(bv->getUpper(), kMin) < 0) {
        return lower_side ? tovi_->add_int_sb(x, TOVI_GEQ, kMin) : tovi_->add_int_sb(x, TOVI_LES, kMin);
      }
      refuseWideInteger("a bound of an integer variable");
    }
    if (fl == ce) return tovi_->add_int_sb(x, rel, fl);
    if (rel == TOVI_GRE || rel == TOVI_GEQ) return tovi_->add_int_sb(x, TOVI_GEQ, ce);
    return tovi_->add_int_sb(x, TOVI_LEQ, fl);
  }
  assert(var->is_real() && "a comparison bounds an integer or a real variable");
  real_var* x = static_cast<real_var*>(var);
  if (lo == hi) return tovi_->add_real_sb(x, rel, lo);
  // Not one double: o = x - cv, with cv the constant's variable, and o rel 0.
  variable* cv = getConstRealVar(c);
  mpfr_t xl, xu;
  mpfr_inits2(MpfrBoundValue::kPrecision, xl, xu, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(xl, x->_init_lb, MPFR_RNDD);
  mpfr_set_d(xu, x->_init_ub, MPFR_RNDU);
  MpfrBoundValue x_range(xl, xu, x->_init_lb_strict, x->_init_ub_strict);
  mpfr_clears(xl, xu, static_cast<mpfr_ptr>(nullptr));
  MpfrBoundValue* diff = mpfrboundop::subBound(&x_range, c->getBV());
  const real_range r = realEnds(diff);
  delete diff;
  real_var* o = tovi_->add_real_var_range(r.lb, r.ub, r.lb_strict, r.ub_strict);
  constraint* def = tovi_->add_cb_sub(o, TOVI_EQU, x, cv);
  tovi_->add_clause(std::vector<constraint*>{def}, /*is_problem=*/true, permanentOrigin(),
                    /*choose_watches=*/false, /*may_backjump=*/false);
  return tovi_->add_real_sb(o, rel, 0.0);
}

// ---------------------------------------------------------------------------
// Operators

bool AddTreeToTovi::auxIsInteger(term_op op, const std::vector<variable*>& args) const {
  if (!isBinaryGroup(op)) return false;
  return args[0]->is_int() && args[1]->is_int();
}

complex_bound* AddTreeToTovi::makeCb(term_op op, Term* node, variable* aux, const std::vector<variable*>& args,
                                     int32_t n) {
  constraint* cb = nullptr;
  switch (op) {
    case term_op::add:
      cb = tovi_->add_cb_add(aux, TOVI_EQU, args[0], args[1]);
      break;
    case term_op::sub:
      cb = tovi_->add_cb_sub(aux, TOVI_EQU, args[0], args[1]);
      break;
    case term_op::mult: {
      // A factor that is one double scales the other operand; any other
      // constant factor takes part through its constant variable.
      double k;
      Node* c0 = node->getChild(0);
      Node* c1 = node->getChild(1);
      if (dynamic_cast<Constant*>(c0) != nullptr) {
        cb = isPoint(c0, k) ? tovi_->add_cb_cmul(aux, TOVI_EQU, args[1], k)
                            : tovi_->add_cb_mult(aux, TOVI_EQU, args[0], args[1]);
      } else if (isPoint(c1, k)) {
        cb = tovi_->add_cb_cmul(aux, TOVI_EQU, args[0], k);
      } else {
        cb = tovi_->add_cb_mult(aux, TOVI_EQU, args[0], args[1]);
      }
      break;
    }
    case term_op::min:
      cb = tovi_->add_cb_min(aux, TOVI_EQU, args[0], args[1]);
      break;
    case term_op::max:
      cb = tovi_->add_cb_max(aux, TOVI_EQU, args[0], args[1]);
      break;
    case term_op::minus:
      cb = tovi_->add_cb_cmul(aux, TOVI_EQU, args[0], -1.0);
      break;
    case term_op::abs:
      cb = tovi_->add_cb_abs(aux, TOVI_EQU, args[0]);
      break;
    case term_op::exp:
      cb = tovi_->add_cb_exp(aux, TOVI_EQU, args[0]);
      break;
    case term_op::sin:
      cb = tovi_->add_cb_sin(aux, TOVI_EQU, args[0]);
      break;
    case term_op::cos:
      cb = tovi_->add_cb_cos(aux, TOVI_EQU, args[0]);
      break;
    case term_op::pow:
      cb = tovi_->add_cb_pow(aux, TOVI_EQU, args[0], n);
      break;
    case term_op::nrt:
      cb = tovi_->add_cb_nrt(aux, TOVI_EQU, args[0], n);
      break;
  }
  return static_cast<complex_bound*>(cb);
}

void AddTreeToTovi::translateOperator(Term* node, term_op op) {
  const std::size_t operands = isBinaryGroup(op) || isExponentOp(op) ? 2 : 1;
  assert(node->getNodeSize() == operands && "an operator with the wrong number of operands");
  int32_t n = 0;
  if (isExponentOp(op)) {
    Integerconst* e = dynamic_cast<Integerconst*>(node->getChild(1));
    assert(e != nullptr && "the exponent is an integer constant");
    aux::integer lo, hi;
    if (integerEnds(e->getBV(), lo, hi) != int_fit::fits)
      refuseWideInteger("the exponent " + std::to_string(e->getValue()));
    n = static_cast<int32_t>(e->getValue());
  }
  const ptv_key key = keyOf(node);
  if (node->isConstTerm()) {
    var_stack_.push_back(getConstRealVar(node));
    return;
  }
  const std::size_t visited = isExponentOp(op) ? 1 : operands;
  for (std::size_t i = 0; i < visited; ++i) node->getChild(static_cast<unsigned>(i))->accept(this);
  assert(var_stack_.size() >= visited && "each operand leaves one variable");
  args_.assign(var_stack_.end() - static_cast<std::ptrdiff_t>(visited), var_stack_.end());
  var_stack_.resize(var_stack_.size() - visited);

  complex_bound* cb;
  variable* aux;
  Compexp* parent = dynamic_cast<Compexp*>(node->getParentNode());
  if (isLinearRoadOp(op) && parent != nullptr && parent->isLinCon()) {
    aux = getRealVarOfNode(node);
    cb = ptv_->isConstraintInserted(key) ? static_cast<complex_bound*>(ptv_->getConstraint(key))
                                         : static_cast<complex_bound*>(ptv_->addConstraint(key, makeCb(op, node, aux, args_, n)));
  } else if (ptv_->isConstraintInserted(key)) {
    cb = static_cast<complex_bound*>(ptv_->getConstraint(key));
    assert(ptv_->isNumVarInserted(key) && "a defined term has its variable");
    aux = ptv_->findVariable(key);
  } else {
    if (isBinaryGroup(op)) assert(!ptv_->isNumVarInserted(key) && "a new term has no variable yet");
    assert(node->getBV() != nullptr && "a term with its interval");
    aux::integer lo, hi;
    // An integer result whose range leaves the 32-bit integers is kept in a
    // real variable: the range then encloses every value instead of wrapping.
    if (auxIsInteger(op, args_) && integerEnds(node->getBV(), lo, hi) == int_fit::fits)
      aux = ptv_->addIntVarNumber(key, tovi_, node->getBV(), parser_quant_domain());
    else
      aux = ptv_->addRealVarNumber(key, tovi_, node->getBV(), false);
    cb = makeCb(op, node, aux, args_, n);
    ptv_->addConstraint(key, cb);
  }
  if (!isCbAdded(cb)) {
    markCbAdded(cb);
    clauseOf({cb});
    addBuiltClause();
  }
  var_stack_.push_back(aux);
}

#define OSPREL_OPERATOR_VISIT(C, OP)     \
  Node* AddTreeToTovi::visit(C* node) {  \
    translateOperator(node, term_op::OP); \
    return node;                         \
  }
OSPREL_OPERATOR_VISIT(Addexp, add)
OSPREL_OPERATOR_VISIT(Subexp, sub)
OSPREL_OPERATOR_VISIT(Multexp, mult)
OSPREL_OPERATOR_VISIT(Minexp, min)
OSPREL_OPERATOR_VISIT(Maxexp, max)
OSPREL_OPERATOR_VISIT(Minusexp, minus)
OSPREL_OPERATOR_VISIT(Absexp, abs)
OSPREL_OPERATOR_VISIT(Expexp, exp)
OSPREL_OPERATOR_VISIT(Sinusexp, sin)
OSPREL_OPERATOR_VISIT(Cosinusexp, cos)
OSPREL_OPERATOR_VISIT(Powerexp, pow)
OSPREL_OPERATOR_VISIT(Nrtexp, nrt)
#undef OSPREL_OPERATOR_VISIT

// ---------------------------------------------------------------------------
// Refused term nodes

Node* AddTreeToTovi::visit(Odeexp* node) {
  refuse("Visitor AddTreeToTovi is not supporting Odeexp!!\n");
  return node;
}
Node* AddTreeToTovi::visit(Lnexp* node) {
  refuse("Visitor AddTreeToTovi is not supporting Lnexp !!\n");
  return node;
}
Node* AddTreeToTovi::visit(Polynomexp* node) {
  refuse("Visitor AddTreeToTovi is not supporting Polynomexp !!\n");
  return node;
}
Node* AddTreeToTovi::visit(Iteexp* node) {
  refuse("Visitor AddTreeToTovi is not supporting Iteexp!!\n");
  return node;
}
Node* AddTreeToTovi::visit(Flowinvarexp* node) { return Visitor::visit(node); }

// Preprocessing leaves none of these in a formula.
Node* AddTreeToTovi::visit(Divexp* node) {
  assert(false && "AddTreeToTovi: division");
  return node;
}
Node* AddTreeToTovi::visit(Term* node) {
  assert(false && "AddTreeToTovi: abstract Term");
  return node;
}
Node* AddTreeToTovi::visit(Variable* node) {
  assert(false && "AddTreeToTovi: abstract Variable");
  return node;
}
Node* AddTreeToTovi::visit(EQexp* node) {
  assert(false && "AddTreeToTovi: equation");
  return node;
}
Node* AddTreeToTovi::visit(NEQexp* node) {
  assert(false && "AddTreeToTovi: disequation");
  return node;
}

}  // namespace tovi_frontend
