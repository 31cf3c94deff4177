/*
 * Unit tests for turning a computed bound end into a bound record. They cover generate_new_lb_vec
 * and generate_new_ub_vec for integer, boolean and real variables, the rounding of integer ends by
 * int_rounding_bound, the assertions in make_int_bound_info and make_real_bound_info, and a simple
 * bound deducing its own record. Each test calls the function under test, checks the relation,
 * value and reasons of every record it returns, then deletes the record, because the caller owns
 * what is returned.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tovi_constraint.h"

namespace {

// One computed end turned into a record (or none) for variables of each kind.
TEST(BoundGeneration, EndsBecomeRecordsOfTheVariablesKind) {
  // The integer and real variables span -100 to 100, so the current bounds used below (±50, 3, 5)
  // lie inside their ranges.
  int_var i(false, -100, false, 100);
  bool_var b(false, false);
  real_var r(false, -100, false, 100);
  // A single reason key, so each record that is made can be checked to carry exactly one reason.
  const std::vector<solver_stack_key> reasons = {solver_stack_key(1, 2)};
  // lower picks the lower-bound generator; strict marks whether the computed end excludes its
  // value; cur and cur_strict are the current bound on the same side; made says whether a record
  // is expected; rel and out are its expected relation and value.
  struct Case {
    const char* name;
    variable* v;
    bool lower;
    bool strict;
    double value;
    double cur;
    bool cur_strict;
    bool made;
    rel_op rel;
    double out;
  };
  // The limits of a 32-bit int: an end exactly at either limit yields no record, while big - 0.5
  // rounds down to big - 1 and yields one.
  const double big = 2147483647.0, small = -2147483648.0;
  // Worked cases: integer x < 3 becomes x <= 2; integer lower end 2.5 rounds up to x >= 3; "no
  // progress" rounds 2.5 up to 3, which equals the current lower bound, so nothing is made. A
  // boolean strict lower end at 1, or a NaN lower end, stays TOVI_GRE 1. For reals at an equal
  // value, only a strict end over a non-strict current bound counts as tighter.
  const Case cases[] = {
      {"int strict upper 3", &i, false, true, 3.0, 50, false, true, TOVI_LEQ, 2.0},
      {"int upper 2.5", &i, false, false, 2.5, 50, false, true, TOVI_LEQ, 2.0},
      {"int lower 2.5", &i, true, false, 2.5, -50, false, true, TOVI_GEQ, 3.0},
      {"int strict lower 2", &i, true, true, 2.0, -50, false, true, TOVI_GEQ, 3.0},
      {"int at upper limit", &i, false, false, big, 1e10, false, false, TOVI_LEQ, 0},
      {"int at lower limit", &i, true, false, small, -1e10, false, false, TOVI_GEQ, 0},
      {"int half below limit", &i, false, false, big - 0.5, 1e10, false, true, TOVI_LEQ, big - 1},
      {"int no progress", &i, true, false, 2.5, 3, false, false, TOVI_GEQ, 0},
      {"bool upper 0.5", &b, false, false, 0.5, 1, false, true, TOVI_LEQ, 0.0},
      {"bool lower 0.5", &b, true, false, 0.5, 0, false, true, TOVI_GEQ, 1.0},
      {"bool strict lower 1", &b, true, true, 1.0, 0, false, true, TOVI_GRE, 1.0},
      {"bool lower nan", &b, true, false, NAN, 0, false, true, TOVI_GRE, 1.0},
      {"real equal, strict over non-strict", &r, false, true, 5.0, 5.0, false, true, TOVI_LES, 5.0},
      {"real equal, both strict", &r, false, true, 5.0, 5.0, true, false, TOVI_LES, 0},
      {"real equal, non-strict", &r, true, false, 5.0, 5.0, false, false, TOVI_GEQ, 0},
      {"real weaker", &r, true, false, 4.0, 5.0, false, false, TOVI_GEQ, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bound_info*> out;
    // The kind flags are taken from the variable itself, so they always agree with v.
    if (c.lower)
      complex_bound::generate_new_lb_vec(c.v, c.strict, c.v->is_int(), c.v->is_bool(), c.value, c.cur, c.cur_strict,
                                         reasons, out);
    else
      complex_bound::generate_new_ub_vec(c.v, c.strict, c.v->is_int(), c.v->is_bool(), c.value, c.cur, c.cur_strict,
                                         reasons, out);
    // ASSERT rather than EXPECT, so out[0] is never read when nothing was made.
    ASSERT_EQ(out.size(), c.made ? 1u : 0u);
    if (!c.made) continue;
    EXPECT_EQ(out[0]->get_rel(), c.rel);
    EXPECT_EQ(out[0]->get_value(), c.out);
    EXPECT_EQ(out[0]->_reasons.size(), 1u);
    delete out[0];
  }
}

TEST(BoundGeneration, IntegerRounding) {
  // rel goes in as the input relation and is rewritten in place; out_rel is what it must hold
  // afterwards.
  struct Case { bool is_lb; double x; rel_op rel; aux::integer out; rel_op out_rel; };
  // Lower ends round up and upper ends round down, and every output relation is non-strict: x > 2
  // gives x >= 3, x > -2.5 gives x >= -2, x < 3 gives x <= 2, x <= -2.5 gives x <= -3.
  const Case cases[] = {
      {true, 2.0, TOVI_GEQ, 2, TOVI_GEQ},  {true, 2.5, TOVI_GEQ, 3, TOVI_GEQ},  {true, 2.0, TOVI_GRE, 3, TOVI_GEQ},
      {true, -2.5, TOVI_GRE, -2, TOVI_GEQ}, {false, 3.0, TOVI_LES, 2, TOVI_LEQ}, {false, 2.5, TOVI_LES, 2, TOVI_LEQ},
      {false, -2.5, TOVI_LEQ, -3, TOVI_LEQ},
  };
  for (const Case& c : cases) {
    rel_op rel = c.rel;
    // rel is passed by reference, so a local copy is changed and checked on the next line.
    EXPECT_EQ(constraint::int_rounding_bound(c.is_lb, c.x, rel), c.out) << c.x;
    EXPECT_EQ(rel, c.out_rel);
  }
}

TEST(BoundGenerationDeathTest, RecordsCheckKindAndReasons) {
  real_var r(false, 0, false, 1);
  // An integer record on a real variable must abort with an assertion mentioning is_int.
  EXPECT_DEATH(constraint::make_int_bound_info(&r, 1, TOVI_GEQ, {solver_stack_key(0, 1)}), "is_int");
  // A real record with an empty reason list must abort with an assertion mentioning ssk_vec.empty.
  EXPECT_DEATH(constraint::make_real_bound_info(&r, 1, TOVI_GEQ, {}), "ssk_vec.empty");
}

TEST(BoundGeneration, SimpleBoundsDeduceTheirOwnRecord) {
  int_var i(false, 0, false, 9);
  // x < 4 on an integer variable, expected to be deduced as x <= 3.
  int_sb sb(&i, TOVI_LES, 4);
  std::vector<bound_info*> d = sb.deduce();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_TRUE(d[0]->is_int_bi());
  EXPECT_EQ(d[0]->get_rel(), TOVI_LEQ);
  EXPECT_EQ(d[0]->get_value(), 3.0);
  // A record deduced from a simple bound carries no reason keys.
  EXPECT_TRUE(d[0]->_reasons.empty());
  delete d[0];
}

}  // namespace
