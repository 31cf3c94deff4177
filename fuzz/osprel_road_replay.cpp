// Replays files through the whole-road fuzz entry point (osprel_road_fuzz.cpp)
// without libFuzzer: every file named, and every regular file of every
// directory named, in name order.  A file is read as the fuzzer reads an
// input: its first byte chooses the options, the rest is the model.  Ends
// with status 0 when every run ended normally or through its exit hook; a
// crash or a sanitizer report ends it otherwise.  `make test` runs it on
// fuzz/corpus, also in the sanitizer build.
//   osprel_road_replay fuzz/corpus [more files or directories]
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void collect(const std::string& path, std::vector<std::string>& files) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    std::cerr << "osprel_road_replay: cannot read " << path << std::endl;
    std::exit(2);
  }
  if (!S_ISDIR(info.st_mode)) {
    files.push_back(path);
    return;
  }
  std::vector<std::string> entries;
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      const std::string full = path + "/" + name;
      if (name[0] != '.' && stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) entries.push_back(full);
    }
    closedir(dir);
  }
  std::sort(entries.begin(), entries.end());
  files.insert(files.end(), entries.begin(), entries.end());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) collect(argv[i], files);
  if (files.empty()) {
    std::cerr << "osprel_road_replay: no input files" << std::endl;
    return 2;
  }
  LLVMFuzzerInitialize(&argc, &argv);
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::cerr << "replaying " << file << std::endl;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::cerr << "replayed " << files.size() << " files" << std::endl;
  return 0;
}
