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

// Rebuilds candidate_solution_ from the solver's current bounds. It makes one entry per instance
// of each declared Boolean, integer and real variable, keyed like the instance map, at each step
// from min_step_ to max_step_ where the instance exists. Defined constants are skipped, as are
// integer help variables.
void AddTreeToTovi::computeCandidateSolution() {
  // The map owns its intervals, so the ones from an earlier call are deleted before their entries
  // go.
  for (auto& entry : candidate_solution_) delete entry.second;
  candidate_solution_.clear();
  VariableCNodeMap* defines = p_tree_->getDefineMap();
  aux::real lb, ub;
  bool lb_strict, ub_strict;
  solver_stack_key k;
  for (const auto& entry : *bool_varmap_) {
    if (defines->isInserted(entry.first)) continue;
    // When no add operation has run, min_step_ is still above max_step_ and the loop does nothing.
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
      // Bounds [0,0] give 0; [1,1] and the undecided [0,1] both give 1, stored as the point
      // interval value/1.
      const int64_t value = (lb == 0.0 && ub == 0.0) ? 0 : 1;  // undecided counts as true
      candidate_solution_[key] = new MpfrBoundValue(value, 1);
    }
  }
  // Integer and real instances alike become their current bound interval, with the solver's
  // strictness of each end kept.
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
        mpfr_t lo, hi;
        mpfr_inits2(MpfrBoundValue::kPrecision, lo, hi, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_d(lo, lb, MPFR_RNDD);  // exact: a double fits 128 bits
        mpfr_set_d(hi, ub, MPFR_RNDU);
        candidate_solution_[key] = new MpfrBoundValue(lo, hi, lb_strict, ub_strict);
        mpfr_clears(lo, hi, static_cast<mpfr_ptr>(nullptr));
      }
    }
  };
  // Help variables are skipped in the integer map only; the real map is read whole.
  numeric(int_varmap_, true);
  numeric(float_varmap_, false);
}

// Lists on standard output, per declared variable and kind, the solver name of its instance at
// each step that has one. Unlike printVariableValues, help variables are listed too.
void AddTreeToTovi::printVariableMapping() {
  std::cout << "MAPPING:\n";
  VariableCNodeMap* defines = p_tree_->getDefineMap();
  auto list = [&](Variable_id_map* map, const char* kind, bool boolean) {
    for (const auto& entry : *map) {
      if (defines->isInserted(entry.first)) continue;
      std::cout << "    " << entry.first << kind;
      for (int64_t s = ptv_->min_step_; s <= ptv_->max_step_; ++s) {
        const ptv_key key(entry.second, s);
        // The Boolean lookup gives a bool_var, cast so that both branches share one pointer type
        // for print_name.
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

// Same walk as printVariableMapping, but written to os and without help variables. Each instance
// is shown as its interval, with `decimals` passed to print_interval.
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
        v->print_interval(false, static_cast<aux::card>(decimals), os);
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
