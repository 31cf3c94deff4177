// Orientation of the equations of a strongsat model into a directed acyclic
// graph: every variable becomes a feeder (it gets a value of its own) or is
// defined by exactly one equation from the variables that feed it.  The
// search works on a bipartite graph of variable nodes and equation nodes and
// removes edges as directions are decided: forward from variables whose value
// is known, backward from variables that occur in one remaining equation only.
#include <cmath>
#include <deque>
#include <limits>
#include <list>

#include "strongsat_internal.h"

namespace strongsat {

// ---------------------------------------------------------------------------
// Fixed variables

std::vector<std::vector<const simple_bound*>> strongsat_graph::simple_bounds_by_var() const {
  // The result is indexed by variable id, so every simple bound's left-hand side must have an id
  // below `vars.size()`.
  std::vector<std::vector<const simple_bound*>> out(vars.size());
  // Only simple bounds are collected; every other kind of constraint is skipped.
  for (const constraint* c : constraints)
    if (c->is_sb()) {
      const auto* sb = static_cast<const simple_bound*>(c);
      out[sb->lhs->id].push_back(sb);
    }
  return out;
}

// An infinite end counts as no bound: an auxiliary variable's declared range
// may have overflowed to infinity, and such a variable is not fixed.
bool strongsat_graph::mark_variables_with_same_lb_and_ub() {
  const auto sbs = simple_bounds_by_var();
  // `varid` is asserted to match each variable's id, which relies on `vars` being kept in id
  // order.
  uint32_t varid = 0;
  for (variable* v : vars) {
    assert(varid == v->id);
    const simple_bound* lo = nullptr;
    const simple_bound* hi = nullptr;
    for (const simple_bound* sb : sbs[varid]) {
      assert(sb->rel != EQU);
      // Strict and non-strict bounds are compared only by their right-hand side. The largest lower
      // end and the smallest upper end are kept; any relation that is neither `GEQ` nor `GRE`
      // counts as an upper bound.
      if (sb->rel == GEQ || sb->rel == GRE) {
        if (lo == nullptr || sb->rhs > lo->rhs) lo = sb;
      } else if (hi == nullptr || sb->rhs < hi->rhs) {
        hi = sb;
      }
    }
    // The counter is advanced before the `continue` below, so it stays in step with `v->id`.
    ++varid;
    if (lo == nullptr || hi == nullptr) continue;
    const double lower = lo->rhs, upper = hi->rhs;
    // The whole pass stops on the first contradiction. Variables already marked as fixed keep that
    // mark.
    if (lower > upper) {
      if (marking_diagnostics.enabled) {
        std::ostream& os = marking_diagnostics.get_stream();
        os << "While searching for variables with equal upper "
           << "and lower bounds, detected contradicting upper "
           << "and lower bounds for variable ";
        print_variable(v, os);
        os << std::endl << "Contradicting bounds: " << std::endl << "    ";
        lo->print(os);
        os << std::endl << "    ";
        hi->print(os);
        os << std::endl;
      }
      return false;
    }
    if (!std::isfinite(lower) || !std::isfinite(upper)) continue;
    if (lower == upper) {
      trace_line(marking_trace, "Variable ", v, " has same upper and ", "lower bound.");
      v->is_fixed = true;
    }
    // The midpoint is half the width added to the lower end. Example: for bounds 1.0 and
    // 1.0+2^-52, the half width 2^-53 added to 1.0 rounds back to 1.0, so the variable is marked
    // fixed even though its bounds differ.
    const double mid = (upper - lower) * 0.5 + lower;
    if (mid <= lower || mid >= upper) {
      trace_line(marking_trace, "Variable ", v, " has upper and ", "lower bounds such that no midpoint between them",
                 " can be found.");
      v->is_fixed = true;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The search structures

struct strongsat_graph::dag_search {
  // A bipartite graph of variable nodes and equation nodes. Edge objects are owned by `edges`; the
  // two per-node lists hold pointers only, so removing an edge from a list never deletes it.
  struct vnode;
  struct cnode;
  struct edge {
    vnode* var;
    cnode* con;
    // The stored list positions make removal constant time; `std::list` positions stay valid while
    // other elements are erased. The two flags guard against erasing the same position twice.
    std::list<edge*>::iterator pos_in_var, pos_in_con;
    bool inserted_in_var = false, inserted_in_constraint = false;
    void remove_from_var();
    void remove_from_constraint();
    bool connected_to_constraint() const { return inserted_in_constraint; }
  };
  struct vnode {
    std::list<edge*> edges_to_constraints;
    variable* my_var;
    bool no_edges() const { return edges_to_constraints.empty(); }
    // Removes the edge from this side only; the caller must remove it from the equation side as
    // well.
    edge* get_and_remove_next_edge() {
      assert(!no_edges());
      edge* e = edges_to_constraints.front();
      e->remove_from_var();
      return e;
    }
  };
  struct cnode {
    std::list<edge*> edges_to_vars;
    constraint* my_constraint;
    bool no_edges() const { return edges_to_vars.empty(); }
    edge* get_and_remove_next_edge() {
      assert(!no_edges());
      edge* e = edges_to_vars.front();
      e->remove_from_constraint();
      return e;
    }
  };

  strongsat_graph& g;
  std::vector<vnode*> vnodes;  // at the variable's id
  std::vector<cnode*> cnodes;
  std::vector<edge*> edges;
  // Variable nodes whose variables are feeders before the search starts.
  std::deque<vnode*> feeder_queue;
  // Each edge joins the left-hand side of a min or max to its equation; that direction is decided
  // before the search runs.
  std::deque<edge*> predefined_edges;
  // Arguments of a min or max, indexed by variable id; the backward pass does not start from them.
  std::vector<bool> is_no_real_leaf;

  explicit dag_search(strongsat_graph& graph) : g(graph), is_no_real_leaf(graph.vars.size(), false) {}
  // Frees the edges, equation nodes and variable nodes; the lists inside the nodes only point at
  // these objects.
  ~dag_search() {
    delete_pointers_and_clear(edges);
    delete_pointers_and_clear(cnodes);
    delete_pointers_and_clear(vnodes);
  }

  // The edge is appended to both lists and its position in each is recorded, so it can later be
  // erased from either side.
  edge* connect(vnode* v, cnode* c) {
    edge* e = new edge();
    e->var = v;
    e->con = c;
    e->pos_in_var = v->edges_to_constraints.insert(v->edges_to_constraints.end(), e);
    e->pos_in_con = c->edges_to_vars.insert(c->edges_to_vars.end(), e);
    e->inserted_in_var = e->inserted_in_constraint = true;
    edges.push_back(e);
    trace_line(g.dag_trace, "Created edge ", static_cast<const void*>(e));
    return e;
  }
  void build();
  void dump_graphviz();
  bool propagate_forward(vnode* v);
  bool propagate_backward(vnode* v);
  bool run();
};

void strongsat_graph::dag_search::edge::remove_from_var() {
  assert(inserted_in_var);
  var->edges_to_constraints.erase(pos_in_var);
  inserted_in_var = false;
}

void strongsat_graph::dag_search::edge::remove_from_constraint() {
  assert(inserted_in_constraint);
  con->edges_to_vars.erase(pos_in_con);
  inserted_in_constraint = false;
}

void strongsat_graph::dag_search::build() {
  trace_line(g.dag_trace, "Creating vnodes.");
  for (variable* v : g.vars) {
    vnode* n = new vnode();
    n->my_var = v;
    vnodes.push_back(n);
    // Each variable node sits at its variable's id, which the later `vnodes[...->id]` lookups rely
    // on.
    assert(vnodes.size() == v->id + 1);
    trace_line(g.dag_trace, "Created vnode ", static_cast<const void*>(n), " for ", v);
    if (g.is_feeder[v->id]) {
      feeder_queue.push_back(n);
      trace_line(g.dag_trace, "    ... which will be a feeder variable.");
    }
  }
  trace_line(g.dag_trace, "Creating cnodes and edges:");
  for (constraint* c : g.constraints) {
    // Simple bounds, inequalities and equations whose variables are all integer, constant or fixed
    // get no equation node, so they never define a variable.
    if (c->is_sb() || !c->is_equation() || c->is_purely_int_or_const()) continue;
    cnode* k = new cnode();
    k->my_constraint = c;
    cnodes.push_back(k);
    trace_line(g.dag_trace, "Created cnode ", static_cast<const void*>(k), " for ", c);
    // A unary equation gets two edges and no fixed direction.
    if (auto* u = dynamic_cast<unary_complex_bound*>(c)) {
      connect(vnodes[u->lhs->id], k);
      connect(vnodes[u->arg->id], k);
      continue;
    }
    auto* b = dynamic_cast<binary_complex_bound*>(c);
    assert(b != nullptr);
    // A min or max always defines its left-hand side. The left-hand side's edge is recorded for
    // the second phase of `run`, and its arguments are treated as the inputs.
    if (b->op == MIN || b->op == MAX) {
      trace_line(g.dag_trace, "    This constraint has a fixed ", "propagation direction. This direction ",
                 "will be propagated before the ", "remaining graph is analyzed.");
      assert(g.defined_var[c->id] == nullptr);
      g.defined_var[c->id] = b->lhs;
      g.is_defined[b->lhs->id] = true;
      predefined_edges.push_back(connect(vnodes[b->lhs->id], k));
      trace_line(g.dag_trace, " and stored it as a predefined ", "direction edge.");
    } else {
      connect(vnodes[b->lhs->id], k);
    }
    connect(vnodes[b->arg1->id], k);
    connect(vnodes[b->arg2->id], k);
  }
}

// Writes the undirected graph in DOT form, using node addresses as identifiers. It is called right
// after `build`, so every edge is still present.
void strongsat_graph::dag_search::dump_graphviz() {
  if (!g.dag_trace.enabled) return;
  std::ostream& os = g.dag_trace.get_stream();
  os << "graph {" << std::endl;
  for (vnode* v : vnodes) {
    os << "\t" << reinterpret_cast<uintptr_t>(v) << " " << "[label=\"";
    print_variable(v->my_var, os);
    os << "\"] " << std::endl;
  }
  for (cnode* k : cnodes) {
    os << "\t" << reinterpret_cast<uintptr_t>(k) << " " << "[label=\"";
    k->my_constraint->print(os);
    os << "\"] " << "[shape=diamond]" << std::endl;
  }
  for (edge* e : edges)
    os << "\t" << reinterpret_cast<uintptr_t>(e->var) << " -- " << reinterpret_cast<uintptr_t>(e->con) << std::endl;
  os << "}" << std::endl;
}

// The variable of v has a value, so each equation it occurs in has one open
// variable less; an equation left with one open variable defines it.
bool strongsat_graph::dag_search::propagate_forward(vnode* v) {
  trace_line(g.dag_trace, "Propagating forward from ", static_cast<const void*>(v), " (", v->my_var, ")");
  // Each edge of `v` is removed from both sides, so `v` ends with no edges.
  while (!v->no_edges()) {
    edge* e = v->get_and_remove_next_edge();
    trace_line(g.dag_trace, "Removed edge ", static_cast<const void*>(e), " from vnode.");
    cnode* k = e->con;
    e->remove_from_constraint();
    const constraint* c = k->my_constraint;
    trace_line(g.dag_trace, "Removed edge ", static_cast<const void*>(e), " from constraint ",
               static_cast<const void*>(k), " (", c, ")");
    if (k->no_edges()) {
      // Only an equation whose direction was fixed before the search (a min
      // or a max, whose left-hand side was taken as known at once) can lose
      // its last edge here: its last argument became known through a chain
      // of forward steps from a left-hand side taken as known before its
      // arguments, maybe its own (max(0, y) + 2 * y = 0.25 defines y from
      // the max, which needs y).  The search does not tell such a cycle from
      // a harmless chain, and fails here as it does when the chain leaves
      // one argument open.
      trace_line(g.dag_diagnostics, "While propagating forward from ", v->my_var, ", the constraint ", c, " was ",
                 "reached with no open variable left, although its defined variable needs the value of ",
                 v->my_var, ". Forward propagation failed here.");
      return false;
    }
    // When one variable is left open, this equation defines it.
    if (k->edges_to_vars.size() == 1) {
      edge* e2 = k->get_and_remove_next_edge();
      vnode* w = e2->var;
      // `def` refers into `defined_var`, so the assignment below records the definition.
      variable*& def = g.defined_var[c->id];
      // A min or max already defines a different variable, so it cannot define this one as well.
      if (def != nullptr && def != w->my_var) {
        trace_line(g.dag_diagnostics, "While propagating forward from ", v->my_var, ", the constraint ", c, " was ",
                   "reached. That constraint, however, ", "did already have a defined variable, ", def,
                   ", which is ", "different from ", w->my_var, ", ", "the one we want to propagate into. ",
                   "Forward propagation failed here.");
        return false;
      }
      def = w->my_var;
      // A variable may be defined by only one equation.
      if (g.is_defined[w->my_var->id]) {
        trace_line(g.dag_diagnostics, "While propagating ", "forward from ", v->my_var, " through constraint ", c,
                   " the variable ", w->my_var, " was ", "reached. This variable has already been ",
                   "marked as being defined.");
        return false;
      }
      g.is_defined[w->my_var->id] = true;
      // A feeder gets its value elsewhere and cannot also be defined.
      if (g.is_feeder[w->my_var->id]) {
        trace_line(g.dag_diagnostics, "While propagating forward from ", v->my_var, ", the constraint ", c, " was ",
                   "reached and from there we reached ", "variable ", w->my_var, " which has been defined as a feeder ",
                   "variable itself.", "Forward propagation failed here.");
        return false;
      }
      // The defined variable now counts as known, so the same step is repeated from it
      // recursively. The recursion depth can reach the length of the chain.
      e2->remove_from_var();
      if (!propagate_forward(w)) {
        trace_line(g.dag_diagnostics, "Failure to do forward propagation. ", "(recursive)");
        return false;
      }
    } else if (g.defined_var[c->id] == v->my_var) {
      trace_line(g.dag_diagnostics, "While propagating forward from ", v->my_var, ", the constraint ", c, " was ",
                 "reached. That constraint, however, ", "did already have this variable ", v->my_var,
                 " as defined variable. ", "Forward propagation failed here.");
      return false;
    }
  }
  return true;
}

// A variable that occurs in exactly one remaining equation is defined by it;
// the equation's other variables then feed it.
bool strongsat_graph::dag_search::propagate_backward(vnode* v) {
  trace_line(g.dag_trace, "Propagating backwards from ", static_cast<const void*>(v), " (", v->my_var, ")");
  // A variable with no equation left becomes a feeder, unless some equation already defines it.
  if (v->no_edges()) {
    if (g.is_defined[v->my_var->id]) {
      trace_line(g.dag_trace, "variable ", v->my_var, " is already defined.");
    } else {
      trace_line(g.dag_trace, "making variable ", v->my_var, " a feeder.");
      g.is_feeder[v->my_var->id] = true;
    }
    return true;
  }
  // A variable with two or more open equations is left alone for now. It is visited again if a
  // neighbouring equation is consumed and it appears among that equation's other variables.
  if (v->edges_to_constraints.size() > 1) return true;
  edge* e = v->get_and_remove_next_edge();
  cnode* k = e->con;
  e->remove_from_constraint();
  const constraint* c = k->my_constraint;
  trace_line(g.dag_trace, "Backwards propagating from ", static_cast<const void*>(v), "(", v->my_var, "), ",
             "removing edge ", static_cast<const void*>(e), " from constraint ", static_cast<const void*>(k), "(", c,
             ")");
  // Min and max equations lose all their edges in `run` before this pass, so no equation reached
  // here should already define a variable.
  if (g.defined_var[c->id] != nullptr) {
    trace_line(g.dag_diagnostics, "During backwards propagation from variable", " ", v->my_var, " the constraint ", c,
               " was reached which already had ", g.defined_var[c->id], " as defined var. This is believed to be ",
               "impossible if the algorithm is correctly ", "implemented.");
    assert(g.defined_var[c->id] == nullptr);
  }
  g.defined_var[c->id] = v->my_var;
  g.is_defined[v->my_var->id] = true;
  trace_line(g.dag_trace, "Constraint ", c, " defines this variable ", v->my_var,
             ". Thus all other variables connected to ", "this constraint are feeders with respect to it.");
  // All of the equation's edges are removed before any recursion, so each recursive call sees the
  // updated edge counts.
  std::vector<vnode*> others;
  while (!k->no_edges()) {
    edge* e2 = k->get_and_remove_next_edge();
    e2->remove_from_var();
    others.push_back(e2->var);
    trace_line(g.dag_trace, "Removed edge ", static_cast<const void*>(e2), ".");
  }
  // Each of the other variables now has one equation fewer and may have become a leaf.
  for (vnode* w : others)
    if (!propagate_backward(w)) {
      trace_line(g.dag_diagnostics, "While propagating backwards from ", w->my_var,
                 "recursive propagation calls failed.");
      return false;
    }
  return true;
}

bool strongsat_graph::dag_search::run() {
  build();
  dump_graphviz();

  trace_line(g.dag_trace, "Propagating pre-defined feeder variables.");
  // The phases run in a fixed order: feeders first, then min/max directions, then the backward
  // pass, then the final checks.
  while (!feeder_queue.empty()) {
    vnode* v = feeder_queue.front();
    feeder_queue.pop_front();
    assert(g.is_feeder[v->my_var->id]);
    if (!propagate_forward(v)) {
      trace_line(g.dag_diagnostics, "Forward propagation of pre-defined feeder ", "variable ", v->my_var, "failed.");
      return false;
    }
  }

  trace_line(g.dag_trace, "Propagating pre-defined directed edges.");
  while (!predefined_edges.empty()) {
    edge* e = predefined_edges.front();
    predefined_edges.pop_front();
    // Forward propagation from a feeder may already have consumed this edge; in that case the edge
    // is skipped.
    if (!e->inserted_in_var) {
      trace_line(g.dag_trace, "Edge ", static_cast<const void*>(e), " had already been removed.");
      assert(!e->connected_to_constraint());
      continue;
    }
    trace_line(g.dag_trace, "Removing edge ", static_cast<const void*>(e), " from graph.");
    // The left-hand side is taken as known and propagated forward, while the rest of its equation
    // is still connected.
    e->remove_from_var();
    e->remove_from_constraint();
    vnode* v = e->var;
    cnode* k = e->con;
    assert(g.defined_var[k->my_constraint->id] == v->my_var);
    assert(g.is_defined[v->my_var->id]);
    trace_line(g.dag_trace, "Forward propagation of defined variable ", static_cast<const void*>(v), "(", v->my_var,
               ")");
    if (!propagate_forward(v)) {
      trace_line(g.dag_diagnostics, "Failure to propagate forward from ", v->my_var, " which is ",
                 "defined by constraint ", k->my_constraint, ".");
      return false;
    }
    // The remaining edges lead to the arguments of the min or max. These arguments feed it and are
    // excluded as starting points of the backward pass.
    while (!k->no_edges()) {
      edge* e2 = k->get_and_remove_next_edge();
      e2->remove_from_var();
      is_no_real_leaf[e2->var->my_var->id] = true;
      trace_line(g.dag_trace, "Removing incoming edge ", static_cast<const void*>(e2), " coming from variable ",
                 static_cast<const void*>(e2->var), "(", e2->var->my_var, ")");
    }
  }

  trace_line(g.dag_trace, "Searching for acyclic directed graph on remaining ", "structure.");
  // Each variable not excluded above is tried once, in id order.
  for (vnode* v : vnodes) {
    if (is_no_real_leaf[v->my_var->id]) continue;
    if (!propagate_backward(v)) {
      trace_line(g.dag_diagnostics, "While trying to propagate backwards from ", "variable ", v->my_var,
                 ", a conflict with a prior direction ", "propagation was detected.");
      return false;
    }
  }
  // Example: in `x = max(y, z)`, if `y` occurs in no other equation and nothing defines it, `y`
  // becomes a feeder here.
  for (vnode* v : vnodes) {
    const uint32_t id = v->my_var->id;
    if (is_no_real_leaf[id] && v->no_edges() && !g.is_defined[id]) {
      trace_line(g.dag_trace, "Making variable ", v->my_var, " a feeder as it is not connected to any ",
                 "other constraint than the one(s) for which ", "it is a pre-defined direction feeder.");
      g.is_feeder[id] = true;
    }
  }
  // Any variable that still has edges lies on a cycle that no phase could resolve. Its edges are
  // removed only to count them for the message.
  for (vnode* v : vnodes) {
    if (v->no_edges()) continue;
    size_t count = 0;
    while (!v->no_edges()) {
      v->get_and_remove_next_edge()->remove_from_constraint();
      ++count;
    }
    trace_line(g.dag_diagnostics, "After backwards propagation, variable ", v->my_var, " was still connected to ",
               count, " edges. ", "The graph is thus cyclic.");
    return false;
  }

  // Every equation node must end with no edges and with a defined variable, and each variable may
  // be defined at most once.
  std::vector<const constraint*> defining_constraint(g.vars.size(), nullptr);
  for (cnode* k : cnodes) {
    assert(k->no_edges());
    const variable* d = g.defined_var[k->my_constraint->id];
    assert(d != nullptr);
    assert(defining_constraint[d->id] == nullptr);
    defining_constraint[d->id] = k->my_constraint;
  }
  for (const variable* v : g.vars) {
    const bool feeder = g.is_feeder[v->id];
    if (g.dag_trace.enabled) {
      std::ostream& os = g.dag_trace.get_stream();
      print_variable(v, os);
      os << " is ";
      if (feeder) {
        os << "feeder.";
      } else if (defining_constraint[v->id] != nullptr) {
        os << "defined by ";
        defining_constraint[v->id]->print(os);
      } else {
        os << "not defined!!";
        if (g.is_defined[v->id]) os << " But should be defined!";
      }
      os << std::endl;
    }
    // Every variable must end either as a feeder or with a defining equation.
    assert(feeder || defining_constraint[v->id] != nullptr);
  }
  trace_line(g.dag_trace, "Successfully found a directed acyclic graph suitable ", "for strongsat propagation.");
  return true;
}

bool strongsat_graph::search_directed_acyclic_graph_efficiently() {
  // Fixed marks must be set first, because `is_int_const_or_fixed` reads them. If marking fails,
  // the tables below are not reset.
  if (!mark_variables_with_same_lb_and_ub()) {
    trace_line(marking_diagnostics, "Failure to mark variables with same upper and lower",
               " bound causes failure to generate DAG.");
    return false;
  }
  // The tables are sized by constraint id and variable id, and are cleared for a new search.
  defined_var.assign(constraints.size(), nullptr);
  is_defined.assign(vars.size(), false);
  is_feeder.assign(vars.size(), false);
  // Integer, constant and fixed variables start as feeders.
  for (const variable* v : vars) is_feeder[v->id] = v->is_int_const_or_fixed();
  trace_line(dag_trace, "Identifying feeder variables.");
  // The search structures are freed when `search` goes out of scope; the results stay in
  // `defined_var`, `is_defined` and `is_feeder`.
  dag_search search(*this);
  return search.run();
}

}  // namespace strongsat
