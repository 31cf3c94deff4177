// The strong satisfaction check of the current box: the box, the decided
// quantifier values and the first atom of every problem clause are copied
// into a check of their own; the solver's state is not changed.
#include "strongsat_tovi_interface.h"
#include "tovi_solver.h"

namespace {

// The variable's current interval, its strictness aside, as the check's
// candidate box; every variable has both bounds at this point.
void set_current_box(strongsat::strongsat_check& check, const variable* v, aux::real& lb, aux::real& ub) {
  bool strict;
  solver_stack_key key;
  bool ok = v->get_current_lb(lb, strict, key);
  assert(ok);
  ok = v->get_current_ub(ub, strict, key);
  assert(ok);
  (void)ok;
  check.set_candidate_solution(v, lb, ub);
}

}  // namespace

bool tovi_solver::strongsat_check() {
  strongsat::strongsat_check check;
  for (variable* v : _vars) {
    check.add_variable(v);
    aux::real lb, ub;
    set_current_box(check, v, lb, ub);
  }
  assert(_dl >= _quant_vars.size());
  for (variable* v : _quant_vars) {
    assert(v->is_int());
    auto* p_qvar = static_cast<quant_var*>(v);
    check.add_variable(p_qvar);
    assert(p_qvar->get_top_domain_size() == 1);
    const std::vector<quant_value>& dom = p_qvar->get_top_domain();
    assert(dom.size() == 1);
    const aux::integer qval = dom[0]._val;
    aux::real lb, ub;
    set_current_box(check, p_qvar, lb, ub);
    assert(lb == ((aux::real)qval));
    assert(ub == ((aux::real)qval));
    // Temporary bounds: the check keeps copies of its own.
    const int_sb at_least(p_qvar, TOVI_GEQ, qval);
    const int_sb at_most(p_qvar, TOVI_LEQ, qval);
    check.add_constraint(&at_least);
    check.add_constraint(&at_most);
  }
  for (const std::vector<clause*>& list : _base_clauses) {
    for (const clause* p_cl : list) {
      assert(p_cl->get_size() >= 1);
      check.add_constraint(p_cl->get_first_atom());
    }
  }
  return check.check();
}
