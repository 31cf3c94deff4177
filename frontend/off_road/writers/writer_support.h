// What the format writers share: the refusal of a construct, the writing of
// the finished text into its file, and the SMT-LIB version 1 texts of
// numbers and of the Boolean connectives.
#ifndef OSPREL_WRITER_SUPPORT_H
#define OSPREL_WRITER_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include <gmp.h>
#include <mpfr.h>

namespace tovi_frontend {

class Node;
class Visitor;

namespace writer {

// Writes "Visitor <writer> is not supporting <construct>!!\n" and
// "=>Terminating\n" on standard output and ends the run with status 1.  The
// texts stay as they are: scripts match them.
[[noreturn]] void refuse(const char* writer, const char* construct);

// Replaces the contents of `file` with `text`.  A file that cannot be opened
// or written is reported on standard error ("Could not write the output file
// <file>.") and gives false.
bool writeFile(const char* file, const std::string& text);

// An integer: "v " when v >= 0, "(~ |v| )" when negative.
std::string smtInteger(int64_t v);
// A fraction n/d (d > 0): "(/ n d )", a negative n as "(/ (~ |n| ) d )".
std::string smtFraction(int64_t n, int64_t d);

// One end of an interval rounded outward to an integer (the lower end down,
// the upper end up).  False for an infinite or not-a-number end.  `text` is
// the integer in decimal ("(~ |v|)" when negative, "v " otherwise), exact at
// any size; `fits` says whether it is a 64-bit value, then held in `value`.
struct IntegerEnd {
  std::string text;
  int64_t value = 0;
  bool fits = false;
};
bool integerEnd(const mpfr_t end, bool upper, IntegerEnd* out);

// The SMT-LIB version 1 connectives both writers print the same way:
// X(node class, opening text, arity), arity 0 taking any number of children.
#define OSPREL_SMT_CONNECTIVES(X)   \
  X(Andexp, "(and ", 0)             \
  X(Orexp, "(or ", 0)               \
  X(Notexp, "(not ", 1)             \
  X(Bi_Implexp, "(iff ", 2)         \
  X(R_Implexp, "(implies ", 2)      \
  X(Xorexp, "(xor ", 2)             \
  X(Fiteexp, "(if_then_else ", 3)

// Writes `open`, the children of `node` through `visitor` (which writes into
// `out`), then ")".  An arity of 1 to 3 is checked; 0 takes any number.
void writeApplication(std::ostream& out, Visitor* visitor, Node* node, const char* open, std::size_t arity);

// a <- b as "(implies b a)": version 1 of the format has no "<-".
void writeLeftImplication(std::ostream& out, Visitor* visitor, Node* node);

}  // namespace writer
}  // namespace tovi_frontend

#endif
