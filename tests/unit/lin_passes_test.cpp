// The linear constraint record, linear-constraint generation and polynomial
// normal form: tables of exact results, enclosures checked against the exact
// range, exact merges against a map oracle, polynomial normal forms checked
// by evaluation, and the overflow and refusal ends of the run.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "copyvisitor.h"
#include "corvel_test_support.h"
#include "deleter.h"
#include "eliminate_eqexp.h"
#include "generatelinconstraints.h"
#include "lin_constraints.h"
#include "norm_test_util.h"
#include "rational.h"

namespace {

using namespace tovi_frontend;
using namespace normtest;
using aux::Rational;
// A numerator/denominator pair; the code reads it as .first and .second.
typedef LPConstraint::Fraction Fr;

// A real variable with an id and the interval [lo, hi].
Realvar* var(const std::string& name, uint64_t id, int64_t lo, int64_t hi, bool primed = false) {
  // The record needs a nonzero node id (see MisuseStopsTheRun), and computeBounds reads the
  // interval set here. A primed variable gets instance id 1, printed as the ".1" suffix.
  Realvar* v = new Realvar(name, primed);
  v->setNodeId(id);
  v->setBV(new MpfrBoundValue(lo, 1, hi, 1));
  return v;
}

// Both helpers keep the pair as given, so cnst(5, 10) stays 5/10 until an operation combines it.
LPConstraint mono(Realvar* v, int64_t n, int64_t d) { return LPConstraint(LPConstraint::Monomial(v, Fr(n, d))); }
LPConstraint cnst(int64_t n, int64_t d) { return LPConstraint(Fr(n, d)); }

// The record is taken by value, so setting its relation here leaves the caller's copy in building
// state. print fails before a relation is set. The constant is moved to the right side with its
// sign flipped, e.g. cnst(5, 1) with < prints " < -5/1".
std::string printed(LPConstraint rec, int32_t rel) {
  rec.setRelation(rel);
  std::ostringstream os;
  rec.print(os);
  return os.str();
}

// "c*id.inst ... | k" for a record in building state.
std::string terms(const LPConstraint& rec) {
  std::ostringstream os;
  for (const auto& m : rec.getSum())
    os << m.second.first << "/" << m.second.second << "*" << m.first->getNodeId() << "." << m.first->getInstanceId()
       << " ";
  os << "| " << rec.getRhs().first << "/" << rec.getRhs().second;
  return os.str();
}

// Both ends are compared exactly against the rationals. A bound passes if it contains [lo, hi], so
// outward rounding is allowed.
bool encloses(const MpfrBoundValue* b, const Rational& lo, const Rational& hi) {
  mpq_t q;
  mpq_init(q);
  mpq_set_si(q, lo.getNumerator(), static_cast<unsigned long>(lo.getDenominator()));
  const bool low_ok = mpfr_cmp_q(b->getLower(), q) <= 0;
  mpq_set_si(q, hi.getNumerator(), static_cast<unsigned long>(hi.getDenominator()));
  const bool high_ok = mpfr_cmp_q(b->getUpper(), q) >= 0;
  mpq_clear(q);
  return low_ok && high_ok;
}

// The fixture owns every variable made through v() and deletes them after each test. The records
// hold only pointers to them and are destroyed first, since they are test locals.
class LinRecord : public ::testing::Test {
 protected:
  void TearDown() override {
    for (Realvar* v : vars_) delete v;
  }
  // The default interval is [-1, 1]; instance 1 is made by building a primed variable.
  Realvar* v(uint64_t id, int64_t inst = 0, int64_t lo = -1, int64_t hi = 1) {
    Realvar* r = var("v" + std::to_string(id), id, lo, hi, inst == 1);
    vars_.push_back(r);
    return r;
  }
  std::vector<Realvar*> vars_;
};

TEST_F(LinRecord, PrintForm) {
  Realvar* a = v(3);
  Realvar* b = v(5, 1);
  // The first monomial is printed bare; later ones get " + " or their minus sign. The relation
  // follows after two spaces. A cancelled monomial stays with coefficient 0/1.
  const std::pair<LPConstraint, std::pair<int32_t, const char*>> cases[] = {
      {LPConstraint(), {TOVI_EQU, " = 0/1"}},
      {cnst(5, 1), {TOVI_LES, " < -5/1"}},
      {mono(a, 2, 1).addCons(mono(b, -1, 3)).addCons(cnst(-7, 2)),
       {TOVI_LEQ, "2/1 * bmc_var(3,0) -1/3 * bmc_var(5,1)  <= 7/2"}},
      {mono(a, 2, 1).addCons(mono(b, 1, 3)).addCons(cnst(-7, 2)),
       {TOVI_GRE, "2/1 * bmc_var(3,0) + 1/3 * bmc_var(5,1)  > 7/2"}},
      {mono(a, 1, 1).subCons(mono(a, 1, 1)), {TOVI_GEQ, "0/1 * bmc_var(3,0)  >= 0/1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second.second, printed(c.first, c.second.first));
}

// Worked example: (3/2 x + 4/3) * 2/3 gives 1/1 x and 8/9. Multiplying by zero keeps the monomial
// as 0/1. Monomials are sorted by node id, so y (id 2) prints before x (id 4).
TEST_F(LinRecord, ExactArithmetic) {
  Realvar* x = v(4);
  Realvar* x1 = v(4, 1);
  Realvar* y = v(2);
  const std::pair<LPConstraint, const char*> cases[] = {
      // Inputs made from pairs stay unreduced; results are reduced.
      {cnst(5, 10), "| 5/10"},
      {cnst(5, 10).addCons(cnst(0, 1)), "| 1/2"},
      {mono(x, 3, 2).addCons(cnst(4, 3)).mulitplyWithConst(Fr(2, 3)), "1/1*4.0 | 8/9"},
      {mono(x, 3, 2).addCons(cnst(4, 3)).mulitplyWithConst(Fr(0, 1)), "0/1*4.0 | 0/1"},
      {mono(x, 1, 1).subCons(mono(x, 1, 1)), "0/1*4.0 | 0/1"},
      // Same node id, different instances: two monomials, instance 0 first.
      {mono(x1, 1, 1).addCons(mono(x, 1, 1)), "1/1*4.0 1/1*4.1 | 0/1"},
      {mono(x, 1, 1).addCons(mono(y, 2, 1)), "2/1*2.0 1/1*4.0 | 0/1"},
      {mono(x, 1, 1).subCons(mono(y, 2, 1)), "-2/1*2.0 1/1*4.0 | 0/1"},
      {mono(y, 1, 6).subCons(mono(x, 1, 2)).subCons(mono(y, 1, 3)), "-1/6*2.0 -1/2*4.0 | 0/1"},
      {cnst(1, 6).subCons(cnst(1, 3)), "| -1/6"},
      {mono(x, 2, 4).mulitplyWithConst(Fr(-3, 1)), "-3/2*4.0 | 0/1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, terms(c.first));

  // setRelation moves the constant 3/4 to the right side as -3/4 and marks the relation valid.
  LPConstraint r = cnst(3, 4);
  r.setRelation(TOVI_GEQ);
  EXPECT_EQ(Fr(-3, 4), r.getRhs());
  EXPECT_TRUE(r.isRelationValid());
}

// Random sums against an exact map oracle: sorted, each variable once, equal
// values, combined coefficients kept even when zero.
TEST_F(LinRecord, MergesAgreeWithAnOracle) {
  // Eight variables: node ids 1 to 4, each in instances 0 and 1.
  std::vector<Realvar*> pool;
  for (uint64_t id = 1; id <= 4; ++id)
    for (int64_t inst = 0; inst <= 1; ++inst) pool.push_back(v(id, inst));
  std::mt19937 rng(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int round = 0; round < 200; ++round) {
    LPConstraint rec;
    std::map<std::pair<uint64_t, int64_t>, Rational> oracle;
    Rational constant;
    // Each step adds or subtracts a constant (one chance in four) or a monomial with numerator
    // -4..4 and denominator 1..6, so zero coefficients occur.
    for (int step = 0; step < 8; ++step) {
      const int64_t n = pick(9) - 4, d = pick(6) + 1;
      const bool subtract = pick(2) == 0;
      LPConstraint term;
      Realvar* x = nullptr;
      if (pick(4) == 0) {
        term = cnst(n, d);
      } else {
        x = pool[pick(static_cast<int>(pool.size()))];
        term = mono(x, n, d);
      }
      // One step in five first scales the whole record, oracle and constant by f/3 with f in
      // -2..2, zero included.
      if (pick(5) == 0) {
        const int64_t f = pick(5) - 2;
        rec = rec.mulitplyWithConst(Fr(f, 3));
        for (auto& e : oracle) e.second = e.second * Rational::genRational(f, 3);
        constant = constant * Rational::genRational(f, 3);
      }
      rec = subtract ? rec.subCons(term) : rec.addCons(term);
      const Rational val = subtract ? -Rational::genRational(n, d) : Rational::genRational(n, d);
      if (x != nullptr) {
        auto key = std::make_pair(x->getNodeId(), x->getInstanceId());
        // The entry is kept even when the sum becomes zero, matching the record keeping cancelled
        // monomials.
        oracle[key] = oracle.count(key) ? oracle[key] + val : val;
      } else {
        constant = constant + val;
      }
    }
    // std::map orders keys by (node id, instance), which is the order the record must keep, with
    // each variable appearing once.
    ASSERT_EQ(oracle.size(), rec.getSum().size());
    size_t i = 0;
    for (const auto& e : oracle) {
      const auto& m = rec.getSum()[i++];
      EXPECT_EQ(e.first, std::make_pair(m.first->getNodeId(), m.first->getInstanceId()));
      // A monomial taken over unchanged keeps its unreduced pair.
      EXPECT_GE(m.second.second, 1);
      // Values are compared as rationals because a monomial's pair may be unreduced.
      EXPECT_TRUE(e.second == Rational::genRational(m.second.first, m.second.second));
    }
    // The constant is compared as a pair, which relies on it always being the result of a sum and
    // therefore reduced.
    EXPECT_EQ(Fr(constant.getNumerator(), constant.getDenominator()), rec.getRhs());
  }
}

TEST_F(LinRecord, BoundsEncloseTheExactRange) {
  // x lies in [1, 2], y in [-1, 3], and z (instance 1) in [-5, -4].
  Realvar* x = v(1, 0, 1, 2);
  Realvar* y = v(2, 0, -1, 3);
  Realvar* z = v(3, 1, -5, -4);
  LPConstraint rec = mono(x, 1, 3).addCons(mono(y, -2, 7)).addCons(mono(z, 5, 11)).addCons(cnst(1, 10));
  rec.setRelation(TOVI_LEQ);
  // Bounds are built for each coefficient, each monomial and each running sum. For three monomials
  // that gives two partial sums: the first two, then all three.
  rec.computeBounds();
  ASSERT_TRUE(rec.areBoundsComputed());
  ASSERT_EQ(3u, rec.getConstBounds().size());
  ASSERT_EQ(3u, rec.getMonomBounds().size());
  ASSERT_EQ(2u, rec.getPartialSums().size());
  const Rational c1 = Rational::genRational(1, 3), c2 = Rational::genRational(-2, 7),
                 c3 = Rational::genRational(5, 11);
  EXPECT_TRUE(encloses(rec.getConstBounds()[0], c1, c1));
  EXPECT_TRUE(encloses(rec.getConstBounds()[1], c2, c2));
  EXPECT_TRUE(encloses(rec.getConstBounds()[2], c3, c3));
  // 1/3 x in [1/3, 2/3]; -2/7 y in [-6/7, 2/7]; 5/11 z in [-25/11, -20/11].
  EXPECT_TRUE(encloses(rec.getMonomBounds()[1], Rational::genRational(-6, 7), Rational::genRational(2, 7)));
  EXPECT_TRUE(encloses(rec.getPartialSums()[0], Rational::genRational(1, 3) + Rational::genRational(-6, 7),
                       Rational::genRational(2, 3) + Rational::genRational(2, 7)));
  EXPECT_TRUE(encloses(rec.getPartialSums()[1],
                       Rational::genRational(1, 3) + Rational::genRational(-6, 7) + Rational::genRational(-25, 11),
                       Rational::genRational(2, 3) + Rational::genRational(2, 7) + Rational::genRational(-20, 11)));
  // The constant 1/10 moves to the right side, so the right-hand bound is the point -1/10.
  EXPECT_TRUE(encloses(rec.getRhsBound(), Rational::genRational(-1, 10), Rational::genRational(-1, 10)));
  // The enclosure is tight: the exact lower end is -646/231 = -2.79653...
  EXPECT_GT(rec.getPartialSums()[1]->getLowerDouble(), -2.7966);
  MpfrBoundValue* first = rec.getPartialSums()[0];
  // A second call leaves the existing bound objects in place, so the same pointer comes back.
  rec.computeBounds();
  EXPECT_EQ(first, rec.getPartialSums()[0]);

  // A single monomial needs no running sum, but it still gets its own bound and a right-hand
  // bound.
  LPConstraint one = mono(x, 2, 1);
  one.setRelation(TOVI_GRE);
  one.computeBounds();
  EXPECT_EQ(1u, one.getMonomBounds().size());
  EXPECT_TRUE(one.getPartialSums().empty());
  EXPECT_NE(nullptr, one.getRhsBound());

  // A record with only a constant has no monomial bounds. Its right-hand bound is -3 because the
  // constant 3 moves across.
  LPConstraint none = cnst(3, 1);
  none.setRelation(TOVI_EQU);
  none.computeBounds();
  EXPECT_TRUE(none.getMonomBounds().empty());
  EXPECT_TRUE(encloses(none.getRhsBound(), Rational(-3, 1), Rational(-3, 1)));
}

TEST_F(LinRecord, OverflowEndsTheRunWithAMessage) {
  Realvar* x = v(1);
  const int64_t big = std::numeric_limits<int64_t>::max();
  // The cases include a product past the int64 maximum, a sum past it, a denominator product of
  // big and big - 1, and subtracting the int64 minimum.
  const std::function<void()> cases[] = {
      [&] { mono(x, big, 1).mulitplyWithConst(Fr(2, 1)); },
      [&] { cnst(big, 1).addCons(cnst(1, 1)); },
      [&] { cnst(-big, 1).subCons(cnst(1, 1)); },
      [&] { mono(x, big, 1).addCons(mono(x, big, 1)); },
      [&] { mono(x, 1, big).addCons(mono(x, 1, big - 1)); },
      [&] { mono(x, 1, 1).subCons(mono(v(2), std::numeric_limits<int64_t>::min(), 1)); },
  };
  for (const auto& c : cases) {
    // Overflow ends the process with status 1 and a message on standard output, so each case runs
    // in a child.
    corvel_test::RunResult res = corvel_test::runInChild(c);
    EXPECT_EQ(1, res.status);
    EXPECT_NE(std::string::npos, res.out.find("Arithmetic overflow")) << res.out;
  }
  // Large values whose results fit are exact.
  EXPECT_EQ("| 9223372036854775806/1", terms(cnst(big, 1).addCons(cnst(-1, 1))));
  EXPECT_EQ("1/1*1.0 | 0/1", terms(mono(x, big, 1).mulitplyWithConst(Fr(1, big))));
}

// Each death test matches the text of the failed assertion: adding or scaling after setRelation,
// bounds or print before it, a zero denominator, and a variable never given a node id.
TEST_F(LinRecord, MisuseStopsTheRun) {
  Realvar* x = v(1);
  LPConstraint related = mono(x, 1, 1);
  related.setRelation(TOVI_LES);
  EXPECT_DEATH(related.addCons(cnst(1, 1)), "rel_valid_");
  EXPECT_DEATH(related.mulitplyWithConst(Fr(1, 1)), "rel_valid_");
  EXPECT_DEATH(mono(x, 1, 1).computeBounds(), "rel_valid_");
  EXPECT_DEATH(mono(x, 1, 0), "monom.second.second >= 1");
  Realvar nameless("n", false);
  EXPECT_DEATH(LPConstraint(LPConstraint::Monomial(&nameless, Fr(1, 1))), "getNodeId");
  std::ostringstream os;
  EXPECT_DEATH(mono(x, 1, 1).print(os), "rel_valid_");
}

// --- linear constraint generation ----------------------------------------

Node* marked(Node* comp) {
  // Only comparisons with this flag set get a record.
  static_cast<Compexp*>(comp)->setIsLinCon(true);
  return comp;
}

// Leaves are fresh nodes per use, as in a parsed tree.
struct Vars {
  // The node ids and intervals are x: 3 in [0, 10], y: 5 in [-2, 2] and w: 1 in [1, 1]. A primed x
  // is instance 1 of id 3.
  Node* x(bool primed = false) { return var("x", 3, 0, 10, primed); }
  Node* y() { return var("y", 5, -2, 2); }
  Node* w() { return var("w", 1, 1, 1); }
};

std::string recordOf(Node* comp) {
  std::ostringstream os;
  static_cast<Compexp*>(comp)->getLinCon().print(os);
  return os.str();
}

TEST(GenerateLinConstraints, RecordsOfMarkedComparisons) {
  Vars V;
  struct Case {
    Node* comp;
    const char* record;
  };
  // All variables move left and constants right. For example, 5 >= x becomes -x >= -5, 2x + 3 - y
  // < 0 becomes 2x - y < -3, and 2 < 7/2 leaves " < 3/2".
  const Case cases[] = {
      {marked(ge(ic(5), V.x())), "-1/1 * bmc_var(3,0)  >= -5/1"},
      {marked(lt(sub(add({mul({ic(2), V.x()}), ic(3)}), V.y()), ic(0))),
       "2/1 * bmc_var(3,0) -1/1 * bmc_var(5,0)  < -3/1"},
      {marked(le(add({V.y(), V.w()}), rc(1, 2))), "1/1 * bmc_var(1,0) + 1/1 * bmc_var(5,0)  <= 1/2"},
      {marked(eq(add({V.x(true), V.x()}), ic(4))), "1/1 * bmc_var(3,0) + 1/1 * bmc_var(3,1)  = 4/1"},
      {marked(ge(sub(V.x(), V.x()), ic(1))), "0/1 * bmc_var(3,0)  >= 1/1"},
      {marked(gt(mul({ic(3), V.x()}), ic(0))), "3/1 * bmc_var(3,0)  > 0/1"},
      {marked(gt(mul({V.x(), ic(3)}), ic(0))), "3/1 * bmc_var(3,0)  > 0/1"},
      {marked(gt(neg(sub(V.x(), rc(1, 3))), mul({rc(1, 2), V.y()}))),
       "-1/1 * bmc_var(3,0) -1/2 * bmc_var(5,0)  > -1/3"},
      {marked(lt(ic(2), rc(7, 2))), " < 3/2"},
  };
  std::vector<Node*> parts;
  for (const auto& c : cases) parts.push_back(c.comp);
  // All comparisons sit under one conjunction, which forms the first and only part, so each record
  // goes to the init list.
  Node* root = new Andexp(&parts);
  std::vector<Node*> tree{root};
  GenerateLinConstraints gen;
  gen.do_it(&tree);
  ASSERT_EQ(parts.size(), gen.getInitLinCons().size());
  for (size_t i = 0; i < parts.size(); ++i) {
    // The list holds the comparison nodes themselves, in tree order.
    EXPECT_EQ(parts[i], gen.getInitLinCons()[i]);
    EXPECT_EQ(cases[i].record, recordOf(parts[i]));
    EXPECT_TRUE(static_cast<Compexp*>(parts[i])->getLinCon().areBoundsComputed());
  }
  // 2x + 3 - y with x in [0, 10], y in [-2, 2]: the sum lies in [-2, 22].
  const LPConstraint& rec = static_cast<Compexp*>(parts[1])->getLinCon();
  EXPECT_TRUE(encloses(rec.getPartialSums().back(), Rational(-2, 1), Rational(22, 1)));
  // The ends are exact here, and the upper end 22 is representable, so rounding up must not pass
  // it.
  EXPECT_LE(rec.getPartialSums().back()->getUpperDouble(), 22.0);
  // Constants only: just the right-hand side bound.
  const LPConstraint& consts = static_cast<Compexp*>(parts.back())->getLinCon();
  EXPECT_TRUE(consts.getMonomBounds().empty());
  EXPECT_NE(nullptr, consts.getRhsBound());
  // Deleting the root frees every node, including the fresh variable leaves.
  Deleter().deleteTree(root);
}

TEST(GenerateLinConstraints, SkipsBoundsAndUnmarkedComparisons) {
  Vars V;
  // A single variable against a constant is a bound: it gets no record and its relation stays
  // invalid.
  Node* bound = marked(le(V.x(), ic(5)));
  // Not marked: skipped with everything below, even nodes it would refuse.
  Node* unmarked = lt(mk<Sinusexp>({V.x()}), ic(0));
  Node* root = conj({bound, no(unmarked), bv("b")});
  std::vector<Node*> tree{root};
  GenerateLinConstraints gen;
  gen.do_it(&tree);
  EXPECT_TRUE(gen.getInitLinCons().empty());
  EXPECT_FALSE(static_cast<Compexp*>(bound)->getLinCon().isRelationValid());
  EXPECT_TRUE(static_cast<Compexp*>(bound)->getLinCon().getSum().empty());
  Deleter().deleteTree(root);
}

TEST(GenerateLinConstraints, ListsByPartAndPrints) {
  Vars V;
  // Part 0 is the init state, part 1 the transition relation and part 2 the target. In the
  // transition conjunction y <= 0 is a bound, so only one record is listed there.
  std::vector<Node*> tree{marked(ge(add({V.x(), V.y()}), ic(1))),
                          conj({marked(le(sub(V.x(true), V.x()), ic(1))), marked(le(V.y(), ic(0)))}),
                          disj({marked(eq(V.y(), V.x())), bv("b")})};
  GenerateLinConstraints gen;
  gen.do_it(&tree);
  EXPECT_EQ(1u, gen.getInitLinCons().size());
  EXPECT_EQ(1u, gen.getTransLinCons().size());
  EXPECT_EQ(1u, gen.getTargetLinCons().size());
  std::ostringstream os;
  gen.printLinConstraints(os);
  EXPECT_EQ(
      "linear constraints occuring in init state:\n"
      "0: 1/1 * bmc_var(3,0) + 1/1 * bmc_var(5,0)  >= 1/1\n"
      "linear constraints occuring in transition relation:\n"
      "0: -1/1 * bmc_var(3,0) + 1/1 * bmc_var(3,1)  <= 1/1\n"
      "linear constraints occuring in target state:\n"
      "0: -1/1 * bmc_var(3,0) + 1/1 * bmc_var(5,0)  = 0/1\n",
      os.str());
  for (Node* n : tree) Deleter().deleteTree(n);

  // With two parts the second is the transition, and the target list stays empty.
  std::vector<Node*> two{marked(ge(V.x(), V.y())), marked(ge(V.y(), V.x()))};
  GenerateLinConstraints gen2;
  gen2.do_it(&two);
  EXPECT_EQ(1u, gen2.getInitLinCons().size());
  EXPECT_EQ(1u, gen2.getTransLinCons().size());
  EXPECT_TRUE(gen2.getTargetLinCons().empty());
  for (Node* n : two) Deleter().deleteTree(n);
}

TEST(GenerateLinConstraints, Refusals) {
  // An integer variable ends the run with status 1 and a message on standard error, so the pass
  // runs in a child.
  corvel_test::RunResult res = corvel_test::runInChild([] {
    std::vector<Node*> tree{marked(ge(add({iv("i"), ic(1)}), ic(1)))};
    GenerateLinConstraints gen;
    gen.do_it(&tree);
  });
  EXPECT_EQ(1, res.status);
  EXPECT_EQ("Visitor GenerateLinConstraints is not supporting integervalued variables\n", res.err);
  Vars V;
  // A product of two variables fails the assertion that one factor is a constant. The variable
  // from rv("u") fails the positive node id assertion.
  EXPECT_DEATH(
      {
        std::vector<Node*> tree{marked(ge(mul({V.x(), V.y()}), ic(1)))};
        GenerateLinConstraints gen;
        gen.do_it(&tree);
      },
      "constraint_stack_.back\\(\\).isConst\\(\\)");
  EXPECT_DEATH(
      {
        std::vector<Node*> tree{marked(ge(add({V.x(), rv("u")}), ic(1)))};
        GenerateLinConstraints gen;
        gen.do_it(&tree);
      },
      "getNodeId\\(\\) > 0");
}

// --- polynomial normal form ----------------------------------------------

// Prefix form with polynomials as [c*v ... | k].
std::string pstr(Node* n) {
  // A polynomial prints as [coeff*var ... | constant]. Any other inner node prints in prefix form,
  // taking the operator from str(n) between its first character and its first space.
  if (auto* p = dynamic_cast<Polynomexp*>(n)) {
    std::ostringstream os;
    os << "[";
    for (size_t i = 0; i < p->getSize(); ++i)
      os << str((*p->getCoeffList())[i]) << "*" << str((*p->getVarList())[i]) << " ";
    os << "| " << str(p->getConstPart()) << "]";
    return os.str();
  }
  if (n->getNodeSize() == 0) return str(n);
  std::string s = str(n);
  std::string op = s.substr(1, s.find(' ') - 1);
  std::string out = "(" + op;
  for (unsigned i = 0; i < n->getNodeSize(); ++i) out += " " + pstr(n->getChild(i));
  return out + ")";
}

// treeProblems must report nothing for the rewritten tree before it is printed and deleted.
std::string polyForm(Node* f) {
  Eliminate_Eqexp pass;
  Node* out = pass.eliminate(f);
  EXPECT_EQ("", treeProblems(out));
  std::string s = pstr(out);
  Deleter().deleteTree(out);
  return s;
}

TEST(EliminateEqexp, NormalForms) {
  // Worked example: x + 2 > 5 becomes [x | 0] > 3. Constant comparisons fold to true or false, =
  // splits into <= and >=, and != splits into < or >. A conjunction that contains false is not
  // simplified further.
  const std::pair<Node*, const char*> cases[] = {
      {gt(add({rv("x"), rc(2, 1)}), rc(5, 1)), "(> [1/1*x | 0/1] 3/1)"},
      {lt(rc(3, 1), rc(5, 1)), "true"},
      {eq(rc(2, 1), rc(2, 1)), "true"},
      {ne(rc(2, 1), rc(2, 1)), "false"},
      {le(rc(5, 1), rc(3, 1)), "false"},
      {ge(rc(0, 1), rc(1, 3)), "false"},
      {eq(rv("x"), rv("y")), "(and (<= [1/1*x -1/1*y | 0/1] 0/1) (>= [1/1*x -1/1*y | 0/1] 0/1))"},
      {ne(rv("x"), rc(2, 1)), "(or (< [1/1*x | 0/1] 2/1) (> [1/1*x | 0/1] 2/1))"},
      {ge(neg(sub(rv("x"), rc(2, 1))), rc(0, 1)), "(>= [-1/1*x | 0/1] -2/1)"},
      {lt(mul({rc(2, 1), rv("x")}), rc(1, 1)), "(< [2/1*x | 0/1] 1/1)"},
      {lt(mul({rv("x"), rc(2, 1)}), rc(1, 1)), "(< [2/1*x | 0/1] 1/1)"},
      {lt(mk<Divexp>({rv("x"), rc(2, 1)}), rc(1, 1)), "(< [1/2*x | 0/1] 1/1)"},
      {le(sub(rv("y"), rv("y")), rc(1, 1)), "true"},
      {gt(add({rv("y", true), rv("x")}), rv("x")), "(> [1/1*y' | 0/1] 0/1)"},
      {no(lt(rv("x"), rc(1, 1))), "(not (< [1/1*x | 0/1] 1/1))"},
      {impl(bv("b"), eq(rv("x"), rc(1, 2))),
       "(-> b (and (<= [1/1*x | 0/1] 1/2) (>= [1/1*x | 0/1] 1/2)))"},
      {conj({lt(rc(1, 1), rc(0, 1)), bv("b")}), "(and false b)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, polyForm(c.first));
}

// The variable part gets a new zero constant whose interval is [0, 0], not
// the interval of the constant the difference had.
TEST(EliminateEqexp, ZeroConstantCarriesItsOwnInterval) {
  Eliminate_Eqexp pass;
  // The right side 3 keeps its own point interval [3, 3].
  Node* out = pass.eliminate(gt(add({rv("x"), rc(2, 1)}), rc(5, 1)));
  auto* p = dynamic_cast<Polynomexp*>(out->getChild(0));
  ASSERT_NE(nullptr, p);
  ASSERT_NE(nullptr, p->getConstPart()->getBV());
  EXPECT_EQ(0.0, p->getConstPart()->getBV()->getLowerDouble());
  EXPECT_EQ(0.0, p->getConstPart()->getBV()->getUpperDouble());
  auto* k = dynamic_cast<Realconst*>(out->getChild(1));
  ASSERT_NE(nullptr, k);
  EXPECT_EQ(3.0, k->getBV()->getLowerDouble());
  EXPECT_EQ(3.0, k->getBV()->getUpperDouble());
  Deleter().deleteTree(out);
}

TEST(EliminateEqexp, ComparisonBelowAConnectiveStaysInItsSlot) {
  // The comparison is replaced by a conjunction in the slot of the not, and the pass returns the
  // same root pointer.
  Node* root = no(eq(rv("x"), rc(1, 1)));
  Eliminate_Eqexp pass;
  EXPECT_EQ(root, pass.eliminate(root));
  EXPECT_NE(nullptr, dynamic_cast<Andexp*>(root->getChild(0)));
  EXPECT_EQ("", treeProblems(root));
  Deleter().deleteTree(root);
}

// Value of a term under x, y (and y') given exactly.
Rational evalTerm(Node* n, const std::map<std::string, Rational>& env) {
  // Primed variables are looked up with "'" appended. A name missing from env throws from at().
  if (auto* v = dynamic_cast<Realvar*>(n)) return env.at(v->getName() + (v->isPrimed() ? "'" : ""));
  if (auto* c = dynamic_cast<Realconst*>(n)) return Rational::genRational(c->getNumerator(), c->getDenominator());
  // A polynomial is its constant plus the sum of coefficient times variable.
  if (auto* p = dynamic_cast<Polynomexp*>(n)) {
    Rational s = evalTerm(p->getConstPart(), env);
    for (size_t i = 0; i < p->getSize(); ++i)
      s = s + evalTerm((*p->getCoeffList())[i], env) * evalTerm((*p->getVarList())[i], env);
    return s;
  }
  auto a = [&](unsigned i) { return evalTerm(n->getChild(i), env); };
  if (dynamic_cast<Addexp*>(n)) return a(0) + a(1);
  if (dynamic_cast<Subexp*>(n)) return a(0) - a(1);
  if (dynamic_cast<Multexp*>(n)) return a(0) * a(1);
  if (dynamic_cast<Divexp*>(n)) return a(0) / a(1);
  if (dynamic_cast<Minusexp*>(n)) return -a(0);
  ADD_FAILURE() << "unexpected term";
  return Rational();
}

bool evalFormula(Node* n, const std::map<std::string, Rational>& env) {
  if (auto* b = dynamic_cast<Boolconst*>(n)) return b->getValue();
  auto f = [&](unsigned i) { return evalFormula(n->getChild(i), env); };
  if (dynamic_cast<Andexp*>(n)) return f(0) && f(1);
  if (dynamic_cast<Orexp*>(n)) return f(0) || f(1);
  if (dynamic_cast<Notexp*>(n)) return !f(0);
  const Rational l = evalTerm(n->getChild(0), env), r = evalTerm(n->getChild(1), env);
  if (dynamic_cast<LTexp*>(n)) return l < r;
  if (dynamic_cast<LTEexp*>(n)) return l <= r;
  if (dynamic_cast<GTexp*>(n)) return l > r;
  if (dynamic_cast<GTEexp*>(n)) return l >= r;
  if (dynamic_cast<EQexp*>(n)) return l == r;
  // Every remaining comparison node is treated as !=.
  return l != r;
}

class LinearGenerator {
 public:
  // The same seed gives the same formulas, so a failing round can be reproduced.
  explicit LinearGenerator(unsigned seed) : rng_(seed) {}
  Node* term(int depth) {
    // A term becomes a leaf at depth 0 or with one chance in three. Constants have numerator -4..4
    // and denominator 1..4.
    if (depth == 0 || pick(3) == 0) {
      switch (pick(4)) {
        case 0: return rv("x");
        case 1: return rv("y");
        case 2: return rv("y", true);
        default: return rc(pick(9) - 4, pick(4) + 1);
      }
    }
    switch (pick(5)) {
      case 0: return add({term(depth - 1), term(depth - 1)});
      case 1: return sub(term(depth - 1), term(depth - 1));
      // Products always take a constant factor, with numerator -3..3 (zero included), so every
      // term stays linear.
      case 2: return mul({rc(pick(7) - 3, pick(3) + 1), term(depth - 1)});
      // The divisor (1..3)/(1..2) is never zero, so the pass's division refusal is not reached.
      case 3: return mk<Divexp>({term(depth - 1), rc(pick(3) + 1, pick(2) + 1)});
      default: return neg(term(depth - 1));
    }
  }
  Node* formula(int depth) {
    if (depth == 0 || pick(3) == 0) {
      // Comparisons take a term of depth up to 3 on the left and up to 2 on the right.
      Node* l = term(3);
      Node* r = term(2);
      switch (pick(6)) {
        case 0: return lt(l, r);
        case 1: return le(l, r);
        case 2: return gt(l, r);
        case 3: return ge(l, r);
        case 4: return eq(l, r);
        default: return ne(l, r);
      }
    }
    switch (pick(3)) {
      case 0: return conj({formula(depth - 1), formula(depth - 1)});
      case 1: return disj({formula(depth - 1), formula(depth - 1)});
      default: return no(formula(depth - 1));
    }
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::mt19937 rng_;
};

TEST(EliminateEqexp, RandomLinearFormulasKeepTheirTruth) {
  LinearGenerator gen(4711);
  const int64_t points[] = {-3, -1, 0, 1, 2};
  int decided = 0;
  for (int round = 0; round < 300; ++round) {
    Node* f = gen.formula(3);
    Copyvisitor copier;
    // The copy is taken first because the pass may rebuild f, and the original is still needed to
    // evaluate both.
    Node* before = copier.copy(f);
    Eliminate_Eqexp pass;
    Node* after = pass.eliminate(f);
    ASSERT_EQ("", treeProblems(after));
    // Counts formulas that folded to a constant, so the test proves folding was reached at least
    // once.
    decided += dynamic_cast<Boolconst*>(after) != nullptr;
    // 125 exact points: x and y' range over the points, and y over half of each point.
    for (int64_t a : points)
      for (int64_t b : points)
        for (int64_t c : points) {
          std::map<std::string, Rational> env{
              {"x", Rational(a, 1)}, {"y", Rational::genRational(b, 2)}, {"y'", Rational(c, 1)}};
          ASSERT_EQ(evalFormula(before, env), evalFormula(after, env)) << pstr(after);
        }
    Deleter().deleteTree(before);
    Deleter().deleteTree(after);
  }
  EXPECT_GT(decided, 0);
}

TEST(EliminateEqexp, Refusals) {
  // Each refusal is a failed assertion: a product of variables, a division by zero, an integer
  // constant or variable, and a boolean operand.
  EXPECT_DEATH(polyForm(lt(mul({rv("x"), rv("y")}), rc(1, 1))), "getSize\\(\\) == 0");
  EXPECT_DEATH(polyForm(lt(mk<Divexp>({rv("x"), rc(0, 1)}), rc(1, 1))), "getNumerator\\(\\) != 0");
  EXPECT_DEATH(polyForm(lt(rv("x"), ic(1))), "false");
  EXPECT_DEATH(polyForm(lt(iv("i"), rc(1, 1))), "false");
  EXPECT_DEATH(polyForm(lt(bv("b"), rc(1, 1))), "size\\(\\) == 2");
  // A result that leaves 64 bits ends the run with a message.
  corvel_test::RunResult res = corvel_test::runInChild([] {
    const int64_t big = std::numeric_limits<int64_t>::max();
    // Moving max across gives -max - max, which leaves 64 bits and ends the child with status 1
    // and the overflow message.
    polyForm(lt(add({rv("x"), rc(big, 1)}), rc(-big, 1)));
  });
  EXPECT_EQ(1, res.status);
  EXPECT_NE(std::string::npos, res.out.find("Arithmetic overflow"));
}

}  // namespace
