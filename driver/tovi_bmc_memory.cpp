// The end of a run that runs out of memory: one line on standard error that
// says so and what the run was doing, status 3, and whatever was printed
// before kept.  It ends the process where the allocation failed, without
// unwinding: destructors and handlers on the way up would need memory
// themselves, and an exception passing a function that may not throw would
// abort with a core.  The texts are matched by users' scripts: they stay
// exactly as they are.
#include <gmp.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "tovi_bmc.h"

RunStage current_run_stage = RunStage::reading;

namespace {

void writeAll(const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDERR_FILENO, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

void* allocateOrEnd(size_t bytes) {
  void* p = std::malloc(bytes);
  if (p == nullptr && bytes > 0) endOnMemoryExhausted();
  return p;
}

void* reallocateOrEnd(void* old, size_t /*old_bytes*/, size_t bytes) {
  void* p = std::realloc(old, bytes);
  if (p == nullptr && bytes > 0) endOnMemoryExhausted();
  return p;
}

void release(void* p, size_t /*bytes*/) { std::free(p); }

}  // namespace

void endOnMemoryExhausted() {
  // Standard output goes through stdio (the streams stay synchronised with
  // it), so this keeps every result line already written.
  std::fflush(stdout);
  // Formatted into a buffer on the stack: nothing here may allocate.
  char line[160];
  int length = 0;
  const int64_t depth = current_bmc_depth_;
  switch (current_run_stage) {
    case RunStage::reading:
      length = std::snprintf(line, sizeof line, "Memory ran out while reading the model.\n");
      break;
    case RunStage::preprocessing:
      length = std::snprintf(line, sizeof line, "Memory ran out while preprocessing the model.\n");
      break;
    case RunStage::translating:
      length = std::snprintf(line, sizeof line, "Memory ran out while translating the model.\n");
      break;
    case RunStage::unwinding:
      length = std::snprintf(line, sizeof line, "Memory ran out while unwinding the model to depth %" PRId64 ".\n",
                             depth);
      break;
    case RunStage::solving:
      length = std::snprintf(line, sizeof line, "Memory ran out while solving depth %" PRId64 ".\n", depth);
      break;
  }
  if (length > 0) writeAll(line, static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : 0);
  _exit(kOutOfMemoryStatus);
}

void endRunsOnMemoryExhaustion() {
  std::set_new_handler(endOnMemoryExhausted);
  // MPFR allocates through GMP's functions, whose default reaction to a
  // failure is an abort.
  mp_set_memory_functions(allocateOrEnd, reallocateOrEnd, release);
}
