#include "large_stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cfenv>
#include <exception>

namespace tovi_frontend {

namespace {

constexpr std::size_t kSmallestStackBytes = std::size_t{64} << 20;

struct Job {
  const std::function<int()>* body;
  std::fenv_t environment;
  int result;
  std::exception_ptr failure;
};

void* runJob(void* argument) {
  Job* job = static_cast<Job*>(argument);
  std::fesetenv(&job->environment);
  try {
    job->result = (*job->body)();
  } catch (...) {
    job->failure = std::current_exception();
  }
  return nullptr;
}

// Runs the job on a thread with a stack of `bytes`; false when the stack or
// the thread cannot be had.
bool runOnStackOf(std::size_t bytes, Job& job) {
  // No swap is reserved for the stack: only the pages the job touches are
  // ever backed.
  void* base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (base == MAP_FAILED) return false;
  // An overflow of the reservation must fault, not write below it: the lowest
  // page is inaccessible.
  const long page = sysconf(_SC_PAGESIZE);
  bool started = page > 0 && mprotect(base, static_cast<std::size_t>(page), PROT_NONE) == 0;
  pthread_attr_t attributes;
  pthread_t thread;
  if (started) {
    started = pthread_attr_init(&attributes) == 0;
    if (started) {
      started = pthread_attr_setstack(&attributes, base, bytes) == 0 &&
                pthread_create(&thread, &attributes, runJob, &job) == 0;
      pthread_attr_destroy(&attributes);
    }
  }
  if (started) pthread_join(thread, nullptr);
  munmap(base, bytes);
  return started;
}

}  // namespace

int runOnLargeStack(const std::function<int()>& job) {
  Job state{&job, {}, 0, nullptr};
  std::fegetenv(&state.environment);
  bool ran = false;
  for (std::size_t bytes = kLargeStackBytes; !ran && bytes >= kSmallestStackBytes; bytes /= 2) {
    ran = runOnStackOf(bytes, state);
  }
  if (!ran) return job();
  if (state.failure) std::rethrow_exception(state.failure);
  return state.result;
}

}  // namespace tovi_frontend
