// The tree of decided quantifier values kept by the solution cache: each node
// stands for a path of values along the quantifier prefix; a SAT node keeps
// the probability its subtree reached.
#ifndef OSPREL_TOVI_PROBSAT_TREE_H
#define OSPREL_TOVI_PROBSAT_TREE_H

#include <cassert>
#include <map>

#include "tovi_prob_types.h"
#include "tovi_types.h"

// Owns every node through the root, which always exists with value 0 and no parent; _current_node
// walks down on branch() and up on backtrack(), and _depth counts the branches taken from the
// root, so it is 0 exactly when _current_node is the root.
class tovi_prob_tree {
 public:
  // Each node owns its children, held as raw pointers in a map keyed by value, so each value has
  // at most one child; _parent is not owned and is null only at the root.
  class tovi_probsat_node {
   public:
    tovi_probsat_node(tovi_probsat_node* parent, aux::integer value)
        : _parent(parent), _value(value), _is_sat(false), _probability(nullptr), _accuracy(0.0L) {}
    tovi_probsat_node(const tovi_probsat_node&) = delete;
    tovi_probsat_node& operator=(const tovi_probsat_node&) = delete;
    // Deleting a node frees its whole subtree recursively, then the probability record, which may
    // be null.
    ~tovi_probsat_node() {
      delete_children();
      delete _probability;
    }

    tovi_probsat_node* get_parent() const { return _parent; }
    aux::integer get_value() const { return _value; }
    bool is_sat() const { return _is_sat; }
    bool has_children() const { return !_children.empty(); }
    const std::map<aux::integer, tovi_probsat_node*>& get_children() const { return _children; }

    // The child for `value`, created when missing.
    tovi_probsat_node* get_or_add_child(aux::integer value) {
      auto it = _children.find(value);
      if (it != _children.end()) return it->second;
      tovi_probsat_node* c = new tovi_probsat_node(this, value);
      _children.emplace(value, c);
      return c;
    }
    // Only removes the map entry; the child is not deleted and the caller then owns it. The
    // asserts check that the child is the one stored under its value.
    void detach_child(tovi_probsat_node* child) {
      auto it = _children.find(child->_value);
      assert(it != _children.end());
      assert(it->second == child);
      _children.erase(it);
    }
    void delete_children() {
      for (auto& kv : _children) delete kv.second;
      _children.clear();
    }
    // A SAT node stands for its whole subtree, so all nodes below it are freed; the assert allows
    // set_sat only once per node, while _probability is still null.
    void set_sat(const prob_interval& prob, const long_real& accuracy) {
      delete_children();
      _is_sat = true;
      assert(_probability == nullptr);
      _probability = new prob_interval(prob);
      _accuracy = accuracy;
    }
    const prob_interval& get_probability() const {
      assert(_is_sat);
      assert(_probability != nullptr);
      return *_probability;
    }
    long_real get_accuracy() const {
      assert(_is_sat);
      assert(_probability != nullptr);
      return _accuracy;
    }

   private:
    tovi_probsat_node* _parent;
    aux::integer _value;
    std::map<aux::integer, tovi_probsat_node*> _children;
    bool _is_sat;
    // Heap copy of the reached probability; null until set_sat.
    prob_interval* _probability;
    long_real _accuracy;
  };

  tovi_prob_tree() : root(new tovi_probsat_node(nullptr, 0)), _current_node(root), _depth(0) {}
  tovi_prob_tree(const tovi_prob_tree&) = delete;
  tovi_prob_tree& operator=(const tovi_prob_tree&) = delete;
  ~tovi_prob_tree() { delete root; }

  aux::card get_depth() const { return _depth; }
  tovi_probsat_node* get_root() const { return root; }
  tovi_probsat_node* get_current_node() const { return _current_node; }

  // A SAT node may not be entered further; an existing child for the same value is reused rather
  // than duplicated.
  void branch(const aux::integer& value) {
    assert(_current_node != nullptr);
    assert(!_current_node->is_sat());
    _current_node = _current_node->get_or_add_child(value);
    ++_depth;
  }
  // A child that is neither SAT nor has children carries nothing worth keeping, so it is unlinked
  // and freed on the way up; any other child stays in the tree. Must not be called at the root.
  void backtrack() {
    assert(_current_node->get_parent() != nullptr);
    tovi_probsat_node* parent = _current_node->get_parent();
    if (!_current_node->is_sat() && !_current_node->has_children()) {
      parent->detach_child(_current_node);
      delete _current_node;
    }
    _current_node = parent;
    assert(_depth >= 1);
    --_depth;
  }
  // Deletes every node and starts again from a fresh root.
  void reset() {
    // Frees the whole tree, so any node pointer obtained before reset() no longer points to a live
    // node.
    delete root;
    root = new tovi_probsat_node(nullptr, 0);
    _current_node = root;
    _depth = 0;
  }

 private:
  tovi_probsat_node* root;
  tovi_probsat_node* _current_node;
  aux::card _depth;
};

#endif
