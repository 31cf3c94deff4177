// Closing a branch of the quantifier prefix belongs to the stochastic search.
// These weak definitions stand in until the search is linked in; the search's
// own definitions replace them.  Reaching one means a conflict on a prefix
// level was met without the search, which no solve can do.
#include <cassert>

#include "tovi_solver.h"

__attribute__((weak)) int tovi_solver::quant_backtrack(bool) {
  assert(false && "a prefix branch can only be closed by the stochastic search");
  return -1;
}

__attribute__((weak)) bool tovi_solver::perform_backtrack_pruned_forall() {
  assert(false && "a pruned universal value can only be handled by the stochastic search");
  return false;
}
