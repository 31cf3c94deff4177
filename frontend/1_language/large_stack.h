// Running a job on a thread with a stack the program reserves itself.
//
// The passes over a formula tree recurse once per level of the tree, and the
// constraints of a formula part form a chain as deep as the part is long, so
// a large model needs far more stack than the process's stack limit grants the
// main thread (a limit the user may not raise).  A thread's stack is reserved
// by the program and bound by no resource limit, so the whole run of a model
// goes onto one.
#ifndef OSPREL_LARGE_STACK_H
#define OSPREL_LARGE_STACK_H

#include <cstddef>
#include <functional>

namespace tovi_frontend {

// The stack reserved for a job: address space only, the pages are taken as
// the recursion first reaches them.
constexpr std::size_t kLargeStackBytes = std::size_t{16} << 30;

// Runs `job` on a new thread whose stack is kLargeStackBytes (or, where the
// system refuses that much address space, the largest half of it that it
// grants, down to 64 MiB) and returns its result once the thread has ended.
// The job starts under the caller's floating-point environment; an exception
// it throws is thrown again here.  Where no such thread can be made the job
// runs on the calling thread.
int runOnLargeStack(const std::function<int()>& job);

}  // namespace tovi_frontend

#endif
