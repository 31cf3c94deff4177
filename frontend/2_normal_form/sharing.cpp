#include "sharing.h"

#include <algorithm>
#include <cassert>
#include <iomanip>
#include <sstream>

#include "prettyprinter.h"

namespace tovi_frontend {

namespace {

typedef Sharing::SharableObj SO;
const std::pair<int64_t, int64_t> kNoValue(0, 0);
const std::string kNoName;

// All arithmetic of the hash wraps modulo 2^32.
int32_t computeHash(int32_t type, const std::vector<int32_t>& ids, const std::string& name,
                    const std::pair<int64_t, int64_t>& value) {
  uint32_t h = 26u * static_cast<uint32_t>(type) + 29u * static_cast<uint32_t>(ids.size());
  for (int32_t c : ids) {
    uint32_t uc = static_cast<uint32_t>(c);
    if (c != 0) h *= uc;
    h += uc;
    h *= h;
  }
  h += 37u * static_cast<uint32_t>(name.size());
  if (!name.empty()) {
    int32_t first = static_cast<signed char>(name.front());
    int32_t last = static_cast<signed char>(name.back());
    h += 23u * static_cast<uint32_t>(first + last);
  }
  h += 19u * static_cast<uint32_t>(static_cast<uint64_t>(value.first));
  h += 17u * static_cast<uint32_t>(static_cast<uint64_t>(value.second));
  return static_cast<int32_t>(h);
}

std::pair<int64_t, int64_t> varValue(const Variable* v) {
  return std::pair<int64_t, int64_t>(v->isPrimed() ? 1 : 0, v->isMarked() ? 1 : 0);
}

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

SO::SharableObj(Type t, std::vector<int32_t> ids, std::string nm,
                std::pair<int64_t, int64_t> value)
    : type(t), children(std::move(ids)), name(std::move(nm)), const_value(value),
      hash(computeHash(t, children, name, value)) {}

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

bool SO::operator==(const SharableObj& o) const {
  return hash == o.hash && type == o.type && children == o.children && name == o.name &&
         const_value == o.const_value;
}

size_t Sharing::KeyHash::operator()(const SharableObj& k) const {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ static_cast<uint32_t>(k.type);
  auto mix = [&h](uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
  };
  for (int32_t c : k.children) mix(static_cast<uint32_t>(c));
  // Only variables, flow invariants and polynomials carry a name, only
  // constants and variables a value: skip the work for the other kinds.
  if (!k.name.empty()) mix(std::hash<std::string>()(k.name));
  if (k.const_value.first != 0 || k.const_value.second != 0) {
    mix(static_cast<uint64_t>(k.const_value.first));
    mix(static_cast<uint64_t>(k.const_value.second));
  }
  return static_cast<size_t>(h);
}

Sharing::Sharing(unsigned char mode)
    : mode_(mode), last_id_(0), scratch_(SO::AND, {}, std::string(), kNoValue) {
  assert(mode == 0 || mode == 1);
}

Sharing::~Sharing() {}

Node* Sharing::share(Node* node, SO::Type t, bool commutative, std::vector<Node*>* children,
                     const std::string& varname, std::pair<int64_t, int64_t> const_value) {
  const bool shallow = shallow_;
  shallow_ = false;
  if (mode_ == 1 || node->getSharingId() <= 0 || node->isDirty()) {
    if (!shallow)
      for (size_t i = 0; i < children->size(); ++i) (*children)[i]->accept(this);
    node->setSharingId(node2sharingId(t, commutative, children, varname, const_value));
  } else {
    assert(node2sharingId(t, commutative, children, varname, const_value) ==
           node->getSharingId());
  }
  assert(node->getSharingId() > 0);
  return node;
}

int32_t Sharing::node2sharingId(SO::Type t, bool commutative, std::vector<Node*>* children,
                                const std::string& varname,
                                std::pair<int64_t, int64_t> const_value) {
  std::vector<int32_t>& childrenIds = scratch_.children;
  childrenIds.clear();
  for (Node* c : *children) {
    childrenIds.push_back(c->getSharingId());
    assert(childrenIds.back() > 0);
  }
  if (commutative) std::sort(childrenIds.begin(), childrenIds.end());
  scratch_.type = t;
  if (varname.empty())
    scratch_.name.clear();
  else
    scratch_.name.assign(varname);
  scratch_.const_value = const_value;
  return lookupScratch();
}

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
  scratch_.rehash();
  // One bucket hash and one probe; the key is copied only when it is new.
  auto found = table_.try_emplace(scratch_, 0);
  if (!found.second) {
    assert((*found.first).second > 0);
    return found.first->second;
  }
  ++last_id_;
  assert(last_id_ > 0);
  found.first->second = last_id_;
  return last_id_;
}

void Sharing::printSharingTable(std::ostream& os) const {
  const std::string rule(55, '=');
  os << rule << std::endl << "Sharing Table." << std::endl << rule << std::endl;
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
  if (type < 0 || type >= static_cast<int32_t>(sizeof(names) / sizeof(names[0])))
    return "<invalid nodetype>";
  return names[type];
}

// --- visits ------------------------------------------------------------

Node* Sharing::visit(Node*) { assert(false); return nullptr; }
Node* Sharing::visit(Boolexp*) { assert(false); return nullptr; }
Node* Sharing::visit(Term*) { assert(false); return nullptr; }
Node* Sharing::visit(Variable*) { assert(false); return nullptr; }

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
  return share(node, SO::FLOWINVAR, false, node->getChildrenList(),
               relationText(static_cast<int>(node->getRelation())), kNoValue);
}

Node* Sharing::visit(Polynomexp* node) {
  std::ostringstream text;
  Prettyprinter printer(&text);
  printer.print(node);
  return share(node, SO::POLYNOM, false, node->getChildrenList(), text.str(), kNoValue);
}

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
  return share(node, SO::BOOLCONST, false, node->getChildrenList(), kNoName,
               std::pair<int64_t, int64_t>(node->getValue() ? 1 : 0, 1));
}

Node* Sharing::visit(Integerconst* node) {
  assert(node->getChildrenList()->size() == 0 && "children.size() == 0");
  return share(node, SO::INTCONST, false, node->getChildrenList(), kNoName,
               std::pair<int64_t, int64_t>(node->getValue(), 1));
}

Node* Sharing::visit(Realconst* node) {
  assert(node->getChildrenList()->size() == 0 && "children.size() == 0");
  return share(node, SO::REALCONST, false, node->getChildrenList(), kNoName,
               std::pair<int64_t, int64_t>(node->getNumerator(), node->getDenominator()));
}

}  // namespace tovi_frontend
