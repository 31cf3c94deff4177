/*
 * Prints the message, appends "=>Terminating", flushes the output, then exits with status 1.
 */
#include "pass_refusal.h"

#include <cstdlib>
#include <iostream>

namespace tovi_frontend {

void refuseConstruct(const char* message) {
  std::cout << message << "=>Terminating\n";
  std::cout.flush();
  std::exit(1);
}

}  // namespace tovi_frontend
