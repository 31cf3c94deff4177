// Node identifiers and exact arithmetic on linear polynomial terms.
#ifndef OSPREL_NODEOP_H
#define OSPREL_NODEOP_H

#include <cstdint>

#include "nodes.h"
#include "variable_id_map.h"

namespace tovi_frontend {
namespace nodeop {

// The node's id, stored as its node id: a variable takes the id of its name
// in the map of its kind; any other node keeps a non-zero id or takes the
// common counter, and all three counters advance.  The three counters must be
// equal.
uint64_t give_id(Variable_id_map* blook_up, Variable_id_map* ilook_up, Variable_id_map* rlook_up,
                 Node* node);
// The same with a single map.
uint64_t give_id(Variable_id_map* look_up, Node* node);

// Polynomial arithmetic.  The monomials are sorted by variable name; the
// inputs of add, sub, mult and div are consumed (their nodes move into the
// result or are deleted), negPolynom works in place.
Polynomexp* negPolynom(Polynomexp* p);
Polynomexp* addPolynom(Polynomexp* p1, Polynomexp* p2);
Polynomexp* subPolynom(Polynomexp* p1, Polynomexp* p2);
// One factor must have no monomials.
Polynomexp* multPolynom(Polynomexp* p1, Polynomexp* p2);
// The divisor must be a non-zero constant.
Polynomexp* divPolynom(Polynomexp* p1, Polynomexp* p2);

// Whether two comparisons with polynomial left sides cannot hold together,
// assuming equal left sides.
bool isCompContradiction(Node* first_comp, Node* second_comp);
// Whether two such comparisons have the same class and right-hand constant.
bool isCompRhsequal(Node* first, Node* second);

using tovi_frontend::addRealconst;
using tovi_frontend::divRealconst;
using tovi_frontend::multRealconst;
using tovi_frontend::subRealconst;

}  // namespace nodeop
}  // namespace tovi_frontend

// Callers outside the namespace write `nodeop::give_id` as well.
namespace nodeop = tovi_frontend::nodeop;

#endif
