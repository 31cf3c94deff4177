// The translation of a formula tree into the solver: the instance map, the
// Tseitin clauses of every connective against their truth tables, simple
// and complex bounds, the unwinding protocol, and whole models solved
// against hand-computed probabilities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <functional>
#include <limits>
#include <map>

#include "corvel_test_support.h"
#include "translation_test_util.h"

using namespace translation_test;

namespace {

MpfrBoundValue* iv(int64_t lo, int64_t hi) { return new MpfrBoundValue(lo, 1, hi, 1); }

parser_quant_domain domain(char kind) {
  parser_quant_domain d;
  if (kind == ' ') return d;
  d.set_initialized();
  if (kind == 'E') d.set_existential();
  if (kind == 'A') d.set_universal();
  if (kind == 'R') d.set_random();
  d.add_value(quant_value(0, prob_interval(0.5L, 0.5L)));
  d.add_value(quant_value(2, prob_interval(0.5L, 0.5L)));
  return d;
}

std::vector<clause*> allProblemClauses(tovi_solver& s) {
  std::vector<clause*> out(s._base_clauses[0]);
  out.insert(out.end(), s._base_clauses[1].begin(), s._base_clauses[1].end());
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Instance map

TEST(PairToVarMap, FindOrCreate) {
  tovi_solver s;
  PairToVar ptv;
  EXPECT_GT(ptv.min_step_, ptv.max_step_);  // a fresh map: an empty step loop

  // Two polarities of one key: one variable, its two literals.
  bool_sb* pos = ptv.addLit(ptv_key(3, 1), false, &s);
  bool_sb* neg = ptv.addLit(ptv_key(3, 1), true, &s);
  EXPECT_NE(pos, neg);
  EXPECT_EQ(pos->_lhs_var, neg->_lhs_var);
  EXPECT_EQ(pos->get_value(), 1.0);
  EXPECT_EQ(neg->get_value(), 0.0);
  EXPECT_EQ(ptv.addLit(ptv_key(3, 1), false, &s), pos);
  EXPECT_EQ(s._vars.size(), 1u);
  EXPECT_EQ(ptv.findLitVar(ptv_key(3, 1)), pos->_lhs_var);
  EXPECT_EQ(ptv.findLitVar(ptv_key(3, 2)), nullptr);

  // An integer key asked for as real gives the integer variable.
  std::unique_ptr<MpfrBoundValue> r(iv(0, 5));
  variable* x = ptv.addIntVarNumber(ptv_key(4, 0), &s, r.get(), parser_quant_domain());
  EXPECT_EQ(ptv.addRealVarNumber(ptv_key(4, 0), &s, r.get(), false), x);
  EXPECT_TRUE(x->is_int());

  // The first constraint wins.
  constraint* c1 = s.add_int_sb(static_cast<int_var*>(x), TOVI_LEQ, 1);
  constraint* c2 = s.add_int_sb(static_cast<int_var*>(x), TOVI_LEQ, 2);
  EXPECT_EQ(ptv.addConstraint(ptv_key(4, 0), c1), c1);
  EXPECT_EQ(ptv.addConstraint(ptv_key(4, 0), c2), c1);
  EXPECT_EQ(ptv.getConstraint(ptv_key(4, 0)), c1);

  // Every add widens the step range, present keys and constants included.
  ptv.addLit(ptv_key(3, 7), false, &s);
  ptv.addConstraint(ptv_key(4, -2), c1);
  EXPECT_EQ(ptv.min_step_, -2);
  EXPECT_EQ(ptv.max_step_, 7);
}

TEST(PairToVarMap, MarksAndSteps) {
  tovi_solver s;
  PairToVar ptv;
  ptv.problem_var_ids_ = {false, false, true};
  ptv.state_var_ids_ = {false, false, true};
  std::unique_ptr<MpfrBoundValue> r(iv(0, 5));
  variable* declared = ptv.addRealVarNumber(ptv_key(2, 4), &s, r.get(), false);
  variable* constant = ptv.addRealVarNumber(ptv_key(2, 0), &s, r.get(), true);
  variable* beyond = ptv.addRealVarNumber(ptv_key(99, 1), &s, r.get(), false);
  EXPECT_TRUE(declared->_is_problem_var);
  EXPECT_TRUE(declared->_primed);
  EXPECT_EQ(declared->_unwinding_depth, 4);
  EXPECT_FALSE(constant->_is_problem_var);
  EXPECT_FALSE(constant->_primed);
  EXPECT_TRUE(constant->has_constant_range());
  EXPECT_FALSE(beyond->_is_problem_var);
  EXPECT_FALSE(beyond->_primed);
}

// The ends of a range round outward to the doubles adjacent to the value.
TEST(PairToVarMap, RoundingOfEnds) {
  tovi_solver s;
  PairToVar ptv;
  std::unique_ptr<MpfrBoundValue> third(new MpfrBoundValue(int64_t{1}, int64_t{3}));
  real_var* x = static_cast<real_var*>(ptv.addRealVarNumber(ptv_key(1, 0), &s, third.get(), false));
  EXPECT_LT(x->_init_lb, x->_init_ub);
  EXPECT_EQ(std::nextafter(x->_init_lb, 1.0), x->_init_ub);
  EXPECT_LT(static_cast<long double>(x->_init_lb), 1.0L / 3.0L);
  EXPECT_GT(static_cast<long double>(x->_init_ub), 1.0L / 3.0L);
  // An integer range from a fraction: lower end down, upper end up.
  std::unique_ptr<MpfrBoundValue> frac(new MpfrBoundValue(-7, 2, 7, 3));
  int_var* i = static_cast<int_var*>(ptv.addIntVarNumber(ptv_key(2, 0), &s, frac.get(), parser_quant_domain()));
  EXPECT_EQ(i->_init_lb, -4);
  EXPECT_EQ(i->_init_ub, 3);
  // Unbounded sides marked strict: the closed 32-bit range of the solver.
  mpfr_t lo, hi;
  mpfr_inits2(128, lo, hi, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_inf(lo, -1);
  mpfr_set_inf(hi, 1);
  std::unique_ptr<MpfrBoundValue> open(new MpfrBoundValue(lo, hi, true, true));
  mpfr_clears(lo, hi, static_cast<mpfr_ptr>(nullptr));
  int_var* u = static_cast<int_var*>(ptv.addIntVarNumber(ptv_key(3, 0), &s, open.get(), parser_quant_domain()));
  EXPECT_EQ(u->_init_lb, std::numeric_limits<aux::integer>::min());
  EXPECT_EQ(u->_init_ub, std::numeric_limits<aux::integer>::max());
  EXPECT_FALSE(u->_init_lb_strict || u->_init_ub_strict);
}

TEST(PairToVarMap, QuantifierDispatch) {
  const struct {
    char kind;
    std::function<bool(variable*)> is;
  } cases[] = {
      {'E', [](variable* v) { return v->is_exist_var(); }},
      {'A', [](variable* v) { return v->is_forall_var(); }},
      {'R', [](variable* v) { return v->is_random_var(); }},
      {' ', [](variable* v) { return v->is_int() && !v->is_quant_var(); }},
  };
  for (const auto& c : cases) {
    tovi_solver s;
    PairToVar ptv;
    std::unique_ptr<MpfrBoundValue> r(iv(0, 2));
    variable* v = ptv.addIntVarNumber(ptv_key(5, 1), &s, r.get(), domain(c.kind));
    EXPECT_TRUE(c.is(v)) << c.kind;
    EXPECT_EQ(v->_unwinding_depth, 1) << c.kind;
    if (c.kind != ' ') {
      EXPECT_EQ(s._quant_vars.size(), 1u);
      EXPECT_EQ(static_cast<quant_var*>(v)->_domain.size(), 2u);
    } else {
      EXPECT_EQ(s._vars.size(), 1u);
    }
  }
}

TEST(PairToVarMap, IntegerEndsFit) {
  aux::integer lo, hi;
  std::unique_ptr<MpfrBoundValue> fits(iv(-2147483648LL, 2147483647LL));
  EXPECT_EQ(integerEnds(fits.get(), lo, hi), int_fit::fits);
  EXPECT_EQ(lo, std::numeric_limits<aux::integer>::min());
  EXPECT_EQ(hi, std::numeric_limits<aux::integer>::max());
  std::unique_ptr<MpfrBoundValue> wide(iv(0, 10000000000LL));
  EXPECT_EQ(integerEnds(wide.get(), lo, hi), int_fit::overflow);
  std::unique_ptr<MpfrBoundValue> low(iv(-2147483649LL, 0));
  EXPECT_EQ(integerEnds(low.get(), lo, hi), int_fit::overflow);
  std::unique_ptr<MpfrBoundValue> open(new MpfrBoundValue(-1, 0, 5, 1));
  EXPECT_EQ(integerEnds(open.get(), lo, hi), int_fit::unbounded);
  EXPECT_EQ(lo, std::numeric_limits<aux::integer>::min());
  EXPECT_EQ(hi, 5);
}

// ---------------------------------------------------------------------------
// Boolean structure

namespace {

// Whether an atom holds under an assignment of the Boolean variables.
bool holds(constraint* c, const std::map<variable*, bool>& val) {
  bool_sb* lit = dynamic_cast<bool_sb*>(c);
  EXPECT_NE(lit, nullptr);
  const bool v = val.at(lit->_lhs_var);
  return lit->_rel == TOVI_GEQ ? v : !v;
}

bool allClausesHold(const std::vector<clause*>& clauses, const std::map<variable*, bool>& val) {
  for (clause* cl : clauses) {
    bool sat = false;
    for (constraint* c : cl->get_constraints()) sat = sat || holds(c, val);
    if (!sat) return false;
  }
  return true;
}

}  // namespace

// For every assignment of the operands, the clauses of a connective admit
// exactly the Tseitin variable's value that the connective gives.
TEST(TseitinClauses, TruthTables) {
  const struct {
    const char* formula;
    int operands;
    std::function<bool(const std::vector<bool>&)> meaning;
  } cases[] = {
      {"a and b and c", 3, [](const std::vector<bool>& v) { return v[0] && v[1] && v[2]; }},
      {"a or b or c", 3, [](const std::vector<bool>& v) { return v[0] || v[1] || v[2]; }},
      {"a -> b", 2, [](const std::vector<bool>& v) { return !v[0] || v[1]; }},
      {"a <- b", 2, [](const std::vector<bool>& v) { return v[0] || !v[1]; }},
      {"a <-> b", 2, [](const std::vector<bool>& v) { return v[0] == v[1]; }},
      {"a xor b", 2, [](const std::vector<bool>& v) { return v[0] != v[1]; }},
      {"!(a and b)", 2, [](const std::vector<bool>& v) { return !(v[0] && v[1]); }},
      {"!a or b", 2, [](const std::vector<bool>& v) { return !v[0] || v[1]; }},
      {"(a xor !b) and !c", 3, [](const std::vector<bool>& v) { return (v[0] != !v[1]) && !v[2]; }},
  };
  const char* names[] = {"a", "b", "c"};
  for (const auto& c : cases) {
    Model m(std::string("DECL boole a, b, c; EXPR ") + c.formula + ";");
    tovi_solver s;
    AddTreeToTovi tr(m.tree.get(), false, false);
    tr.setSolver(&s);
    m.part(0)->accept(&tr);
    ASSERT_EQ(tr.constraint_stack_.size(), 1u) << c.formula;
    bool_sb* t = dynamic_cast<bool_sb*>(tr.constraint_stack_.back());
    ASSERT_NE(t, nullptr);
    std::vector<variable*> ops;
    for (int i = 0; i < c.operands; ++i)
      ops.push_back(tr.ptv_->findLitVar(ptv_key(idOf(m.tree.get(), names[i]), 0)));
    // The Tseitin variables of inner connectives take every value too.
    std::vector<variable*> free_vars;
    for (variable* v : s._vars)
      if (std::find(ops.begin(), ops.end(), v) == ops.end()) free_vars.push_back(v);
    const std::vector<clause*> clauses = allProblemClauses(s);
    for (int a = 0; a < (1 << c.operands); ++a) {
      std::vector<bool> v;
      std::map<variable*, bool> val;
      for (int i = 0; i < c.operands; ++i) {
        v.push_back((a >> i) & 1);
        val[ops[i]] = v.back();
      }
      std::set<bool> admitted;
      for (int f = 0; f < (1 << free_vars.size()); ++f) {
        for (size_t j = 0; j < free_vars.size(); ++j) val[free_vars[j]] = (f >> j) & 1;
        if (allClausesHold(clauses, val)) admitted.insert(holds(t, val));
      }
      EXPECT_EQ(admitted, std::set<bool>{c.meaning(v)}) << c.formula << " assignment " << a;
    }
  }
}

TEST(TseitinClauses, NegatedVariableAndSharedNodes) {
  Model m("DECL boole a, b; EXPR !a and (a or b);");
  tovi_solver s;
  AddTreeToTovi tr(m.tree.get(), false, false);
  tr.setSolver(&s);
  Node* root = m.part(0);
  Node* not_a = root->getChild(0);
  not_a->accept(&tr);
  const ptv_key ka(idOf(m.tree.get(), "a"), 0);
  // not a: a's negative literal, no clause, and its negation a's positive one.
  EXPECT_EQ(tr.constraint_stack_.back(), tr.ptv_->addLit(ka, true, &s));
  EXPECT_TRUE(allProblemClauses(s).empty());
  const ptv_key knot(not_a->getNodeId(), 0);
  EXPECT_EQ(tr.getNegatedConstraints(knot, tr.constraint_stack_.back()),
            std::vector<constraint*>{tr.ptv_->addLit(ka, false, &s)});
  tr.constraint_stack_.clear();
  // The same connective twice at one step: one variable, its clauses twice.
  root->accept(&tr);
  const size_t vars = s._vars.size();
  const size_t clauses = allProblemClauses(s).size();
  constraint* t = tr.constraint_stack_.back();
  tr.constraint_stack_.clear();
  root->accept(&tr);
  EXPECT_EQ(tr.constraint_stack_.back(), t);
  EXPECT_EQ(s._vars.size(), vars);
  EXPECT_EQ(allProblemClauses(s).size(), 2 * clauses);
}

TEST(TseitinClauses, NegationOfBounds) {
  Model m("DECL int [0, 9] x; float [0, 9] y; EXPR x > 3;");
  tovi_solver s;
  AddTreeToTovi tr(m.tree.get(), false, false);
  tr.setSolver(&s);
  m.part(0)->accept(&tr);
  // x > 3, stored as x >= 4, negates to x < 4, stored as x <= 3.
  int_sb* b = dynamic_cast<int_sb*>(tr.constraint_stack_.back());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->_rel, TOVI_GEQ);
  EXPECT_EQ(b->_value, 4);
  const ptv_key key(m.part(0)->getNodeId(), 0);
  std::vector<constraint*>& n = tr.getNegatedConstraints(key, b);
  ASSERT_EQ(n.size(), 1u);
  int_sb* nb = dynamic_cast<int_sb*>(n[0]);
  ASSERT_NE(nb, nullptr);
  EXPECT_EQ(nb->_rel, TOVI_LEQ);
  EXPECT_EQ(nb->_value, 3);
  EXPECT_EQ(&tr.getNegatedConstraints(key, b), &n);  // once per key
  // A real bound x <= 2.5 negates to x > 2.5; x = f to x > f, x < f.
  variable* y = tr.ptv_->findVariable(ptv_key(idOf(m.tree.get(), "y"), 0));
  if (y == nullptr) {
    std::unique_ptr<MpfrBoundValue> r(iv(0, 9));
    y = tr.ptv_->addRealVarNumber(ptv_key(idOf(m.tree.get(), "y"), 0), &s, r.get(), false);
  }
  constraint* rb = s.add_real_sb(static_cast<real_var*>(y), TOVI_LEQ, 2.5);
  real_sb* nrb = dynamic_cast<real_sb*>(tr.getNegatedConstraints(ptv_key(1000, 0), rb)[0]);
  ASSERT_NE(nrb, nullptr);
  EXPECT_EQ(nrb->_rel, TOVI_GRE);
  EXPECT_EQ(nrb->_value, 2.5);
  constraint* eq = s.add_cb_pow(y, TOVI_EQU, y, 2);
  std::vector<constraint*> ne = tr.getNegatedConstraints(ptv_key(1001, 0), eq);
  ASSERT_EQ(ne.size(), 2u);
  EXPECT_EQ(static_cast<cb_pow*>(ne[0])->_rel, TOVI_GRE);
  EXPECT_EQ(static_cast<cb_pow*>(ne[1])->_rel, TOVI_LES);
  EXPECT_EQ(static_cast<cb_pow*>(ne[1])->_n, 2);
  EXPECT_EQ(tr.getNegatedConstraints(ptv_key(1001, 0), eq), ne);
  for (rel_op r : {TOVI_GRE, TOVI_GEQ, TOVI_LES, TOVI_LEQ})
    EXPECT_EQ(AddTreeToTovi::invertRelOp(AddTreeToTovi::invertRelOp(r)), r);
}

// ---------------------------------------------------------------------------
// Simple bounds

TEST(SimpleBounds, IntegerRounding) {
  const struct {
    rel_op rel;
    int64_t num, den;
    rel_op want_rel;
    int want;
  } cases[] = {
      {TOVI_LES, 5, 2, TOVI_LEQ, 2},   {TOVI_LEQ, 5, 2, TOVI_LEQ, 2},  {TOVI_GRE, 5, 2, TOVI_GEQ, 3},
      {TOVI_GEQ, 5, 2, TOVI_GEQ, 3},   {TOVI_GEQ, -5, 2, TOVI_GEQ, -2}, {TOVI_LEQ, 3, 1, TOVI_LEQ, 3},
      {TOVI_GRE, 3, 1, TOVI_GEQ, 4},   {TOVI_LES, 3, 1, TOVI_LEQ, 2},  {TOVI_GEQ, 1, 3, TOVI_GEQ, 1},
      {TOVI_LES, -1, 3, TOVI_LEQ, -1},
  };
  Model m("DECL int [-9, 9] x; EXPR x >= 0;");
  tovi_solver s;
  AddTreeToTovi tr(m.tree.get(), false, false);
  tr.setSolver(&s);
  std::unique_ptr<MpfrBoundValue> r(iv(-9, 9));
  variable* x = tr.ptv_->addIntVarNumber(ptv_key(idOf(m.tree.get(), "x"), 0), &s, r.get(), parser_quant_domain());
  for (const auto& c : cases) {
    Realconst k(c.num, c.den);
    int_sb* b = dynamic_cast<int_sb*>(tr.addSaveSimpBound(x, c.rel, &k));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->_rel, c.want_rel) << c.num << "/" << c.den;
    EXPECT_EQ(b->_value, c.want) << c.num << "/" << c.den;
  }
}

TEST(SimpleBounds, RealBoundsExactAndInexact) {
  Model m("DECL float [0, 9] y; EXPR y >= 0;");
  tovi_solver s;
  AddTreeToTovi tr(m.tree.get(), false, false);
  tr.setSolver(&s);
  tr.bmc_info_ = bmc_info(false, false, true, false, 0, 0);  // target origin
  std::unique_ptr<MpfrBoundValue> r(iv(0, 9));
  variable* y = tr.ptv_->addRealVarNumber(ptv_key(idOf(m.tree.get(), "y"), 0), &s, r.get(), false);
  Realconst half(5, 2);
  real_sb* b = dynamic_cast<real_sb*>(tr.addSaveSimpBound(y, TOVI_LEQ, &half));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->_lhs_var, y);
  EXPECT_EQ(b->_value, 2.5);
  // 1/3 is no double: o = y - cv with a clause that survives the reset, and
  // the bound o <= 0.
  Realconst third(1, 3);
  third.setNodeId(777);
  real_sb* o = dynamic_cast<real_sb*>(tr.addSaveSimpBound(y, TOVI_LEQ, &third));
  ASSERT_NE(o, nullptr);
  EXPECT_NE(o->_lhs_var, y);
  EXPECT_EQ(o->_value, 0.0);
  ASSERT_EQ(s._base_clauses[0].size(), 1u);
  EXPECT_TRUE(s._base_clauses[1].empty());
  cb_sub* def = dynamic_cast<cb_sub*>(s._base_clauses[0][0]->get_first_atom());
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->_lhs_var, o->_lhs_var);
  EXPECT_EQ(def->_var1, y);
  real_var* cv = static_cast<real_var*>(def->_var2);
  EXPECT_TRUE(cv->has_constant_range());
  EXPECT_EQ(std::nextafter(cv->_init_lb, 1.0), cv->_init_ub);
}

// ---------------------------------------------------------------------------
// Complex bounds

namespace {

struct TermResult {
  variable* aux;
  constraint* cb;
  size_t unit_clauses;
};

// Translates the left term of the single comparison of a one-part model.
TermResult translateTerm(const std::string& decl, const std::string& term, tovi_solver& s,
                         std::unique_ptr<Model>& keep) {
  keep.reset();  // one container at a time
  keep.reset(new Model("DECL " + decl + " EXPR " + term + " >= 0;"));
  AddTreeToTovi tr(keep->tree.get(), false, false);
  tr.setSolver(&s);
  tr.bmc_info_ = bmc_info(false, true, false, false, 0, 0);
  Node* lhs = keep->part(0)->getChild(0);
  lhs->accept(&tr);
  EXPECT_EQ(tr.var_stack_.size(), 1u);
  const ptv_key key(lhs->getNodeId(), 0);
  TermResult r{tr.var_stack_.back(), tr.ptv_->isConstraintInserted(key) ? tr.ptv_->getConstraint(key) : nullptr,
               s._base_clauses[0].size()};
  return r;
}

}  // namespace

TEST(ComplexBounds, AuxiliaryKinds) {
  std::unique_ptr<Model> keep;
  {
    tovi_solver s;
    TermResult r = translateTerm("int [0, 3] x, y;", "x + y", s, keep);
    EXPECT_TRUE(r.aux->is_int());
    EXPECT_NE(dynamic_cast<cb_add*>(r.cb), nullptr);
    EXPECT_EQ(r.unit_clauses, 1u);
    EXPECT_EQ(static_cast<int_var*>(r.aux)->_init_ub, 6);
  }
  {
    tovi_solver s;
    TermResult r = translateTerm("int [0, 3] x; float [0, 1] y;", "x + y", s, keep);
    EXPECT_TRUE(r.aux->is_real());
  }
  {
    tovi_solver s;
    TermResult r = translateTerm("int [0, 3] x;", "-x", s, keep);
    EXPECT_TRUE(r.aux->is_real());
    cb_cmul* c = dynamic_cast<cb_cmul*>(r.cb);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->_factor, -1.0);
  }
  {
    tovi_solver s;
    TermResult r = translateTerm("float [0, 3] x;", "3 * x", s, keep);
    cb_cmul* c = dynamic_cast<cb_cmul*>(r.cb);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->_factor, 3.0);
  }
  {
    tovi_solver s;
    TermResult r = translateTerm("float [0, 3] x;", "x * 0.5", s, keep);
    cb_cmul* c = dynamic_cast<cb_cmul*>(r.cb);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->_factor, 0.5);
  }
  {
    tovi_solver s;
    TermResult r = translateTerm("float [0, 3] x;", "0.1 * x", s, keep);
    cb_mult* c = dynamic_cast<cb_mult*>(r.cb);
    ASSERT_NE(c, nullptr);
    real_var* cv = static_cast<real_var*>(c->_var1);
    EXPECT_TRUE(cv->has_constant_range());
    EXPECT_LT(static_cast<long double>(cv->_init_lb), 0.1L);
    EXPECT_GT(static_cast<long double>(cv->_init_ub), 0.1L);
    EXPECT_EQ(std::nextafter(cv->_init_lb, 1.0), cv->_init_ub);
  }
  {
    tovi_solver s;
    TermResult r = translateTerm("float [0, 3] x;", "x ^ 3", s, keep);
    cb_pow* c = dynamic_cast<cb_pow*>(r.cb);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->_n, 3);
    EXPECT_EQ(s._vars.size(), 2u);  // x and the auxiliary; the exponent has none
  }
  {
    // A product of two integers in [0, 100000] reaches 1e10: it stays an
    // enclosure in a real variable instead of wrapping in 32 bits.
    tovi_solver s;
    TermResult r = translateTerm("int [0, 100000] x, y;", "x * y", s, keep);
    ASSERT_TRUE(r.aux->is_real());
    EXPECT_EQ(static_cast<real_var*>(r.aux)->_init_lb, 0.0);
    EXPECT_EQ(static_cast<real_var*>(r.aux)->_init_ub, 1e10);
  }
}

// Unit clauses of complex bounds: a bound made under the target gets its
// clause again at each visit, since the reset drops it; once added under a
// transition origin it is never added again.
TEST(ComplexBounds, UnitClauseOriginAcrossReset) {
  Model m("DECL float [0, 3] x, y; EXPR x + y >= 1;");
  tovi_solver s;
  AddTreeToTovi tr(m.tree.get(), false, false);
  tr.setSolver(&s);
  Node* sum = m.part(0)->getChild(0);
  auto visit = [&](bmc_info origin) {
    tr.bmc_info_ = origin;
    sum->accept(&tr);
    tr.var_stack_.clear();
  };
  const bmc_info target(false, false, true, false, 0, 0), trans(false, true, false, false, 0, 0);
  visit(target);
  visit(target);
  EXPECT_EQ(s._base_clauses[1].size(), 2u);  // two identical unit clauses
  constraint* cb = s._base_clauses[1][0]->get_first_atom();
  EXPECT_FALSE(tr.isCbAdded(static_cast<complex_bound*>(cb)));
  s.reset_BMC();
  EXPECT_TRUE(s._base_clauses[1].empty());
  visit(trans);
  ASSERT_EQ(s._base_clauses[0].size(), 1u);
  EXPECT_EQ(s._base_clauses[0][0]->get_first_atom(), cb);  // the same bound object
  EXPECT_TRUE(tr.isCbAdded(static_cast<complex_bound*>(cb)));
  visit(trans);
  visit(target);
  s.reset_BMC();
  EXPECT_EQ(s._base_clauses[0].size(), 1u);
  EXPECT_TRUE(s._base_clauses[1].empty());
}

// ---------------------------------------------------------------------------
// Unwinding protocol

namespace {

const char* kCounter =
    "DECL int [0, 10] x;\n"
    "INIT x <= 0; x >= 0;\n"
    "TRANS x' - x <= 1; x' - x >= 1;\n"
    "TARGET x >= 2;\n";

}  // namespace

TEST(Unwinding, ThreePartProtocolAtStartDepthTwo) {
  Model m(kCounter);
  tovi_solver s;
  AddTreeToTovi tr(m.tree.get(), false, false);
  tr.setSolver(&s);
  tr.addProblemVariables(0, 2);
  tr.addInitial(0);
  tr.addTrans(0, 2);
  tr.addTarget(2, 1);
  tr.setVariableNames();
  EXPECT_EQ(tr.ptv_->min_step_, 0);
  EXPECT_EQ(tr.ptv_->max_step_, 2);
  EXPECT_EQ(tr.current_depth_, 2);
  const uint64_t id = idOf(m.tree.get(), "x");
  for (int step = 0; step <= 2; ++step) {
    variable* x = tr.ptv_->findVariable(ptv_key(id, step));
    ASSERT_NE(x, nullptr) << step;
    std::ostringstream name;
    x->print_name(name);
    EXPECT_EQ(name.str(), "VAR" + std::to_string(x->_id) + "_x_" + std::to_string(step));
    EXPECT_TRUE(x->_is_problem_var);
  }
  EXPECT_EQ(tr.ptv_->findVariable(ptv_key(id, 3)), nullptr);
  // The target clause is the one target-dependent clause: x_2 >= 2.
  ASSERT_EQ(s._base_clauses[1].size(), 1u);
  clause* target = s._base_clauses[1][0];
  EXPECT_TRUE(target->get_bmc_info().is_spec);
  ASSERT_EQ(target->get_size(), 1u);
  int_sb* b = dynamic_cast<int_sb*>(target->get_first_atom());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->_lhs_var, tr.ptv_->findVariable(ptv_key(id, 2)));
  EXPECT_EQ(b->_value, 2);
  for (clause* cl : s._base_clauses[0]) EXPECT_FALSE(cl->get_bmc_info().is_spec);
  s.solve();
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, 1.0L);
}

TEST(Unwinding, TargetOverSeveralSteps) {
  Model m(kCounter);
  tovi_solver s;
  AddTreeToTovi tr(m.tree.get(), false, false);
  tr.setSolver(&s);
  tr.addProblemVariables(0, 3);
  tr.addInitial(0);
  tr.addTrans(0, 3);
  tr.addTarget(1, 3);
  ASSERT_EQ(s._base_clauses[1].size(), 1u);
  clause* cl = s._base_clauses[1][0];
  ASSERT_EQ(cl->get_size(), 3u);
  const uint64_t id = idOf(m.tree.get(), "x");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<int_sb*>(cl->get_constraints()[i])->_lhs_var, tr.ptv_->findVariable(ptv_key(id, i + 1)));
  EXPECT_EQ(tr.current_depth_, 3);
}

// A transition relation reduced to false is no part of the depth-0 problem.
TEST(Unwinding, FalseTransitionAtDepthZero) {
  Model m("DECL int [0, 3] x; INIT x <= 0; TRANS x' >= 1; x' <= 0; TARGET x <= 0;");
  std::vector<Node*>& parts = *m.tree->getTree();
  Deleter().deleteTree(parts[1]);
  parts[1] = new Boolconst(false);
  tovi_solver s;
  AddTreeToTovi tr(m.tree.get(), false, false);
  tr.setSolver(&s);
  testing::internal::CaptureStdout();
  tr.addProblemVariables(0, 0);
  tr.addInitial(0);
  tr.addTrans(0, 0);
  tr.addTarget(0, 1);
  s.solve();
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, 1.0L);
  s.reset_BMC();
  s.delete_conflict_clauses(0);
  tr.addProblemVariables(0, 1);
  tr.addTrans(0, 1);
  tr.addTarget(1, 1);
  s.solve();
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_up, 0.0L);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Transition relation of the BMC-Problem is simplified to False\n"
            "Transition relation of the BMC-Problem is simplified to False\n");
}

// ---------------------------------------------------------------------------
// Whole models solved

namespace {

// A walker moves by a fair coin per step; the target asks for place 2.
const char* kWalker =
    "DECL int [0, 10] pos;\n"
    "INIT pos <= 0; pos >= 0;\n"
    "DISTR R. coin p = [0 -> 0.5, 1 -> 0.5]:\n"
    "TRANS pos' - pos - coin <= 0; pos' - pos - coin >= 0;\n"
    "TARGET pos >= 2;\n";

// An existential push is read in the target, at the deepest step, where it
// is no transition input yet: a free value there, which takes its best value
// as the choice would.  At every earlier step it is quantified.
const char* kWalkerPushInTarget =
    "DECL int [0, 10] pos;\n"
    "INIT pos <= 0; pos >= 0;\n"
    "DISTR R. coin p = [0 -> 0.5, 1 -> 0.5]: E. push {0, 1}:\n"
    "TRANS pos' - pos - coin <= 0; pos' - pos - coin >= 0;\n"
    "TARGET pos + push >= 2;\n";

// An existential and a universal choice per step around a random one; the
// successor of a primed quantified variable is read in the transition.
const char* kGame =
    "DECL int [0, 6] pos;\n"
    "INIT pos <= 0; pos >= 0;\n"
    "DISTR E. e {0, 1}: R. r p = [0 -> 0.25, 1 -> 0.75]: A. a {0, 1}:\n"
    "TRANS pos' - pos - e * r - a <= 0; pos' - pos - e * r - a >= 0; e' + a <= 1;\n"
    "TARGET pos >= 2; pos <= 2;\n";

const char* kBooleanChain =
    "DECL boole on; int [0, 3] n;\n"
    "INIT !on; n <= 0;\n"
    "DISTR R. flip p = [0 -> 0.25, 1 -> 0.75]:\n"
    "TRANS on' <-> (on xor (flip >= 1)); n' - n <= 1; n' - n >= 1;\n"
    "TARGET on and n >= 1;\n";

void expectInterval(const prob_interval& got, long double lo, long double hi, const std::string& what) {
  EXPECT_LE(got._prob_low, lo) << what;
  EXPECT_GE(got._prob_up, hi) << what;
  EXPECT_NEAR(static_cast<double>(got._prob_low), static_cast<double>(lo), 1e-12) << what;
  EXPECT_NEAR(static_cast<double>(got._prob_up), static_cast<double>(hi), 1e-12) << what;
}

}  // namespace

TEST(SolvedModels, HandComputedProbabilities) {
  const std::vector<prob_interval> walker = deepen(kWalker, 0, 3);
  const long double want_walker[] = {0.0L, 0.0L, 0.25L, 0.5L};
  for (int k = 0; k <= 3; ++k)
    expectInterval(walker[k], want_walker[k], want_walker[k], "walker depth " + std::to_string(k));
  // The push at the deepest step: P(pos_k >= 1) = 1 - 2^-k.
  const std::vector<prob_interval> push = deepen(kWalkerPushInTarget, 0, 3);
  const long double want_push[] = {0.0L, 0.5L, 0.75L, 0.875L};
  for (int k = 0; k <= 3; ++k) expectInterval(push[k], want_push[k], want_push[k], "push depth " + std::to_string(k));
  // One part: x + r >= 4 needs x = 3 and r = 1.
  expectInterval(solveOnce("DECL int [0, 3] x; PREFIX R. r p = [0 -> 0.25, 1 -> 0.75]: EXPR x + r >= 4;"), 0.75L,
                 0.75L, "one part");
  expectInterval(solveOnce("DECL float [0, 10] y; EXPR y * y >= 4; y <= 1.5;"), 0.0L, 0.0L, "unsat product");
  expectInterval(solveOnce("DECL float [0, 10] y; EXPR y * y >= 4; y <= 2.5;"), 1.0L, 1.0L, "sat product");
  // The product of two integers beyond 32 bits: 100000 * 100000 >= 1e10.
  expectInterval(solveOnce("DECL int [0, 100000] x, y; EXPR x * y >= 10000000000;"), 1.0L, 1.0L,
                 "product beyond 32 bits");
}

// For every depth k, deepening from 0 and starting at k give the same
// interval: an instance gains its quantifier once its step's transition
// is part of the unwinding, however it was first made.
TEST(SolvedModels, DeepeningEqualsStartDepth) {
  const int kMax = 3;
  for (const char* model : {kWalker, kWalkerPushInTarget, kGame, kBooleanChain}) {
    const std::vector<prob_interval> deep = deepen(model, 0, kMax);
    for (int k = 0; k <= kMax; ++k) {
      const std::vector<prob_interval> direct = deepen(model, k, k);
      EXPECT_EQ(deep[k]._prob_low, direct[0]._prob_low) << model << "depth " << k;
      EXPECT_EQ(deep[k]._prob_up, direct[0]._prob_up) << model << "depth " << k;
    }
  }
}

// ---------------------------------------------------------------------------
// Refusals

TEST(Refusals, UnsupportedNodesEndWithStatusOne) {
  auto run = [](Node* node) {
    return corvel_test::runInChild([node] {
      Model m("DECL float [1, 3] x; EXPR x >= 1;");
      tovi_solver s;
      AddTreeToTovi tr(m.tree.get(), false, false);
      tr.setSolver(&s);
      node->accept(&tr);
    });
  };
  Realvar* x = new Realvar("x", false);
  Lnexp* ln = new Lnexp(x);
  corvel_test::RunResult r = run(ln);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Visitor AddTreeToTovi is not supporting Lnexp !!\n");
  Deleter().deleteTree(ln);
}

// An integer constant beyond 32 bits inside a term is refused; a bound of
// an integer variable beyond them is decided by the 32-bit range instead
// (see translation_road_test).
TEST(Refusals, IntegersBeyondThirtyTwoBits) {
  corvel_test::RunResult r = corvel_test::runInChild([] {
    Model m("DECL int [0, 3] x; EXPR x + 5000000000 >= 0;");
    tovi_solver s;
    AddTreeToTovi tr(m.tree.get(), false, false);
    tr.setSolver(&s);
    tr.addProblemVariables(0, 1);
    tr.addInitial(0);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("5000000000 does not fit the solver's 32-bit integers"), std::string::npos) << r.err;
}

// An unbounded integer is the solver's whole 32-bit range.
TEST(Refusals, UnboundedIntegerIsLegal) {
  Model m("DECL int x; float [-inf, inf] y; EXPR x >= 3; y + 2 <= 0;");
  tovi_solver s;
  s._approx_solutions_true = true;
  AddTreeToTovi tr(m.tree.get(), false, false);
  tr.setSolver(&s);
  tr.addProblemVariables(0, 1);
  tr.addInitial(0);
  int_var* x = static_cast<int_var*>(tr.ptv_->findVariable(ptv_key(idOf(m.tree.get(), "x"), 0)));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->_init_lb, std::numeric_limits<aux::integer>::min());
  EXPECT_EQ(x->_init_ub, std::numeric_limits<aux::integer>::max());
  real_var* y = static_cast<real_var*>(tr.ptv_->findVariable(ptv_key(idOf(m.tree.get(), "y"), 0)));
  ASSERT_NE(y, nullptr);
  EXPECT_TRUE(std::isinf(y->_init_lb));
  s.solve();
  EXPECT_EQ(s.get_probability_of_satisfaction()._prob_low, 1.0L);
}

// Constants have one solver variable for the whole unwinding; a term has one
// auxiliary variable per step.
TEST(ComplexBounds, ConstantsAreSharedAcrossSteps) {
  Model m("DECL float [0, 9] y; EXPR 0.1 * y >= 1;");
  tovi_solver s;
  AddTreeToTovi tr(m.tree.get(), false, false);
  tr.setSolver(&s);
  tr.bmc_info_ = bmc_info(false, true, false, false, 0, 0);
  Node* product = m.part(0)->getChild(0);
  std::vector<cb_mult*> cbs;
  for (int64_t step : {0, 3}) {
    tr.current_index_ = step;
    product->accept(&tr);
    tr.var_stack_.clear();
    cbs.push_back(dynamic_cast<cb_mult*>(tr.ptv_->getConstraint(ptv_key(product->getNodeId(), step))));
    ASSERT_NE(cbs.back(), nullptr);
  }
  EXPECT_EQ(cbs[0]->_var1, cbs[1]->_var1);  // the constant 0.1
  EXPECT_NE(cbs[0]->_var2, cbs[1]->_var2);  // y at steps 0 and 3
  EXPECT_NE(cbs[0]->_lhs_var, cbs[1]->_lhs_var);
  EXPECT_EQ(tr.ptv_->min_step_, 0);
  EXPECT_EQ(tr.ptv_->max_step_, 3);
}
