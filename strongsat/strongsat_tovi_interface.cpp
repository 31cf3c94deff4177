// Conversion of the solver's variables and constraints into a strongsat
// model, the verdict of one check, and the check of a solver's current box.
#include "strongsat_tovi_interface.h"

#include "tovi_constraint.h"
#include "tovi_solver.h"
#include "tovi_variable.h"

namespace strongsat {

namespace {

// Maps each solver relation to the strongsat relation of the same name; a value outside the five
// cases trips the assertion and, with assertions off, comes back as EQU.
relop to_relop(rel_op r) {
  switch (r) {
    case TOVI_GRE:
      return GRE;
    case TOVI_GEQ:
      return GEQ;
    case TOVI_LES:
      return LES;
    case TOVI_LEQ:
      return LEQ;
    case TOVI_EQU:
      return EQU;
  }
  assert(false && "unknown relation");
  return EQU;
}

// The variable's current interval, its strictness aside, as the check's
// candidate box; every variable has both bounds at this point.
void set_current_box(strongsat_check& check, const ::variable* v, aux::real& lb, aux::real& ub) {
  // Both bounds are written into the caller's lb and ub, so check_solver_box can compare them with
  // a quantifier value. Strictness and the stack key are read and dropped, so an open bound counts
  // as closed in the candidate box.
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

// Builds a new check on every call, in the order the lookups need. Every variable is registered
// before any constraint names it, so strongsat_var finds it in add_constraint. Plain variables get
// their current box. Quantified ones get their box plus two bounds that pin them to the decided
// value. Each base clause then contributes its first atom.
bool check_solver_box(const tovi_solver& solver) {
  strongsat_check check;
  for (::variable* v : solver._vars) {
    check.add_variable(v);
    aux::real lb, ub;
    set_current_box(check, v, lb, ub);
  }
  assert(solver._dl >= solver._quant_vars.size());
  for (::variable* v : solver._quant_vars) {
    assert(v->is_int());
    auto* p_qvar = static_cast<quant_var*>(v);
    check.add_variable(p_qvar);
    // Each quantified variable must be decided: its top domain holds exactly one value, and its
    // current box must be that point. For example, a decided value 3 needs lb == ub == 3.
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
    // These give the model x >= qval and x <= qval on top of the initial domain bounds that
    // add_variable already created for the variable.
    check.add_constraint(&at_least);
    check.add_constraint(&at_most);
  }
  // Only the first atom of every base clause enters the model; the size assertion rules out an
  // empty clause, which has no first atom.
  for (const std::vector<clause*>& list : solver._base_clauses) {
    for (const clause* p_cl : list) {
      assert(p_cl->get_size() >= 1);
      check.add_constraint(p_cl->get_first_atom());
    }
  }
  return check.check();
}

// The graph, the variable map and both boxes live on the heap behind unique_ptr and go with the
// check; copying is deleted, so each check owns one model.
strongsat_check::strongsat_check()
    : graph(new strongsat_graph()),
      vars(new var_map()),
      cand_sol_box(new strongsat_graph::dtable()),
      stsat_box(new strongsat_graph::dtable()) {}

strongsat_check::~strongsat_check() = default;

// Returns nullptr for a solver variable never passed to add_variable; the callers assert on that.
variable* strongsat_check::strongsat_var(const ::variable* var) const {
  const auto it = vars->v2v.find(var);
  return it == vars->v2v.end() ? nullptr : it->second;
}

// Creates the strongsat variable, records it in v2v and adds two simple bounds for its initial
// domain. A second call for the same solver variable creates another graph variable and repoints
// v2v to it, leaving the first one in the graph.
void strongsat_check::add_variable(const ::variable* var) {
  assert(var != nullptr);
  if (check_trace.enabled) {
    check_trace.get_stream() << "Creating strongsat variable for ";
    var->print_name(check_trace.get_stream());
    check_trace.get_stream() << std::endl;
  }
  // Booleans count as integral, so both int and bool variables get the integer flag.
  variable* v = graph->new_variable(var->_is_problem_var, var->has_constant_range(), var->is_int() || var->is_bool(),
                                    var->get_name());
  vars->v2v[var] = v;
  double lower, upper;
  bool lower_strict = false, upper_strict = false;
  // A Boolean's domain is [0, 1] narrowed by its initial value: _init_true gives [1, 1] and
  // _init_false gives [0, 0]. Its bounds are never strict.
  if (var->is_bool()) {
    const auto* b = static_cast<const bool_var*>(var);
    lower = b->_init_true ? 1.0 : 0.0;
    upper = b->_init_false ? 0.0 : 1.0;
  } else if (var->is_int()) {
    const auto* i = static_cast<const int_var*>(var);
    lower = i->_init_lb, upper = i->_init_ub;
    lower_strict = i->_init_lb_strict, upper_strict = i->_init_ub_strict;
  } else {
    assert(var->is_real());
    const auto* r = static_cast<const real_var*>(var);
    lower = r->_init_lb, upper = r->_init_ub;
    lower_strict = r->_init_lb_strict, upper_strict = r->_init_ub_strict;
  }
  // A strict initial bound becomes GRE or LES; for example, an open lower bound 0 on a real gives
  // x > 0.
  const simple_bound* lo = graph->new_simple_bound(v, lower_strict ? GRE : GEQ, lower);
  const simple_bound* hi = graph->new_simple_bound(v, upper_strict ? LES : LEQ, upper);
  if (check_trace.enabled) {
    std::ostream& os = check_trace.get_stream();
    os << "added ";
    lo->print(os);
    os << " for variable's lower domain bound." << std::endl << "added ";
    hi->print(os);
    os << " for variable's upper domain bound." << std::endl;
  }
}

// Translates one atom into a graph constraint, and every variable the atom mentions must be
// registered first. An atom with no strongsat form sets has_unsupported_atom instead of adding
// anything, so the later check answers false.
void strongsat_check::add_constraint(const ::constraint* c) {
  assert(c != nullptr);
  if (check_trace.enabled) check_trace.get_stream() << "Creating strongsat constraint for " << std::endl;
  const constraint* added = nullptr;
  if (c->is_simple_bound()) {
    const auto* sb = static_cast<const ::simple_bound*>(c);
    variable* slhsvar = strongsat_var(sb->get_lhs_var());
    assert(slhsvar != nullptr);
    added = graph->new_simple_bound(slhsvar, to_relop(sb->get_rel()), sb->get_value());
  } else {
    assert(c->is_complex_bound());
    const auto* cb = static_cast<const complex_bound*>(c);
    variable* slhsvar = strongsat_var(cb->get_lhs_var());
    assert(slhsvar != nullptr);
    const relop rel = to_relop(cb->get_rel());
    // Unary bounds are classified by trying the concrete classes in turn. factor matters only for
    // CMUL and exponent only for POW and NRT; the other operations keep 0 for both.
    if (const auto* u = dynamic_cast<const unary_cb*>(c)) {
      variable* s_arg = strongsat_var(u->get_var());
      assert(s_arg != nullptr);
      double factor = 0;
      int32_t exponent = 0;
      arith_op op;
      if (const auto* m = dynamic_cast<const cb_cmul*>(c)) {
        op = CMUL, factor = m->get_factor();
      } else if (const auto* p = dynamic_cast<const cb_pow*>(c)) {
        op = POW, exponent = p->get_n();
      } else if (const auto* r = dynamic_cast<const cb_nrt*>(c)) {
        op = NRT, exponent = r->get_n();
      } else if (dynamic_cast<const cb_cos*>(c) != nullptr) {
        op = COS;
      } else if (dynamic_cast<const cb_sin*>(c) != nullptr) {
        op = SIN;
      } else if (dynamic_cast<const cb_abs*>(c) != nullptr) {
        op = ABS;
      } else {
        assert(dynamic_cast<const cb_exp*>(c) != nullptr);
        op = EXP;
      }
      // An atom such as x = cos(x) relates a variable to itself and has no strongsat form.
      if (slhsvar == s_arg) {
        has_unsupported_atom = true;
        return;
      }
      added = graph->new_unary_cb(slhsvar, rel, factor, exponent, op, s_arg);
    } else {
      // Binary bounds cover ADD, SUB, MUL, MIN and MAX; any other class prints a warning and adds
      // nothing.
      const auto* b = dynamic_cast<const binary_cb*>(c);
      assert(b != nullptr);
      variable* s_arg1 = strongsat_var(b->get_var1());
      variable* s_arg2 = strongsat_var(b->get_var2());
      assert(s_arg1 != nullptr);
      assert(s_arg2 != nullptr);
      arith_op op;
      if (dynamic_cast<const cb_add*>(c) != nullptr) {
        op = ADD;
      } else if (dynamic_cast<const cb_sub*>(c) != nullptr) {
        op = SUB;
      } else if (dynamic_cast<const cb_mult*>(c) != nullptr) {
        op = MUL;
      } else if (dynamic_cast<const cb_min*>(c) != nullptr) {
        op = MIN;
      } else if (dynamic_cast<const cb_max*>(c) != nullptr) {
        op = MAX;
      } else {
        std::cerr << "WARNING could not handle this constraint. " << "Result of strongsat check will be wrong!"
                  << std::endl;
        assert(false && "unknown complex bound");
        return;
      }
      // x + x and x * x have the unary forms 2 * x and x^2; any other
      // repetition of a variable has no strongsat form.
      if (s_arg1 == s_arg2 && (op == ADD || op == MUL) && slhsvar != s_arg1) {
        // Example: y = x + x is added as y = 2.0 * x (CMUL, factor 2, exponent 0), and y = x * x
        // as y = x^2 (POW, factor 0, exponent 2). x = x + x keeps its lhs among the arguments and
        // falls to the unsupported case below.
        const unary_complex_bound* u = op == ADD ? graph->new_unary_cb(slhsvar, rel, 2.0, 0, CMUL, s_arg1)
                                                 : graph->new_unary_cb(slhsvar, rel, 0.0, 2, POW, s_arg1);
        if (u != nullptr && check_trace.enabled) {
          std::ostream& os = check_trace.get_stream();
          os << "added ";
          u->print(os);
          os << " to strongsat graph. " << "(Replacing ";
          print_variable(slhsvar, os);
          os << " = ";
          print_variable(s_arg1, os);
          os << (op == ADD ? " + " : " * ");
          print_variable(s_arg1, os);
          os << ")" << std::endl;
        }
        return;
      }
      // What is left with a repeated variable, such as x - x, min(x, x), max(x, x) or y = y * z,
      // cannot be written and marks the atom unsupported.
      if (s_arg1 == s_arg2 || slhsvar == s_arg1 || slhsvar == s_arg2) {
        has_unsupported_atom = true;
        return;
      }
      added = graph->new_binary_cb(slhsvar, rel, s_arg1, op, s_arg2);
    }
  }
  if (!check_trace.enabled) return;
  std::ostream& os = check_trace.get_stream();
  // The graph returned nullptr instead of a new constraint, which the trace reports as a
  // duplicate.
  if (added == nullptr) {
    os << "constraint was not added " << "(must be duplicate)." << std::endl;
  } else {
    os << "added ";
    added->print(os);
    os << " to strongsat graph." << std::endl;
  }
}

// The variable must be registered. Its interval [lb, ub] in the candidate box is where
// is_consistent and propagate_bounds start in check.
void strongsat_check::set_candidate_solution(const ::variable* var, double lb, double ub) {
  assert(vars->v2v.find(var) != vars->v2v.end());
  cand_sol_box->set_valuation(vars->v2v[var], strongsat_graph::dinterval(lb, ub));
}

// Prints every stored variable and constraint, and does nothing unless tracing is on.
void strongsat_check::list_model() {
  if (!check_trace.enabled) return;
  std::ostream& os = check_trace.get_stream();
  os << "Stored variables." << std::endl;
  for (const variable* v : graph->vars) {
    print_variable(v, os);
    if (v->is_int) os << " (int)";
    if (v->is_const) os << " (marked const)";
    os << std::endl;
  }
  os << "Stored constraints." << std::endl;
  for (const constraint* c : graph->constraints) {
    c->print(os);
    os << std::endl;
  }
}

// The order matters. An unsupported atom answers false before any graph work. A candidate box that
// violates a constraint only warns. Without an acyclic graph there is nothing to propagate, so the
// answer is false. Otherwise, bounds propagated from the candidate box decide.
bool strongsat_check::check() {
  list_model();
  if (has_unsupported_atom) return false;
  if (!graph->is_consistent(*cand_sol_box)) {
    std::cerr << "Warning: The candidate solution box seems to violate "
              << "one of the constraints. This is expected to be found "
              << "out by the solver core itself and may be a hint that "
              << "a truth value computation method was weaker than expected."
              << "The strongsat check may still succeed. Thus continuing." << std::endl;
  }
  const bool dag = graph->search_directed_acyclic_graph_efficiently();
  if (check_trace.enabled) check_trace.get_stream() << "Could " << (dag ? "" : "not ") << "find dag." << std::endl;
  if (!dag) return false;
  // propagate_bounds writes stsat_box, which strongsat_lower_bound and strongsat_upper_bound read
  // afterwards.
  const bool proven = graph->propagate_bounds(*cand_sol_box, *stsat_box);
  if (check_trace.enabled)
    check_trace.get_stream() << "Result: "
                             << (proven ? "Within this box, there exists a satisfying valuation."
                                        : "Could not establish strong satisfiablity.")
                             << std::endl;
  return proven;
}

// Runs only the acyclic-graph search. It skips the unsupported-atom test and propagation, so
// stsat_box is left as it was.
bool strongsat_check::find_dag() {
  list_model();
  const bool dag = graph->search_directed_acyclic_graph_efficiently();
  if (check_trace.enabled)
    check_trace.get_stream() << "Dag has " << (dag ? "" : "not ") << "been found." << std::endl;
  return dag;
}

// Reads the variable's lower bound from stsat_box, as the last propagation in check left it; the
// variable must be registered.
double strongsat_check::strongsat_lower_bound(const ::variable* var) const {
  const variable* v = strongsat_var(var);
  assert(v != nullptr);
  return stsat_box->val(v).lb();
}

// Upper counterpart of strongsat_lower_bound, read from the same stsat_box.
double strongsat_check::strongsat_upper_bound(const ::variable* var) const {
  const variable* v = strongsat_var(var);
  assert(v != nullptr);
  return stsat_box->val(v).ub();
}

// Asks the graph about the variable's strongsat node, which must exist.
bool strongsat_check::is_feeder_var(const ::variable* var) const {
  const variable* v = strongsat_var(var);
  assert(v != nullptr);
  return graph->get_is_feeder(v);
}

}  // namespace strongsat
