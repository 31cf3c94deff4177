// The instance map of the unwinding: for each (node id, step) the solver
// objects made for that node at that step.
//
// Every add operation finds or creates: the first call for a key makes the
// solver object, every later call returns the same one.  The literal, numeric
// and constraint tables are independent, so one key may have a Boolean
// variable and the literal recorded for it, or an auxiliary variable and the
// complex bound that defines it.  The map owns its tables, never the solver
// objects they point to.
#ifndef OSPREL_PAIRTOVARMAP_H
#define OSPREL_PAIRTOVARMAP_H

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mpfr_bound_value.h"
#include "parser_quant_domain.h"
#include "tovi_solver.h"

namespace tovi_frontend {

// (node id, step).  A variable node's id is the id of its name; the step is
// the node's instance id plus the step being translated, 0 for constants.
typedef std::pair<uint64_t, int64_t> ptv_key;

// A table keyed by (node id, step), kept as one small hash table per step.
// Translating a step looks up keys of that step (and of step 0, where the
// constants live), so its look-ups stay within tables that fit the caches
// however deep the unwinding grows; one table over all keys would spread
// them over the whole heap.  Elements never move once inserted.
template <class T>
class ptv_table {
 public:
  typedef std::unordered_map<uint64_t, T> step_map;

  T* find(const ptv_key& k) { return const_cast<T*>(static_cast<const ptv_table*>(this)->find(k)); }
  const T* find(const ptv_key& k) const {
    const step_map* m = stepMap(k.second);
    if (m == nullptr) return nullptr;
    auto pos = m->find(k.first);
    return pos == m->end() ? nullptr : &pos->second;
  }
  bool contains(const ptv_key& k) const { return find(k) != nullptr; }
  // Inserts v unless the key is present; the element now stored and whether
  // it was inserted.
  std::pair<T*, bool> emplace(const ptv_key& k, T v) {
    auto r = makeStepMap(k.second).emplace(k.first, std::move(v));
    return std::make_pair(&r.first->second, r.second);
  }
  T& operator[](const ptv_key& k) { return makeStepMap(k.second)[k.first]; }
  void clear() {
    by_step_.clear();
    below_zero_.clear();
  }

 private:
  const step_map* stepMap(int64_t step) const {
    if (step < 0) {
      auto pos = below_zero_.find(step);
      return pos == below_zero_.end() ? nullptr : &pos->second;
    }
    const std::size_t i = static_cast<std::size_t>(step);
    return i < by_step_.size() ? by_step_[i].get() : nullptr;
  }
  step_map& makeStepMap(int64_t step) {
    if (step < 0) return below_zero_[step];
    const std::size_t i = static_cast<std::size_t>(step);
    if (i >= by_step_.size()) by_step_.resize(i + 1);
    if (!by_step_[i]) {
      by_step_[i].reset(new step_map());
      // Steps of an unwinding hold about as many keys as the step before:
      // one bucket array of that size instead of a chain of rehashes.
      if (i > 0 && by_step_[i - 1]) by_step_[i]->reserve(by_step_[i - 1]->size());
    }
    return *by_step_[i];
  }

  std::vector<std::unique_ptr<step_map>> by_step_;  // steps from 0 on
  std::map<int64_t, step_map> below_zero_;          // negative steps: none on the driver's road
};

// How the ends of an interval fit the solver's 32-bit integers.
enum class int_fit {
  fits,        // both ends finite and inside the 32-bit range
  unbounded,   // an end is infinite (or undefined); the finite ends fit
  overflow     // a finite end lies outside the 32-bit range
};

// The ends of an integer interval as solver integers: the lower end rounded
// down, the upper end rounded up; an infinite or undefined end becomes the
// 32-bit limit on its side, the solver's unbounded integer.  Tells how the
// interval fits; `lo` and `hi` are meaningful unless it overflows.
int_fit integerEnds(const MpfrBoundValue* bv, aux::integer& lo, aux::integer& hi);

// The ends of an interval as a real range: lower end rounded down, upper end
// rounded up, an undefined end widened to the infinity on its side.  A range
// that the rounding left as a strict point loses its strictness (a wider,
// still enclosing range).
struct real_range {
  aux::real lb, ub;
  bool lb_strict, ub_strict;
};
real_range realEnds(const MpfrBoundValue* bv);

class PairToVar {
 public:
  struct lit_entry {
    bool_var* var;
    bool_sb* pos;  // b >= 1
    bool_sb* neg;  // b <= 0
  };

  PairToVar();
  PairToVar(const PairToVar&) = delete;
  PairToVar& operator=(const PairToVar&) = delete;
  ~PairToVar();

  // --- add operations: each widens the step range first ----------------------
  // The literal of the key's Boolean variable, made with both literals when
  // the key is new.
  bool_sb* addLit(const ptv_key& pairvar, bool negated, tovi_solver* tovi);
  // The key's numeric variable of whatever kind; a new one is real, from bv
  // rounded outward, a constant-range variable when `constant` is set.
  variable* addRealVarNumber(const ptv_key& pairvar, tovi_solver* tovi, const MpfrBoundValue* bv, bool constant);
  // The key's integer variable; a new one is existential, universal,
  // randomized or plain by the domain, a plain one from bv rounded outward
  // to a closed range.
  // The caller has checked that bv fits (integerEnds) or chosen to accept
  // its unbounded ends as the 32-bit limits.
  variable* addIntVarNumber(const ptv_key& pairvar, tovi_solver* tovi, const MpfrBoundValue* bv,
                            parser_quant_domain quant_dom);
  // Stores to_add for the key unless the key has a constraint already;
  // returns the stored one.
  constraint* addConstraint(const ptv_key& pairvar, constraint* to_add);
  // Makes `var` the key's numeric instance in place of the one it had; the
  // new variable is stamped with the key's step and marks.  Used when an
  // instance must gain a quantifier after it was made plain.
  void replaceVariable(const ptv_key& pairvar, variable* var);

  // --- lookups: none changes the map or the step range ----------------------
  bool_var* findLitVar(const ptv_key& pairvar) const;
  bool isLitInserted(const ptv_key& pairvar) const;
  variable* findVariable(const ptv_key& pairvar) const;
  bool isNumVarInserted(const ptv_key& pairvar) const;
  bool isConstraintInserted(const ptv_key& pairvar) const;
  constraint* getConstraint(const ptv_key& pairvar) const;
  variable* getVariable(const ptv_key& pairvar) const;
  bool isStateVarId(uint64_t id) const { return id < state_var_ids_.size() && state_var_ids_[id]; }
  bool isProblemVarId(uint64_t id) const { return id < problem_var_ids_.size() && problem_var_ids_[id]; }

  ptv_table<lit_entry> pair_to_lit_;        // Boolean instances and their two literals
  ptv_table<variable*> pair_to_numvar_;     // integer and real instances
  ptv_table<constraint*> numvar_to_con_;    // constraint (literal, simple or complex bound) made for a key
  int64_t min_step_;  // smallest step passed to an add operation; starts above max_step_
  int64_t max_step_;  // largest step passed to an add operation
  std::vector<bool> state_var_ids_;    // ids of variables that occur primed in the transition relation
  std::vector<bool> problem_var_ids_;  // ids of declared variables that are not defined constants

 private:
  void widenSteps(int64_t step);
  // Step and marks of a new instance of a declared variable or auxiliary.
  void stamp(variable* var, const ptv_key& pairvar, bool with_marks) const;
};

}  // namespace tovi_frontend

#endif
