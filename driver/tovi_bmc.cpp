// The program entry.
#include <cerrno>
#include <cstdlib>
#include <new>

#include "live_nodes.h"
#include "tovi_bmc.h"

namespace {

int runOsprelAsProgram(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__)
  // Under the leak checker a run that ends early (an error in the model, a
  // refused construct, an option error) frees what it held, as a harness's
  // runs do, so that whatever the checker reports at exit is a real leak.
  // Other builds leave that to the end of the process: freeing a run
  // stopped in the middle of a pass needs every node tracked, which would
  // cost each normal run time for nothing.
  tovi_frontend::endRunsByException();
  return runOsprelReleasing(argc, argv);
#else
  return runOsprel(argc, argv);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: the model file would otherwise take the free
  // descriptor 1 and receive the results.
  if (!standardOutputOpen()) {
    reportOutputFailure(EBADF);
    return kOutputFailedStatus;
  }
  watchResultsWrites();
  endRunsOnMemoryExhaustion();
  // An error end of the other builds leaves the process from the thread that
  // runs the model: the caches MPFR keeps for that thread are freed by that
  // exit.
  std::atexit(releaseMpfrCaches);
  try {
    return runOsprelAsProgram(argc, argv);
  } catch (const std::bad_alloc&) {
    // Thrown by a library itself rather than through the new-handler.
    endOnMemoryExhausted();
  }
}
