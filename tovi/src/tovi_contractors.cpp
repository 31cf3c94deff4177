// The contractors (`deduce`) of the complex bounds: each reads the current
// bounds of its variables, runs the matching interval kernel and turns the
// kernel's new ends into bound records whose reasons are the keys of exactly
// the bounds the ends were computed from.
#include <cassert>
#include <vector>

#include "tovi_bound_info.h"
#include "tovi_constraint.h"
#include "tovi_interval_ops.h"
#include "tovi_variable.h"

namespace {

// The current bounds of the constraint's variables and their keys, by end
// position (1 lower x ... 6 upper z).
struct cb_state {
  tovi_ops::cb_input in;
  variable* vars[3];
  solver_stack_key keys[7];
};

bool read_var(variable* v, tovi_ops::var_ends& e, solver_stack_key& klb, solver_stack_key& kub) {
  if (!v->get_current_lb(e.lb.value, e.lb.strict, klb)) return false;
  if (!v->get_current_ub(e.ub.value, e.ub.strict, kub)) return false;
  e.is_int = v->is_int();
  e.is_bool = v->is_bool();
  return true;
}

// A variable without a current bound on some side gives no contraction: the
// new ends could not name the bound they depend on.
bool read_state(cb_state& s, rel_op rel, variable* x, variable* y, variable* z) {
  s.in.rel = rel;
  s.vars[0] = x;
  s.vars[1] = y;
  s.vars[2] = z;
  unsigned n = z ? 3 : 2;
  for (unsigned i = 0; i < n; ++i)
    if (!read_var(s.vars[i], s.in.v[i], s.keys[2 * i + 1], s.keys[2 * i + 2])) return false;
  if (!z) s.in.v[2] = s.in.v[1];
  s.in.same_xy = (x == y);
  s.in.same_xz = (z != nullptr && x == z);
  s.in.same_yz = (z != nullptr && y == z);
  return true;
}

std::vector<bound_info*> to_records(const cb_state& s, const tovi_ops::end_list& ends) {
  std::vector<bound_info*> out;
  out.reserve(ends.size());
  std::vector<solver_stack_key> reasons;
  reasons.reserve(4);
  for (unsigned i = 0; i < ends.size(); ++i) {
    const tovi_ops::new_end& e = ends[i];
    reasons.clear();
    for (unsigned j = 0; j < e.nreasons; ++j) reasons.push_back(s.keys[e.reasons[j]]);
    variable* t = s.vars[e.target];
    if (t->is_int())
      out.push_back(constraint::make_int_bound_info(t, static_cast<aux::integer>(e.value), e.rel, reasons));
    else if (t->is_bool())
      out.push_back(constraint::make_bool_bound_info(t, std::make_pair(e.value == 1.0, e.rel), reasons));
    else
      out.push_back(constraint::make_real_bound_info(t, e.value, e.rel, reasons));
  }
  return out;
}

template <typename F>
std::vector<bound_info*> run_unary(rel_op rel, variable* x, variable* y, F kernel) {
  cb_state s;
  if (!read_state(s, rel, x, y, nullptr)) return {};
  tovi_ops::end_list ends;
  kernel(s.in, ends);
  return to_records(s, ends);
}

template <typename F>
std::vector<bound_info*> run_binary(rel_op rel, variable* x, variable* y, variable* z, F kernel) {
  cb_state s;
  if (!read_state(s, rel, x, y, z)) return {};
  tovi_ops::end_list ends;
  kernel(s.in, ends);
  return to_records(s, ends);
}

}  // namespace

std::vector<bound_info*> cb_add::deduce() {
  return run_binary(_rel, _lhs_var, _var1, _var2, tovi_ops::contract_add);
}
std::vector<bound_info*> cb_sub::deduce() {
  return run_binary(_rel, _lhs_var, _var1, _var2, tovi_ops::contract_sub);
}
std::vector<bound_info*> cb_mult::deduce() {
  return run_binary(_rel, _lhs_var, _var1, _var2, tovi_ops::contract_mult);
}
std::vector<bound_info*> cb_min::deduce() {
  return run_binary(_rel, _lhs_var, _var1, _var2, tovi_ops::contract_min);
}
std::vector<bound_info*> cb_max::deduce() {
  return run_binary(_rel, _lhs_var, _var1, _var2, tovi_ops::contract_max);
}
std::vector<bound_info*> cb_cmul::deduce() {
  const aux::real k = _factor;
  return run_unary(_rel, _lhs_var, _var,
                   [k](const tovi_ops::cb_input& in, tovi_ops::end_list& o) { tovi_ops::contract_cmul(in, k, o); });
}
std::vector<bound_info*> cb_abs::deduce() { return run_unary(_rel, _lhs_var, _var, tovi_ops::contract_abs); }
std::vector<bound_info*> cb_exp::deduce() { return run_unary(_rel, _lhs_var, _var, tovi_ops::contract_exp); }
std::vector<bound_info*> cb_pow::deduce() {
  const int n = _n;
  return run_unary(_rel, _lhs_var, _var,
                   [n](const tovi_ops::cb_input& in, tovi_ops::end_list& o) { tovi_ops::contract_pow(in, n, o); });
}
std::vector<bound_info*> cb_nrt::deduce() {
  const int n = _n;
  return run_unary(_rel, _lhs_var, _var,
                   [n](const tovi_ops::cb_input& in, tovi_ops::end_list& o) { tovi_ops::contract_nrt(in, n, o); });
}
std::vector<bound_info*> cb_cos_sin::deduce() {
  const bool is_sin = _is_sin;
  return run_unary(_rel, _lhs_var, _var, [is_sin](const tovi_ops::cb_input& in, tovi_ops::end_list& o) {
    tovi_ops::contract_cos_sin(in, is_sin, o);
  });
}
