// The translation visitor: construction, the unwinding protocol with which
// the driver asks for the problem variables, initial states, transitions and
// target of given steps, the naming of the instances, and the helpers the
// node translation shares.
#include "add_tree_to_tovi.h"

#include <cassert>
#include <cstdlib>
#include <iostream>

#include "nodeop.h"

namespace tovi_frontend {

namespace {

// A clause that holds at every depth: it never depends on the target, so
// the solver's reset between depths keeps it.
bmc_info permanentOrigin() { return bmc_info(/*init=*/false, /*trans=*/true, /*spec=*/false, /*unwind=*/false, 0, 0); }

}  // namespace

void refuseWideInteger(const std::string& what) {
  std::cout.flush();
  std::cerr << "Visitor AddTreeToTovi: " << what << " does not fit the solver's 32-bit integers.\n";
  corvel_exit(1);
}

AddTreeToTovi::AddTreeToTovi(CORVELParseTree* tree, bool /*unused*/, bool only_to_lp)
    : p_tree_(tree),
      tovi_(nullptr),
      bool_varmap_(tree->getBooleVarmap()),
      int_varmap_(tree->getIntVarmap()),
      float_varmap_(tree->getFloatVarmap()),
      ptv_(new PairToVar()),
      current_index_(0),
      bmc_info_(),
      current_rel_(TOVI_GEQ),
      current_depth_(-1),
      only_to_lp_(only_to_lp),
      declared_read_(false) {
  ptv_->state_var_ids_ = tree->primed_var_ids_;
  ptv_->problem_var_ids_ = tree->declared_var_ids_;
}

AddTreeToTovi::~AddTreeToTovi() {
  delete ptv_;
  for (auto& entry : candidate_solution_) delete entry.second;
  for (declared_var& d : declared_) delete d.range;
  mpfr_free_cache();
}

void AddTreeToTovi::reset() {
  assert(ptv_ != nullptr && "ptv_ != __null");
  delete ptv_;
  ptv_ = new PairToVar();
  ptv_->state_var_ids_ = p_tree_->primed_var_ids_;
  ptv_->problem_var_ids_ = p_tree_->declared_var_ids_;
  constraint_stack_.clear();
  var_stack_.clear();
  negation_cache_.clear();
}

uint64_t AddTreeToTovi::idOf(Node* node) {
  // The same id nodeop::give_id gives a node that is no variable, without
  // its three type tests on every visit.
  const uint64_t id = node->getNodeId();
  return id != 0 ? id : nodeop::give_id(bool_varmap_, int_varmap_, float_varmap_, node);
}

ptv_key AddTreeToTovi::keyOf(Node* node) { return ptv_key(idOf(node), node->getInstanceId() + current_index_); }

ptv_key AddTreeToTovi::keyOfVar(Node* node) {
  const uint64_t id = nodeop::give_id(bool_varmap_, int_varmap_, float_varmap_, node);
  return ptv_key(id, node->getInstanceId() + current_index_);
}

void AddTreeToTovi::checkPartEntry() const {
  assert(tovi_ != nullptr && "tovi_ != __null");
  assert(constraint_stack_.empty() && "constraint_stack_.empty()");
}

Boolconst* AddTreeToTovi::partConstant(Node* root) { return dynamic_cast<Boolconst*>(root); }

constraint* AddTreeToTovi::translatePart(Node* root) {
  root->accept(this);
  assert(constraint_stack_.size() == 1 && "constraint_stack_.size() == 1");
  constraint* c = constraint_stack_.back();
  constraint_stack_.pop_back();
  return c;
}

// ---------------------------------------------------------------------------
// Declared variables

void AddTreeToTovi::readDeclaredVars() {
  if (declared_read_) return;
  declared_read_ = true;
  std::vector<Node*>* bounds = p_tree_->getBounds();
  std::vector<parser_quant_domain>* quant = p_tree_->getBoundsQuantInfos();
  assert(bounds->size() == quant->size() && "bounds->size() == bounds_quant_infos->size()");
  // Each side is an integer, a fraction, or an infinite marker (a zero
  // denominator), so the declared range is built exactly from fractions.
  auto fraction = [](Node* side, int64_t& num, int64_t& den) {
    if (auto* i = dynamic_cast<Integerconst*>(side)) {
      num = i->getValue();
      den = 1;
      return;
    }
    auto* r = dynamic_cast<Realconst*>(side);
    assert(r != nullptr && "a declared side is an integer or a rational constant");
    num = r->getNumerator();
    den = r->getDenominator();
  };
  for (std::size_t i = 0; i + 1 < bounds->size(); i += 2) {
    Node* lower = (*bounds)[i];
    Node* upper = (*bounds)[i + 1];
    Node* var = lower->getChild(1);
    declared_var d;
    d.id = nodeop::give_id(bool_varmap_, int_varmap_, float_varmap_, var);
    assert(d.id != 0 && "id != 0");
    d.is_int = dynamic_cast<Integervar*>(var) != nullptr;
    d.name = static_cast<Variable*>(var)->getName();
    int64_t ln, ld, un, ud;
    fraction(lower->getChild(0), ln, ld);
    fraction(upper->getChild(1), un, ud);
    d.range = new MpfrBoundValue(ln, ld, un, ud);
    d.dom = (*quant)[i];
    declared_.push_back(std::move(d));
  }
}

void AddTreeToTovi::addDeclaredInt(const ptv_key& key, MpfrBoundValue* range, const parser_quant_domain& dom,
                                   const std::string& name) {
  variable* existing = ptv_->findVariable(key);
  if (existing == nullptr) {
    aux::integer lo, hi;
    if (integerEnds(range, lo, hi) == int_fit::overflow) refuseWideInteger("the declared range of " + name);
    ptv_->addIntVarNumber(key, tovi_, range, dom);
    return;
  }
  ptv_->addIntVarNumber(key, tovi_, range, parser_quant_domain());  // widens the step range
  if (!dom.was_initialized() || existing->is_quant_var()) return;
  // A visit met this instance before its step became a transition input and
  // made it plain (a primed variable, or a variable of the initial states or
  // of the target at the deepest step).  Now that its step's transition is
  // part of the unwinding, it needs its quantifier, in prefix order among
  // the variables of its step: a new quantified variable takes the key and
  // the plain one, which constraints already name, is tied to it.
  variable* quantified;
  if (dom.is_existential())
    quantified = tovi_->add_exist_var(dom.get_values());
  else if (dom.is_universal())
    quantified = tovi_->add_forall_var(dom.get_values());
  else
    quantified = tovi_->add_random_var(dom.get_values());
  ptv_->replaceVariable(key, quantified);
  constraint* tie = tovi_->add_cb_cmul(existing, TOVI_EQU, quantified, 1.0);
  tovi_->add_clause(std::vector<constraint*>{tie}, /*is_problem=*/true, permanentOrigin(),
                    /*choose_watches=*/false, /*may_backjump=*/false);
}

void AddTreeToTovi::addProblemVariables(int64_t k, uint64_t n) {
  assert(tovi_ != nullptr && "tovi_ != __null");
  const int64_t end = k + static_cast<int64_t>(n);
  for (const auto& entry : *bool_varmap_) {
    const uint64_t id = entry.second;
    assert(id != 0 && "id != 0");
    for (int64_t s = k; s < end; ++s) ptv_->addLit(ptv_key(id, s), false, tovi_);
  }
  readDeclaredVars();
  for (int64_t s = k; s < end; ++s) {
    for (declared_var& d : declared_) {
      const ptv_key key(d.id, s);
      if (d.is_int)
        addDeclaredInt(key, d.range, d.dom, d.name);
      else
        ptv_->addRealVarNumber(key, tovi_, d.range, false);
    }
  }
}

// ---------------------------------------------------------------------------
// Formula parts

void AddTreeToTovi::addInitial(int64_t k) {
  checkPartEntry();
  current_index_ = k;
  bmc_info_ = bmc_info(/*init=*/true, /*trans=*/false, /*spec=*/false, /*unwind=*/false, 0, 0);
  std::vector<Node*>& parts = *p_tree_->getTree();
  if (Boolconst* b = partConstant(parts[0])) {
    if (parts.size() == 1) {
      std::cout << "Problem formula is simplified to ";
    } else {
      assert(parts.size() == 3 && "p_tree_->getTree()->size() == 3");
      std::cout << "Initial state of the BMC-Problem is simplified to ";
    }
    if (b->getValue()) {
      std::cout << "True\n";
    } else {
      std::cout << "False\n";
      addClause(constraint_stack_);
    }
    return;
  }
  constraint* whole = translatePart(parts[0]);
  clauseOf({whole});
  addBuiltClause();
}

void AddTreeToTovi::addTrans(int64_t k, uint64_t n) {
  checkPartEntry();
  current_index_ = k;
  bmc_info_ = bmc_info(/*init=*/false, /*trans=*/true, /*spec=*/false, /*unwind=*/false, 0, 0);
  Node* part = (*p_tree_->getTree())[1];
  if (Boolconst* b = partConstant(part)) {
    std::cout << "Transition relation of the BMC-Problem is simplified to ";
    if (b->getValue()) {
      std::cout << "True\n";
    } else {
      std::cout << "False\n";
      // No step, no transition: an unwinding of depth 0 does not contain the
      // relation, so its falseness must not make that depth unsatisfiable.
      if (n > 0) addClause(constraint_stack_);
    }
    return;
  }
  for (uint64_t i = 0; i < n; ++i) {
    constraint* step = translatePart(part);
    clauseOf({step});
    addBuiltClause();
    ++current_index_;
  }
}

void AddTreeToTovi::addTarget(int64_t k, uint64_t n) {
  current_depth_ = k + static_cast<int64_t>(n) - 1;
  checkPartEntry();
  current_index_ = k;
  bmc_info_ = bmc_info(/*init=*/false, /*trans=*/false, /*spec=*/true, /*unwind=*/false, 0, 0);
  Node* part = (*p_tree_->getTree())[2];
  if (Boolconst* b = partConstant(part)) {
    std::cout << "Target state of the BMC-Problem is simplified to ";
    if (b->getValue()) {
      std::cout << "True\n";
    } else {
      std::cout << "False\n";
      addClause(constraint_stack_);
    }
    return;
  }
  std::vector<constraint*> at_some_step;
  for (uint64_t i = 0; i < n; ++i) {
    at_some_step.push_back(translatePart(part));
    ++current_index_;
  }
  addClause(at_some_step);
}

void AddTreeToTovi::setVariableNames() {
  VariableCNodeMap* defines = p_tree_->getDefineMap();
  auto name_all = [&](Variable_id_map* map, bool boolean) {
    for (const auto& entry : *map) {
      if (defines->isInserted(entry.first)) continue;
      for (int64_t s = ptv_->min_step_; s <= ptv_->max_step_; ++s) {
        const ptv_key key(entry.second, s);
        variable* v = boolean ? ptv_->findLitVar(key) : ptv_->findVariable(key);
        if (v == nullptr) continue;
        v->_name = entry.first;
        v->_index = static_cast<aux::integer>(s);
      }
    }
  };
  name_all(bool_varmap_, true);
  name_all(int_varmap_, false);
  name_all(float_varmap_, false);
}

bool AddTreeToTovi::isProblemSimplifiedToFalse() {
  std::vector<Node*>& parts = *p_tree_->getTree();
  auto is_false = [](Node* part) {
    Boolconst* b = partConstant(part);
    return b != nullptr && !b->getValue();
  };
  if (parts.size() == 1) {
    if (!is_false(parts[0])) return false;
    std::cout << "Problem formula has been simplified to False\n";
    return true;
  }
  assert(parts.size() == 3 && "p_tree_->getTree()->size() == 3");
  static const char* const kTexts[3] = {"Initial state has been simplified to False\n",
                                        "Transition relation has been simplified to False\n",
                                        "Target state has been simplified to False\n"};
  for (int i = 0; i < 3; ++i) {
    if (is_false(parts[i])) {
      std::cout << kTexts[i];
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Shared helpers

rel_op AddTreeToTovi::invertRelOp(rel_op to_invert) {
  assert(to_invert != TOVI_EQU && "to_invert != TOVI_EQU");
  switch (to_invert) {
    case TOVI_GRE: return TOVI_LEQ;
    case TOVI_GEQ: return TOVI_LES;
    case TOVI_LES: return TOVI_GEQ;
    default: return TOVI_GRE;
  }
}

variable* AddTreeToTovi::getConstRealVar(Term* node) {
  assert(node->isConstTerm() && "node->isConstTerm()");
  assert(node->getBV() != nullptr && "node->getBV() != __null");
  return ptv_->addRealVarNumber(ptv_key(idOf(node), 0), tovi_, node->getBV(), true);
}

variable* AddTreeToTovi::getRealVarOfNode(Node* node) {
  const ptv_key key = keyOf(node);
  if (variable* v = ptv_->findVariable(key)) return v;
  Term* term = dynamic_cast<Term*>(node);
  assert(term != nullptr && term->getBV() != nullptr && "a term with its interval");
  return ptv_->addRealVarNumber(key, tovi_, term->getBV(), false);
}

void AddTreeToTovi::markCbAdded(complex_bound* cb) {
  // Under the target origin the unit clause is dropped with the target at
  // the next depth, so the bound must get it again at its next visit.
  if (bmc_info_.is_init || bmc_info_.is_trans) added_cbs_.insert(cb);
}

std::pair<double, double> AddTreeToTovi::getSafeBounds(const std::pair<long, long>& fraction) {
  mpfr_t num, den, q;
  mpfr_inits2(128, num, den, q, static_cast<mpfr_ptr>(nullptr));
  int test = mpfr_set_si(num, fraction.first, MPFR_RNDN);
  assert(test == 0 && "test == 0");
  test = mpfr_set_si(den, fraction.second, MPFR_RNDN);
  assert(test == 0 && "test == 0");
  (void)test;
  mpfr_div(q, num, den, MPFR_RNDD);
  const double lo = mpfr_get_d(q, MPFR_RNDD);
  mpfr_div(q, num, den, MPFR_RNDU);
  const double hi = mpfr_get_d(q, MPFR_RNDU);
  mpfr_clears(num, den, q, static_cast<mpfr_ptr>(nullptr));
  return std::make_pair(lo, hi);
}

}  // namespace tovi_frontend
