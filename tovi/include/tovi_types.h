// Scalar types and relation codes shared by the solver and the front end.
#ifndef OSPREL_TOVI_TYPES_H
#define OSPREL_TOVI_TYPES_H

#include <cstdint>

namespace aux {
typedef double real;        // solver bounds and constants
typedef int32_t integer;    // integer bounds and quantifier values
typedef uint32_t card;      // counts
}  // namespace aux

// Probabilities, thresholds, accuracies and value activities (x87 extended).
typedef long double long_real;

// Relation codes; a bound never carries TOVI_EQU.  The tree layer uses the
// same codes.
enum rel_op : int32_t {
  TOVI_GRE = 0,  // >
  TOVI_GEQ = 1,  // >=
  TOVI_LES = 2,  // <
  TOVI_LEQ = 3,  // <=
  TOVI_EQU = 4   // =
};

#endif
