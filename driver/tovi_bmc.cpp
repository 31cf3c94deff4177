#include <iostream>

#include "aux_constants.h"

int main(int, char**) {
  // Touch the start-up constants so their initialiser is linked in and the
  // program enters with upward rounding in force.
  (void)aux::pi_three_lower;
  std::cout << "This is Osprel " << "1.0" << "." << std::endl << std::endl;
  return 0;
}
