// The one way a formula pass refuses a construct it does not support.
#ifndef OSPREL_PASS_REFUSAL_H
#define OSPREL_PASS_REFUSAL_H

namespace tovi_frontend {

// Writes `message` (a whole line, such as "Visitor X is not supporting ...!!\n")
// and "=>Terminating\n" on standard output and ends the run with status 1, so
// that a caller can tell a refused model from a solved one.  The texts are
// matched by users' scripts: callers keep them exactly as they are.
[[noreturn]] void refuseConstruct(const char* message);

}  // namespace tovi_frontend

#endif
