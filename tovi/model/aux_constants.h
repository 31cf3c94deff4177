// Interval constants of pi, shared by every module that reduces angles.
// Each lower constant lies below the true value and each upper one above it.
#ifndef OSPREL_AUX_CONSTANTS_H
#define OSPREL_AUX_CONSTANTS_H

namespace aux {

constexpr double pi_lower = 0x1.921fb54442d18p+1;        // 3.1415926535897931
constexpr double pi_upper = 0x1.921fb54442d19p+1;        // next double above
constexpr double pi_twice_lower = 0x1.921fb54442d18p+2;  // 2 * pi_lower, exact
constexpr double pi_twice_upper = 0x1.921fb54442d19p+2;
constexpr double pi_half_lower = 0x1.921fb54442d18p+0;   // pi_lower / 2, exact
constexpr double pi_half_upper = 0x1.921fb54442d19p+0;

// 3 * pi_lower rounded downward; computed by the start-up initialiser, which
// leaves upward rounding in force before `main` runs.
extern const double& pi_three_lower;

}  // namespace aux

// 3 * pi from the rounded-down double of pi, with the rounding mode set
// downward (`down` true) or upward; the mode stays set.
double threePiRounded(bool down);

#endif
