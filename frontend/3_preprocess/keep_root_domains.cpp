// Conjuncts that keep the domains of the even roots of a formula part.
#include "keep_root_domains.h"

#include <vector>

#include "copyvisitor.h"
#include "norm_support.h"

namespace tovi_frontend {

namespace {

bool isEvenRoot(Node* node) {
  if (!isKind<Nrtexp>(node) || node->getNodeSize() != 2) return false;
  Node* index = node->getChild(1);
  return isKind<Integerconst>(index) && static_cast<Integerconst*>(index)->getValue() % 2 == 0;
}

}  // namespace

Node* keepRootDomains(Node* part) {
  std::vector<Node*> roots;
  std::vector<Node*> pending{part};
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    // A root inside the argument of another root is found there too.
    if (isEvenRoot(node)) roots.push_back(node);
    for (std::size_t i = 0; i < node->getNodeSize(); ++i) pending.push_back(node->getChild(static_cast<unsigned>(i)));
  }
  if (roots.empty()) return part;
  // The part's own conjuncts come first; the normalization flattens and
  // orders the conjunction and drops repeated domains.
  Andexp* conj = new Andexp();
  conj->addChild(part);
  Copyvisitor copier;
  for (Node* root : roots) conj->addChild(new GTEexp(copier.copy(root), new Integerconst(0)));
  return conj;
}

}  // namespace tovi_frontend
