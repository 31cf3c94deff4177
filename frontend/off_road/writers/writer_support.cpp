// Refusals, output files, number and connective texts of the format writers.
#include "writer_support.h"

#include <cassert>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "nodes.h"
#include "visitor.h"
#include "corvel_parser.h"

namespace tovi_frontend {
namespace writer {

void refuse(const char* writer, const char* construct) {
  // The message goes to standard output and is flushed before corvel_exit ends the run.
  std::cout << "Visitor " << writer << " is not supporting " << construct << "!!\n"
            << "=>Terminating\n";
  std::cout.flush();
  corvel_exit(1);
}

bool writeFile(const char* file, const std::string& text) {
  // trunc empties an existing file before the text goes in.
  std::ofstream out(file, std::ios::out | std::ios::trunc);
  if (out) {
    out << text;
    out.flush();
  }
  // One test covers both a file that did not open and a write or flush that failed, since each
  // leaves the stream failed.
  if (!out) {
    std::cerr << "Could not write the output file " << file << "." << std::endl;
    return false;
  }
  return true;
}

// Example: 7 gives "7 " and -7 gives "(~ 7 )"; only the non-negative form has the trailing space.
std::string smtInteger(int64_t v) {
  if (v >= 0) return std::to_string(v) + " ";
  // |v| through unsigned arithmetic, so that no negation overflows.
  return "(~ " + std::to_string(static_cast<uint64_t>(0) - static_cast<uint64_t>(v)) + " )";
}

std::string smtFraction(int64_t n, int64_t d) {
  // d is printed as given; -3 over 4 gives "(/ (~ 3 ) 4 )".
  if (n >= 0) return "(/ " + std::to_string(n) + " " + std::to_string(d) + " )";
  return "(/ (~ " + std::to_string(static_cast<uint64_t>(0) - static_cast<uint64_t>(n)) + " ) " +
         std::to_string(d) + " )";
}

bool integerEnd(const mpfr_t end, bool upper, IntegerEnd* out) {
  // mpfr_number_p is false for infinities and NaN.
  if (!mpfr_number_p(end)) return false;
  mpz_t z;
  mpz_init(z);
  // Example: the interval [-2.5, 3.2] gives -3 for its lower end and 4 for its upper end.
  mpfr_get_z(z, end, upper ? MPFR_RNDU : MPFR_RNDD);
  out->fits = mpz_fits_slong_p(z) != 0;
  if (out->fits) out->value = mpz_get_si(z);
  const bool negative = mpz_sgn(z) < 0;
  mpz_abs(z, z);
  char* digits = mpz_get_str(nullptr, 10, z);
  out->text = negative ? "(~ " + std::string(digits) + ")" : std::string(digits) + " ";
  // GMP allocated the digit string, so it is released with GMP's own free function; the size
  // passed includes the terminating zero.
  void (*release)(void*, size_t);
  mp_get_memory_functions(nullptr, nullptr, &release);
  release(digits, std::char_traits<char>::length(digits) + 1);
  mpz_clear(z);
  return true;
}

void writeApplication(std::ostream& out, Visitor* visitor, Node* node, const char* open, std::size_t arity) {
  // Arity 0 skips the check, so "and" and "or" can take any number of children.
  if (arity == 1) assert(node->getNodeSize() == 1 && "node->getNodeSize()==1");
  if (arity == 2) assert(node->getNodeSize() == 2 && "node->getNodeSize()==2");
  if (arity == 3) assert(node->getNodeSize() == 3 && "node->getNodeSize()==3");
  out << open;
  for (std::size_t i = 0; i < node->getNodeSize(); ++i) node->getChild(static_cast<unsigned>(i))->accept(visitor);
  out << ")";
}

void writeLeftImplication(std::ostream& out, Visitor* visitor, Node* node) {
  assert(node->getNodeSize() == 2 && "node->getNodeSize()==2");
  out << "(implies ";
  // Child 1 is written first, so the two children swap places in the output.
  node->getChild(1)->accept(visitor);
  node->getChild(0)->accept(visitor);
  out << ")";
}

}  // namespace writer
}  // namespace tovi_frontend
