// Speed of the data model's hot paths: bound storage, truth values and
// clause evaluation.
#include <benchmark/benchmark.h>

#include "tovi_solver.h"

namespace {

// Bounds 0 and 100 are set at level 0. Each iteration then stacks one pair per level from 1 to 16
// (level 5: 5 and 95), reads the lower bound at level 7, and calls remove_bounds_from_dl(1) so
// that the next iteration starts again from the level-0 pair.
void BM_BoundManagerLevelCycle(benchmark::State& state) {
  bm_real bm;
  bm.try_to_set_real(true, false, 0.0, 0, 1);
  bm.try_to_set_real(false, false, 100.0, 0, 2);
  for (auto _ : state) {
    for (aux::card dl = 1; dl <= 16; ++dl) {
      bm.try_to_set_real(true, false, static_cast<double>(dl), dl, 0);
      bm.try_to_set_real(false, false, 100.0 - dl, dl, 1);
    }
    double v;
    bool s;
    solver_stack_key k;
    benchmark::DoNotOptimize(bm.get_lb_at_dl(7, v, s, k));
    bm.remove_bounds_from_dl(1);
  }
}
BENCHMARK(BM_BoundManagerLevelCycle);

void BM_TruthValueMult(benchmark::State& state) {
  // Ranges of -1e9 to 1e9 keep the declared domains far from the assigned values used below.
  real_var x(false, -1e9, false, 1e9), y(false, -1e9, false, 1e9), z(false, -1e9, false, 1e9);
  cb_mult m(&x, TOVI_EQU, &y, &z);
  std::vector<unsigned> r;
  for (auto _ : state) {
    // Emptied before each call so that every evaluation starts with an empty vector.
    r.clear();
    benchmark::DoNotOptimize(m.truth_val_under_assignment(-3, false, 2, false, -1.5, false, 2.5, true, 0.1, false,
                                                          0.7, false, r));
  }
}
BENCHMARK(BM_TruthValueMult);

void BM_TruthValueCos(benchmark::State& state) {
  real_var x(false, -1e9, false, 1e9), y(false, -1e9, false, 1e9);
  cb_cos c(&x, TOVI_EQU, &y);
  std::vector<unsigned> r;
  for (auto _ : state) {
    r.clear();
    // The argument values are the same on every call, so each iteration times the same evaluation.
    benchmark::DoNotOptimize(c.truth_val_under_assignment(-2, false, -1.5, false, 10.0, false, 11.0, false, r));
  }
}
BENCHMARK(BM_TruthValueCos);

// A four-atom clause whose first two atoms are false: every evaluation
// computes the truth values and moves both watches.
void BM_ClauseEvaluateMovesWatches(benchmark::State& state) {
  tovi_solver s;
  std::vector<real_var*> v;
  // All four variables range over [0, 10].
  for (int i = 0; i < 4; ++i) v.push_back(s.add_real_var_range(0, 10, false, false));
  s.init_solver();
  // The atoms v >= 20 on v[0] and v[1] lie outside the range [0, 10], while v >= 5 on v[2] and
  // v[3] lies inside it. This is why the first two are the false ones.
  std::vector<constraint*> atoms = {s.add_real_sb(v[0], TOVI_GEQ, 20), s.add_real_sb(v[1], TOVI_GEQ, 20),
                                    s.add_real_sb(v[2], TOVI_GEQ, 5), s.add_real_sb(v[3], TOVI_GEQ, 5)};
  clause* cl = s.add_clause(atoms, true, bmc_info(), false, false);
  bool unit, truth;
  std::vector<constraint*> new_atoms;
  std::vector<bound_info*> deduced;
  for (auto _ : state) {
    // Put the false atoms back on the watched positions.
    for (constraint* c : atoms) c->unset_truth_value();
    // After an earlier evaluate moved the watches, the clause order differs. The two watched atoms
    // then leave their watch lists, the original order is restored, and atoms[0] and atoms[1] are
    // watched again, so every iteration evaluates the same starting state.
    if (cl->_constraints[0] != atoms[0]) {
      for (size_t i = 0; i < 2; ++i) cl->_constraints[i]->delete_clause_from_WL(cl);
      cl->_constraints = atoms;
      for (size_t i = 0; i < 2; ++i) cl->_constraints[i]->add_clause_to_WL(cl);
    }
    benchmark::DoNotOptimize(cl->evaluate(unit, truth, new_atoms, deduced, false));
  }
}
BENCHMARK(BM_ClauseEvaluateMovesWatches);

}  // namespace
