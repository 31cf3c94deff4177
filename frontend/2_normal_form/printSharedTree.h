// Indented dump of a tree with each node's sharing id and dirty mark; the
// normalizer's debugging aid.
#ifndef OSPREL_PRINT_SHARED_TREE_H
#define OSPREL_PRINT_SHARED_TREE_H

#include <cstdint>
#include <iostream>
#include <ostream>

#include "norm_support.h"
#include "prettyprinter.h"
#include "visitor.h"

namespace tovi_frontend {

class PrintSharedTree : public Visitor {
 public:
  // Writes to standard output unless another stream is given.
  explicit PrintSharedTree(std::ostream* out = &std::cout);
  ~PrintSharedTree() override {}

#define OSPREL_DECL_VISIT(C) Node* visit(C* node) override;
  OSPREL_ABSTRACT_NODES(OSPREL_DECL_VISIT)
  OSPREL_CONCRETE_NODES(OSPREL_DECL_VISIT)
#undef OSPREL_DECL_VISIT

  void printNodePrefix(std::ostream& os, Node* node);
  void printChildren(Node* node);

 private:
  int32_t depth_;
  std::ostream* out_;
  Prettyprinter printer_;

  void line(Node* node, const char* name);
  Node* leaf(Node* node, const char* name);
  Node* inner(Node* node, const char* name);
};

}  // namespace tovi_frontend

#endif
