#include "aux_constants.h"

#include "aux_rounding.h"

double threePiRounded(bool down) {
  return aux::mul(down ? aux::dir::down : aux::dir::up, 3.0, aux::pi_lower);
}

namespace {

// Runs before `main`: the upward product is computed for its side effect on
// the rounding mode only, so the program starts with upward rounding.
struct startup_constants {
  double three_pi_lower;
  startup_constants() {
    three_pi_lower = threePiRounded(/*down=*/true);
    (void)threePiRounded(/*down=*/false);
  }
};
startup_constants& startup() {
  static startup_constants s;
  return s;
}
const startup_constants& startup_instance = startup();

}  // namespace

namespace aux {
const double& pi_three_lower = startup().three_pi_lower;
}
