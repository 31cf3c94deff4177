/*
 * Writes a formula tree as text to out_ by recursive visits, each printing its node in infix or
 * function form around its children. Three flags add markers: print_ids_ puts "(node id;instance
 * id)" after many operators, print_sharing_ids_ adds "[sID: n ]", and print_constraint_ids_ adds
 * ids at comparisons. printWithIds and printWithSharingIds set their flags for one call and clear
 * them afterwards. And and or chains are walked with a loop along their last child, so a long
 * chain of constraints does not deepen the stack.
 */
#include "prettyprinter.h"

#include <cassert>

#include "aux_rounding.h"

namespace tovi_frontend {

// print sets no flag, so it prints whatever markers the flags currently ask for; the two entries
// below leave theirs false when they return.
void Prettyprinter::print(Node* node) { node->accept(this); }

void Prettyprinter::printWithIds(Node* node) {
  print_ids_ = true;
  node->accept(this);
  print_ids_ = false;
}

void Prettyprinter::printWithSharingIds(Node* node) {
  // Comparisons then show their ids, and every visit that calls sharingId shows its sharing id.
  print_constraint_ids_ = true;
  print_sharing_ids_ = true;
  node->accept(this);
  print_constraint_ids_ = false;
  print_sharing_ids_ = false;
}

// "(" node id ";" instance id ")"
void Prettyprinter::ids(Node* node) { *out_ << "(" << node->getNodeId() << ";" << node->getInstanceId() << ")"; }

void Prettyprinter::sharingId(Node* node) {
  // Prints nothing unless sharing ids are on; the visits for Boolconst, Divexp, Minusexp, the ites
  // and the Boolean operators never call it.
  if (print_sharing_ids_) *out_ << "[sID: " << node->getSharingId() << " ]";
}

void Prettyprinter::comparison(Node* node, const char* op) {
  assert(node->getNodeSize()==2);
  *out_ << "( ";
  node->getChild(0)->accept(this);
  *out_ << " " << op;
  // Either flag puts the ids right after the operator, e.g. ( x <=(4;0) y ).
  if (print_ids_ || print_constraint_ids_) {
    *out_ << "(" << node->getNodeId() << ";" << node->getInstanceId() << ") ";
  } else {
    *out_ << " ";
  }
  node->getChild(1)->accept(this);
  *out_ << " )";
}

OSPREL_ABSTRACT_VISITS_UNREACHABLE(Prettyprinter)

Node* Prettyprinter::visit(Boolconst* node) {
  *out_ << (node->getValue() ? "true" : "false");
  return node;
}

Node* Prettyprinter::visit(Integerconst* node) {
  *out_ << node->getValue() << " ";
  sharingId(node);
  return node;
}

Node* Prettyprinter::visit(Realconst* node) {
  // A nonzero denominator prints the exact fraction, e.g. 1/3 as ( 1 / 3 ); a zero one sends the
  // constant to its bound value instead.
  if (node->getDenominator() != 0) {
    *out_ << "( " << node->getNumerator() << " / " << node->getDenominator() << " )";
    sharingId(node);
    return node;
  }
  // Known only by its interval: the upper end, rounded up.
  assert(node->getBV() != __null);
  *out_ << " ";
  aux::write_nearest(*out_, node->getBV()->getUpperDouble());
  *out_ << " ";
  return node;
}

namespace {

// Shared by the three variable classes: the name, a quote if primed, then the optional markers,
// e.g. x'(3;1)[sID: 2 ].
template <typename V>
Node* printVariable(V* node, std::ostream& out, bool with_ids, bool with_sharing) {
  out << node->getName();
  if (node->isPrimed()) out << "'";
  if (with_ids) out << "(" << node->getNodeId() << ";" << node->getInstanceId() << ")";
  if (with_sharing) out << "[sID: " << node->getSharingId() << " ]";
  return node;
}

}  // namespace

Node* Prettyprinter::visit(Boolvar* node) { return printVariable(node, *out_, print_ids_, print_sharing_ids_); }
Node* Prettyprinter::visit(Integervar* node) { return printVariable(node, *out_, print_ids_, print_sharing_ids_); }
Node* Prettyprinter::visit(Realvar* node) { return printVariable(node, *out_, print_ids_, print_sharing_ids_); }

Node* Prettyprinter::visit(Addexp* node) {
  *out_ << "( ";
  // Prints every child, not just two, joined by " + ": three children give ( a + b + c ), then the
  // ids if they are on.
  for (std::size_t k = 0; k < node->getNodeSize(); ++k) {
    if (k > 0) *out_ << " + ";
    node->getChild(k)->accept(this);
  }
  *out_ << " )";
  if (print_ids_) ids(node);
  sharingId(node);
  return node;
}

Node* Prettyprinter::visit(Multexp* node) {
  *out_ << "( ";
  for (std::size_t k = 0; k < node->getNodeSize(); ++k) {
    if (k > 0) {
      *out_ << " * ";
      // Here the ids go after each " * " with a comma, as in ( a * (7,0)b ).
      if (print_ids_) *out_ << "(" << node->getNodeId() << "," << node->getInstanceId() << ")";
    }
    node->getChild(k)->accept(this);
  }
  *out_ << " )";
  sharingId(node);
  return node;
}

Node* Prettyprinter::visit(Subexp* node) {
  assert(node->getNodeSize()==2);
  *out_ << "( ";
  node->getChild(0)->accept(this);
  if (print_ids_) {
    *out_ << " -(" << node->getNodeId() << ";" << node->getInstanceId() << ") ";
  } else {
    *out_ << " - ";
  }
  node->getChild(1)->accept(this);
  *out_ << " )";
  sharingId(node);
  return node;
}

Node* Prettyprinter::visit(Divexp* node) {
  assert(node->getNodeSize()==2);
  *out_ << "( ";
  node->getChild(0)->accept(this);
  if (print_ids_) {
    *out_ << " /(" << node->getNodeId() << ";" << node->getInstanceId() << ") ";
  } else {
    *out_ << " / ";
  }
  node->getChild(1)->accept(this);
  *out_ << " )";
  return node;
}

Node* Prettyprinter::visit(Powerexp* node) {
  Node* base = node->getChild(0);
  Node* exponent = node->getChild(1);
  *out_ << "( ";
  base->accept(this);
  *out_ << "^";
  exponent->accept(this);
  *out_ << " )";
  // The ids come after the closing parenthesis and use a comma, unlike the (id;id) form of the
  // other operators.
  if (print_ids_) *out_ << "(" << node->getNodeId() << "," << node->getInstanceId() << ")";
  sharingId(node);
  return node;
}

Node* Prettyprinter::visit(Nrtexp* node) {
  Node* base = node->getChild(0);
  Node* index = node->getChild(1);
  *out_ << "nrt( ";
  base->accept(this);
  *out_ << ",";
  index->accept(this);
  *out_ << " )";
  sharingId(node);
  return node;
}

// Function form for two arguments: min( a,b ) or max( a,b ).
#define OSPREL_PRINT_FUN2(T, NAME)             \
  Node* Prettyprinter::visit(T* node) {        \
    assert(node->getNodeSize()==2);            \
    *out_ << NAME "( ";                        \
    node->getChild(0)->accept(this);           \
    *out_ << ",";                              \
    node->getChild(1)->accept(this);           \
    *out_ << " )";                             \
    sharingId(node);                           \
    return node;                               \
  }
OSPREL_PRINT_FUN2(Minexp, "min")
OSPREL_PRINT_FUN2(Maxexp, "max")
#undef OSPREL_PRINT_FUN2

#define OSPREL_PRINT_FUN1(T, NAME)             \
  Node* Prettyprinter::visit(T* node) {        \
    assert(node->getNodeSize()==1);            \
    *out_ << NAME "( ";                        \
    node->getChild(0)->accept(this);           \
    *out_ << " )";                             \
    sharingId(node);                           \
    return node;                               \
  }
OSPREL_PRINT_FUN1(Absexp, "abs")
OSPREL_PRINT_FUN1(Expexp, "exp")
OSPREL_PRINT_FUN1(Lnexp, "ln")
#undef OSPREL_PRINT_FUN1

#define OSPREL_PRINT_TRIG(T, NAME)                                                   \
  Node* Prettyprinter::visit(T* node) {                                              \
    assert(node->getNodeSize()==1);                                                  \
    if (print_ids_) {                                                                \
      *out_ << " " NAME "(" << node->getNodeId() << ";" << node->getInstanceId() << ")( "; \
    } else {                                                                         \
      *out_ << " " NAME "( ";                                                        \
    }                                                                                \
    node->getChild(0)->accept(this);                                                 \
    *out_ << " )";                                                                   \
    sharingId(node);                                                                 \
    return node;                                                                     \
  }
OSPREL_PRINT_TRIG(Sinusexp, "sin")
OSPREL_PRINT_TRIG(Cosinusexp, "cos")
#undef OSPREL_PRINT_TRIG

Node* Prettyprinter::visit(Minusexp* node) {
  assert(node->getNodeSize()==1);
  if (print_ids_) {
    *out_ << " -(" << node->getNodeId() << ";" << node->getInstanceId() << ")( ";
  } else {
    *out_ << " -( ";
  }
  node->getChild(0)->accept(this);
  *out_ << " )";
  return node;
}

// Iteexp and Fiteexp print alike: ( if c then a else b ), with no markers at all.
#define OSPREL_PRINT_ITE(T)                    \
  Node* Prettyprinter::visit(T* node) {        \
    assert(node->getNodeSize()==3);            \
    *out_ << "( if ";                          \
    node->getChild(0)->accept(this);           \
    *out_ << " then ";                         \
    node->getChild(1)->accept(this);           \
    *out_ << " else ";                         \
    node->getChild(2)->accept(this);           \
    *out_ << " )";                             \
    return node;                               \
  }
OSPREL_PRINT_ITE(Iteexp)
OSPREL_PRINT_ITE(Fiteexp)
#undef OSPREL_PRINT_ITE

Node* Prettyprinter::visit(Polynomexp* node) {
  *out_ << "( ";
  // Each monomial prints as numerator/denominator*name, and the constant part always follows: 2x +
  // 3 gives ( 2/1*x + 3/1 ), and no monomials at all give (  + 0/1 ).
  for (std::size_t i = 0; i < node->getSize(); ++i) {
    if (i > 0) *out_ << " + ";
    const Realconst* c = (*node->getCoeffList())[i];
    const Realvar* v = (*node->getVarList())[i];
    *out_ << c->getNumerator() << "/" << c->getDenominator() << "*" << v->getName();
    if (v->isPrimed()) *out_ << "'";
  }
  *out_ << " + " << node->getConstPart()->getNumerator() << "/" << node->getConstPart()->getDenominator() << " )";
  return node;
}

Node* Prettyprinter::visit(Odeexp* node) {
  Node* var = node->getChild(0);
  Node* rhs = node->getChild(1);
  *out_ << "(d.";
  // A missing child prints [NULL] instead of being visited.
  if (var) var->accept(this); else *out_ << "[NULL]";
  *out_ << " / d.time = ";
  if (rhs) rhs->accept(this); else *out_ << "[NULL]";
  *out_ << ")";
  return node;
}

Node* Prettyprinter::visit(Flowinvarexp* node) {
  Node* var = node->getChild(0);
  Node* rhs = node->getChild(1);
  if (var) var->accept(this); else *out_ << "[NULL]";
  *out_ << "(time) ";
  switch (node->getRelation()) {
    case TOVI_GRE: *out_ << ">"; break;
    case TOVI_GEQ: *out_ << ">="; break;
    case TOVI_LES: *out_ << "<"; break;
    case TOVI_LEQ: *out_ << "<="; break;
    case TOVI_EQU: *out_ << "="; break;
  }
  *out_ << " ";
  if (rhs) rhs->accept(this); else *out_ << "[NULL]";
  return node;
}

Node* Prettyprinter::visit(EQexp* node) { comparison(node, "="); return node; }
Node* Prettyprinter::visit(NEQexp* node) { comparison(node, "!="); return node; }
Node* Prettyprinter::visit(GTexp* node) { comparison(node, ">"); return node; }
Node* Prettyprinter::visit(GTEexp* node) { comparison(node, ">="); return node; }
Node* Prettyprinter::visit(LTexp* node) { comparison(node, "<"); return node; }
Node* Prettyprinter::visit(LTEexp* node) { comparison(node, "<="); return node; }

void Prettyprinter::connective(Node* node, const char* word, const char* plain_end) {
  // With both flags the sharing id comes before the ids; sharing ids alone use "[sID n ]" without
  // a colon; in both these cases plain_end is not written and a space ends the word.
  if (print_sharing_ids_ && print_ids_) {
    *out_ << " " << word << "[sID: " << node->getSharingId() << " ](" << node->getNodeId() << ";"
          << node->getInstanceId() << ") ";
  } else if (print_sharing_ids_) {
    *out_ << " " << word << "[sID " << node->getSharingId() << " ] ";
  } else if (print_ids_) {
    *out_ << " " << word << "(" << node->getNodeId() << ";" << node->getInstanceId() << ")" << plain_end;
  } else {
    *out_ << " " << word << plain_end;
  }
}

template <class C>
void Prettyprinter::chain(C* node, const char* word, const char* plain_end) {
  // Counts the parentheses opened along the chain so that all of them are closed together after
  // the last link.
  std::size_t open = 0;
  Node* link = node;
  while (link != nullptr) {
    Node* current = link;
    link = nullptr;
    *out_ << "( ";
    ++open;
    const std::size_t n = current->getNodeSize();
    for (std::size_t k = 0; k < n; ++k) {
      if (k > 0) connective(current, word, plain_end);
      Node* child = current->getChild(k);
      // A last child of the node's own class is not visited but becomes the next link: a and (b
      // and c) opens a second "( " in the same loop and ends with " ) )".
      if (k + 1 == n && isKind<C>(child)) {
        link = child;
      } else {
        child->accept(this);
      }
    }
  }
  // Closes one parenthesis per link, innermost first; the output is the same as nested visits
  // would give.
  for (; open > 0; --open) *out_ << " )";
}

Node* Prettyprinter::visit(Andexp* node) {
  // Without sharing ids, each "and" ends its line, so each conjunct of a long chain starts a new
  // line.
  chain(node, "and", "\n");
  return node;
}

Node* Prettyprinter::visit(Orexp* node) {
  chain(node, "or", " ");
  return node;
}

// Prefix form not( a ), with the ids between the word and the parenthesis when they are on.
Node* Prettyprinter::visit(Notexp* node) {
  assert(node->getNodeSize()==1);
  if (print_ids_) {
    *out_ << "not(" << node->getNodeId() << ";" << node->getInstanceId() << ")( ";
  } else {
    *out_ << "not( ";
  }
  node->getChild(0)->accept(this);
  *out_ << " )";
  return node;
}

// Infix form for the two-operand Boolean operators: ( a xor b ), with the ids right after the
// operator when they are on.
#define OSPREL_PRINT_BOOL2(T, OP)                                                    \
  Node* Prettyprinter::visit(T* node) {                                              \
    assert(node->getNodeSize()==2);                                                  \
    *out_ << "( ";                                                                   \
    node->getChild(0)->accept(this);                                                 \
    if (print_ids_) {                                                                \
      *out_ << " " OP "(" << node->getNodeId() << ";" << node->getInstanceId() << ") "; \
    } else {                                                                         \
      *out_ << " " OP " ";                                                           \
    }                                                                                \
    node->getChild(1)->accept(this);                                                 \
    *out_ << " )";                                                                   \
    return node;                                                                     \
  }
OSPREL_PRINT_BOOL2(Xorexp, "xor")
OSPREL_PRINT_BOOL2(Bi_Implexp, "<->")
OSPREL_PRINT_BOOL2(R_Implexp, "->")
OSPREL_PRINT_BOOL2(L_Implexp, "<-")
#undef OSPREL_PRINT_BOOL2

}  // namespace tovi_frontend
