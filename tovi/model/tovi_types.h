// Scalar types and relation codes shared by the solver and the front end.
//
// Texts that stay exactly as they are: the internal checks of the solver are
// `assert(condition && "text")`, and a failed check prints the condition and
// its text as written, which failure reports quote.  Such texts are never
// corrected (even where they name a local that has since been renamed) and
// never gathered into constants (the check would then print the constant's
// name).  The texts the solver writes are kept the same way where they are
// defined: output that users' scripts match.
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
