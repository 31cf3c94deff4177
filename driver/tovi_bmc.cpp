// The program entry.
#include "tovi_bmc.h"

int main(int argc, char** argv) { return runOsprel(argc, argv); }
