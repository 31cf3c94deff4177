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

// Keys of one step lie on a line of ids, keys of one id on a line of steps:
// the id is spread over the word before the step is added, so neither line
// folds onto few buckets.
struct ptv_key_hash {
  std::size_t operator()(const ptv_key& k) const {
    return static_cast<std::size_t>(k.first * 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(k.second));
  }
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

  std::unordered_map<ptv_key, lit_entry, ptv_key_hash> pair_to_lit_;        // Boolean instances
  std::unordered_map<ptv_key, variable*, ptv_key_hash> pair_to_numvar_;     // integer and real instances
  std::unordered_map<ptv_key, constraint*, ptv_key_hash> numvar_to_con_;    // constraint made for a key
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
