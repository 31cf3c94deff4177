// The Tseitin clause lists of the formula parts, read by the clause printer
// and by the container's clause-generation operations.
#include "createcorvelclauses.h"

#include <cassert>
#include <deque>
#include <iostream>
#include <string>

#include "copyvisitor.h"
#include "corvel_parser.h"
#include "deleter.h"
#include "nodeop.h"
#include "prettyprinter.h"

namespace tovi_frontend {

namespace {

// A formula outside the accepted shape: the report names the violated
// condition (these texts stay as they are; scripts match them).
[[noreturn]] void refuse(const char* condition) {
  // The report goes to standard output before corvel_exit(1); because refuse is [[noreturn]],
  // callers go on after a failed check as if it had held, so each check must come before the use
  // it guards.
  std::cout << "Createcorvelclauses: the formula is not in the accepted form; check failed: " << condition
            << std::endl;
  corvel_exit(1);
}

// Used for Xorexp, Fiteexp, Bi_Implexp, L_Implexp and R_Implexp: one extra line names the cause,
// then the generic report follows.
[[noreturn]] void notInNnf() {
  std::cout << "Error: the parse_tree is not in NNF" << std::endl;
  refuse("false");
}

}  // namespace

// The three maps stay null until do_it sets them, and newTseitinVar and every visit that gives ids
// dereference them, so none of these may run before do_it.
Createcorvelclauses::Createcorvelclauses()
    : blook_up_(nullptr),
      ilook_up_(nullptr),
      rlook_up_(nullptr),
      top_level_or_(false),
      applied_(false),
      current_part_(0),
      tseitin_counter_(0),
      bounds_(nullptr),
      both_directions_(false) {}

Createcorvelclauses::~Createcorvelclauses() {
  Deleter deleter;
  // The clause lists hold pointers to these created nodes, so clauses read through the getters
  // must not be used after the generator is destroyed.
  for (Node* n : created_nodes_) deleter.deleteTree(n);
}

// The clause is taken by value, so the caller's vector is copied; a part number other than 0, 1 or
// 2 only trips the assert.
void Createcorvelclauses::addClause(int32_t part, Clause clause) {
  switch (part) {
    case 0: init_clauses_.push_back(clause); break;
    case 1: trans_clauses_.push_back(clause); break;
    case 2: target_clauses_.push_back(clause); break;
    default: assert(false);
  }
}

Node* Createcorvelclauses::newTseitinVar(uint64_t node_id) {
  std::string name = "__tseitin_" + std::to_string(tseitin_counter_++);
  // Names already in any map are skipped and the counter passes each one: with the counter at 0
  // and "__tseitin_0" taken, the result is "__tseitin_1" and the counter ends at 2, so no name
  // repeats within one generator.
  while (blook_up_->isInserted(name) || ilook_up_->isInserted(name) || rlook_up_->isInserted(name)) {
    name = "__tseitin_" + std::to_string(tseitin_counter_++);
  }
  Boolvar* var = new Boolvar(name, false);
  var->setNodeId(node_id);
  // All three maps advance together, which keeps the equal maximum ids that do_it checks at its
  // start.
  blook_up_->incrementMaxVarId();
  ilook_up_->incrementMaxVarId();
  rlook_up_->incrementMaxVarId();
  return new Notexp(var);
}

void Createcorvelclauses::do_it(std::vector<Node*>* parse_tree, std::vector<Node*>* bounds, Variable_id_map* blook_up,
                                Variable_id_map* ilook_up, Variable_id_map* rlook_up, bool both_directions) {
  // These two are stored before the applied_ check, so a repeated call still replaces them even
  // though it adds no clauses.
  bounds_ = bounds;
  both_directions_ = both_directions;
  if (applied_) return;
  blook_up_ = blook_up;
  ilook_up_ = ilook_up;
  rlook_up_ = rlook_up;
  // A part's position in the vector is its part number: one part fills only the initial list,
  // three parts fill all three.
  if (!(parse_tree->size() == 3 || parse_tree->size() == 1)) refuse("parse_tree->size() == 3 || parse_tree->size() == 1");
  if (blook_up_->getMaxVarId() != ilook_up_->getMaxVarId()) refuse("blook_up_->getMaxVarId() == ilook_up_->getMaxVarId()");
  if (blook_up_->getMaxVarId() != rlook_up_->getMaxVarId()) refuse("blook_up_->getMaxVarId() == rlook_up_->getMaxVarId()");

  for (std::size_t p = 0; p < parse_tree->size(); ++p) {
    current_part_ = static_cast<int32_t>(p);
    // The list grows while it is walked: the items of a top-level
    // conjunction join its end.
    std::deque<Node*> work{(*parse_tree)[p]};
    // An index is used and the size is read again on each pass because the deque grows inside the
    // loop; and(a, and(b, c)) becomes [and, a, and(b, c), b, c] and yields the unit clauses [a],
    // [b] and [c].
    for (std::size_t k = 0; k < work.size(); ++k) {
      Node* item = work[k];
      if (item == nullptr) refuse("false");
      if (dynamic_cast<Andexp*>(item)) {
        for (Node* child : *item->getChildrenList()) work.push_back(child);
      } else if (dynamic_cast<Orexp*>(item)) {
        // The flag makes visit(Orexp) emit this disjunction's operands as one clause of the part
        // instead of giving it a Tseitin variable.
        top_level_or_ = true;
        item->accept(this);
      } else if (dynamic_cast<Boolvar*>(item)) {
        nodeop::give_id(blook_up_, ilook_up_, rlook_up_, item);
        addClause(current_part_, Clause{item});
      } else if (dynamic_cast<Notexp*>(item)) {
        // A negation at the top must sit over exactly one Boolvar; the Notexp itself is the unit
        // clause, and the ids go on the variable, where literalIds reads them.
        if (item->getNodeSize() != 1 || !dynamic_cast<Boolvar*>(item->getChild(0))) {
          refuse("dynamic_cast<Boolvar*>(n_exp->getChild(0))");
        }
        nodeop::give_id(blook_up_, ilook_up_, rlook_up_, item->getChild(0));
        addClause(current_part_, Clause{item});
      } else if (dynamic_cast<Compexp*>(item)) {
        // The visit gives ids to the comparison and its leaves and records it in constraints_
        // before it becomes a unit clause.
        item->accept(this);
        addClause(current_part_, Clause{item});
      } else if (Boolconst* c = dynamic_cast<Boolconst*>(item)) {
        if (c->getValue()) continue;
        // A part that is false: the unit clauses [not t] and [t] of a fresh
        // variable make it unsatisfiable.
        const uint64_t n = blook_up_->getMaxVarId();
        Node* t = newTseitinVar(n);
        created_nodes_.push_back(t);
        // Unlike a connective's Tseitin variable, this name is entered into blook_up_, and the
        // other two maps advance with it.
        blook_up_->addVariable(static_cast<Boolvar*>(t->getChild(0))->getName());
        ilook_up_->incrementMaxVarId();
        rlook_up_->incrementMaxVarId();
        // Both the Notexp and its Boolvar rejoin the list, so later passes take the Notexp and
        // Boolvar branches and add the unit clauses [not t] and [t].
        work.push_back(t);
        work.push_back(t->getChild(0));
        std::cerr << "One problem clause is false" << std::endl;
        std::cerr << "unsat" << std::endl;
      } else {
        refuse("false");
      }
    }
  }
  // Bounds only get ids and join constraints_ after the atoms of the parts; no clause is made for
  // them.
  if (bounds_ != nullptr) {
    for (std::size_t i = 0; i < bounds_->size(); ++i) {
      if (!dynamic_cast<Compexp*>(bounds_->at(i))) refuse("dynamic_cast<Compexp*>(bounds->at(i))");
      bounds_->at(i)->accept(this);
    }
  }
  applied_ = true;
}

void Createcorvelclauses::visitChildren(Node* node) {
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(static_cast<unsigned>(i))->accept(this);
}

// The result is always a new node, so it can be owned and deleted here; stands_for_ ties it to the
// node whose ids it prints.
Node* Createcorvelclauses::negationOf(Node* child) {
  Node* negation;
  const Node* literal_of = child;
  if (dynamic_cast<Notexp*>(child)) {
    Boolvar* b = dynamic_cast<Boolvar*>(child->getNodeSize() == 1 ? child->getChild(0) : nullptr);
    if (b == nullptr) refuse("dynamic_cast<Boolvar*>(notexp->getChild(0))");
    Boolvar* positive = new Boolvar(b->getName(), false);
    positive->setNodeId(b->getNodeId());
    positive->setInstanceId(b->getInstanceId());
    negation = positive;
    literal_of = b;
  } else {
    Boolvar* var = dynamic_cast<Boolvar*>(child);
    // Any other operand, whether a Boolvar, a comparison or a connective standing for its Tseitin
    // variable, is wrapped in a new Notexp; the inner name is "child" for a non-Boolvar because
    // printing goes by ids only.
    Boolvar* inner = new Boolvar(var != nullptr ? var->getName() : std::string("child"), false);
    inner->setNodeId(child->getNodeId());
    inner->setInstanceId(child->getInstanceId());
    negation = new Notexp(inner);
  }
  created_nodes_.push_back(negation);
  stands_for_[negation] = literal_of;
  return negation;
}

// t is the negative literal of the connective's Tseitin variable v: each
// clause [t, ...] reads "v implies ...".
void Createcorvelclauses::tseitinClauses(Node* connective, bool disjunction) {
  // The Tseitin variable takes the connective's node id; both connective visits handle the
  // children first, so an inner connective already has its ids when it appears as a literal here.
  const uint64_t id = nodeop::give_id(blook_up_, ilook_up_, rlook_up_, connective);
  Node* t = newTseitinVar(id);
  created_nodes_.push_back(t);
  stands_for_[t] = connective;
  std::vector<Node*>& children = *connective->getChildrenList();
  if (disjunction) {
    // or(a, b) gives the clause [t, a, b].
    Clause clause{t};
    clause.insert(clause.end(), children.begin(), children.end());
    addClause(current_part_, clause);
  } else {
    // and(a, b) gives the clauses [t, a] and [t, b].
    for (Node* child : children) addClause(current_part_, Clause{t, child});
  }
  if (!both_directions_) return;
  Copyvisitor copier;
  // A copy of the bare Boolvar is the positive literal of v that the reverse clauses need.
  Node* p = copier.copy(t->getChild(0));
  created_nodes_.push_back(p);
  stands_for_[p] = connective;
  if (disjunction) {
    // Each disjunct implies v.
    for (Node* child : children) addClause(current_part_, Clause{p, negationOf(child)});
  } else {
    // The conjunction implies v.
    Clause clause{p};
    // For and(a, b) the single clause is [p, not a, not b].
    for (Node* child : children) clause.push_back(negationOf(child));
    addClause(current_part_, clause);
  }
}

Node* Createcorvelclauses::visit(Orexp* node) {
  // The flag is cleared for the operands so that a disjunction nested in this one gets a Tseitin
  // variable, and restored because it decides this node's own treatment.
  const bool top = top_level_or_;
  top_level_or_ = false;
  visitChildren(node);
  top_level_or_ = top;
  if (top) {
    addClause(current_part_, Clause(node->getChildrenList()->begin(), node->getChildrenList()->end()));
  } else {
    tseitinClauses(node, /*disjunction=*/true);
  }
  return node;
}

Node* Createcorvelclauses::visit(Andexp* node) {
  // do_it dissolves conjunctions at the top of a part, so this visit always produces Tseitin
  // clauses.
  visitChildren(node);
  tseitinClauses(node, /*disjunction=*/false);
  return node;
}

// Only a Boolean variable may stand under a negation here: a negated
// comparison or connective would turn the one-directional Tseitin clauses
// into a wrong encoding.
Node* Createcorvelclauses::visit(Notexp* node) {
  if (node->getNodeSize() != 1) refuse("node->getNodeSize()==1");
  if (dynamic_cast<Compexp*>(node->getChild(0)) != nullptr) refuse("dynamic_cast<Compexp*>(node->getChild()) == 0");
  if (dynamic_cast<Boolvar*>(node->getChild(0)) == nullptr) refuse("dynamic_cast<Boolvar*>(node->getChild(0))");
  visitChildren(node);
  return node;
}

// Operands get ids before the comparison does; the clause holding the comparison is added by do_it
// or by the enclosing connective.
#define OSPREL_CLAUSES_COMPARISON(C)                             \
  Node* Createcorvelclauses::visit(C* node) {                    \
    visitChildren(node);                                         \
    nodeop::give_id(blook_up_, ilook_up_, rlook_up_, node);      \
    constraints_.push_back(node);                                \
    return node;                                                 \
  }
OSPREL_CLAUSES_COMPARISON(EQexp)
OSPREL_CLAUSES_COMPARISON(NEQexp)
OSPREL_CLAUSES_COMPARISON(LTexp)
OSPREL_CLAUSES_COMPARISON(LTEexp)
OSPREL_CLAUSES_COMPARISON(GTexp)
OSPREL_CLAUSES_COMPARISON(GTEexp)
#undef OSPREL_CLAUSES_COMPARISON

#define OSPREL_CLAUSES_LEAF(C)                                   \
  Node* Createcorvelclauses::visit(C* node) {                    \
    nodeop::give_id(blook_up_, ilook_up_, rlook_up_, node);      \
    return node;                                                 \
  }
OSPREL_CLAUSES_LEAF(Boolvar)
OSPREL_CLAUSES_LEAF(Integervar)
OSPREL_CLAUSES_LEAF(Realvar)
OSPREL_CLAUSES_LEAF(Integerconst)
OSPREL_CLAUSES_LEAF(Realconst)
#undef OSPREL_CLAUSES_LEAF

Node* Createcorvelclauses::visit(Boolconst* node) { return node; }

#define OSPREL_CLAUSES_N(C, N, TEXT)                             \
  Node* Createcorvelclauses::visit(C* node) {                    \
    if (node->getNodeSize() != N) refuse(TEXT);                  \
    visitChildren(node);                                         \
    return node;                                                 \
  }
OSPREL_CLAUSES_N(Odeexp, 2, "node->getNodeSize()==2")
OSPREL_CLAUSES_N(Maxexp, 2, "node->getNodeSize()==2")
OSPREL_CLAUSES_N(Minexp, 2, "node->getNodeSize()==2")
OSPREL_CLAUSES_N(Absexp, 1, "node->getNodeSize()==1")
OSPREL_CLAUSES_N(Expexp, 1, "node->getNodeSize()==1")
OSPREL_CLAUSES_N(Lnexp, 1, "node->getNodeSize()==1")
#undef OSPREL_CLAUSES_N

#define OSPREL_CLAUSES_CHILDREN(C)                               \
  Node* Createcorvelclauses::visit(C* node) {                    \
    visitChildren(node);                                         \
    return node;                                                 \
  }
OSPREL_CLAUSES_CHILDREN(Addexp)
OSPREL_CLAUSES_CHILDREN(Subexp)
OSPREL_CLAUSES_CHILDREN(Multexp)
OSPREL_CLAUSES_CHILDREN(Divexp)
OSPREL_CLAUSES_CHILDREN(Minusexp)
OSPREL_CLAUSES_CHILDREN(Powerexp)
OSPREL_CLAUSES_CHILDREN(Nrtexp)
OSPREL_CLAUSES_CHILDREN(Sinusexp)
OSPREL_CLAUSES_CHILDREN(Cosinusexp)
#undef OSPREL_CLAUSES_CHILDREN

// Coefficients and the constant part are not visited.
Node* Createcorvelclauses::visit(Polynomexp* node) {
  for (Realvar* v : *node->getVarList()) v->accept(this);
  return node;
}

Node* Createcorvelclauses::visit(Xorexp* node) { notInNnf(); return node; }
Node* Createcorvelclauses::visit(Fiteexp* node) { notInNnf(); return node; }
Node* Createcorvelclauses::visit(Bi_Implexp* node) { notInNnf(); return node; }
Node* Createcorvelclauses::visit(L_Implexp* node) { notInNnf(); return node; }
Node* Createcorvelclauses::visit(R_Implexp* node) { notInNnf(); return node; }
Node* Createcorvelclauses::visit(Iteexp* node) { refuse("false"); return node; }
Node* Createcorvelclauses::visit(Node* node) { refuse("false"); return node; }
Node* Createcorvelclauses::visit(Boolexp* node) { refuse("false"); return node; }
Node* Createcorvelclauses::visit(Term* node) { refuse("false"); return node; }
Node* Createcorvelclauses::visit(Variable* node) { refuse("false"); return node; }
Node* Createcorvelclauses::visit(Flowinvarexp* node) { return Visitor::visit(node); }

std::pair<uint64_t, int64_t> Createcorvelclauses::literalIds(const Node* literal) const {
  // A created literal prints the ids of the node it stands for, a negation from the formula prints
  // its variable's ids, and anything else prints its own; the t of an Orexp with node id 7 yields
  // 7 and that Orexp's instance id.
  auto it = stands_for_.find(literal);
  const Node* source = literal;
  if (it != stands_for_.end()) {
    source = it->second;
  } else if (dynamic_cast<const Notexp*>(literal) != nullptr) {
    source = literal->getChild(0);
  }
  return {source->getNodeId(), source->getInstanceId()};
}

// The texts and separators stay as they are: the initial block separates
// ids with ",", the other blocks with ";".
void Createcorvelclauses::printBlock(const std::vector<Clause>& clauses, char id_separator) const {
  for (std::size_t k = 0; k < clauses.size(); ++k) {
    std::cout << static_cast<uint64_t>(k) << ". Clause: (";
    const Clause& clause = clauses[k];
    for (std::size_t i = 0; i < clause.size(); ++i) {
      if (i > 0) std::cout << ",";
      const Node* literal = clause[i];
      const std::pair<uint64_t, int64_t> ids = literalIds(literal);
      // Negative literals use ',' between the ids whatever the block's separator.
      if (dynamic_cast<const Notexp*>(literal) != nullptr) {
        std::cout << " not(" << ids.first << "," << ids.second << ")";
      } else if (id_separator == ',' && dynamic_cast<const Boolconst*>(literal) != nullptr) {
        std::cout << "boolconst: " << (static_cast<const Boolconst*>(literal)->getValue() ? 1 : 0) << "\n";
      } else {
        std::cout << " (" << ids.first << id_separator << ids.second << ")";
      }
    }
    std::cout << ")\n";
  }
}

void Createcorvelclauses::printClauses() {
  if (!applied_) {
    std::cout << "first you have to apply this visitor !!!\n";
    return;
  }
  std::cout << "########## The initial problem is: ##########\n";
  printBlock(init_clauses_, ',');
  std::cout << "########## The transition is: ##########\n";
  printBlock(trans_clauses_, ';');
  std::cout << "########## The target is: ##########\n";
  printBlock(target_clauses_, ';');
  std::cout << "########## The Constraints are: ##########\n";
  Prettyprinter printer(&std::cout);
  for (std::size_t k = 0; k < constraints_.size(); ++k) {
    Node* atom = constraints_[k];
    std::cout << static_cast<uint64_t>(k) << ". Constraint (" << atom->getNodeId() << "," << atom->getInstanceId()
              << "): ";
    printer.printWithSharingIds(atom);
    std::cout << "\n";
  }
}

}  // namespace tovi_frontend
