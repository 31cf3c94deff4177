// libFuzzer target for the scanner and the parser: any byte string is read as
// a model text.  An input error, which ends the program in a normal run, is
// turned into an exception here so that one process can read many inputs;
// the nodes of a refused model are freed and the tables emptied after each
// input.  Crashes, failed assertions, sanitizer reports and leaks are what
// this target looks for.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "corvel_parser.h"
#include "live_nodes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tovi_frontend::endRunsByException();
  // The messages about refused models would only slow the run down.
  int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd >= 0) dup2(null_fd, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    tovi_frontend::CORVELParseTree tree(text.c_str(), false, (size % 2) == 1);
    tree.printTree(false);
  } catch (const tovi_frontend::RunEnded&) {
    tovi_frontend::deleteLiveNodes();
    tovi_frontend::CORVELParseTree::clearTables();
  }
  direct_mode = false;
  return 0;
}
