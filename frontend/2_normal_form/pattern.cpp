/*
 * Implements the matchers that walk children, test constants and compare sharing ids. Both
 * sharing-id matchers run the sharing visitor over a node before reading its id. This happens for
 * the nodes given to the constructor and again at every match, so no node needs an id beforehand.
 */
#include "pattern.h"

#include <cassert>
#include <map>

namespace tovi_frontend {

bool HasChildThatIs::match(Node* n) {
  // A node without children never enters the loop and yields false.
  for (Node* c : norm::kids(n))
    if (inner_->match(c)) return true;
  return false;
}

bool AllChildrenAre::match(Node* n) {
  // In release builds, where the assertion is off, a childless node matches vacuously.
  assert(n->getNodeSize() > 0 && "n->getNodeSize() > 0");
  for (Node* c : norm::kids(n))
    if (!inner_->match(c)) return false;
  return true;
}

bool LHSis::match(Node* n) {
  // Any node with at least one child qualifies; child 0 is its left-hand side.
  assert(n->getNodeSize() >= 1 && "n->getNodeSize() >= 1");
  return inner_->match(n->getChild(0));
}

bool RHSis::match(Node* n) {
  // Only nodes with exactly two children are accepted.
  assert(n->getNodeSize() == 2 && "n->getNodeSize() == 2");
  return inner_->match(n->getChild(1));
}

bool IsTrue::match(Node* n) {
  return isKind<Boolconst>(n) && static_cast<Boolconst*>(n)->getValue();
}

bool IsFalse::match(Node* n) {
  return isKind<Boolconst>(n) && !static_cast<Boolconst*>(n)->getValue();
}

bool HasConstValue::match(Node* n) {
  if (!norm::isConstNode(n)) return false;
  aux::Rational v = norm::constValue(n);
  switch (kind_) {
    case EQUAL: return v == value_;
    case GREATER: return v > value_;
    case GREATER_EQUAL: return v >= value_;
    case LESS: return v < value_;
    case LESS_EQUAL: return v <= value_;
    case NOT_EQUAL: return v != value_;
    default: return false;
  }
}

HasSharingID::HasSharingID(Visitor* sharer, const std::vector<Node*>& nodes)
    : sharer_(sharer), id_(-1) {
  // The ordered map visits ids in ascending order, and the scan below replaces the best only on a
  // strictly greater count. Ties therefore go to the smallest id: ids 4, 9, 4, 9 give two counts
  // of 2 and id_ 4.
  std::map<int32_t, size_t> count;
  for (Node* n : nodes) {
    n->accept(sharer_);
    ++count[n->getSharingId()];
  }
  size_t best = 0;  // below every real count
  for (const auto& c : count) {
    if (c.second > best) {
      best = c.second;
      id_ = c.first;
    }
  }
}

bool HasSharingID::match(Node* n) {
  n->accept(sharer_);
  return n->getSharingId() == id_;
}

HasSharingIDfromList::HasSharingIDfromList(Visitor* sharer, const std::vector<Node*>& nodes)
    : sharer_(sharer), ids_(new std::set<int32_t>()) {
  for (Node* n : nodes) {
    n->accept(sharer_);
    ids_->insert(n->getSharingId());
  }
}

// ids_ is owned here; the header deletes copying, so the set is freed once.
HasSharingIDfromList::~HasSharingIDfromList() { delete ids_; }

bool HasSharingIDfromList::match(Node* n) {
  n->accept(sharer_);
  return ids_->count(n->getSharingId()) != 0;
}

}  // namespace tovi_frontend
