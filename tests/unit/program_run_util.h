// Whole runs of the built program on a model text, and printed decimals read
// back as exact rationals: shared by the tests that hold a run's printed
// intervals against exact answers.
#ifndef OSPREL_PROGRAM_RUN_UTIL_H
#define OSPREL_PROGRAM_RUN_UTIL_H

#include <gmpxx.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace program_run {

// Runs the program on `model` with `args` and returns what it wrote to
// standard output and error; `status` receives the exit status, or -1 for an
// abnormal end.  CTest runs test processes side by side, so each writes a
// model file of its own (`tag` and the process id name it).
inline std::string runOnModel(const std::string& model, const std::string& args, const std::string& tag,
                              int& status) {
  const std::string path =
      std::string(::testing::TempDir()) + tag + "_model_" + std::to_string(getpid()) + ".crv";
  std::ofstream(path) << model;
  const std::string cmd = std::string(OSPREL_BINARY) + " --i " + path + " " + args + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  const int raw = pclose(pipe);
  std::remove(path.c_str());
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// A printed decimal ("0.75", "1") as the exact rational it denotes.
inline mpq_class decimalToRational(const std::string& text) {
  const size_t point = text.find('.');
  if (point == std::string::npos) return mpq_class(text, 10);
  mpq_class r(text.substr(0, point) + text.substr(point + 1) + "/1" + std::string(text.size() - point - 1, '0'), 10);
  r.canonicalize();
  return r;
}

// The first interval "[low,up]" of a line, as exact rationals; false when
// the line holds none.
inline bool bracketedInterval(const std::string& line, mpq_class& low, mpq_class& up) {
  const size_t open = line.find('[');
  const size_t comma = line.find(',', open);
  const size_t close = line.find(']', comma);
  if (open == std::string::npos || close == std::string::npos) return false;
  low = decimalToRational(line.substr(open + 1, comma - open - 1));
  up = decimalToRational(line.substr(comma + 1, close - comma - 1));
  return true;
}

// The interval of the last "Probability of satisfaction in" line of a run's
// output, as exact rationals; false when the output holds no such line.
inline bool printedProbability(const std::string& out, mpq_class& low, mpq_class& up) {
  const std::string key = "Probability of satisfaction in";
  size_t line = out.rfind("\n" + key);
  if (line == std::string::npos && out.compare(0, key.size(), key) != 0) return false;
  line = line == std::string::npos ? 0 : line + 1;
  return bracketedInterval(out.substr(line, out.find('\n', line) - line), low, up);
}

// The exact value of a quantifier prefix over its matrix: each element of
// `prefix` has a `kind` ('E' takes the greatest value of its branches, 'A'
// the least, 'R' their mean), its `values` and, for 'R', their probabilities
// `probs` as decimals; `holds(q)` says whether the matrix holds for the
// values q of the whole prefix.  q holds the values chosen so far.
template <class Prefix, class Holds>
mpq_class prefixValue(const Prefix& prefix, std::vector<int>& q, const Holds& holds) {
  if (q.size() == prefix.size()) return holds(q) ? 1 : 0;
  const auto& v = prefix[q.size()];
  mpq_class result = v.kind == 'A' ? 1 : 0;
  for (size_t k = 0; k < v.values.size(); ++k) {
    q.push_back(v.values[k]);
    const mpq_class sub = prefixValue(prefix, q, holds);
    q.pop_back();
    if (v.kind == 'E' && sub > result) result = sub;
    if (v.kind == 'A' && sub < result) result = sub;
    if (v.kind == 'R') result += decimalToRational(v.probs[k]) * sub;
  }
  return result;
}

}  // namespace program_run

#endif
