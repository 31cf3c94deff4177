// Implication elimination.  Every rewrite visits both operands first, so the
// deep copies it takes afterwards carry no implications either.
#include "eliminate_impl.h"

#include <cassert>
#include <string>

#include "tree_edit.h"

namespace tovi_frontend {

Eliminate_Impl::Eliminate_Impl()
    : result_(nullptr), defining_(false), definitions_(nullptr), vardb_(nullptr), fresh_counter_(1) {}

Node* Eliminate_Impl::apply(Node* root) {
  defining_ = false;
  result_ = nullptr;
  root->accept(this);
  return result_;
}

Node* Eliminate_Impl::do_it(Node* root, Variable_id_map* vardb) {
  std::vector<Node*> definitions;
  vardb_ = vardb;
  defining_ = true;
  definitions_ = &definitions;
  result_ = nullptr;
  root->accept(this);
  Node* simplified_tree = result_;
  assert(simplified_tree != 0);
  defining_ = false;
  definitions_ = nullptr;
  if (definitions.empty()) return simplified_tree;
  definitions.push_back(simplified_tree);
  return new Andexp(&definitions);
}

Boolvar* Eliminate_Impl::getFreshBoolVar() {
  const std::string var_name = "fresh-impl" + std::to_string(fresh_counter_);
  Boolvar* var = new Boolvar(var_name, false);
  assert(!vardb_->isInserted(var_name));
  vardb_->addVariable(var_name);
  assert(vardb_->isInserted(var_name));
  ++fresh_counter_;
  return var;
}

Node* Eliminate_Impl::replace(Node* node, Node* replacement) {
  putInPlaceOf(node, replacement);
  delete node;
  result_ = replacement;
  return replacement;
}

void Eliminate_Impl::visitChildren(Node* node) {
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(static_cast<unsigned int>(i))->accept(this);
}

Node* Eliminate_Impl::visit(Node*) { assert(false); return nullptr; }
Node* Eliminate_Impl::visit(Boolexp*) { assert(false); return nullptr; }
Node* Eliminate_Impl::visit(Term*) { assert(false); return nullptr; }
Node* Eliminate_Impl::visit(Variable*) { assert(false); return nullptr; }

// Nodes that are only searched: the node stays and becomes the result.
#define OSPREL_SEARCH(C, ARITY_CHECK)     \
  Node* Eliminate_Impl::visit(C* node) {  \
    ARITY_CHECK;                          \
    visitChildren(node);                  \
    result_ = node;                       \
    return node;                          \
  }

OSPREL_SEARCH(Andexp, )
OSPREL_SEARCH(Orexp, )
OSPREL_SEARCH(Notexp, node->getChild(0))
OSPREL_SEARCH(EQexp, assert(node->getNodeSize()==2))
OSPREL_SEARCH(NEQexp, assert(node->getNodeSize()==2))
OSPREL_SEARCH(GTEexp, assert(node->getNodeSize()==2))
OSPREL_SEARCH(GTexp, assert(node->getNodeSize()==2))
OSPREL_SEARCH(LTEexp, assert(node->getNodeSize()==2))
OSPREL_SEARCH(LTexp, assert(node->getNodeSize()==2))
OSPREL_SEARCH(Addexp, assert(node->getNodeSize()==2))
OSPREL_SEARCH(Subexp, assert(node->getNodeSize()==2))
OSPREL_SEARCH(Multexp, assert(node->getNodeSize()==2))
OSPREL_SEARCH(Divexp, assert(node->getNodeSize()==2))
OSPREL_SEARCH(Sinusexp, assert(node->getNodeSize()==1))
OSPREL_SEARCH(Minusexp, assert(node->getNodeSize()==1))
OSPREL_SEARCH(Iteexp, assert(node->getNodeSize()==3))
OSPREL_SEARCH(Fiteexp, assert(node->getNodeSize()==3))
OSPREL_SEARCH(Boolvar, )
OSPREL_SEARCH(Boolconst, )
OSPREL_SEARCH(Odeexp, )
#undef OSPREL_SEARCH

// The remaining terms are left as they are and set no result; their operands
// are still searched, so a term if-then-else below them loses its
// implications too.
#define OSPREL_TERM(C)                   \
  Node* Eliminate_Impl::visit(C* node) { \
    Node* keep = result_;                \
    visitChildren(node);                 \
    result_ = keep;                      \
    return node;                         \
  }

OSPREL_TERM(Cosinusexp)
OSPREL_TERM(Powerexp)
OSPREL_TERM(Nrtexp)
OSPREL_TERM(Lnexp)
OSPREL_TERM(Expexp)
OSPREL_TERM(Minexp)
OSPREL_TERM(Maxexp)
OSPREL_TERM(Absexp)
OSPREL_TERM(Polynomexp)
OSPREL_TERM(Integervar)
OSPREL_TERM(Realvar)
OSPREL_TERM(Integerconst)
OSPREL_TERM(Realconst)
#undef OSPREL_TERM

Node* Eliminate_Impl::visit(Flowinvarexp* node) { return Visitor::visit(node); }

// a <- b  ==>  a or not b
Node* Eliminate_Impl::visit(L_Implexp* node) {
  assert(node->getNodeSize()==2);
  visitChildren(node);
  Node* a = node->getChild(0);
  Node* b = node->getChild(1);
  return replace(node, new Orexp(a, new Notexp(b)));
}

// a -> b  ==>  not a or b
Node* Eliminate_Impl::visit(R_Implexp* node) {
  assert(node->getNodeSize()==2);
  visitChildren(node);
  Node* a = node->getChild(0);
  Node* b = node->getChild(1);
  return replace(node, new Orexp(new Notexp(a), b));
}

// a xor b  ==>  (a and not b') or (not a' and b)
Node* Eliminate_Impl::visit(Xorexp* node) {
  assert(node->getNodeSize()==2);
  visitChildren(node);
  Node* a = node->getChild(0);
  Node* b = node->getChild(1);
  Node* a_copy = copy(a);
  Node* b_copy = copy(b);
  return replace(node, new Orexp(new Andexp(a, new Notexp(b_copy)), new Andexp(new Notexp(a_copy), b)));
}

// a <-> b  ==>  (not a or b) and (a' or not b')
Node* Eliminate_Impl::visit(Bi_Implexp* node) {
  assert(node->getNodeSize()==2);
  visitChildren(node);
  if (defining_) return bi_implDefining(node);
  Node* a = node->getChild(0);
  Node* b = node->getChild(1);
  Node* a_copy = copy(a);
  Node* b_copy = copy(b);
  return replace(node, new Andexp(new Orexp(new Notexp(a), b), new Orexp(a_copy, new Notexp(b_copy))));
}

namespace {

bool isLiteral(Node* n) {
  if (dynamic_cast<Boolvar*>(n) != nullptr) return true;
  Notexp* neg = dynamic_cast<Notexp*>(n);
  return neg != nullptr && neg->getNodeSize() == 1 && dynamic_cast<Boolvar*>(neg->getChild(0)) != nullptr;
}

// Another occurrence of a fresh variable: a new node of the same name.
Node* occurrence(const Boolvar* fresh) { return new Boolvar(fresh->getName(), fresh->isPrimed()); }

}  // namespace

// A literal operand is used as it is; any other operand is named by a fresh
// variable whose two defining clauses say that it is equivalent to the
// operand.  The replacement then relates two literals.
Node* Eliminate_Impl::bi_implDefining(Bi_Implexp* node) {
  Node* a = node->getChild(0);
  Node* b = node->getChild(1);
  Copyvisitor& cp = copier_;
  // The negation of a literal, from a copy of it.
  auto negLiteral = [&cp](Node* lit) -> Node* {
    if (Notexp* neg = dynamic_cast<Notexp*>(lit)) return cp.copy(neg->getChild(0));
    return new Notexp(cp.copy(lit));
  };
  const bool a_lit = isLiteral(a);
  const bool b_lit = isLiteral(b);
  Boolvar* f = a_lit ? nullptr : getFreshBoolVar();
  Boolvar* g = b_lit ? nullptr : getFreshBoolVar();

  // f <-> a as (not a' or f) and (a or not f)
  auto define = [&](Node* operand, Boolvar* fresh, Node* first_occurrence) {
    definitions_->push_back(new Orexp(new Notexp(copy(operand)), first_occurrence));
    definitions_->push_back(new Orexp(operand, new Notexp(occurrence(fresh))));
  };

  Node* replacement;
  if (a_lit && b_lit) {
    Node* not_a = negLiteral(a);
    Node* not_b = negLiteral(b);
    replacement = new Andexp(new Orexp(not_a, b), new Orexp(a, not_b));
  } else if (!a_lit && b_lit) {
    Node* not_b = negLiteral(b);
    define(a, f, f);
    replacement = new Andexp(new Orexp(not_b, occurrence(f)), new Orexp(b, new Notexp(occurrence(f))));
  } else if (a_lit && !b_lit) {
    Node* not_a = negLiteral(a);
    define(b, g, g);
    replacement = new Andexp(new Orexp(not_a, occurrence(g)), new Orexp(a, new Notexp(occurrence(g))));
  } else {
    define(a, f, f);
    define(b, g, g);
    replacement = new Andexp(new Orexp(new Notexp(occurrence(f)), occurrence(g)),
                             new Orexp(occurrence(f), new Notexp(occurrence(g))));
  }
  return replace(node, replacement);
}

}  // namespace tovi_frontend
