// The root of every formula-tree node.
//
// A node owns its children vector but not the children: a whole tree is
// freed by the delete visitor, children first.  A pass that replaces a node
// returns the replacement, and the caller stores it with `setChild`.
#ifndef OSPREL_NODE_H
#define OSPREL_NODE_H

#include <cstdint>
#include <vector>

#include "visitor.h"

namespace tovi_frontend {

class Node {
 public:
  Node();
  virtual ~Node();
  virtual Node* accept(Visitor* visitor) = 0;

  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Node* getParentNode() const { return parent_; }
  void setParentNode(Node* parent) { parent_ = parent; }
  uint64_t getNodeId() const { return node_id_; }
  void setNodeId(uint64_t id) { node_id_ = id; }
  int64_t getInstanceId() const { return instance_id_; }
  void setInstanceId(int64_t id) { instance_id_ = id; }
  uint64_t getChildPos() const { return child_pos_; }
  void setChildPos(uint64_t pos) { child_pos_ = pos; }
  int32_t getSharingId() const { return sharing_id_; }
  void setSharingId(int32_t id) { sharing_id_ = id; }
  bool isDirty() const { return dirty_; }
  void setDirty(bool dirty) { dirty_ = dirty; }

  // The node's own children vector; a caller that edits it keeps the
  // children's parent links and positions right itself.
  std::vector<Node*>* getChildrenList() const { return children_; }
  std::size_t getNodeSize() const { return children_->size(); }

  // The child at `pos`; a position outside the children ends the run.
  Node* getChild(unsigned int pos) const {
    if (pos < children_->size()) return (*children_)[pos];
    childOutOfRange(pos);
  }
  // Appends a child and links it below this node.
  void addChild(Node* child);
  // Puts a child into an existing position; the node that stood there is
  // neither deleted nor unlinked.
  void setChild(Node* child, unsigned int pos);

  // The passes of the front end read and write these directly.
  Node* parent_;
  uint64_t node_id_;
  int64_t instance_id_;
  uint64_t child_pos_;
  std::vector<Node*>* children_;
  int32_t sharing_id_;
  bool dirty_;

 protected:
  // Links the argument children of a constructor in order.
  void adopt(Node* child);

 private:
  [[noreturn]] void childOutOfRange(unsigned int pos) const;
};

}  // namespace tovi_frontend

#endif
