/*
 * Unit tests for the bound records bi_int, bi_bool and bi_real. They cover how strict relations on
 * integer and boolean variables are normalised, how relations are inverted, the refusal of
 * equality, the making of simple bounds and their negations, and the is_stronger_than order
 * between records. Records are built on variables that live on the stack. Those made with new are
 * deleted by the test, and those returned by the gen_ methods are held in unique_ptr.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tovi_bound_info.h"
#include "tovi_constraint.h"
#include "tovi_variable.h"

namespace {

TEST(BoundInfo, NormalisationOfIntegerAndBooleanRecords) {
  int_var x(false, 0, false, 10);
  bool_var b(false, false);
  struct Case { const char* name; bound_info* bi; rel_op rel; double value; };
  // Integer x > 3 is stored as x >= 4, and x < 3 as x <= 2. Boolean b > false becomes b >= 1 and b
  // < true becomes b <= 0, while b > true and b < false, which no boolean value meets, keep their
  // strict relation at 1 and 0.
  const Case cases[] = {
      {"x > 3", new bi_int(&x, TOVI_GRE, 3), TOVI_GEQ, 4.0},
      {"x < 3", new bi_int(&x, TOVI_LES, 3), TOVI_LEQ, 2.0},
      {"x >= 3", new bi_int(&x, TOVI_GEQ, 3), TOVI_GEQ, 3.0},
      {"b > false", new bi_bool(&b, TOVI_GRE, false), TOVI_GEQ, 1.0},
      {"b < true", new bi_bool(&b, TOVI_LES, true), TOVI_LEQ, 0.0},
      {"b > true", new bi_bool(&b, TOVI_GRE, true), TOVI_GRE, 1.0},
      {"b < false", new bi_bool(&b, TOVI_LES, false), TOVI_LES, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.bi->get_rel(), c.rel);
    EXPECT_EQ(c.bi->get_value(), c.value);
    delete c.bi;
  }
}

TEST(BoundInfo, InvertRelation) {
  real_var x(false, 0, false, 1);
  // Each relation maps to its complement: > to <=, >= to <, < to >=, <= to >.
  const rel_op from[] = {TOVI_GRE, TOVI_GEQ, TOVI_LES, TOVI_LEQ};
  const rel_op to[] = {TOVI_LEQ, TOVI_LES, TOVI_GEQ, TOVI_GRE};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(bi_real(&x, from[i], 1.0).invert_relation(), to[i]);
}

TEST(BoundInfoDeathTest, EqualityIsRefused) {
  real_var x(false, 0, false, 1);
  // Building a record with TOVI_EQU must abort with the assertion text rel != TOVI_EQU.
  EXPECT_DEATH(bi_real(&x, TOVI_EQU, 1.0), "rel != TOVI_EQU");
}

TEST(BoundInfo, NegatedSimpleBoundOfIntegerRecord) {
  int_var x(false, 0, false, 10);
  // Normalised on construction to x >= 4.
  bi_int r(&x, TOVI_GRE, 3);
  // The negation of x >= 4 is x < 4, which on an integer is the non-strict x <= 3.
  std::unique_ptr<simple_bound> sb(r.gen_negated_sb());
  EXPECT_EQ(sb->_rel, TOVI_LEQ);  // x < 4 is stored as x <= 3
  EXPECT_EQ(sb->get_value(), 3.0);
  // gen_sb returns the record's own bound, in its normalised form x >= 4.
  std::unique_ptr<simple_bound> same(r.gen_sb());
  EXPECT_EQ(same->_rel, TOVI_GEQ);
  EXPECT_EQ(same->get_value(), 4.0);
}

TEST(BoundInfo, IsStrongerThanReal) {
  real_var x(false, 0, false, 10), y(false, 0, false, 10);
  struct Case { rel_op a; double va; rel_op b; double vb; bool stronger; };
  // Worked cases: x > 2 is stronger than x >= 2 but not the reverse; a record is not stronger than
  // an equal one; x >= 3 beats x > 2; x <= 1 beats x < 2; a lower bound is never stronger than an
  // upper one.
  const Case cases[] = {
      {TOVI_GRE, 2.0, TOVI_GEQ, 2.0, true},  {TOVI_GEQ, 2.0, TOVI_GRE, 2.0, false},
      {TOVI_GRE, 2.0, TOVI_GRE, 2.0, false}, {TOVI_GEQ, 3.0, TOVI_GRE, 2.0, true},
      {TOVI_LES, 2.0, TOVI_LEQ, 2.0, true},  {TOVI_LEQ, 1.0, TOVI_LES, 2.0, true},
      {TOVI_LEQ, 2.0, TOVI_LES, 2.0, false}, {TOVI_GEQ, 5.0, TOVI_LEQ, 2.0, false},
  };
  for (const Case& c : cases) {
    bi_real a(&x, c.a, c.va), b(&x, c.b, c.vb);
    EXPECT_EQ(a.is_stronger_than(&b), c.stronger) << c.a << " " << c.va << " vs " << c.b << " " << c.vb;
  }
  bi_real a(&x, TOVI_GEQ, 1.0), other(&y, TOVI_GEQ, 0.0);
  // Any record is stronger than nullptr, and a record on another variable is never stronger.
  EXPECT_TRUE(a.is_stronger_than(nullptr));
  EXPECT_FALSE(a.is_stronger_than(&other));
}

TEST(BoundInfo, IsStrongerThanIntegerAndBoolean) {
  int_var x(false, 0, false, 10);
  bi_int four(&x, TOVI_GEQ, 4), gt3(&x, TOVI_GRE, 3), le2(&x, TOVI_LEQ, 2), le3(&x, TOVI_LEQ, 3);
  // gt3 is normalised to x >= 4, so it equals four and neither is stronger.
  EXPECT_FALSE(four.is_stronger_than(&gt3));  // same bound
  EXPECT_TRUE(le2.is_stronger_than(&le3));
  EXPECT_FALSE(le3.is_stronger_than(&le2));

  bool_var b(false, false);
  struct Case { rel_op a; bool va; rel_op b; bool vb; bool stronger; };
  const Case cases[] = {
      {TOVI_GEQ, true, TOVI_GEQ, false, true},   {TOVI_GEQ, false, TOVI_GEQ, false, false},
      {TOVI_GRE, true, TOVI_GEQ, false, true},   {TOVI_GEQ, true, TOVI_GRE, false, false},
      {TOVI_GRE, true, TOVI_GEQ, true, true},    {TOVI_GRE, true, TOVI_GRE, true, false},
      {TOVI_LEQ, false, TOVI_LEQ, true, true},   {TOVI_LES, false, TOVI_LEQ, false, true},
      {TOVI_LEQ, false, TOVI_LEQ, false, false}, {TOVI_LEQ, true, TOVI_GEQ, false, false},
  };
  for (const Case& c : cases) {
    bi_bool p(&b, c.a, c.va), q(&b, c.b, c.vb);
    EXPECT_EQ(p.is_stronger_than(&q), c.stronger) << c.a << c.va << " vs " << c.b << c.vb;
  }
}

TEST(BoundInfoDeathTest, ComparingDifferentKindsAsserts) {
  int_var x(false, 0, false, 10);
  bi_int a(&x, TOVI_GEQ, 1);
  // A real record on an integer variable, so comparing it with an integer record asserts on
  // is_int_bi.
  bi_real b(&x, TOVI_GEQ, 1.0);
  EXPECT_DEATH(a.is_stronger_than(&b), "is_int_bi");
}

}  // namespace
