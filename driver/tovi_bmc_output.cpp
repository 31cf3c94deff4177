// The end of a run whose results cannot be written to standard output (a
// full disk, a closed descriptor, an I/O error): one line on standard error
// with the system's reason and kOutputFailedStatus, instead of a normal end
// that a script would read as success.  An error end keeps its own status
// and gets the same line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "tovi_bmc.h"

namespace {

// Matched by users' scripts: the text stays exactly as it is.
constexpr const char kOutputFailedText[] = "Writing the results to standard output failed: ";

// The reason (an errno value) of the first write to standard output that
// failed, or 0.
int first_failure = 0;

void noteFailure() {
  if (first_failure == 0) first_failure = errno != 0 ? errno : EIO;
}

// std::cout's buffer in the program.  It writes straight through stdio, as
// the stream synchronised with stdio does, and notes why the first failed
// write failed: the stream writes nothing after a failure, so by the time
// the run checks its output, errno has long been reused by other calls.
class ResultsBuffer : public std::streambuf {
 public:
  // False when the buffer was installed before.
  bool install() {
    if (original_ != nullptr) return false;
    original_ = std::cout.rdbuf(this);
    return true;
  }
  // At the end of the process the streams are flushed after the program's
  // own objects are gone: the stream gets its own buffer back first.
  ~ResultsBuffer() override {
    if (original_ != nullptr && std::cout.rdbuf() == this) std::cout.rdbuf(original_);
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
    if (std::putc(traits_type::to_char_type(c), stdout) != EOF) return c;
    noteFailure();
    return traits_type::eof();
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    const std::size_t written = std::fwrite(text, 1, static_cast<std::size_t>(count), stdout);
    if (written < static_cast<std::size_t>(count)) noteFailure();
    return static_cast<std::streamsize>(written);
  }
  int sync() override {
    if (std::fflush(stdout) == 0) return 0;
    noteFailure();
    return -1;
  }

 private:
  std::streambuf* original_ = nullptr;
};

ResultsBuffer results_buffer;

// Flushes standard output and tells whether any write to it failed; the
// reason is then in first_failure.
bool resultsLost() {
  // Without the program's buffer (a harness), a failure before this flush
  // is known by the flags alone; errno then gives its reason only when
  // nothing has run since.
  const int earlier = errno;
  if (std::fflush(stdout) != 0) {
    noteFailure();
  } else if (first_failure == 0 && (std::ferror(stdout) || std::cout.bad())) {
    errno = earlier;
    noteFailure();
  }
  return first_failure != 0;
}

bool failure_reported = false;

// An error end keeps its own status, but a message it wrote to standard
// output ("Couldn't open input file.", a syntax error) may be lost with the
// rest: the user learns that from standard error.  A normal end has checked
// its output before; a failure found then was reported already.
void reportLostOutputAtExit() {
  if (!failure_reported && resultsLost()) reportOutputFailure(first_failure);
}

}  // namespace

void watchResultsWrites() {
  if (results_buffer.install()) std::atexit(reportLostOutputAtExit);
}

bool standardOutputOpen() { return fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF; }

void reportOutputFailure(int reason) {
  failure_reported = true;
  std::fprintf(stderr, "%s%s.\n", kOutputFailedText, std::strerror(reason));
}

void checkResultsWritten() {
  if (!resultsLost()) return;
  reportOutputFailure(first_failure);
  endRun(kOutputFailedStatus);
}
