/*
 * Writes the refusal line, flushes it so it is not lost, and ends the run with status 1 through
 * corvel_exit.
 */
#include "pass_refusal.h"
#include "corvel_parser.h"

#include <cstdlib>
#include <iostream>

namespace tovi_frontend {

void refuseConstruct(const char* message) {
  std::cout << message << "=>Terminating\n";
  std::cout.flush();
  corvel_exit(1);
}

}  // namespace tovi_frontend
