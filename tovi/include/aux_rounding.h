// Directed rounding and rounding-safe number printing.
//
// Every floating-point operation whose rounding direction matters goes through
// the helpers below.  Each helper sets the rounding mode itself immediately
// before it computes, and hides its operands and result behind an empty asm
// barrier: without it g++ (even with -frounding-math) is free to compute a+b
// once and reuse that value across two fesetround calls, so that "rounded
// down" and "rounded up" come out as the same double.
//
// glibc formats numbers under the rounding mode in force, and this program
// runs with upward rounding, so every floating-point number is written through
// `aux::write_nearest` (or `aux::to_string_nearest`), which switches to
// round-to-nearest first.
#ifndef OSPREL_AUX_ROUNDING_H
#define OSPREL_AUX_ROUNDING_H

#include <cfenv>
#include <cmath>
#include <ostream>
#include <string>

namespace aux {

// Makes the compiler forget everything it knows about `v`.
inline double opaque(double v) {
  asm volatile("" : "+x"(v));
  return v;
}
inline float opaque(float v) {
  asm volatile("" : "+x"(v));
  return v;
}
inline long double opaque(long double v) {
  asm volatile("" : "+t"(v));
  return v;
}

enum class dir { down, up, nearest };

inline void set_rounding(dir d) {
  std::fesetround(d == dir::down ? FE_DOWNWARD : d == dir::up ? FE_UPWARD : FE_TONEAREST);
}
inline void round_down() { std::fesetround(FE_DOWNWARD); }
inline void round_up() { std::fesetround(FE_UPWARD); }
inline void round_nearest() { std::fesetround(FE_TONEAREST); }

// Binary operations under an explicit rounding direction.  The mode stays set
// afterwards (the system never saves or restores the mode).
template <typename T> inline T add(dir d, T a, T b) {
  set_rounding(d);
  a = opaque(a); b = opaque(b);
  return opaque(a + b);
}
template <typename T> inline T sub(dir d, T a, T b) {
  set_rounding(d);
  a = opaque(a); b = opaque(b);
  return opaque(a - b);
}
template <typename T> inline T mul(dir d, T a, T b) {
  set_rounding(d);
  a = opaque(a); b = opaque(b);
  return opaque(a * b);
}
template <typename T> inline T div(dir d, T a, T b) {
  set_rounding(d);
  a = opaque(a); b = opaque(b);
  return opaque(a / b);
}
template <typename T> inline T sqrt(dir d, T a) {
  set_rounding(d);
  a = opaque(a);
  return opaque(std::sqrt(a));
}

template <typename T> inline T add_down(T a, T b) { return add(dir::down, a, b); }
template <typename T> inline T add_up(T a, T b) { return add(dir::up, a, b); }
template <typename T> inline T sub_down(T a, T b) { return sub(dir::down, a, b); }
template <typename T> inline T sub_up(T a, T b) { return sub(dir::up, a, b); }
template <typename T> inline T mul_down(T a, T b) { return mul(dir::down, a, b); }
template <typename T> inline T mul_up(T a, T b) { return mul(dir::up, a, b); }
template <typename T> inline T div_down(T a, T b) { return div(dir::down, a, b); }
template <typename T> inline T div_up(T a, T b) { return div(dir::up, a, b); }

// Runs `f` (any computation) with the given rounding mode set; the operands
// the lambda captures should be passed through `opaque` when the same
// expression is also computed under another mode.
template <typename F> inline auto with_rounding(dir d, F&& f) -> decltype(f()) {
  set_rounding(d);
  return f();
}

// Writes a number the way the stream's current format flags ask, under
// round-to-nearest.  The mode is left at round-to-nearest.
void write_nearest(std::ostream& os, double v);
void write_nearest(std::ostream& os, long double v);
void write_nearest(std::ostream& os, float v);
std::string to_string_nearest(double v);
std::string to_string_nearest(long double v);

// Stream adaptor: `os << aux::nearest(x)`.
template <typename T> struct nearest_t { T v; };
template <typename T> inline nearest_t<T> nearest(T v) { return {v}; }
template <typename T> inline std::ostream& operator<<(std::ostream& os, nearest_t<T> n) {
  write_nearest(os, n.v);
  return os;
}

}  // namespace aux

#endif
