// Checking written SMT-LIB version 1 benchmarks with a real solver: the
// benchmark is converted to version 2 (which current solvers read) and given
// to z3, when z3 is installed.
#ifndef OSPREL_TESTS_SMT_CHECK_SUPPORT_H
#define OSPREL_TESTS_SMT_CHECK_SUPPORT_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace smt_check {

// An s-expression: an atom (text) or a list.
struct Sexp {
  std::string atom;
  std::vector<Sexp> list;
  bool is_list = false;
};

inline void skipBlank(const std::string& s, std::size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\t' || s[i] == '\r')) ++i;
}

inline Sexp readSexp(const std::string& s, std::size_t& i) {
  skipBlank(s, i);
  if (i >= s.size()) throw std::runtime_error("unexpected end of benchmark");
  Sexp e;
  if (s[i] == '(') {
    e.is_list = true;
    ++i;
    for (;;) {
      skipBlank(s, i);
      if (i >= s.size()) throw std::runtime_error("unclosed parenthesis");
      if (s[i] == ')') {
        ++i;
        return e;
      }
      e.list.push_back(readSexp(s, i));
    }
  }
  if (s[i] == ')') throw std::runtime_error("unexpected )");
  std::size_t j = i;
  while (j < s.size() && s[j] != '(' && s[j] != ')' && s[j] != ' ' && s[j] != '\n' && s[j] != '\t') ++j;
  e.atom = s.substr(i, j - i);
  i = j;
  return e;
}

// Version 1 operators that version 2 names differently.
inline std::string v2Atom(const std::string& a) {
  if (a == "~") return "-";
  if (a == "if_then_else") return "ite";
  if (a == "implies") return "=>";
  if (a == "iff") return "=";
  // Version 1 symbols may hold "'", which version 2 allows only quoted.
  if (a.find('\'') != std::string::npos) return "|" + a + "|";
  return a;
}

inline std::string v2Term(const Sexp& e) {
  if (!e.is_list) return v2Atom(e.atom);
  std::string r = "(";
  for (std::size_t i = 0; i < e.list.size(); ++i) {
    if (i > 0) r += " ";
    r += v2Term(e.list[i]);
  }
  return r + ")";
}

// The version 2 script of a version 1 benchmark; `extra` (version 2
// commands) goes before "(check-sat)".  Throws on text that is not a
// well-formed benchmark.
inline std::string toSmt2(const std::string& v1, const std::string& extra = "") {
  std::size_t i = 0;
  Sexp b = readSexp(v1, i);
  skipBlank(v1, i);
  if (i != v1.size()) throw std::runtime_error("text after the benchmark");
  if (!b.is_list || b.list.size() < 2 || b.list[0].atom != "benchmark") throw std::runtime_error("no benchmark");
  std::ostringstream out;
  for (std::size_t k = 2; k < b.list.size(); k += 2) {
    const std::string& key = b.list[k].atom;
    if (k + 1 >= b.list.size()) throw std::runtime_error("attribute without value: " + key);
    const Sexp& val = b.list[k + 1];
    if (key == ":logic") {
      out << "(set-logic " << val.atom << ")\n";
    } else if (key == ":extrafuns") {
      for (const Sexp& d : val.list) {
        if (d.list.size() != 2) throw std::runtime_error("bad :extrafuns");
        out << "(declare-fun " << v2Atom(d.list[0].atom) << " () " << d.list[1].atom << ")\n";
      }
    } else if (key == ":extrapreds") {
      for (const Sexp& d : val.list) {
        if (d.list.size() != 1) throw std::runtime_error("bad :extrapreds");
        out << "(declare-fun " << v2Atom(d.list[0].atom) << " () Bool)\n";
      }
    } else if (key == ":formula" || key == ":assumption") {
      out << "(assert " << v2Term(val) << ")\n";
    } else {
      throw std::runtime_error("unknown attribute " + key);
    }
  }
  out << extra << "(check-sat)\n";
  return out.str();
}

inline bool haveZ3() { return std::system("command -v z3 >/dev/null 2>&1") == 0; }

// z3's first answer line for a version 2 script ("sat", "unsat", or an
// error text).
inline std::string runZ3(const std::string& script) {
  char name[] = "/tmp/osprel_smt2_XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return "no temporary file";
  close(fd);
  {
    std::ofstream f(name);
    f << script;
  }
  std::string cmd = std::string("z3 -T:60 -smt2 ") + name + " 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  unlink(name);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Skips the current test when z3 is absent.
#define OSPREL_REQUIRE_Z3()                                                              \
  do {                                                                                   \
    if (!smt_check::haveZ3()) GTEST_SKIP() << "z3 is not installed: benchmark not solved"; \
  } while (0)

}  // namespace smt_check

#endif
