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

// Whether the rounding controls (on x86-64 both the x87 and the SSE one)
// already hold the mode `d`.  Reading them costs a fraction of a switch, and
// a switch to the mode in force changes nothing, so the setters skip it.
inline bool rounding_is(dir d) {
#if defined(__x86_64__)
  // Rounding-control field: bits 10-11 of the x87 control word, bits 13-14
  // of MXCSR; 0 nearest, 1 down, 2 up.
  const unsigned want = d == dir::down ? 1u : d == dir::up ? 2u : 0u;
  unsigned short cw;
  unsigned csr;
  asm volatile("fnstcw %0" : "=m"(cw));
  asm volatile("stmxcsr %0" : "=m"(csr));
  return ((cw >> 10) & 3u) == want && ((csr >> 13) & 3u) == want;
#else
  return std::fegetround() == (d == dir::down ? FE_DOWNWARD : d == dir::up ? FE_UPWARD : FE_TONEAREST);
#endif
}

inline void set_rounding(dir d) {
  if (rounding_is(d)) return;
  std::fesetround(d == dir::down ? FE_DOWNWARD : d == dir::up ? FE_UPWARD : FE_TONEAREST);
}
inline void round_down() { set_rounding(dir::down); }
inline void round_up() { set_rounding(dir::up); }
inline void round_nearest() { set_rounding(dir::nearest); }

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

// Downward results while the mode is upward.  For every operation and all
// operands, rounding down gives the negation of rounding the negated exact
// result up: round_down(a op b) == -round_up(-(a op b)).  Negation is exact
// and raises no flag, so signed zeros, infinities, subnormals, overflow to the
// largest double and the exception flags all come out exactly as under
// downward rounding; only the sign bit of a NaN may differ.  A kernel that
// needs both directions so switches the mode once, to upward.
// Precondition: rounding_is(dir::up).
template <typename T> inline T add_down_in_up(T a, T b) {
  a = opaque(-a); b = opaque(-b);
  return -opaque(a + b);
}
template <typename T> inline T sub_down_in_up(T a, T b) {
  a = opaque(a); b = opaque(b);
  return -opaque(b - a);
}
template <typename T> inline T mul_down_in_up(T a, T b) {
  a = opaque(-a); b = opaque(b);
  return -opaque(a * b);
}
template <typename T> inline T div_down_in_up(T a, T b) {
  a = opaque(-a); b = opaque(b);
  return -opaque(a / b);
}
// The upward counterparts, with the same compiler barrier.
template <typename T> inline T add_in_up(T a, T b) {
  a = opaque(a); b = opaque(b);
  return opaque(a + b);
}
template <typename T> inline T sub_in_up(T a, T b) {
  a = opaque(a); b = opaque(b);
  return opaque(a - b);
}
template <typename T> inline T mul_in_up(T a, T b) {
  a = opaque(a); b = opaque(b);
  return opaque(a * b);
}
template <typename T> inline T div_in_up(T a, T b) {
  a = opaque(a); b = opaque(b);
  return opaque(a / b);
}

// Directed square and square root in any rounding mode, without switching
// it.  The result in the mode in force is the wanted directed result or its
// neighbour, and the exact error term, from one fused multiply-add, tells
// which: v*v - h for a square h, v - s*s for a root s.  The error term is
// exact only where nothing underflows or overflows, so these take arguments
// well inside the normal range and return false for any other (a NaN
// included), leaving it to a multiple-precision routine.  Equal, bit for
// bit, to the correctly rounded result in the direction asked for.
inline bool square_directed(double v, bool down, double& out) {
  const double m = std::fabs(v);
  if (!(m >= 0x1p-480 && m <= 0x1p510)) return false;
  const double h = opaque(opaque(m) * opaque(m));
  const double err = std::fma(m, m, -h);  // m*m - h
  if (down)
    out = err < 0 ? std::nextafter(h, 0.0) : h;
  else
    out = err > 0 ? std::nextafter(h, HUGE_VAL) : h;
  return true;
}
inline bool sqrt_directed(double v, bool down, double& out) {
  if (!(v >= 0x1p-960 && v <= 0x1p1020)) return false;
  const double s = opaque(std::sqrt(opaque(v)));
  const double err = std::fma(-s, s, v);  // v - s*s
  if (down)
    out = err < 0 ? std::nextafter(s, 0.0) : s;
  else
    out = err > 0 ? std::nextafter(s, HUGE_VAL) : s;
  return true;
}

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
