// Bound records: one bound x ~ v on the trail with the bookkeeping that
// conflict analysis needs.  Integer records are always non-strict and Boolean
// records b > false / b < true are stored as b >= true / b <= false.
#ifndef OSPREL_TOVI_BOUND_INFO_H
#define OSPREL_TOVI_BOUND_INFO_H

#include <vector>

#include "tovi_prob_types.h"
#include "tovi_types.h"

class variable;
class clause;
class simple_bound;

inline bool is_lower_rel(rel_op r) { return r == TOVI_GRE || r == TOVI_GEQ; }
inline bool is_upper_rel(rel_op r) { return r == TOVI_LES || r == TOVI_LEQ; }
inline bool is_strict_rel(rel_op r) { return r == TOVI_GRE || r == TOVI_LES; }

class bound_info {
 public:
  variable* _var;
  rel_op _rel;
  aux::card _dl;
  aux::card _ts;
  bool _deduced_as_strongest;
  std::vector<solver_stack_key> _reasons;
  clause* _unit_cl;
  bool _is_marked;
  bool _second_mark;

  bound_info(variable* var, rel_op rel);
  virtual ~bound_info() {}
  virtual simple_bound* gen_negated_sb() = 0;
  virtual simple_bound* gen_sb() = 0;
  virtual aux::real get_value() const = 0;
  virtual bool is_bool_bi() const { return false; }
  virtual bool is_int_bi() const { return false; }
  virtual bool is_real_bi() const { return false; }
  virtual bool is_stronger_than(const bound_info* p_bi) const = 0;

  variable* get_var() const { return _var; }
  rel_op get_rel() const { return _rel; }
  bool is_lower() const { return is_lower_rel(_rel); }
  bool is_strict() const { return is_strict_rel(_rel); }
  rel_op invert_relation() const;
  bool is_same_direction(rel_op rel) const { return is_lower_rel(rel) == is_lower_rel(_rel); }
  // The variable's name, the relation and the value, to standard output.
  void print() const;

 protected:
  // The cases of `is_stronger_than` that need no values: every record is
  // stronger than none, and no record is stronger than one of another variable.
  enum class prelude { stronger, not_stronger, undecided };
  prelude stronger_prelude(const bound_info* p_bi) const;
};

class bi_real : public bound_info {
 public:
  aux::real _real_value;
  bi_real(variable* var, rel_op rel, aux::real value);
  simple_bound* gen_negated_sb() override;
  simple_bound* gen_sb() override;
  aux::real get_value() const override { return _real_value; }
  bool is_real_bi() const override { return true; }
  bool is_stronger_than(const bound_info* p_bi) const override;
};

class bi_int : public bound_info {
 public:
  aux::integer _int_value;
  bi_int(variable* var, rel_op rel, aux::integer value);
  simple_bound* gen_negated_sb() override;
  simple_bound* gen_sb() override;
  aux::real get_value() const override { return static_cast<aux::real>(_int_value); }
  bool is_int_bi() const override { return true; }
  bool is_stronger_than(const bound_info* p_bi) const override;
};

class bi_bool : public bound_info {
 public:
  bool _bool_value;
  bi_bool(variable* var, rel_op rel, bool value);
  simple_bound* gen_negated_sb() override;
  simple_bound* gen_sb() override;
  aux::real get_value() const override { return _bool_value ? 1.0 : 0.0; }
  bool is_bool_bi() const override { return true; }
  bool is_stronger_than(const bound_info* p_bi) const override;
};

#endif
