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
// position (`tovi_ops::end_position`; entry 0 is unused).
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
  s.vars[tovi_ops::VAR_X] = x;
  s.vars[tovi_ops::VAR_Y] = y;
  s.vars[tovi_ops::VAR_Z] = z;
  unsigned n = z ? 3 : 2;
  for (unsigned i = 0; i < n; ++i)
    if (!read_var(s.vars[i], s.in.v[i], s.keys[tovi_ops::lb_position(i)], s.keys[tovi_ops::ub_position(i)]))
      return false;
  if (!z) s.in.v[tovi_ops::VAR_Z] = s.in.v[tovi_ops::VAR_Y];
  s.in.same_xy = (x == y);
  s.in.same_xz = (z != nullptr && x == z);
  s.in.same_yz = (z != nullptr && y == z);
  return true;
}

// Appends one record per new end.  Each record holds its own copy of its
// reasons; nothing else is allocated.
void append_records(const cb_state& s, const tovi_ops::end_list& ends, std::vector<bound_info*>& out) {
  for (unsigned i = 0; i < ends.size(); ++i) {
    const tovi_ops::new_end& e = ends[i];
    assert(e.nreasons > 0);
    solver_stack_key reasons[4];
    for (unsigned j = 0; j < e.nreasons; ++j) reasons[j] = s.keys[e.reasons[j]];
    variable* t = s.vars[e.target];
    bound_info* p;
    if (t->is_int())
      p = new bi_int(t, e.rel, static_cast<aux::integer>(e.value));
    else if (t->is_bool())
      p = new bi_bool(t, e.rel, e.value == 1.0);
    else
      p = new bi_real(t, e.rel, e.value);
    p->_reasons.assign(reasons, reasons + e.nreasons);
    out.push_back(p);
  }
}

template <typename F>
void run_unary(rel_op rel, variable* x, variable* y, F kernel, std::vector<bound_info*>& out) {
  cb_state s;
  if (!read_state(s, rel, x, y, nullptr)) return;
  tovi_ops::end_list ends;
  kernel(s.in, ends);
  append_records(s, ends, out);
}

template <typename F>
void run_binary(rel_op rel, variable* x, variable* y, variable* z, F kernel, std::vector<bound_info*>& out) {
  cb_state s;
  if (!read_state(s, rel, x, y, z)) return;
  tovi_ops::end_list ends;
  kernel(s.in, ends);
  append_records(s, ends, out);
}

}  // namespace

void cb_add::deduce_into(std::vector<bound_info*>& out) {
  run_binary(_rel, _lhs_var, _var1, _var2, tovi_ops::contract_add, out);
}
void cb_sub::deduce_into(std::vector<bound_info*>& out) {
  run_binary(_rel, _lhs_var, _var1, _var2, tovi_ops::contract_sub, out);
}
void cb_mult::deduce_into(std::vector<bound_info*>& out) {
  run_binary(_rel, _lhs_var, _var1, _var2, tovi_ops::contract_mult, out);
}
void cb_min::deduce_into(std::vector<bound_info*>& out) {
  run_binary(_rel, _lhs_var, _var1, _var2, tovi_ops::contract_min, out);
}
void cb_max::deduce_into(std::vector<bound_info*>& out) {
  run_binary(_rel, _lhs_var, _var1, _var2, tovi_ops::contract_max, out);
}
void cb_cmul::deduce_into(std::vector<bound_info*>& out) {
  const aux::real k = _factor;
  run_unary(
      _rel, _lhs_var, _var,
      [k](const tovi_ops::cb_input& in, tovi_ops::end_list& o) { tovi_ops::contract_cmul(in, k, o); }, out);
}
void cb_abs::deduce_into(std::vector<bound_info*>& out) {
  run_unary(_rel, _lhs_var, _var, tovi_ops::contract_abs, out);
}
void cb_exp::deduce_into(std::vector<bound_info*>& out) {
  run_unary(_rel, _lhs_var, _var, tovi_ops::contract_exp, out);
}
void cb_pow::deduce_into(std::vector<bound_info*>& out) {
  const int n = _n;
  run_unary(
      _rel, _lhs_var, _var,
      [n](const tovi_ops::cb_input& in, tovi_ops::end_list& o) { tovi_ops::contract_pow(in, n, o); }, out);
}
void cb_nrt::deduce_into(std::vector<bound_info*>& out) {
  const int n = _n;
  run_unary(
      _rel, _lhs_var, _var,
      [n](const tovi_ops::cb_input& in, tovi_ops::end_list& o) { tovi_ops::contract_nrt(in, n, o); }, out);
}
void cb_cos_sin::deduce_into(std::vector<bound_info*>& out) {
  const bool is_sin = _is_sin;
  run_unary(
      _rel, _lhs_var, _var,
      [is_sin](const tovi_ops::cb_input& in, tovi_ops::end_list& o) { tovi_ops::contract_cos_sin(in, is_sin, o); },
      out);
}
