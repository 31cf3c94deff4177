// max(y, z) = -min(-y, -z): the maximum contractor must give exactly the
// mirror image of what the minimum contractor gives on the negated input.
// Also a case where x >= max(y, z) needs both of its steps: the bound on the
// arguments and the bound on x.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "tovi_interval_ops.h"

using namespace tovi_ops;

namespace {

rel_op flipped(rel_op r) {
  switch (r) {
    case TOVI_GRE: return TOVI_LES;
    case TOVI_GEQ: return TOVI_LEQ;
    case TOVI_LES: return TOVI_GRE;
    case TOVI_LEQ: return TOVI_GEQ;
    default: return r;
  }
}

var_ends negated(const var_ends& v) {
  var_ends n = v;
  n.lb = {-v.ub.value, v.ub.strict};
  n.ub = {-v.lb.value, v.lb.strict};
  return n;
}

// A new end as (target, relation, value, reasons), comparable as a set.
typedef std::tuple<int, int, double, std::vector<int>> end_key;

std::vector<end_key> keys(const end_list& l, bool mirror) {
  std::vector<end_key> out;
  for (unsigned i = 0; i < l.size(); ++i) {
    const new_end& e = l[i];
    std::vector<int> rs;
    // Lower and upper end positions swap under negation: 1<->2, 3<->4, 5<->6.
    for (unsigned j = 0; j < e.nreasons; ++j) rs.push_back(mirror ? ((e.reasons[j] - 1) ^ 1) + 1 : e.reasons[j]);
    std::sort(rs.begin(), rs.end());
    out.emplace_back(e.target, mirror ? flipped(e.rel) : e.rel, mirror ? -e.value : e.value + 0.0, rs);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(MinMax, MaxIsTheMirrorOfMinOnNegatedArguments) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> small(-4, 4), coin(0, 1);
  const rel_op rels[] = {TOVI_GRE, TOVI_GEQ, TOVI_EQU, TOVI_LEQ, TOVI_LES};
  unsigned nonempty = 0;
  for (int i = 0; i < 20000; ++i) {
    cb_input in;
    in.rel = rels[i % 5];
    for (var_ends& v : in.v) {
      int a = small(rng), b = small(rng);
      if (a > b) std::swap(a, b);
      v = {{double(a), a < b && coin(rng)}, {double(b), a < b && coin(rng)}, false, false};
    }
    in.same_xy = in.same_xz = in.same_yz = false;
    cb_input mirrored = in;
    mirrored.rel = flipped(in.rel);
    for (var_ends& v : mirrored.v) v = negated(v);
    end_list from_max, from_min;
    contract_max(in, from_max);
    contract_min(mirrored, from_min);
    ASSERT_EQ(keys(from_max, false), keys(from_min, true)) << "case " << i;
    if (from_max.size() > 0) ++nonempty;
  }
  EXPECT_GT(nonempty, 10000u);
}

// x >= max(y, z) with x in [0, 5], y in [1, 10], z in [2, 3]: y <= 5 from the
// argument step and x >= 2 from the step on x, both under >=; z <= 3 is
// already known.
TEST(MinMax, AtLeastTheMaximumBoundsTheArgumentsAndX) {
  cb_input in;
  in.rel = TOVI_GEQ;
  in.v[0] = {{0, false}, {5, false}, false, false};
  in.v[1] = {{1, false}, {10, false}, false, false};
  in.v[2] = {{2, false}, {3, false}, false, false};
  in.same_xy = in.same_xz = in.same_yz = false;
  end_list out;
  contract_max(in, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].target, 1);
  EXPECT_EQ(out[0].rel, TOVI_LEQ);
  EXPECT_EQ(out[0].value, 5.0);
  EXPECT_EQ(out[1].target, 0);
  EXPECT_EQ(out[1].rel, TOVI_GEQ);
  EXPECT_EQ(out[1].value, 2.0);
}

}  // namespace
