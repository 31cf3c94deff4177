// The relaxed unwinding writer and its linear relaxations of products and
// squares.
#include "writerelaxedbmc.h"

#include <cassert>
#include <iostream>

#include "prettyprinter.h"
#include "norm_support.h"
#include "writer_support.h"

namespace tovi_frontend {

namespace {

// The writer name printed by every refusal in this file.
const char* const kName = "WriteRelaxedBmc";

// The interval of a term that must be bounded.  The constraint
// simplification runs after the bound propagation and may build sums and
// products without one: such a term gets the outward-rounded interval of its
// operands.  A term that has none even then is printed before the run stops.
MpfrBoundValue* requireBV(Node* node) {
  // Intervals are asked of terms only; any other node fails this assertion.
  Term* term = dynamic_cast<Term*>(node);
  assert(term != nullptr && "dynamic_cast<Term*>(node)");
  // Intervals are built bottom-up. operand() recurses into the children, and setBV stores each new
  // interval so later calls return it at once.
  if (term->getBV() != nullptr) return term->getBV();
  MpfrBoundValue* computed = nullptr;
  auto operand = [&](unsigned i) { return requireBV(node->getChild(i)); };
  if (dynamic_cast<Addexp*>(node)) {
    computed = mpfrboundop::addBound(operand(0), operand(1));
  } else if (dynamic_cast<Subexp*>(node)) {
    computed = mpfrboundop::subBound(operand(0), operand(1));
  } else if (dynamic_cast<Multexp*>(node)) {
    computed = mpfrboundop::multBound(operand(0), operand(1));
  } else if (dynamic_cast<Minusexp*>(node)) {
    computed = mpfrboundop::minusBound(operand(0));
  } else if (auto* power = dynamic_cast<Powerexp*>(node)) {
    auto* exponent = dynamic_cast<Integerconst*>(power->getChild(1));
    if (exponent != nullptr && exponent->getValue() >= 0) {
      computed = mpfrboundop::powBound(operand(0), static_cast<uint64_t>(exponent->getValue()));
    }
  }
  if (computed != nullptr) {
    term->setBV(computed);
    return computed;
  }
  // The term is printed on standard output so the assertion below can be traced to it.
  Prettyprinter printer(&std::cout);
  printer.print(term);
  std::cout << std::endl;
  assert(term->getBV() != nullptr && "term->getBV() != __null");
  return term->getBV();
}

// The factor's interval rounded outward to 64-bit integers.  A factor without
// finite 64-bit ends cannot be cut into cells.
void integerRange(Node* factor, int64_t* lo, int64_t* hi) {
  // Example: the interval [-0.5, 2.5] gives lo = -1 and hi = 3.
  MpfrBoundValue* bv = requireBV(factor);
  writer::IntegerEnd l, u;
  // An infinite end, or one outside 64 bits, ends the run, since the cell grid needs finite
  // integer ends.
  if (!writer::integerEnd(bv->getLower(), false, &l) || !writer::integerEnd(bv->getUpper(), true, &u) ||
      !l.fits || !u.fits) {
    writer::refuse(kName, "products of unbounded factors");
  }
  *lo = l.value;
  *hi = u.value;
}

// A value of a product cell: "(/ n d)", a negative n as "(/ (~ |n|) d)".
std::string cellValue(const aux::Rational& r) {
  const int64_t n = r.getNumerator();
  if (n >= 0) return "(/ " + std::to_string(n) + " " + std::to_string(r.getDenominator()) + ")";
  return "(/ (~ " + std::to_string(static_cast<uint64_t>(0) - static_cast<uint64_t>(n)) + ") " +
         std::to_string(r.getDenominator()) + ")";
}

// A value of a range assumption: "(~ |v|)" when negative, "v " otherwise.
std::string rangeValue(int64_t v) {
  if (v >= 0) return std::to_string(v) + " ";
  return "(~ " + std::to_string(static_cast<uint64_t>(0) - static_cast<uint64_t>(v)) + ")";
}

// Appends the points anchor + sign * (1/2, 1, 4, 7, ...) that lie strictly
// before `limit` in that direction.
void samplesFrom(const aux::Rational& anchor, int sign, const aux::Rational& limit, std::vector<aux::Rational>& out) {
  // Offsets run 1/2, 1, 4, 7, 10 and on: a half is added once, then steps of 3. Example: anchor 0,
  // sign +1, limit 5 gives 1/2, 1 and 4; 7 is not below 5 and stops the loop.
  const aux::Rational half(1, 2);
  const aux::Rational three(3, 1);
  aux::Rational offset = half;
  for (int produced = 1;; ++produced) {
    aux::Rational p = sign > 0 ? anchor + offset : anchor - offset;
    // The limit itself is never appended; callers push it afterwards.
    if (sign > 0 ? !(p < limit) : !(p > limit)) break;
    out.push_back(p);
    offset = offset + (produced < 2 ? half : three);
  }
}

}  // namespace

WriteRelaxedBmc::WriteRelaxedBmc()
    : id_count_(0), depth_(0), step_(0), in_linear_(false), part_(nullptr), next_node_id_(0) {}

bool WriteRelaxedBmc::do_it(const std::vector<Node*>& parse_tree, const char* file, int64_t depth,
                            int64_t next_id) {
  // The depth must fit in uint32_t before the cast, because the step loops count in that type.
  if (depth < 0) {
    std::cerr << "The unwinding depth must not be negative." << std::endl;
    return false;
  }
  if (depth > static_cast<int64_t>(UINT32_MAX)) {
    std::cerr << "The unwinding depth is too large." << std::endl;
    return false;
  }
  // The parts are taken in order: index 0 the initial states, 1 the transition relation, 2 the
  // target.
  if (parse_tree.size() != 3) {
    std::cerr << "An unwinding needs initial states, a transition relation and a target." << std::endl;
    return false;
  }
  // Fresh ids for terms without one start after next_id.
  next_node_id_ = next_id;
  depth_ = static_cast<uint32_t>(depth);
  header_ << "(benchmark " << file << "\n" << ":logic QF_LRA" << "\n";
  formula_ << ":formula" << "\n";
  // The formula is (and init T@0 ... T@(depth-1) (or target@0 ... target@depth)). Example: with
  // depth 2 the transition is written at steps 0 and 1 and the target at steps 0, 1 and 2.
  formula_ << "(and ";
  writePart(parse_tree[0], 0);
  for (uint32_t k = 0; k < depth_; ++k) writePart(parse_tree[1], k);
  formula_ << "(or ";
  for (uint32_t k = 0; k <= depth_; ++k) writePart(parse_tree[2], k);
  formula_ << ")" << ")\n";
  // Declarations and assumptions pile up while the formula is written, so the file is assembled
  // only now: header, formula, assumptions, then the ")" that closes "(benchmark".
  return writer::writeFile(file, header_.str() + formula_.str() + assumptions_.str() + ")\n");
}

void WriteRelaxedBmc::writePart(Node* root, uint32_t step) {
  // getUnrolledId reads step_ for every symbol the part names.
  step_ = step;
  part_ = root;
  root->accept(this);
}

// ---------------------------------------------------------------------------
// Identifiers

std::string WriteRelaxedBmc::getUnrolledId(Node* node) {
  // A term with no id yet takes the next fresh one on the node itself, so that node reuses it at
  // every later step.
  if (node->getNodeId() == 0) {
    assert(dynamic_cast<Term*>(node) && "dynamic_cast<Term*>(node)");
    ++next_node_id_;
    node->node_id_ = static_cast<uint64_t>(next_node_id_);
    assert(node->getNodeId() != 0 && "node->getNodeId() != 0");
  }
  assert((node->getInstanceId() == 0 || node->getInstanceId() == 1) &&
         "node->getInstanceId() == 0 || node->getInstanceId() == 1");
  // The key adds the step to the instance id, so a primed variable at step k and the unprimed one
  // at step k + 1 share one symbol, which chains the steps. Example: x' at step 0 and x at step 1
  // both use the key (id of x, 1).
  const UnrolledKey key(static_cast<uint32_t>(node->getNodeId()),
                        static_cast<int32_t>(step_ + node->getInstanceId()));
  const bool is_bool = dynamic_cast<Boolvar*>(node) != nullptr;
  const char* prefix = is_bool ? "bool_id" : "real_id";
  auto found = unrolled_ids_.find(key);
  if (found != unrolled_ids_.end()) return prefix + std::to_string(found->second);
  // One counter numbers both prefixes in order of first use, so no number appears under both
  // bool_id and real_id.
  const uint32_t number = id_count_++;
  unrolled_ids_.emplace(key, number);
  const std::string id = prefix + std::to_string(number);
  if (is_bool) {
    header_ << ":extrapreds ((" << id << "))\n";
  } else {
    header_ << ":extrafuns ((" << id << " Real))\n";
    // Every new non-Boolean symbol, including those made for sums and products, gets a range
    // assumption from its interval.
    writeRangeAssumption(node, id);
  }
  return id;
}

void WriteRelaxedBmc::writeRangeAssumption(Node* node, const std::string& id) {
  MpfrBoundValue* bv = requireBV(node);
  writer::IntegerEnd lo, hi;
  const bool has_lo = writer::integerEnd(bv->getLower(), false, &lo);
  const bool has_hi = writer::integerEnd(bv->getUpper(), true, &hi);
  if (dynamic_cast<Integervar*>(node)) {
    // The benchmark is over the reals: an integer variable is held to its
    // values one by one.
    if (!has_lo || !has_hi || !lo.fits || !hi.fits) writer::refuse(kName, "unbounded integer variables");
    // Example: the integer range [-1, 1] gives "(or (= id (~ 1)) (= id 0 ) (= id 1 ) )".
    assumptions_ << ":assumption" << "\n" << "(or ";
    for (int64_t v = lo.value;; ++v) {
      assumptions_ << "(= " << id << " " << rangeValue(v) << ") ";
      // The test comes before ++v, so a range ending at INT64_MAX does not overflow.
      if (v >= hi.value) break;
    }
    assumptions_ << ")\n";
    return;
  }
  // An infinite end bounds nothing and is left out.
  if (!has_lo && !has_hi) return;
  // The ends are the outward integer roundings, so a range [0.5, 2.3] is assumed as 0 <= id <= 3.
  assumptions_ << ":assumption" << "\n";
  if (has_lo && has_hi) {
    assumptions_ << "(and " << "(>= " << id << " " << lo.text << ") (<= " << id << " " << hi.text << ") )\n";
  } else if (has_lo) {
    assumptions_ << "(>= " << id << " " << lo.text << ")\n";
  } else {
    assumptions_ << "(<= " << id << " " << hi.text << ")\n";
  }
}

// ---------------------------------------------------------------------------
// Boolean structure and comparisons

#define OSPREL_SMT_OP(C, OPEN, ARITY)                          \
  Node* WriteRelaxedBmc::visit(C* node) {                      \
    writer::writeApplication(formula_, this, node, OPEN, ARITY); \
    return node;                                               \
  }
OSPREL_SMT_CONNECTIVES(OSPREL_SMT_OP)
#undef OSPREL_SMT_OP

Node* WriteRelaxedBmc::visit(L_Implexp* node) {
  writer::writeLeftImplication(formula_, this, node);
  return node;
}
Node* WriteRelaxedBmc::visit(Boolconst* node) {
  formula_ << (node->getValue() ? "true " : "false ");
  return node;
}
Node* WriteRelaxedBmc::visit(Boolvar* node) {
  formula_ << " " << getUnrolledId(node) << " ";
  return node;
}

Node* WriteRelaxedBmc::writeComparison(Node* node, const char* open, const char* close) {
  // in_linear_ holds for the whole comparison. In a linear one, sums and products are written
  // inline; otherwise each gets its own symbol and assumptions.
  in_linear_ = static_cast<Compexp*>(node)->isLinCon();
  // Each child pushes exactly one text, so the two operands are on the stack once both are
  // visited.
  term_stack_.clear();
  assert(node->getNodeSize() == 2 && "node->getNodeSize() == 2");
  node->getChild(0)->accept(this);
  node->getChild(1)->accept(this);
  assert(term_stack_.size() == 2 && "term_stack_.size() == 2");
  // The right operand is on top and is popped first.
  const std::string right = term_stack_.back();
  term_stack_.pop_back();
  const std::string left = term_stack_.back();
  term_stack_.pop_back();
  formula_ << open << left << " " << right << close;
  assert(term_stack_.empty() && "term_stack_.empty()");
  return node;
}

Node* WriteRelaxedBmc::visit(LTexp* node) { return writeComparison(node, "(< ", ")"); }
Node* WriteRelaxedBmc::visit(LTEexp* node) { return writeComparison(node, "(<= ", ")"); }
Node* WriteRelaxedBmc::visit(GTEexp* node) { return writeComparison(node, "(>= ", ")"); }
Node* WriteRelaxedBmc::visit(GTexp* node) { return writeComparison(node, "(> ", ")"); }
Node* WriteRelaxedBmc::visit(EQexp* node) { return writeComparison(node, "(= ", ")"); }
Node* WriteRelaxedBmc::visit(NEQexp* node) { return writeComparison(node, "(not (= ", "))"); }

// ---------------------------------------------------------------------------
// Terms

Node* WriteRelaxedBmc::visit(Realvar* node) {
  term_stack_.push_back(getUnrolledId(node));
  return node;
}
Node* WriteRelaxedBmc::visit(Integervar* node) {
  term_stack_.push_back(getUnrolledId(node));
  return node;
}
Node* WriteRelaxedBmc::visit(Integerconst* node) {
  term_stack_.push_back(writer::smtInteger(node->getValue()));
  return node;
}
Node* WriteRelaxedBmc::visit(Realconst* node) {
  assert(node->getDenominator() > 0 && "node->getDenominator() > 0");
  term_stack_.push_back(writer::smtFraction(node->getNumerator(), node->getDenominator()));
  return node;
}

std::vector<std::string> WriteRelaxedBmc::operandTexts(Node* node, std::size_t count) {
  if (count == 1) assert(node->getNodeSize() == 1 && "node->getNodeSize() == 1");
  if (count == 2) assert(node->getNodeSize() == 2 && "node->getNodeSize() == 2");
  for (std::size_t i = 0; i < count; ++i) node->getChild(static_cast<unsigned>(i))->accept(this);
  if (count == 1) assert(term_stack_.size() >= 1 && "term_stack_.size() >= 1");
  if (count == 2) assert(term_stack_.size() >= 2 && "term_stack_.size() >= 2");
  std::vector<std::string> texts(count);
  // Popping from the last index down leaves child 0's text in texts[0].
  for (std::size_t i = count; i-- > 0;) {
    texts[i] = term_stack_.back();
    term_stack_.pop_back();
  }
  return texts;
}

Node* WriteRelaxedBmc::writeLinearOp(Node* node, const char* op, std::size_t count) {
  const std::vector<std::string> t = operandTexts(node, count);
  const std::string operands = count == 2 ? t[0] + " " + t[1] : t[0];
  // In a linear comparison the operation is written in place, for example "(+ a b)".
  if (in_linear_) {
    term_stack_.push_back(std::string("(") + op + " " + operands + ")");
    return node;
  }
  // Otherwise the operation becomes a symbol z with the assumption z = (op ...), and z stands for
  // it in the enclosing term; getUnrolledId also adds z's range assumption.
  const std::string id = getUnrolledId(node);
  assumptions_ << ":assumption" << "\n" << "(= " << id << " (" << op << " " << operands << "))\n";
  term_stack_.push_back(id);
  return node;
}

Node* WriteRelaxedBmc::visit(Addexp* node) { return writeLinearOp(node, "+", 2); }
Node* WriteRelaxedBmc::visit(Subexp* node) { return writeLinearOp(node, "-", 2); }
Node* WriteRelaxedBmc::visit(Minusexp* node) { return writeLinearOp(node, "~", 1); }

Node* WriteRelaxedBmc::visit(Multexp* node) {
  const std::vector<std::string> t = operandTexts(node, 2);
  if (in_linear_) {
    term_stack_.push_back("(* " + t[0] + " " + t[1] + ")");
  } else {
    term_stack_.push_back(getMultApprox(node, t[0], t[1]));
  }
  return node;
}

// Only squares have a relaxation; the exponent is not written.
Node* WriteRelaxedBmc::visit(Powerexp* node) {
  assert(node->getNodeSize() == 2 && "node->getNodeSize() == 2");
  auto* exponent = dynamic_cast<Integerconst*>(node->getChild(1));
  // Only exponent 2 is accepted, and the relaxation is used even inside a linear comparison.
  if (exponent == nullptr || exponent->getValue() != 2) writer::refuse(kName, "powers other than squares");
  node->getChild(0)->accept(this);
  assert(term_stack_.size() >= 1 && "term_stack_.size() >= 1");
  const std::string base = term_stack_.back();
  term_stack_.pop_back();
  term_stack_.push_back(getPowerApprox(node, base));
  return node;
}

// ---------------------------------------------------------------------------
// Relaxations

std::vector<aux::Rational> WriteRelaxedBmc::computeValues(int64_t start, int64_t end) {
  assert(start < end && "start < end");
  const aux::Rational s(start, 1);
  const aux::Rational e(end, 1);
  std::vector<aux::Rational> below;  // from the anchor downward
  std::vector<aux::Rational> above;  // from the anchor upward
  // The grid is anchored at 0 when the range contains it, and otherwise at the end nearer 0, so
  // cells are narrow near 0 and widen outward.
  if (end <= 0) {
    below.push_back(e);
    samplesFrom(e, -1, s, below);
    below.push_back(s);
  } else if (start >= 0) {
    above.push_back(s);
    samplesFrom(s, +1, e, above);
    above.push_back(e);
  } else {
    // Example: start -2, end 5 gives -2, -1, -1/2, 0, 1/2, 1, 4, 5.
    const aux::Rational zero;
    below.push_back(zero);
    samplesFrom(zero, -1, s, below);
    below.push_back(s);
    samplesFrom(zero, +1, e, above);
    above.push_back(e);
  }
  // below runs downward from the anchor, so it is reversed to put all values in increasing order.
  std::vector<aux::Rational> values(below.rbegin(), below.rend());
  values.insert(values.end(), above.begin(), above.end());
  return values;
}

std::string WriteRelaxedBmc::getRationalString(const aux::Rational& r) {
  const int64_t n = r.getNumerator();
  std::string text = "(/ ";
  if (n >= 0) {
    text += std::to_string(n);
  } else {
    // Example: -3/4 gives "(/ (~ 3 ) 4)".
    text += "(~ " + std::to_string(static_cast<uint64_t>(0) - static_cast<uint64_t>(n)) + " )";
  }
  return text + " " + std::to_string(r.getDenominator()) + ")";
}

std::string WriteRelaxedBmc::addMultToAdditionals(const std::string& x, const std::string& y, const std::string& z,
                                                  const aux::Rational& xl_v, const aux::Rational& xu_v,
                                                  const aux::Rational& yl_v, const aux::Rational& yu_v) {
  assert(xl_v.getDenominator() >= 1 && xu_v.getDenominator() >= 1 &&
         "x_denom_low >= 1 && x_denom_up >= 1");
  assert(yl_v.getDenominator() >= 1 && yu_v.getDenominator() >= 1 &&
         "y_denom_low >= 1 && y_denom_up >= 1");
  const std::string xl = cellValue(xl_v), xu = cellValue(xu_v), yl = cellValue(yl_v), yu = cellValue(yu_v);
  // The four inequalities are the McCormick envelopes of z = x * y over the cell [xl, xu] x [yl,
  // yu]; the cell bounds on x and y follow them.
  std::string t = "(and ";
  // Example: on the cell x in [0, 1], y in [1, 4] this line reads z >= 1 * x + 0 * y - 0, that is
  // z >= x.
  t += "(<= (- (+ (* " + yl + " " + x + ") (* " + xl + " " + y + "))(* " + xl + " " + yl + ")) " + z + ")\n";
  t += "(<= " + z + " " + "(- (+ (* " + yl + " " + x + ") (* " + xu + " " + y + "))(* " + xu + " " + yl + ")) " +
       ")\n";
  t += "(<= (- (+ (* " + yu + " " + x + ") (* " + xu + " " + y + "))(* " + xu + " " + yu + ")) " + z + ")\n";
  t += "(<= " + z + " " + "(- (+ (* " + yu + " " + x + ") (* " + xl + " " + y + "))(* " + xl + " " + yu + ")) " +
       ")\n";
  t += "(<= " + xl + " " + x + ")" + "(<= " + x + " " + xu + ")" + "(<= " + yl + " " + y + ")" + "(<= " + y + " " +
       yu + ")";
  return t + ")";
}

std::string WriteRelaxedBmc::getMultApprox(Multexp* node, const std::string& a, const std::string& b) {
  const std::string z = getUnrolledId(node);
  Node* c0 = node->getChild(0);
  Node* c1 = node->getChild(1);
  // With a constant factor and two different texts the product is already linear, so it is assumed
  // exactly.
  if ((dynamic_cast<Constant*>(c0) || dynamic_cast<Constant*>(c1)) && a != b) {
    assumptions_ << ":assumption" << "\n" << "(= " << z << "(* " << a << " " << b << "))\n";
    return z;
  }
  // Equal texts mean both factors are the same symbol, so the product is a square and one range
  // serves both factors.
  const bool square = a == b;
  int64_t x_lo = 0, x_hi = 0, y_lo = 0, y_hi = 0;
  integerRange(c0, &x_lo, &x_hi);
  if (square) {
    y_lo = x_lo, y_hi = x_hi;
  } else {
    integerRange(c1, &y_lo, &y_hi);
  }
  // A factor whose range is one integer p is p itself: the product is
  // linear, p times the other factor.
  if (x_lo == x_hi || y_lo == y_hi) {
    const std::string p = x_lo == x_hi ? writer::smtInteger(x_lo) : writer::smtInteger(y_lo);
    const std::string other = x_lo == x_hi ? b : a;
    assumptions_ << ":assumption" << "\n" << "(= " << z << "(* " << p << " " << other << "))\n";
    return z;
  }
  const std::vector<aux::Rational> xs = computeValues(x_lo, x_hi);
  const std::vector<aux::Rational> ys = square ? xs : computeValues(y_lo, y_hi);
  assert(xs.size() >= 2 && "x_values->size() >= 2");
  assert(ys.size() >= 2 && "y_values->size() >= 2");
  std::ostringstream text;
  // A square puts z >= 0 in front of the disjunction of cells.
  text << (square ? ":assumption\n(and (<= 0 " + z + " ) (or " : std::string(":assumption\n(or "));
  // There is one envelope per pair of neighbouring grid values on each axis, all joined by "or"; 8
  // x-values and 8 y-values give 49 cells.
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      text << addMultToAdditionals(a, b, z, xs[i], xs[i + 1], ys[j], ys[j + 1]);
    }
  }
  text << (square ? "))\n" : ")\n");
  assumptions_ << text.str();
  return z;
}

std::string WriteRelaxedBmc::getPowerApprox(Powerexp* node, const std::string& x) {
  auto* exponent = dynamic_cast<Integerconst*>(node->getChild(1));
  assert(exponent != nullptr && "dynamic_cast<Integerconst*>(node->getChild(1))");
  assert(exponent->getValue() == 2 && "exponent >= 1 && exponent == 2");
  int64_t lo = 0, hi = 0;
  integerRange(node->getChild(0), &lo, &hi);
  const std::string z = getUnrolledId(node);
  // A range of one integer means x equals lo, so z = lo * x is exact.
  if (lo == hi) {
    assumptions_ << ":assumption" << "\n" << "(= " << z << "(* " << writer::smtInteger(lo) << " " << x << "))\n";
    return z;
  }
  const std::vector<aux::Rational> v = computeValues(lo, hi);
  assert(v.size() >= 2 && "arg_values->size() >= 2");
  const aux::Rational two(2, 1);
  std::ostringstream text;
  text << ":assumption\n(or ";
  // For each cell [l, u], x lies in the cell, z is at most the secant through (l, l^2) and (u,
  // u^2), and z is at least the tangents at l and u. Example [1, 4]: z <= 5 (x - 1) + 1, z >= 2 (x
  // - 1) + 1, z >= 8 (x - 4) + 16.
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    // Exact: a square that leaves 64 bits ends the run with a message
    // instead of wrapping.
    const aux::Rational& l = v[i];
    const aux::Rational& u = v[i + 1];
    const aux::Rational l2 = l * l;
    const aux::Rational u2 = u * u;
    // The secant slope (u^2 - l^2)/(u - l) equals u + l; u > l holds because the grid values
    // increase.
    const aux::Rational secant = (u2 - l2) / (u - l);
    const std::string fl = getRationalString(l), fu = getRationalString(u), fl2 = getRationalString(l2),
                      fu2 = getRationalString(u2);
    text << "(and (<= " << fl << " " << x << ") "
         << "(<= " << x << fu << ") "
         << "(<= " << z << "(+ (* " << getRationalString(secant) << "(- " << x << " " << fl << ")) " << fl2 << ")) "
         << "(>= " << z << "(+ (* " << getRationalString(two * l) << "(- " << x << " " << fl << ")) " << fl2
         << ")) "
         << "(>= " << z << "(+ (* " << getRationalString(two * u) << "(- " << x << " " << fu << ")) " << fu2
         << ")))";
  }
  text << ")\n";
  assumptions_ << text.str();
  return z;
}

// ---------------------------------------------------------------------------
// Constructs the benchmark cannot express

Node* WriteRelaxedBmc::visit(Divexp*) { writer::refuse(kName, "div() expressions"); }
// refuse never returns, so these visits need no return statement.
Node* WriteRelaxedBmc::visit(Sinusexp*) { writer::refuse(kName, "sin() expressions"); }
Node* WriteRelaxedBmc::visit(Cosinusexp*) { writer::refuse(kName, "cos() expressions"); }
Node* WriteRelaxedBmc::visit(Iteexp*) { writer::refuse(kName, "ite() expressions"); }
Node* WriteRelaxedBmc::visit(Polynomexp*) { writer::refuse(kName, "polynomial expressions"); }
Node* WriteRelaxedBmc::visit(Nrtexp*) { writer::refuse(kName, "nrt() expressions"); }
Node* WriteRelaxedBmc::visit(Lnexp*) { writer::refuse(kName, "ln() expressions"); }
Node* WriteRelaxedBmc::visit(Expexp*) { writer::refuse(kName, "exp() expressions"); }
Node* WriteRelaxedBmc::visit(Minexp*) { writer::refuse(kName, "min() expressions"); }
Node* WriteRelaxedBmc::visit(Maxexp*) { writer::refuse(kName, "max() expressions"); }
Node* WriteRelaxedBmc::visit(Odeexp*) { writer::refuse(kName, "ODE expressions"); }
Node* WriteRelaxedBmc::visit(Absexp*) { writer::refuse(kName, "abs() expressions"); }
Node* WriteRelaxedBmc::visit(Flowinvarexp* node) { return Visitor::visit(node); }

OSPREL_ABSTRACT_VISITS_UNREACHABLE(WriteRelaxedBmc)

}  // namespace tovi_frontend
