#include "corvel_numbers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tovi_frontend {

namespace {

// Largest magnitude that can still be multiplied by ten.  Ten times
// 922337203685477580 would fit as well; the limit is kept one lower so that
// the accepted range is symmetric and stable.
constexpr int64_t kTimesTenLimit = 922337203685477579LL;

// Reads a string of decimal digits; fails when the value reaches 2^63 - 1.
bool readDigits(const std::string& digits, int64_t& value) {
  errno = 0;
  long long v = std::strtoll(digits.c_str(), nullptr, 10);
  if (errno == ERANGE || v >= LLONG_MAX) return false;
  value = v;
  return true;
}

bool timesTen(int64_t& v) {
  if (v > kTimesTenLimit || v < -kTimesTenLimit) return false;
  v *= 10;
  return true;
}

}  // namespace

NumberStatus convertIntegerLiteral(const char* text, int64_t& value) {
  if (!readDigits(text, value)) return NumberStatus::integer_too_large;
  return NumberStatus::ok;
}

NumberStatus convertDecimalLiteral(const char* text, CorvelRational& value) {
  std::string mantissa(text);
  long exponent = 0;
  std::string::size_type e = mantissa.find_first_of("eE");
  if (e != std::string::npos) {
    errno = 0;
    char* end = nullptr;
    long long x = std::strtoll(mantissa.c_str() + e + 1, &end, 10);
    // The exponent is a 32-bit count; anything wider cannot describe a
    // number that 64-bit fractions hold.
    if (errno == ERANGE || x > INT32_MAX || x < INT32_MIN) return NumberStatus::not_representable;
    exponent = static_cast<long>(x);
    mantissa.erase(e);
  }
  std::string::size_type point = mantissa.find('.');
  if (point == std::string::npos) {
    point = mantissa.size();
    mantissa.push_back('.');
  }
  std::string digits = mantissa.substr(0, point) + mantissa.substr(point + 1);
  std::string::size_type decimals = mantissa.size() - point - 1;
  int64_t num = 0;
  int64_t den = 0;
  if (!readDigits(digits, num) || !readDigits("1" + std::string(decimals, '0'), den)) {
    return NumberStatus::decimal_too_large;
  }
  // A zero numerator stays zero however often it is multiplied, so the loop
  // stops at once instead of running through a huge exponent.
  for (long i = 0; i < exponent && num != 0; ++i) {
    if (!timesTen(num)) return NumberStatus::not_representable;
  }
  for (long i = 0; i < -exponent; ++i) {
    if (!timesTen(den)) return NumberStatus::not_representable;
  }
  value.numerator = num;
  value.denominator = den;
  return NumberStatus::ok;
}

}  // namespace tovi_frontend
