// The model of one strong satisfaction check and its algorithms: variables
// and constraints of its own (copied from a solver box), closed intervals of
// two doubles computed with outward rounding through MPFI, valuation tables,
// the orientation of the equations into a directed acyclic graph, and the
// evaluation that proves a point of the box satisfies every constraint.
//
// Soundness rests on one invariant: every value computed for a defined
// variable encloses the exact value of its defining function at the exact
// values of its inputs; every feeder is a point (or, for a constant, its whole
// range), so the final test "holds for all values of the intervals" holds at
// the exact point.  Whenever an operation is undefined or cannot keep that
// invariant, the check answers "not proven" (false), never more.
#ifndef OSPREL_STRONGSAT_INTERNAL_H
#define OSPREL_STRONGSAT_INTERNAL_H

#include <mpfi.h>

#include <cassert>
#include <cstdint>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "strongsat_output.h"

namespace strongsat {

struct variable {
  uint32_t id;          // index in the graph's variable list
  bool is_problem_var;  // instance of a declared model variable
  bool is_const;        // stands for a constant term (its value is its whole range)
  bool is_int;          // integer or Boolean
  bool is_fixed;        // strongest simple bounds leave no double strictly between them
  std::string symb_name;

  variable(uint32_t i, bool problem, bool constant, bool integer, const std::string& name)
      : id(i), is_problem_var(problem), is_const(constant), is_int(integer), is_fixed(false), symb_name(name) {}
  bool operator==(const variable& other) const;
  // Integer, constant or fixed: never defined by an equation.
  bool is_int_const_or_fixed() const { return is_int || is_const || is_fixed; }
};

void print_variable(const variable* v, std::ostream& os);

// The order differs from the solver's rel_op; the conversion maps one onto the other.
enum relop { LEQ = 0, LES = 1, EQU = 2, GEQ = 3, GRE = 4 };
void print_relop(relop r, std::ostream& os);

enum arith_op { CMUL = 0, ADD = 1, SUB = 2, MUL = 3, POW = 4, NRT = 5, COS = 6, SIN = 7, MIN = 8, MAX = 9, ABS = 10, EXP = 11 };
void print_arith_op(arith_op op, std::ostream& os);

struct constraint {
  uint32_t id;  // index in the graph's constraint list

  explicit constraint(uint32_t i) : id(i) {}
  virtual ~constraint() = default;
  virtual void print(std::ostream& os) const = 0;
  virtual bool is_sb() const { return false; }
  virtual bool is_equation() const { return false; }
  virtual bool is_purely_int_or_const() const = 0;
};

// lhs rel rhs
struct simple_bound : constraint {
  variable* lhs;
  relop rel;
  double rhs;

  simple_bound(uint32_t i, variable* l, relop r, double c) : constraint(i), lhs(l), rel(r), rhs(c) {}
  void print(std::ostream& os) const override;
  bool is_sb() const override { return true; }
  bool is_equation() const override { return rel == EQU; }
  bool is_purely_int_or_const() const override { return lhs->is_int_const_or_fixed(); }
};

// lhs rel op(arg); factor belongs to CMUL, exponent to POW and NRT.
struct unary_complex_bound : constraint {
  variable* lhs;
  relop rel;
  double factor;
  int32_t exponent;
  arith_op op;
  variable* arg;

  unary_complex_bound(uint32_t i, variable* l, relop r, double f, int32_t e, arith_op o, variable* a)
      : constraint(i), lhs(l), rel(r), factor(f), exponent(e), op(o), arg(a) {}
  void print(std::ostream& os) const override;
  bool is_equation() const override { return rel == EQU; }
  bool is_purely_int_or_const() const override {
    return lhs->is_int_const_or_fixed() && arg->is_int_const_or_fixed();
  }
};

// lhs rel arg1 op arg2, the three variables pairwise different.
struct binary_complex_bound : constraint {
  variable* lhs;
  relop rel;
  variable* arg1;
  arith_op op;
  variable* arg2;

  binary_complex_bound(uint32_t i, variable* l, relop r, variable* a1, arith_op o, variable* a2)
      : constraint(i), lhs(l), rel(r), arg1(a1), op(o), arg2(a2) {}
  void print(std::ostream& os) const override;
  bool is_equation() const override { return rel == EQU; }
  bool is_purely_int_or_const() const override {
    return lhs->is_int_const_or_fixed() && arg1->is_int_const_or_fixed() && arg2->is_int_const_or_fixed();
  }
};

// Duplicate detection: two complex bounds are equal when every key is.
struct unary_cb_less {
  bool operator()(const unary_complex_bound* a, const unary_complex_bound* b) const;
};
struct binary_cb_less {
  bool operator()(const binary_complex_bound* a, const binary_complex_bound* b) const;
};

class strongsat_graph {
 public:
  // A closed interval [lb, ub]; a new interval has neither end set.
  template <typename T>
  struct interval {
    T _lb{}, _ub{};
    bool initialized_lb = false, initialized_ub = false;

    interval() = default;
    interval(T l, T u) : _lb(l), _ub(u), initialized_lb(true), initialized_ub(true) {}
    T lb() const {
      assert(initialized_lb);
      return _lb;
    }
    T ub() const {
      assert(initialized_ub);
      return _ub;
    }
    bool is_set() const { return initialized_lb && initialized_ub; }
    bool contains_zero() const { return lb() <= 0 && 0 <= ub(); }

    // Outward-rounded MPFI operations (defined for double).
    interval operator+(const interval& o) const;
    interval operator-(const interval& o) const;
    interval operator*(const interval& o) const;
    interval operator/(const interval& o) const;
    interval exponential() const;
    interval logarithm() const;
    interval sine() const;
    interval cosine() const;
    interval absolute() const;
    interval negative() const;
    interval maxi(const interval& o) const;
    interval mini(const interval& o) const;
    // Defined where power_defined / nroot_defined say so (asserted).
    interval power(int32_t n) const;
    interval nroot(int32_t n) const;
    bool power_defined(int32_t n) const;
    bool nroot_defined(int32_t n) const;
    bool is_int() const;
    void print(std::ostream& os) const;
  };
  using dinterval = interval<double>;

  template <typename T>
  struct valuation_table {
    std::vector<T> valuations;  // by variable id
    std::vector<bool> defined;  // by variable id, same length

    size_t size() const {
      assert(defined.size() == valuations.size());
      return valuations.size();
    }
    bool is_defined(const variable* var) const { return var->id < defined.size() && defined[var->id]; }
    const T& val(const variable* var) const {
      assert(var != nullptr);
      assert(var->id < valuations.size());
      assert(var->id < defined.size());
      assert(defined[var->id]);
      return valuations[var->id];
    }
    void set_valuation(const variable* var, const T& value) {
      if (var->id >= valuations.size()) valuations.resize(var->id + 1);
      if (var->id >= defined.size()) defined.resize(var->id + 1, false);
      valuations[var->id] = value;
      defined[var->id] = true;
    }
    void print(const std::vector<variable*>& vars, std::ostream& os) const;
  };
  using dtable = valuation_table<dinterval>;

  static void to_mpfi(const dinterval& iv, mpfi_t out);
  static dinterval interval_from_mpfi(const mpfi_t in);
  static dinterval absolute(const dinterval& iv);  // for the violation of an equation

  std::vector<variable*> vars;               // owned; position i has id i
  std::vector<constraint*> constraints;      // owned; position i has id i
  std::vector<bool> is_feeder;               // by variable id
  std::vector<variable*> defined_var;        // by constraint id; null when it defines nothing
  std::set<unary_complex_bound*, unary_cb_less> unary_cb_set;
  std::set<binary_complex_bound*, binary_cb_less> binary_cb_set;
  ostream_wrapper marking_trace, marking_diagnostics, dag_trace, dag_diagnostics, propagation_trace,
      propagation_diagnostics, solution_output, consistency_trace;
  std::vector<bool> is_defined;  // by variable id

  strongsat_graph() = default;
  strongsat_graph(const strongsat_graph&) = delete;
  strongsat_graph& operator=(const strongsat_graph&) = delete;
  ~strongsat_graph();

  variable* new_variable(bool problem, bool constant, bool integer, const std::string& name);
  simple_bound* new_simple_bound(variable* lhs, relop rel, double rhs);
  unary_complex_bound* new_unary_cb(variable* lhs, relop rel, double factor, int32_t exponent, arith_op op,
                                    variable* arg);
  binary_complex_bound* new_binary_cb(variable* lhs, relop rel, variable* arg1, arith_op op, variable* arg2);

  bool mark_variables_with_same_lb_and_ub();
  bool search_directed_acyclic_graph_efficiently();
  bool get_is_feeder(const variable* var) const {
    assert(var != nullptr && var->id < is_feeder.size());
    return is_feeder[var->id];
  }

  bool propagate_bounds(const dtable& cand_sol_box, dtable& stsat_box);
  bool propagate(const unary_complex_bound* c, const variable* d, dtable& stsat_box, const dtable& cand_sol_box);
  bool propagate(const binary_complex_bound* c, const variable* d, dtable& stsat_box, const dtable& cand_sol_box);
  bool is_satisfied(const constraint* c, const dtable& table, dinterval& violation);
  static bool relation_holds(const dinterval& left, relop rel, const dinterval& right, dinterval& violation);
  bool is_consistent(const dtable& box);

 private:
  struct dag_search;  // the vnodes, cnodes and edges of one search
  std::vector<std::vector<const simple_bound*>> simple_bounds_by_var() const;
  bool feeder_value(const variable* v, const std::vector<const simple_bound*>& sbs, const dtable& cand_sol_box,
                    dtable& stsat_box, std::vector<bool>& constraint_has_propagated);
  bool propagation_passes(const dtable& cand_sol_box, dtable& stsat_box,
                          std::vector<bool>& constraint_has_propagated);
  bool final_test(const dtable& stsat_box, const std::vector<bool>& constraint_has_propagated);
};

template <typename C>
void delete_pointers_and_clear(std::vector<C*>& v) {
  for (C* p : v) {
    assert(p != nullptr);
    delete p;
  }
  v.clear();
}

// Writes an MPFI interval with five decimals, each end rounded outward.
void print_mpfr_interval(const mpfi_t iv);

// Diagnostic lines: the pieces are written to the channel when it is
// enabled, then a line end.
inline void put(std::ostream& os, const char* s) { os << s; }
inline void put(std::ostream& os, const std::string& s) { os << s; }
inline void put(std::ostream& os, const variable* v) { print_variable(v, os); }
inline void put(std::ostream& os, const constraint* c) { c->print(os); }
void put(std::ostream& os, const strongsat_graph::dinterval& iv);
inline void put(std::ostream& os, int32_t n) { os << n; }
inline void put(std::ostream& os, size_t n) { os << n; }
inline void put(std::ostream& os, arith_op op) { print_arith_op(op, os); }
inline void put(std::ostream& os, const void* p) { os << p; }

template <typename... Args>
void trace_line(ostream_wrapper& ch, const Args&... args) {
  if (!ch.enabled) return;
  std::ostream& os = ch.get_stream();
  (put(os, args), ...);
  os << std::endl;
}

}  // namespace strongsat

#endif
