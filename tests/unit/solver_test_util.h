// Helpers for tests that need a solver holding a state.
#ifndef OSPREL_TESTS_SOLVER_TEST_UTIL_H
#define OSPREL_TESTS_SOLVER_TEST_UTIL_H

#include "tovi_solver.h"

namespace test_util {

// Opens the next decision level the way a decision does.
inline void open_level(tovi_solver& s) {
  s._dl += 1;
  s.update_stacks(s._dl + 1);
}

// Opens levels up to `dl`.
inline void open_levels_to(tovi_solver& s, aux::card dl) {
  while (s._dl < dl) open_level(s);
}

// Posts x rel v on the current level without the progress test; returns the
// record (null when refused).
inline bound_info* post(tovi_solver& s, variable* x, rel_op rel, double v) {
  bound_info* p = s.generate_bound_info(x, rel, v);
  s.try_to_set_bound(p, true, false);
  return p;
}

inline solver_stack_key key_of(const bound_info* p) { return solver_stack_key(p->_dl, p->_ts); }

}  // namespace test_util

#endif
