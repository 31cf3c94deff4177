// The direct translator's import of the declared variables, its constants
// and its listing.
#include <cstdint>
#include <iostream>
#include <limits>

#include "corvel_parser.h"
#include "directly_to_solver.h"
#include "mpfr_bound_value.h"

namespace tovi_frontend {

// The texts stay as they are: the condition is the one the caller names.
void directTranslationRefused(const char* condition) {
  std::cout << "DirectlyToSolver: the model is not in the accepted form; check failed: " << condition
            << std::endl;
  corvel_exit(1);
}

// Reads only the first run of digits, so "x12y3" skips 'x', collects 1 and 2, stops at 'y' and
// yields 12; "abc" yields 0; "v3000000000" passes INT32_MAX on its tenth digit and yields -1.
int64_t DirectlyToSolver::embeddedNumber(const std::string& name) {
  std::size_t pos = 0;
  while (pos < name.size() && (name[pos] < '0' || name[pos] > '9')) ++pos;
  int64_t number = 0;
  for (; pos < name.size() && name[pos] >= '0' && name[pos] <= '9'; ++pos) {
    number = number * 10 + (name[pos] - '0');
    // Checking after every digit keeps number below 10 * INT32_MAX + 10, so the int64 accumulator
    // itself never overflows.
    if (number > std::numeric_limits<int32_t>::max()) return -1;
  }
  return number;
}

namespace {

enum class Kind { boolean, integer, real };

// One declared name with its kind; the three maps are merged into one list so a single table can
// order them all.
struct Entry {
  std::string name;
  Kind kind;
};

// A bound as a double: the lower end rounded toward minus infinity, the
// upper toward plus infinity.  An unbounded side (a zero denominator) is
// infinite.
double boundValue(const Constant* c, bool upper) {
  MpfrBoundValue* v;
  if (const Integerconst* i = dynamic_cast<const Integerconst*>(c)) {
    v = new MpfrBoundValue(i->getValue(), int64_t(1));
  } else {
    const Realconst* r = static_cast<const Realconst*>(c);
    v = new MpfrBoundValue(r->getNumerator(), r->getDenominator(), r->getNumerator(), r->getDenominator());
  }
  // The directed rounding makes the double interval [lower, upper] enclose the exact fraction.
  const double result = upper ? v->getUpperDouble() : v->getLowerDouble();
  delete v;
  return result;
}

// Both ends as given, both non-strict.
bool rangeHolds(double lb, double ub) { return lb <= ub; }

}  // namespace

void DirectlyToSolver::import_variables(Variable_id_map* b, Variable_id_map* i, Variable_id_map* r,
                                        std::vector<Node*>& bounds) {
  // Booleans come first, then integers, then reals, so on a shared number the earlier kind wins
  // the slot.
  std::vector<Entry> entries;
  for (const auto& e : *b) entries.push_back(Entry{e.first, Kind::boolean});
  for (const auto& e : *i) entries.push_back(Entry{e.first, Kind::integer});
  for (const auto& e : *r) entries.push_back(Entry{e.first, Kind::real});

  // The table has as many slots as the largest getMaxVarId of the three maps.
  uint64_t slots = b->getMaxVarId();
  if (i->getMaxVarId() > slots) slots = i->getMaxVarId();
  if (r->getMaxVarId() > slots) slots = r->getMaxVarId();

  // A number outside the table (or beyond 32 bits) has no slot: such a name
  // joins the overflow list instead of writing past the table.
  std::vector<const Entry*> table(slots, nullptr);
  std::vector<const Entry*> overflow;
  for (const Entry& e : entries) {
    const int64_t n = embeddedNumber(e.name);
    // With 5 slots, "b2" takes slot 2 and a later "x2" overflows; "y7" overflows because 7 is not
    // below 5; "z" has number 0 and takes slot 0 if it is free.
    if (n >= 0 && static_cast<uint64_t>(n) < slots && table[n] == nullptr) {
      // The pointers into entries stay valid because entries is not resized after this loop.
      table[n] = &e;
    } else {
      overflow.push_back(&e);
    }
  }
  // Empty slots stay null and are skipped below, so creation order is slot order followed by
  // overflow order.
  table.insert(table.end(), overflow.begin(), overflow.end());

  // The first bound of a name on each side counts.
  std::map<std::string, Constant*> lower_bounds, upper_bounds;
  for (auto boundit = bounds.begin(); boundit != bounds.end(); ++boundit) {
    if (dynamic_cast<LTEexp*>(*boundit) == nullptr) directTranslationRefused("dynamic_cast<LTEexp*>(*boundit) != __null");
    if ((*boundit)->getNodeSize() != 2) directTranslationRefused("children.size() == 2");
    Node* first = (*boundit)->getChild(0);
    Node* second = (*boundit)->getChild(1);
    Variable* var = dynamic_cast<Variable*>(first);
    // A variable first means var <= constant, an upper bound; otherwise constant <= var gives a
    // lower bound.
    const bool is_upper = var != nullptr;
    Node* bound = is_upper ? second : first;
    if (!is_upper) var = dynamic_cast<Variable*>(second);
    if (var == nullptr) directTranslationRefused("var != __null");
    Constant* con = dynamic_cast<Constant*>(bound);
    if (con == nullptr) directTranslationRefused("con != __null");
    (is_upper ? upper_bounds : lower_bounds).emplace(var->getName(), con);
  }

  for (const Entry* e : table) {
    if (e == nullptr) continue;
    const std::string& varname = e->name;
    if (varname.empty()) directTranslationRefused("!varname.empty()");
    variable* created = nullptr;
    if (e->kind == Kind::boolean) {
      // A Boolean needs no bound; integer and real names must have both sides or the run ends.
      created = solver->add_bool_var(false);
    } else {
      auto lower = lower_bounds.find(varname);
      if (lower == lower_bounds.end()) directTranslationRefused("lower_bounds.find(varname) != lower_bounds.end()");
      auto upper = upper_bounds.find(varname);
      if (upper == upper_bounds.end()) directTranslationRefused("upper_bounds.find(varname) != upper_bounds.end()");
      if (e->kind == Kind::integer) {
        Integerconst* lb = dynamic_cast<Integerconst*>(lower->second);
        if (lb == nullptr) directTranslationRefused("lb != __null");
        Integerconst* ub = dynamic_cast<Integerconst*>(upper->second);
        if (ub == nullptr) directTranslationRefused("ub != __null");
        // A range the solver cannot hold is refused, never truncated.
        const int64_t lo = lb->getValue(), hi = ub->getValue();
        if (lo < std::numeric_limits<aux::integer>::min() || hi > std::numeric_limits<aux::integer>::max()) {
          directTranslationRefused("the range fits 32-bit integers");
        }
        // Equal ends are accepted as a one-value range; only lo > hi is refused.
        if (lo > hi) directTranslationRefused("(lb < ub) || ((lb == ub) && !lb_strict && !ub_strict)");
        created = solver->add_int_var_range(static_cast<aux::integer>(lo), static_cast<aux::integer>(hi), false, false);
      } else {
        Constant* lbc = lower->second;
        Constant* ubc = upper->second;
        if (dynamic_cast<Integerconst*>(lbc) == nullptr && dynamic_cast<Realconst*>(lbc) == nullptr) {
          directTranslationRefused("lbi != __null || lbr != __null");
        }
        if (dynamic_cast<Integerconst*>(ubc) == nullptr && dynamic_cast<Realconst*>(ubc) == nullptr) {
          directTranslationRefused("ubi != __null || ubr != __null");
        }
        const double lo = boundValue(lbc, /*upper=*/false);
        const double hi = boundValue(ubc, /*upper=*/true);
        // Because lo is rounded down and hi up, equal fractions such as 1/3 <= 1/3 still pass.
        if (!rangeHolds(lo, hi)) directTranslationRefused("(lb < ub) || ((lb == ub) && !lb_strict && !ub_strict)");
        created = solver->add_real_var_range(lo, hi, false, false);
      }
    }
    // emplace leaves an existing entry unchanged, so for a name already in varmap the _name write
    // below goes to the variable entered first.
    auto it = varmap.emplace(varname, created).first;
    it->second->_name = varname;
  }
}

// Takes both directed roundings of the constant: 1/2 gives 0.5 twice and is returned, while 1/3
// rounds to two different doubles and is refused.
aux::real DirectlyToSolver::constant_to_value(Node* c) {
  if (c == nullptr) directTranslationRefused("c != __null");
  double value_lb, value_ub;
  if (dynamic_cast<Integerconst*>(c) != nullptr || dynamic_cast<Realconst*>(c) != nullptr) {
    value_lb = boundValue(static_cast<Constant*>(c), /*upper=*/false);
    value_ub = boundValue(static_cast<Constant*>(c), /*upper=*/true);
  } else {
    // The refusal does not return, so value_lb and value_ub are set whenever the check below runs.
    directTranslationRefused("false");
  }
  // Only a factor that a double represents exactly keeps the atom's meaning.
  if (!(value_lb == value_ub)) directTranslationRefused("value_lb == value_ub");
  return value_lb;
}

void DirectlyToSolver::print_varmap() {
  std::cout << "Variable map in DirectlyToSolver." << std::endl;
  // Entries appear in name order, each as name, the solver variable's address and the solver's own
  // printed name.
  for (const auto& entry : varmap) {
    std::cout << entry.first << ":\t" << static_cast<const void*>(entry.second) << ":\t";
    entry.second->print_name(std::cout);
    std::cout << std::endl;
  }
  std::cout << "End of variable map." << std::endl;
}

}  // namespace tovi_frontend
