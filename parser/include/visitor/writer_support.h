// What the format writers share: the refusal of a construct, the writing of
// the finished text into its file, and the SMT-LIB version 1 texts of
// numbers.
#ifndef OSPREL_WRITER_SUPPORT_H
#define OSPREL_WRITER_SUPPORT_H

#include <cstdint>
#include <string>

#include <gmp.h>
#include <mpfr.h>

namespace tovi_frontend {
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

}  // namespace writer
}  // namespace tovi_frontend

#endif
