// Stand-in for the strong satisfaction check until it is linked in: it
// proves nothing, so a box it would have to examine stays a candidate
// solution.  Remove this file together with linking the real check.
#include "tovi_solver.h"

bool tovi_solver::strongsat_check() { return false; }
