// Helpers for the model-reading tests: run a parse in a child process (every
// input error ends the program) and collect its output and exit status, and
// print parse results compactly.
#ifndef OSPREL_TESTS_CORVEL_TEST_SUPPORT_H
#define OSPREL_TESTS_CORVEL_TEST_SUPPORT_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "corvel_parser.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace corvel_test {

struct RunResult {
  int status = -1;       // exit status, or -1 when the child did not exit normally
  std::string out;       // standard output
  std::string err;       // standard error
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs `body` in a child process with standard output and error captured.
// A body that returns ends the child with status 0.
inline RunResult runInChild(const std::function<void()>& body) {
  char out_name[] = "/tmp/corvel_test_outXXXXXX";
  char err_name[] = "/tmp/corvel_test_errXXXXXX";
  int out_fd = mkstemp(out_name);
  int err_fd = mkstemp(err_name);
  std::fflush(nullptr);
  std::cout.flush();
  std::cerr.flush();
  pid_t pid = fork();
  if (pid == 0) {
#if defined(__SANITIZE_ADDRESS__)
    // An input error ends the program in the middle of the parse, with the
    // partial result still held; that is no leak of a running program.
    __lsan_disable();
#endif
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    body();
    std::exit(0);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  RunResult r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  r.out = readFile(out_name);
  r.err = readFile(err_name);
  close(out_fd);
  close(err_fd);
  unlink(out_name);
  unlink(err_name);
  return r;
}

// Parses a model text in a child process; `inspect` runs on the result.
inline RunResult parseInChild(const std::string& text,
                              const std::function<void(tovi_frontend::CORVELParseTree&)>& inspect =
                                  nullptr) {
  return runInChild([&] {
    tovi_frontend::CORVELParseTree tree(text.c_str(), false, false);
    if (inspect) inspect(tree);
    std::cout.flush();
  });
}

inline std::string show(tovi_frontend::Node* node) {
  std::ostringstream s;
  tovi_frontend::Prettyprinter printer(&s);
  printer.print(node);
  return s.str();
}

// The bound list, one constraint per line.
inline std::string showBounds() {
  std::string r;
  for (tovi_frontend::Node* b : bounds) r += show(b) + "\n";
  return r;
}

}  // namespace corvel_test

#endif
