// Reading the translated instances back: a candidate solution from the
// solver's current bounds, and listings of the instances of every declared
// variable.
#include <cassert>
#include <iostream>

#include "add_tree_to_tovi.h"

namespace tovi_frontend {

namespace {

// Help variables of the input language (pseudo-Boolean summands).
bool isHelpVariable(const std::string& name) { return name.compare(0, 7, "__help_") == 0; }

}  // namespace

// Gathers the solver variables of the instances a formula part uses, shifted to one depth. For
// example, an instance of id 7 recorded with offset 1 becomes key (7, 4) at depth 3. The Boolean
// literal's variable is taken when one exists; otherwise the numeric instance, which must already
// exist. depth may not exceed the last depth addTarget prepared.
std::vector<variable*> AddTreeToTovi::computeConflictVars(uint32_t depth, uint32_t formula_part) {
  assert(formula_part < 3 && "formula_part < 3");
  assert(static_cast<int64_t>(depth) <= current_depth_ && "depth <= current_depth_");
  std::vector<variable*> out;
  for (const auto& inst : p_tree_->collectvars_.vars_in_part_[formula_part]) {
    const ptv_key key(inst.first, inst.second + static_cast<int64_t>(depth));
    if (bool_var* b = ptv_->findLitVar(key)) {
      out.push_back(b);
    } else {
      assert(ptv_->isNumVarInserted(key) && "an instance of the part at the step");
      out.push_back(ptv_->getVariable(key));
    }
  }
  return out;
}

// Creates, at one step, the instance of each named variable and marks it for the theory solver.
// Numeric instances take their declared range and no quantifier; Boolean names take the variable
// of their positive literal.
void AddTreeToTovi::addVariablesAsTheoryVariables(const std::vector<std::string>& names, uint64_t step) {
  readDeclaredVars();
  const int64_t s = static_cast<int64_t>(step);
  for (const std::string& name : names) {
    variable* v = nullptr;
    if (float_varmap_->isInserted(name) || int_varmap_->isInserted(name)) {
      for (declared_var& d : declared_) {
        if (d.name != name) continue;
        const ptv_key key(d.id, s);
        if (d.is_int) {
          aux::integer lo, hi;
          // Only a new integer instance is checked against the 32-bit range; an existing one is
          // reused as it is.
          if (!ptv_->isNumVarInserted(key) && integerEnds(d.range, lo, hi) == int_fit::overflow)
            refuseWideInteger("the declared range of " + name);
          v = ptv_->addIntVarNumber(key, tovi_, d.range, parser_quant_domain());
        } else {
          v = ptv_->addRealVarNumber(key, tovi_, d.range, false);
        }
        break;
      }
      assert(v != nullptr && "a requested numeric variable has its declared range");
    } else if (bool_varmap_->isInserted(name)) {
      v = ptv_->addLit(ptv_key(bool_varmap_->getId(name), s), false, tovi_)->_lhs_var;
    } else {
      std::cerr << "Did not find variable " << name << " which the theory solver requested to be added via "
                << "addVariablesAsTheoryVariables()" << std::endl;
      assert(false && "a requested theory variable is declared");
    }
    v->_is_theory_var = true;
  }
}

// Rebuilds the snapshot from scratch, freeing the previous values. It records a value for every
// existing instance of each non-defined variable between the lowest and highest step.
void AddTreeToTovi::computeCandidateSolution() {
  for (auto& entry : candidate_solution_) delete entry.second;
  candidate_solution_.clear();
  VariableCNodeMap* defines = p_tree_->getDefineMap();
  aux::real lb, ub;
  bool lb_strict, ub_strict;
  solver_stack_key k;
  for (const auto& entry : *bool_varmap_) {
    if (defines->isInserted(entry.first)) continue;
    for (int64_t s = ptv_->min_step_; s <= ptv_->max_step_; ++s) {
      const ptv_key key(entry.second, s);
      bool_var* b = ptv_->findLitVar(key);
      if (b == nullptr) continue;
      const bool has_lb = b->get_current_lb(lb, lb_strict, k);
      const bool has_ub = b->get_current_ub(ub, ub_strict, k);
      assert(has_lb && has_ub && "a Boolean instance with current bounds");
      (void)has_lb;
      (void)has_ub;
      assert(((lb == 1.0 && ub == 1.0) || (lb == 0.0 && ub == 0.0) || (lb == 0.0 && ub == 1.0)) &&
             "Boolean bounds are 0 or 1");
      // Bounds [0,0] give 0; [1,1] and the undecided [0,1] give 1.
      const int64_t value = (lb == 0.0 && ub == 0.0) ? 0 : 1;  // undecided counts as true
      candidate_solution_[key] = new MpfrBoundValue(value, 1);
    }
  }
  auto numeric = [&](Variable_id_map* map, bool skip_help) {
    for (const auto& entry : *map) {
      if (defines->isInserted(entry.first)) continue;
      if (skip_help && isHelpVariable(entry.first)) continue;
      for (int64_t s = ptv_->min_step_; s <= ptv_->max_step_; ++s) {
        const ptv_key key(entry.second, s);
        variable* v = ptv_->findVariable(key);
        if (v == nullptr) continue;
        const bool has_lb = v->get_current_lb(lb, lb_strict, k);
        const bool has_ub = v->get_current_ub(ub, ub_strict, k);
        assert(has_lb && has_ub && "an instance with current bounds");
        (void)has_lb;
        (void)has_ub;
        // The interval is copied with outward rounding and keeps the strictness of each end, so it
        // encloses the solver's current bounds.
        mpfr_t lo, hi;
        mpfr_inits2(MpfrBoundValue::kPrecision, lo, hi, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_d(lo, lb, MPFR_RNDD);  // exact: a double fits 128 bits
        mpfr_set_d(hi, ub, MPFR_RNDU);
        candidate_solution_[key] = new MpfrBoundValue(lo, hi, lb_strict, ub_strict);
        mpfr_clears(lo, hi, static_cast<mpfr_ptr>(nullptr));
      }
    }
  };
  // Help variables are skipped only among the integers.
  numeric(int_varmap_, true);
  numeric(float_varmap_, false);
}

// Prints, for each non-defined variable, the solver's name of its instance at each step that has
// one. Unlike the value listing, it includes help variables.
void AddTreeToTovi::printVariableMapping() {
  std::cout << "MAPPING:\n";
  VariableCNodeMap* defines = p_tree_->getDefineMap();
  auto list = [&](Variable_id_map* map, const char* kind, bool boolean) {
    for (const auto& entry : *map) {
      if (defines->isInserted(entry.first)) continue;
      std::cout << "    " << entry.first << kind;
      for (int64_t s = ptv_->min_step_; s <= ptv_->max_step_; ++s) {
        const ptv_key key(entry.second, s);
        variable* v = boolean ? static_cast<variable*>(ptv_->findLitVar(key)) : ptv_->findVariable(key);
        if (v == nullptr) continue;
        std::cout << "        @" << s << ": ";
        v->print_name(std::cout);
        std::cout << "\n";
      }
      std::cout << "\n";
    }
  };
  list(bool_varmap_, " (boolean):\n", true);
  list(int_varmap_, " (int):\n", false);
  list(float_varmap_, " (float):\n", false);
}

// Prints the current interval of each instance with the given number of decimals, skipping defined
// and help variables. A variable with no instance still gets its heading.
void AddTreeToTovi::printVariableValues(int32_t decimals, std::ostream& os) {
  VariableCNodeMap* defines = p_tree_->getDefineMap();
  auto list = [&](Variable_id_map* map, const char* kind, bool boolean) {
    for (const auto& entry : *map) {
      if (defines->isInserted(entry.first) || isHelpVariable(entry.first)) continue;
      os << "    " << entry.first << kind;
      for (int64_t s = ptv_->min_step_; s <= ptv_->max_step_; ++s) {
        const ptv_key key(entry.second, s);
        variable* v = boolean ? static_cast<variable*>(ptv_->findLitVar(key)) : ptv_->findVariable(key);
        if (v == nullptr) continue;
        os << "        @" << s << ": ";
        v->print_interval(/*initial=*/false, static_cast<aux::card>(decimals), os);
        os << "\n";
      }
      os << "\n";
    }
  };
  list(bool_varmap_, " (boolean):\n", true);
  list(int_varmap_, " (int):\n", false);
  list(float_varmap_, " (float):\n", false);
}

}  // namespace tovi_frontend
