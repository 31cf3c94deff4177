// Switchable output channels of the strong satisfaction check.  Every trace
// and diagnostic of the check goes through a channel that is bound to
// standard output and disabled; a caller that wants to follow the check
// (a test, a debugging session) enables the one channel it needs.
#ifndef OSPREL_STRONGSAT_OUTPUT_H
#define OSPREL_STRONGSAT_OUTPUT_H

#include <cassert>
#include <iostream>

namespace strongsat {

struct ostream_wrapper {
  std::ostream& os;  // where the channel writes once enabled
  bool enabled;      // nothing is written while false

  explicit ostream_wrapper(std::ostream& o = std::cout, bool on = false) : os(o), enabled(on) {}
  std::ostream& get_stream() {
    assert(enabled);
    return os;
  }
};

}  // namespace strongsat

#endif
