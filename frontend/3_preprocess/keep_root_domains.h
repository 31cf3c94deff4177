// The domains of the even roots of a formula part as conjuncts of the part.
//
// An even root nrt(t, 2k) exists only where t >= 0, and a point where it does
// not exist satisfies no constraint over it.  The translation defines every
// root term once, for the whole part, as a constraint of its own, so a point
// outside a root's domain fails the whole part, wherever in the part the root
// stands: the same meaning as naming the root by a helper variable h with the
// conjunct h = nrt(t, 2k).  The passes before the translation may drop a
// root from the formula (t * 0 -> 0, t^0 -> 1, t - t -> 0, x or not x ->
// true, a comparison that the intervals decide, a disjunction with a true
// operand); the conjunct nrt(t, 2k) >= 0 added here keeps its domain, and its
// refusal of a t below 0 throughout, whatever happens to the root itself.
//
// An even root that stands inside another even root, on a way down that every
// rewrite keeps (see keep_root_domains.cpp), stands wherever the outer root
// does, so the outer root's conjunct keeps its domain too: nested roots cost
// one copy of the outermost, and the step takes time linear in the part.
//
// Leaves behind: each part that holds an even root (an index that is an even
// integer constant) becomes the conjunction of the part and, per even root
// that no outer even root keeps, a copy of the root compared >= 0; other parts
// stay as they are.
#ifndef OSPREL_KEEP_ROOT_DOMAINS_H
#define OSPREL_KEEP_ROOT_DOMAINS_H

#include "nodes.h"

namespace tovi_frontend {

// Returns the new root of the part (the part itself when it holds no even
// root).
Node* keepRootDomains(Node* part);

}  // namespace tovi_frontend

#endif
