/*
 * Writes one line per node of a tree: the sharing id right-aligned in five columns, a d for a
 * dirty node, depth_ spaces of indentation and the class name. Inner nodes then list their
 * children in parentheses, each child on a new line one space deeper, separated by commas. Leaves
 * and polynomials add the pretty-printer's text in brackets. Every visit returns the node it was
 * given, so the walk leaves the tree as it is.
 */
#include "printSharedTree.h"

#include <cassert>
#include <iomanip>

namespace tovi_frontend {

// printer_ writes to the same stream, so its text lands inline with the tree lines.
PrintSharedTree::PrintSharedTree(std::ostream* out) : depth_(0), out_(out), printer_(out) {}

void PrintSharedTree::printNodePrefix(std::ostream& os, Node* node) {
  // Example: a clean node with id 42 gives "   42:    " and a dirty one "   42:  d ".
  os << std::setw(5) << std::setfill(' ') << node->getSharingId() << std::setw(0) << ": "
     << " " << (node->isDirty() ? "d" : " ") << " ";
}

void PrintSharedTree::printChildren(Node* node) {
  // depth_ is raised only while the children print, so each level of nesting indents its lines one
  // space more.
  ++depth_;
  std::vector<Node*>& children = norm::kids(node);
  for (size_t i = 0; i < children.size(); ++i) {
    *out_ << std::endl;
    // A null child prints a marker instead of being visited.
    if (children[i] == nullptr)
      *out_ << "[NULL]";
    else
      children[i]->accept(this);
    // The comma follows each child except the last, at the end of that child's output.
    if (i + 1 < children.size()) *out_ << ", ";
  }
  --depth_;
}

void PrintSharedTree::line(Node* node, const char* name) {
  printNodePrefix(*out_, node);
  // The indentation comes after the fixed-width prefix, so the id column stays aligned at every
  // depth.
  for (int32_t i = 0; i < depth_; ++i) *out_ << ' ';
  *out_ << name;
}

Node* PrintSharedTree::leaf(Node* node, const char* name) {
  line(node, name);
  *out_ << "[";
  // The leaf's own value comes from the pretty-printer, inside brackets after the class name.
  printer_.print(node);
  *out_ << "]";
  return node;
}

Node* PrintSharedTree::inner(Node* node, const char* name) {
  line(node, name);
  *out_ << "(";
  printChildren(node);
  *out_ << ")";
  return node;
}

// Abstract classes are not expected here; in release builds such a visit prints nothing and
// returns null.
Node* PrintSharedTree::visit(Node*) { assert(false); return nullptr; }
Node* PrintSharedTree::visit(Boolexp*) { assert(false); return nullptr; }
Node* PrintSharedTree::visit(Term*) { assert(false); return nullptr; }
Node* PrintSharedTree::visit(Variable*) { assert(false); return nullptr; }

// The stringized macro argument supplies the class name that each generated visit prints.
#define OSPREL_DUMP_INNER(C) \
  Node* PrintSharedTree::visit(C* node) { return inner(node, #C); }
OSPREL_DUMP_INNER(Andexp)
OSPREL_DUMP_INNER(Orexp)
OSPREL_DUMP_INNER(L_Implexp)
OSPREL_DUMP_INNER(R_Implexp)
OSPREL_DUMP_INNER(Bi_Implexp)
OSPREL_DUMP_INNER(Notexp)
OSPREL_DUMP_INNER(EQexp)
OSPREL_DUMP_INNER(NEQexp)
OSPREL_DUMP_INNER(GTEexp)
OSPREL_DUMP_INNER(GTexp)
OSPREL_DUMP_INNER(LTEexp)
OSPREL_DUMP_INNER(LTexp)
OSPREL_DUMP_INNER(Fiteexp)
OSPREL_DUMP_INNER(Xorexp)
OSPREL_DUMP_INNER(Addexp)
OSPREL_DUMP_INNER(Subexp)
OSPREL_DUMP_INNER(Multexp)
OSPREL_DUMP_INNER(Divexp)
OSPREL_DUMP_INNER(Sinusexp)
OSPREL_DUMP_INNER(Cosinusexp)
OSPREL_DUMP_INNER(Minusexp)
OSPREL_DUMP_INNER(Iteexp)
OSPREL_DUMP_INNER(Powerexp)
OSPREL_DUMP_INNER(Nrtexp)
OSPREL_DUMP_INNER(Lnexp)
OSPREL_DUMP_INNER(Expexp)
OSPREL_DUMP_INNER(Minexp)
OSPREL_DUMP_INNER(Maxexp)
OSPREL_DUMP_INNER(Odeexp)
OSPREL_DUMP_INNER(Absexp)
#undef OSPREL_DUMP_INNER

#define OSPREL_DUMP_LEAF(C) \
  Node* PrintSharedTree::visit(C* node) { return leaf(node, #C); }
OSPREL_DUMP_LEAF(Boolvar)
OSPREL_DUMP_LEAF(Integervar)
OSPREL_DUMP_LEAF(Realvar)
OSPREL_DUMP_LEAF(Boolconst)
OSPREL_DUMP_LEAF(Integerconst)
OSPREL_DUMP_LEAF(Realconst)
#undef OSPREL_DUMP_LEAF

Node* PrintSharedTree::visit(Polynomexp* node) {
  // Polynomials print their children first and then, after the closing parenthesis, their
  // pretty-printed form.
  inner(node, "Polynomexp");
  *out_ << "[";
  printer_.print(node);
  *out_ << "]";
  return node;
}

Node* PrintSharedTree::visit(Flowinvarexp* node) {
  line(node, "Flowinvarexp");
  // The relation symbol follows the name directly, as in Flowinvarexp>=( for code 1; codes outside
  // 0 to 4 print no symbol.
  switch (static_cast<int>(node->getRelation())) {
    case 0: *out_ << ">"; break;
    case 1: *out_ << ">="; break;
    case 2: *out_ << "<"; break;
    case 3: *out_ << "<="; break;
    case 4: *out_ << "="; break;
    default: break;
  }
  *out_ << "(";
  printChildren(node);
  *out_ << ")";
  return node;
}

}  // namespace tovi_frontend
