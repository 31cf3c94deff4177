// Small formula trees in the form the format writers expect after the
// container's roads: variable nodes with the ids of their names, terms with
// their intervals, comparisons with their linear flag.
#ifndef OSPREL_TESTS_WRITER_TEST_TREES_H
#define OSPREL_TESTS_WRITER_TEST_TREES_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "deleter.h"
#include "mpfr_bound_value.h"
#include "nodes.h"

namespace writer_test {

using namespace tovi_frontend;

// A fraction n/d.
struct Q {
  int64_t n;
  int64_t d;
};

class Trees {
 public:
  ~Trees() {
    Deleter del;
    for (Node* n : owned_) del.deleteTree(n);
  }

  // Declares a variable's id and range (exact fraction ends).
  void declare(const std::string& name, uint64_t id, Q lo, Q hi) {
    ids_[name] = id;
    ranges_[name] = {lo, hi};
  }
  void declareBool(const std::string& name, uint64_t id) { ids_[name] = id; }

  Realvar* real(const std::string& name, bool primed = false) {
    auto* v = new Realvar(name, primed);
    place(v, name);
    return v;
  }
  Integervar* integer(const std::string& name, bool primed = false) {
    auto* v = new Integervar(name, primed);
    place(v, name);
    return v;
  }
  Boolvar* boolean(const std::string& name, bool primed = false) {
    auto* v = new Boolvar(name, primed);
    v->node_id_ = ids_.at(name);
    return v;
  }

  // Operators with the interval of their operands' intervals.
  Addexp* add(Node* a, Node* b) { return withBV(new Addexp(a, b), mpfrboundop::addBound(bv(a), bv(b))); }
  Subexp* sub(Node* a, Node* b) { return withBV(new Subexp(a, b), mpfrboundop::subBound(bv(a), bv(b))); }
  Multexp* mult(Node* a, Node* b) { return withBV(new Multexp(a, b), mpfrboundop::multBound(bv(a), bv(b))); }
  Minusexp* minus(Node* a) { return withBV(new Minusexp(a), mpfrboundop::minusBound(bv(a))); }
  Powerexp* square(Node* a) {
    return withBV(new Powerexp(a, new Integerconst(2)), mpfrboundop::powBound(bv(a), 2));
  }

  template <typename C>
  C* cmp(Node* lhs, Node* rhs, bool linear) {
    C* c = new C(lhs, rhs);
    c->setIsLinCon(linear);
    return c;
  }

  // The tree is deleted with this object.
  Node* own(Node* root) {
    owned_.push_back(root);
    return root;
  }

 private:
  std::map<std::string, uint64_t> ids_;
  std::map<std::string, std::pair<Q, Q>> ranges_;
  std::vector<Node*> owned_;

  void place(Variable* v, const std::string& name) {
    v->node_id_ = ids_.at(name);
    const std::pair<Q, Q>& r = ranges_.at(name);
    v->setBV(new MpfrBoundValue(r.first.n, r.first.d, r.second.n, r.second.d));
  }
  static MpfrBoundValue* bv(Node* n) { return static_cast<Term*>(n)->getBV(); }
  template <typename T>
  static T* withBV(T* t, MpfrBoundValue* b) {
    t->setBV(b);
    return t;
  }
};

}  // namespace writer_test

#endif
