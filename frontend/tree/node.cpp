/*
 * Defines how nodes are built, freed and linked, plus a few members of Term, Variable, Boolexp and
 * Compexp and the visitor's default for flow invariants. While tracking is on, each node enters
 * live_nodes in its constructor and leaves it in its destructor, so deleteLiveNodes sees exactly
 * the nodes still alive. addChild, setChild and adopt keep a child's parent_ and child_pos_
 * matching the slot it is stored in.
 */
#include <cassert>
#include <cstdlib>
#include <iostream>

#include "live_nodes.h"
#include "nodes.h"

namespace tovi_frontend {

Node::Node()
    : parent_(nullptr),
      node_id_(0),
      instance_id_(0),
      child_pos_(0),
      children_(new std::vector<Node*>()),
      sharing_id_(0),
      dirty_(false) {
  if (live_nodes != nullptr) live_nodes->insert(this);
}

Node::~Node() {
  // Erased before anything is freed, so a node being destroyed is no longer listed while its
  // vector goes.
  if (live_nodes != nullptr) live_nodes->erase(this);
  delete children_;
}

// Reached only from getChild with pos at or past the size; prints both numbers, then the assert
// stops debug builds and abort stops the others.
void Node::childOutOfRange(unsigned int pos) const {
  std::cerr << "getChild(" << pos << ")\n";
  std::cerr << "but childeren_->size() is " << children_->size() << "\n";
  assert(pos < children_->size());
  std::abort();
}

void Node::addChild(Node* child) {
  child->parent_ = this;
  children_->push_back(child);
  // The position is the new size minus one: appending to a node with two children gives child_pos_
  // 2.
  child->child_pos_ = children_->size() - 1;
}

void Node::setChild(Node* child, unsigned int pos) {
  child->parent_ = this;
  assert(pos < children_->size());
  (*children_)[pos] = child;
  child->child_pos_ = pos;
}

void Node::adopt(Node* child) {
  // Constructors adopt one or two children: one allocation for both.
  if (children_->capacity() == 0) children_->reserve(2);
  addChild(child);
}

Term::~Term() { delete bv_; }

void Term::setBV(MpfrBoundValue* bv) {
  // Passing the stored pointer again would delete it and then keep it, so only null or a different
  // object is accepted.
  assert(bv == nullptr || bv != bv_);
  delete bv_;
  bv_ = bv;
}

Variable::Variable(const std::string& name, const bool& primed) : name_(name), mark_(false), primed_(primed) {
  // A primed variable starts at instance id 1; an unprimed one keeps the 0 set by Node's
  // constructor.
  if (primed_) instance_id_ = 1;
}

Boolexp::Boolexp(std::vector<Node*>* children_list) {
  assert(children_list->size() >= 1);
  // With three children this reserves 3, so adopt finds a nonzero capacity and skips its
  // reserve(2).
  children_->reserve(children_list->size());
  for (Node* child : *children_list) adopt(child);
}

bool Compexp::isSimpBound() const {
  // True when child 0 is any Variable and child 1 any Constant: x <= 5 gives true, 5 >= x gives
  // false.
  return dynamic_cast<Variable*>(getChild(0)) != nullptr && dynamic_cast<Constant*>(getChild(1)) != nullptr;
}

Node* Visitor::visit(Flowinvarexp*) {
  std::cerr << "Reached generic visitor base method for flow "
            << "invariants. "
            << "That means that a visitor was unexpectedly called on a "
            << "formula containing an ODE-related flow invariant. "
            << "This should not happen." << std::endl;
  assert(false);
  std::abort();
}

}  // namespace tovi_frontend
