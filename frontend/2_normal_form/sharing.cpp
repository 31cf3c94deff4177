/*
 * Gives nodes positive sharing ids so that nodes of equal type, child ids, name text and value
 * pair get the same id; commutative operators sort their child ids first. Each visit builds the
 * node's key in the reused scratch_ object, and lookupScratch finds it in table_ or assigns a new
 * id. share first identifies any descendants still needing an id with an iterative post-order
 * walk, since a key is made of child ids. Once countSumOrProduct has been called, newId also hands
 * out ids reserved for sums and products by their operand multiset, so a node built later with
 * those operands receives the reserved id.
 */
#include "sharing.h"

#include <algorithm>
#include <cassert>
#include <iomanip>
#include <sstream>

#include "prettyprinter.h"

namespace tovi_frontend {

namespace {

typedef Sharing::SharableObj SO;
// This is the value pair used by every node kind that carries no value.
const std::pair<int64_t, int64_t> kNoValue(0, 0);
const std::string kNoName;

// All arithmetic of the hash wraps modulo 2^32.
int32_t computeHash(int32_t type, const std::vector<int32_t>& ids, const std::string& name,
                    const std::pair<int64_t, int64_t>& value) {
  // Example: type 2 with the single child id 3 starts at 52 + 29 = 81 and becomes 243, 246 and
  // then 60516 in the loop, before the name and value terms are added.
  uint32_t h = 26u * static_cast<uint32_t>(type) + 29u * static_cast<uint32_t>(ids.size());
  for (int32_t c : ids) {
    uint32_t uc = static_cast<uint32_t>(c);
    // A zero factor is skipped so that h is not cleared to zero.
    if (c != 0) h *= uc;
    h += uc;
    h *= h;
  }
  h += 37u * static_cast<uint32_t>(name.size());
  if (!name.empty()) {
    // Characters are read as signed char, so bytes above 127 contribute negative amounts before
    // the wrap.
    int32_t first = static_cast<signed char>(name.front());
    int32_t last = static_cast<signed char>(name.back());
    h += 23u * static_cast<uint32_t>(first + last);
  }
  // Each 64-bit value component enters only through its low 32 bits.
  h += 19u * static_cast<uint32_t>(static_cast<uint64_t>(value.first));
  h += 17u * static_cast<uint32_t>(static_cast<uint64_t>(value.second));
  return static_cast<int32_t>(h);
}

std::pair<int64_t, int64_t> varValue(const Variable* v) {
  // Primed and marked flags form the value pair, so x and its primed form get different keys.
  return std::pair<int64_t, int64_t>(v->isPrimed() ? 1 : 0, v->isMarked() ? 1 : 0);
}

// An unknown relation code gives an empty name.
const char* relationText(int code) {
  switch (code) {
    case 0: return ">";
    case 1: return ">=";
    case 2: return "<";
    case 3: return "<=";
    case 4: return "=";
    default: return "";
  }
}

}  // namespace

// The hash is fixed at construction; any later change to the fields needs rehash, as lookupScratch
// does for scratch_.
SO::SharableObj(Type t, std::vector<int32_t> ids, std::string nm,
                std::pair<int64_t, int64_t> value)
    : type(t), children(std::move(ids)), name(std::move(nm)), const_value(value),
      hash(computeHash(t, children, name, value)) {}

// The order starts from the stored hash, so it does not group by type or content. It is still a
// strict total order over all five fields, which lets printSharingTable list entries repeatably.
bool SO::operator<(const SharableObj& o) const {
  if (hash != o.hash) return hash < o.hash;
  if (type != o.type) return static_cast<int32_t>(type) < static_cast<int32_t>(o.type);
  if (children != o.children)
    return std::lexicographical_compare(children.begin(), children.end(), o.children.begin(),
                                        o.children.end());
  int c = name.compare(o.name);  // char_traits<char>::compare compares bytes unsigned
  if (c != 0) return c < 0;
  return const_value < o.const_value;
}

void SO::rehash() { hash = computeHash(type, children, name, const_value); }

// Comparing the hash first rejects most unequal keys cheaply; this is correct only while both
// stored hashes are current.
bool SO::operator==(const SharableObj& o) const {
  return hash == o.hash && type == o.type && children == o.children && name == o.name &&
         const_value == o.const_value;
}

// The bucket hash for table_ is computed separately from the stored hash field, from type, child
// ids, name and value.
size_t Sharing::KeyHash::operator()(const SharableObj& k) const {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ static_cast<uint32_t>(k.type);
  auto mix = [&h](uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
  };
  // Child ids are mixed in sequence; keys of commutative operators arrive already sorted.
  for (int32_t c : k.children) mix(static_cast<uint32_t>(c));
  // Only variables, flow invariants and polynomials carry a name, only
  // constants and variables a value: skip the work for the other kinds.
  if (!k.name.empty()) mix(std::hash<std::string>()(k.name));
  // A false Boolconst still has the value (0, 1), so its value is mixed.
  if (k.const_value.first != 0 || k.const_value.second != 0) {
    mix(static_cast<uint64_t>(k.const_value.first));
    mix(static_cast<uint64_t>(k.const_value.second));
  }
  return static_cast<size_t>(h);
}

// scratch_ starts as an empty AND key; every lookup overwrites all of its fields before using it.
Sharing::Sharing(unsigned char mode)
    : mode_(mode), last_id_(0), scratch_(SO::AND, {}, std::string(), kNoValue) {
  assert(mode == 0 || mode == 1);
}

Sharing::~Sharing() {}

Node* Sharing::share(Node* node, SO::Type t, bool commutative, std::vector<Node*>* children,
                     const std::string& varname, std::pair<int64_t, int64_t> const_value) {
  // shallow_ is a one-shot request: it is read and cleared on entry, so it affects only this call,
  // and share calls made from identifyBelow see it cleared.
  const bool shallow = shallow_;
  shallow_ = false;
  if (needsId(node)) {
    // Descendants must carry ids before the key is built, because node2sharingId asserts that each
    // child id is positive. A shallow call skips the walk and relies on the children already
    // having ids.
    if (!shallow && !children->empty()) identifyBelow(node);
    node->setSharingId(node2sharingId(t, commutative, children, varname, const_value));
  } else {
    // A node that needs no new id is only checked, in debug builds, against the id its key maps to
    // now.
    assert(node2sharingId(t, commutative, children, varname, const_value) ==
           node->getSharingId());
  }
  assert(node->getSharingId() > 0);
  return node;
}

int32_t Sharing::node2sharingId(SO::Type t, bool commutative, std::vector<Node*>* children,
                                const std::string& varname,
                                std::pair<int64_t, int64_t> const_value) {
  // Building the key inside scratch_ reuses its vector and string capacity instead of allocating a
  // new key for every lookup.
  std::vector<int32_t>& childrenIds = scratch_.children;
  childrenIds.clear();
  for (Node* c : *children) {
    childrenIds.push_back(c->getSharingId());
    assert(childrenIds.back() > 0);
  }
  // Example: an Andexp whose children have ids 7 and 3 gets children <3, 7>, exactly like the
  // Andexp with those children swapped.
  if (commutative) std::sort(childrenIds.begin(), childrenIds.end());
  scratch_.type = t;
  if (varname.empty())
    scratch_.name.clear();
  else
    scratch_.name.assign(varname);
  scratch_.const_value = const_value;
  return lookupScratch();
}

// Ids are taken in the given order without sorting, so a caller building a commutative key must
// sort them first.
int32_t Sharing::node2sharingId(SO::Type t, const std::vector<int32_t>& ids,
                                const std::string& varname,
                                std::pair<int64_t, int64_t> const_value) {
  scratch_.type = t;
  scratch_.children.assign(ids.begin(), ids.end());
  if (varname.empty())
    scratch_.name.clear();
  else
    scratch_.name.assign(varname);
  scratch_.const_value = const_value;
  return lookupScratch();
}

int32_t Sharing::lookupScratch() {
  // The stored hash must be refreshed after the fields change, or operator== and operator< would
  // compare a stale hash.
  scratch_.rehash();
  // One bucket hash and one probe; the key is copied only when it is new.
  auto found = table_.try_emplace(scratch_, 0);
  // An existing entry already holds a positive id and is returned as it is.
  if (!found.second) {
    assert((*found.first).second > 0);
    return found.first->second;
  }
  // newId reads scratch_, so it has to run before scratch_ is reused by another lookup.
  found.first->second = newId();
  return found.first->second;
}

// Ids run 1, 2, 3 and so on. kind_of_id_ grows by one entry per id, recording ADD or MULT for sums
// and products and 0 for anything else.
int32_t Sharing::nextId(SO::Type t) {
  ++last_id_;
  assert(last_id_ > 0);
  kind_of_id_.push_back(t == SO::ADD || t == SO::MULT ? static_cast<uint8_t>(t) : 0);
  return last_id_;
}

// This is true when some operand id was itself made as the same kind, such as a sum with a sum
// among its operands; operand counting leaves such nested keys out.
bool Sharing::holdsItsKind(SO::Type t, const std::vector<int32_t>& ids) const {
  for (int32_t c : ids)
    if (kind_of_id_[static_cast<size_t>(c)] == t) return true;
  return false;
}

int32_t Sharing::newId() {
  const SO::Type t = scratch_.type;
  // Outside counting mode, for any other type, or for nested sums and products, the id is simply
  // the next one.
  if (!counting_ || (t != SO::ADD && t != SO::MULT) || holdsItsKind(t, scratch_.children))
    return nextId(t);
  OperandSet operands;
  for (int32_t c : scratch_.children) operands.add(c);
  // by_operands_ is keyed by the type and the hash pair of the operand multiset, not by the ids
  // themselves.
  auto slot = by_operands_.try_emplace(CountedKey{t, operands}, Counted{0, true});
  Counted& counted = slot.first->second;
  // A slot that exists but is not yet entered holds an id reserved by countSumOrProduct, and the
  // first real node with those operands takes that id.
  if (!slot.second && !counted.entered) {
    // Counted before, met now.
    counted.entered = true;
    return counted.id;
  }
  const int32_t id = nextId(t);
  // An entered key of another multiset with the same hash keeps the slot.
  if (slot.second) counted.id = id;
  return id;
}

// Each occurrence adds its mixes again, so repeated operands count as in a multiset rather than
// collapsing into one.
void Sharing::OperandSet::add(int32_t id) {
  // Two independent mixes of the id, summed: the hash of a multiset does
  // not depend on the order in which its elements come.
  auto mix = [](uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  };
  // The id is widened through uint32_t, so a negative id becomes a large unsigned value instead of
  // being sign-extended.
  const uint64_t v = static_cast<uint32_t>(id);
  first += mix(v + 0x9e3779b97f4a7c15ull);
  second += mix(v * 0xd6e8feb86659fd93ull + 0x632be59bd9b4e019ull);
}

int32_t Sharing::countSumOrProduct(SO::Type t, const OperandSet& operands) {
  assert(t == SO::ADD || t == SO::MULT);
  // The first call turns counting on. It seeds by_operands_ with every sum and product already in
  // table_ that has no same-kind operand, marked entered with its existing id, so counting those
  // operands returns that id.
  if (!counting_) {
    counting_ = true;
    for (const auto& entry : table_) {
      const SO& key = entry.first;
      if ((key.type != SO::ADD && key.type != SO::MULT) || holdsItsKind(key.type, key.children))
        continue;
      OperandSet set;
      for (int32_t c : key.children) set.add(c);
      by_operands_.try_emplace(CountedKey{key.type, set}, Counted{entry.second, true});
    }
  }
  // An operand set seen for the first time reserves a fresh id, marked not entered, so newId gives
  // the same id to the node built later with these operands.
  auto slot = by_operands_.try_emplace(CountedKey{t, operands}, Counted{0, false});
  if (slot.second) slot.first->second.id = nextId(t);
  return slot.first->second.id;
}

void Sharing::identifyBelow(Node* node) {
  // bottom marks where this call's entries begin, so entries already on walk_ below it are left
  // alone.
  const size_t bottom = walk_.size();
  const std::vector<Node*>& top = *node->getChildrenList();
  // Children are pushed in reverse so that the first child ends on top and is handled first.
  for (size_t k = top.size(); k-- > 0;) walk_.emplace_back(top[k], false);
  while (walk_.size() > bottom) {
    Node* n = walk_.back().first;
    // When an entry is on top for the second time, all its children have been handled, so its own
    // key can be built.
    if (walk_.back().second) {
      walk_.pop_back();
      identifyFromChildren(n);
      continue;
    }
    if (!needsId(n)) {
      // A clean node with an id: verified, without descending.
      walk_.pop_back();
      n->accept(this);
      continue;
    }
    // The entry stays on the stack with its flag set, and the children pushed above it finish
    // before it comes up again. Example: with children A and B, where A needs an id and has no
    // children, A is flagged, popped and identified before B is looked at.
    walk_.back().second = true;
    const std::vector<Node*>& children = *n->getChildrenList();
    for (size_t k = children.size(); k-- > 0;) walk_.emplace_back(children[k], false);
  }
}

void Sharing::printSharingTable(std::ostream& os) const {
  const std::string rule(55, '=');
  os << rule << std::endl << "Sharing Table." << std::endl << rule << std::endl;
  // Sorting pointers avoids copying keys and lists entries in operator< order rather than in the
  // table's iteration order.
  std::vector<const std::pair<const SO, int32_t>*> entries;
  entries.reserve(table_.size());
  for (const auto& entry : table_) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(),
            [](const std::pair<const SO, int32_t>* l, const std::pair<const SO, int32_t>* r) {
              return l->first < r->first;
            });
  for (const auto* entry : entries) {
    const SO& k = entry->first;
    os << std::setw(8) << std::setfill(' ') << entry->second << std::setw(0) << "\t"
       << "hash: " << k.hash << ", type: " << sharingTypeName(k.type) << ", children: <";
    for (size_t i = 0; i < k.children.size(); ++i) {
      if (i > 0) os << ", ";
      os << k.children[i];
    }
    os << ">, name: " << k.name << ", const_value: " << k.const_value.first << ", "
       << k.const_value.second << "; " << std::endl;
  }
  os << rule << std::endl;
}

const char* sharingTypeName(int32_t type) {
  static const char* const names[] = {
      "and", "or", "->", "<-", "<->", "not", "=", "!=", ">=", ">", "<=", "<", "fite", "xor",
      "boolvar", "intvar", "realvar", "+", "-", "*", "/", "sin", "cos", "minus", "ite",
      "polynom", "pow", "nrt", "ln", "exp", "min", "max", "ode", "flowinvar", "abs",
      "boolconst", "intconst", "realconst"};
  // The type value indexes the names table directly; any value outside it gets a marker instead of
  // reading past the array.
  if (type < 0 || type >= static_cast<int32_t>(sizeof(names) / sizeof(names[0])))
    return "<invalid nodetype>";
  return names[type];
}

// --- visits ------------------------------------------------------------

Node* Sharing::visit(Node*) { assert(false); return nullptr; }
// Abstract classes are not expected here; reaching one trips the assertion in debug builds.
Node* Sharing::visit(Boolexp*) { assert(false); return nullptr; }
Node* Sharing::visit(Term*) { assert(false); return nullptr; }
Node* Sharing::visit(Variable*) { assert(false); return nullptr; }

// COMM marks operators whose child ids are sorted, so that the order of operands does not change
// the id.
#define OSPREL_SHARE_OP(C, T, COMM)                                                     \
  Node* Sharing::visit(C* node) {                                                       \
    return share(node, SO::T, COMM, node->getChildrenList(), kNoName, kNoValue);        \
  }

OSPREL_SHARE_OP(Andexp, AND, true)
OSPREL_SHARE_OP(Orexp, OR, true)
OSPREL_SHARE_OP(L_Implexp, L_IMPL, false)
OSPREL_SHARE_OP(R_Implexp, R_IMPL, false)
OSPREL_SHARE_OP(Bi_Implexp, BI_IMPL, true)
OSPREL_SHARE_OP(Notexp, NOT, false)
OSPREL_SHARE_OP(EQexp, EQ, true)
OSPREL_SHARE_OP(NEQexp, NEQ, true)
OSPREL_SHARE_OP(GTEexp, GTE, false)
OSPREL_SHARE_OP(GTexp, GT, false)
OSPREL_SHARE_OP(LTEexp, LTE, false)
OSPREL_SHARE_OP(LTexp, LT, false)
OSPREL_SHARE_OP(Fiteexp, FITE, false)
OSPREL_SHARE_OP(Xorexp, XOR, true)
OSPREL_SHARE_OP(Addexp, ADD, true)
OSPREL_SHARE_OP(Subexp, SUB, false)
OSPREL_SHARE_OP(Multexp, MULT, true)
OSPREL_SHARE_OP(Divexp, DIV, false)
OSPREL_SHARE_OP(Sinusexp, SIN, false)
OSPREL_SHARE_OP(Cosinusexp, COS, false)
OSPREL_SHARE_OP(Minusexp, MINUS, false)
OSPREL_SHARE_OP(Iteexp, ITE, false)
OSPREL_SHARE_OP(Powerexp, POWER, false)
OSPREL_SHARE_OP(Nrtexp, NRT, false)
OSPREL_SHARE_OP(Lnexp, LN, false)
OSPREL_SHARE_OP(Expexp, EXP, false)
OSPREL_SHARE_OP(Minexp, MIN, true)
OSPREL_SHARE_OP(Maxexp, MAX, true)
OSPREL_SHARE_OP(Odeexp, ODE, false)
OSPREL_SHARE_OP(Absexp, ABS, false)
#undef OSPREL_SHARE_OP

Node* Sharing::visit(Flowinvarexp* node) {
  // The relation symbol serves as the name, so flow invariants that differ only in their relation
  // get different ids.
  return share(node, SO::FLOWINVAR, false, node->getChildrenList(),
               relationText(static_cast<int>(node->getRelation())), kNoValue);
}

Node* Sharing::visit(Polynomexp* node) {
  // The pretty-printed polynomial serves as the name, so polynomials with equal child ids but
  // different printed text get different ids.
  std::ostringstream text;
  Prettyprinter printer(&text);
  printer.print(node);
  return share(node, SO::POLYNOM, false, node->getChildrenList(), text.str(), kNoValue);
}

// Variables have no children and are keyed by name together with their primed and marked pair.
#define OSPREL_SHARE_VAR(C, T)                                                          \
  Node* Sharing::visit(C* node) {                                                       \
    assert(node->getChildrenList()->size() == 0 && "children.size() == 0");             \
    return share(node, SO::T, false, node->getChildrenList(), node->getName(),          \
                 varValue(node));                                                       \
  }
OSPREL_SHARE_VAR(Boolvar, BOOLVAR)
OSPREL_SHARE_VAR(Integervar, INTVAR)
OSPREL_SHARE_VAR(Realvar, REALVAR)
#undef OSPREL_SHARE_VAR

Node* Sharing::visit(Boolconst* node) {
  assert(node->getChildrenList()->size() == 0 && "children.size() == 0");
  // A Boolean constant is stored as 0 or 1, with 1 as the second component.
  return share(node, SO::BOOLCONST, false, node->getChildrenList(), kNoName,
               std::pair<int64_t, int64_t>(node->getValue() ? 1 : 0, 1));
}

Node* Sharing::visit(Integerconst* node) {
  assert(node->getChildrenList()->size() == 0 && "children.size() == 0");
  // Integer constants put 1 in the second slot, so the integer 3 and the real 3/1 differ only by
  // type.
  return share(node, SO::INTCONST, false, node->getChildrenList(), kNoName,
               std::pair<int64_t, int64_t>(node->getValue(), 1));
}

Node* Sharing::visit(Realconst* node) {
  assert(node->getChildrenList()->size() == 0 && "children.size() == 0");
  // Reals are keyed by numerator and denominator exactly as stored, so a node holding 2/4 and one
  // holding 1/2 get different keys.
  return share(node, SO::REALCONST, false, node->getChildrenList(), kNoName,
               std::pair<int64_t, int64_t>(node->getNumerator(), node->getDenominator()));
}

}  // namespace tovi_frontend
