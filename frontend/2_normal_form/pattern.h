// Matchers with which the rewrite rules test nodes: one question about one
// node, or a combination of other matchers.  A combinator refers to its
// sub-matchers without owning them.
#ifndef OSPREL_PATTERN_H
#define OSPREL_PATTERN_H

#include <cstdint>
#include <set>
#include <vector>

#include "norm_support.h"
#include "visitor.h"

namespace tovi_frontend {

class Pattern {
 public:
  virtual bool match(Node* n) = 0;
  virtual ~Pattern() {}
};

// Whether the node is of class T (false for null).
template <class T>
class HasType : public Pattern {
 public:
  bool match(Node* n) override { return n != nullptr && isKind<T>(n); }
};

class PatternAny : public Pattern {
 public:
  bool match(Node*) override { return true; }
};

class PatternAnd : public Pattern {
 public:
  PatternAnd(Pattern* first, Pattern* second) : first_(first), second_(second) {}
  bool match(Node* n) override { return first_->match(n) && second_->match(n); }

 private:
  Pattern* first_;
  Pattern* second_;
};

class PatternOr : public Pattern {
 public:
  PatternOr(Pattern* first, Pattern* second) : first_(first), second_(second) {}
  bool match(Node* n) override { return first_->match(n) || second_->match(n); }

 private:
  Pattern* first_;
  Pattern* second_;
};

class PatternNot : public Pattern {
 public:
  explicit PatternNot(Pattern* inner) : inner_(inner) {}
  bool match(Node* n) override { return !inner_->match(n); }

 private:
  Pattern* inner_;
};

// Some child matches (children tried in order, first match wins).
class HasChildThatIs : public Pattern {
 public:
  explicit HasChildThatIs(Pattern* inner) : inner_(inner) {}
  bool match(Node* n) override;

 private:
  Pattern* inner_;
};

// Every child matches; the node must have a child.
class AllChildrenAre : public Pattern {
 public:
  explicit AllChildrenAre(Pattern* inner) : inner_(inner) {}
  bool match(Node* n) override;

 private:
  Pattern* inner_;
};

class LHSis : public Pattern {
 public:
  explicit LHSis(Pattern* inner) : inner_(inner) {}
  bool match(Node* n) override;

 private:
  Pattern* inner_;
};

class RHSis : public Pattern {
 public:
  explicit RHSis(Pattern* inner) : inner_(inner) {}
  bool match(Node* n) override;

 private:
  Pattern* inner_;
};

class IsConst : public Pattern {
 public:
  bool match(Node* n) override { return norm::isConstNode(n); }
};

class IsTrue : public Pattern {
 public:
  bool match(Node* n) override;
};

class IsFalse : public Pattern {
 public:
  bool match(Node* n) override;
};

// A constant whose exact value compares with value_ by kind_:
// 0 equal, 1 greater, 2 greater or equal, 3 less, 4 less or equal,
// 5 not equal; any other kind never matches.
class HasConstValue : public Pattern {
 public:
  enum Kind : int32_t { EQUAL = 0, GREATER = 1, GREATER_EQUAL = 2, LESS = 3, LESS_EQUAL = 4,
                        NOT_EQUAL = 5 };
  HasConstValue(int32_t kind, const aux::Rational& value) : kind_(kind), value_(value) {}
  bool match(Node* n) override;

 private:
  int32_t kind_;
  aux::Rational value_;
};

// Whether the node has the sharing id that occurs most often among the nodes
// given to the constructor (the smallest of equally frequent ones; -1 for an
// empty list).  Every node looked at is identified by the sharing visitor
// first.
class HasSharingID : public Pattern {
 public:
  HasSharingID(Visitor* sharer, const std::vector<Node*>& nodes);
  bool match(Node* n) override;
  int32_t id() const { return id_; }

 private:
  Visitor* sharer_;
  int32_t id_;
};

// Whether the node's sharing id is one of those of the given nodes.
class HasSharingIDfromList : public Pattern {
 public:
  HasSharingIDfromList(Visitor* sharer, const std::vector<Node*>& nodes);
  ~HasSharingIDfromList() override;
  HasSharingIDfromList(const HasSharingIDfromList&) = delete;
  HasSharingIDfromList& operator=(const HasSharingIDfromList&) = delete;
  bool match(Node* n) override;

 private:
  Visitor* sharer_;
  std::set<int32_t>* ids_;
};

}  // namespace tovi_frontend

#endif
