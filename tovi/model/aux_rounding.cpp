/*
 * Prints numbers under round-to-nearest: each writer switches the rounding mode before formatting
 * and leaves it there, and the string forms build on those writers.
 */
#include "aux_rounding.h"

#include <sstream>

namespace aux {

void write_nearest(std::ostream& os, double v) {
  round_nearest();
  os << v;
}
void write_nearest(std::ostream& os, long double v) {
  round_nearest();
  os << v;
}
void write_nearest(std::ostream& os, float v) {
  round_nearest();
  os << v;
}
std::string to_string_nearest(double v) {
  std::ostringstream s;
  write_nearest(s, v);
  return s.str();
}
std::string to_string_nearest(long double v) {
  std::ostringstream s;
  write_nearest(s, v);
  return s.str();
}

}  // namespace aux
