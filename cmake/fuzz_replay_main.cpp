// Replays a libFuzzer entry point without libFuzzer: every file (or every file in a folder)
// named on the command line, then a fixed series of pseudo-random inputs. Used by the gcc build
// so each fuzz target still runs in the ordinary test pass.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void runFile(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

int main(int argc, char **argv) {
  size_t files = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      for (const auto &e : std::filesystem::recursive_directory_iterator(p)) {
        if (e.is_regular_file()) {
          runFile(e.path());
          ++files;
        }
      }
    } else if (std::filesystem::exists(p)) {
      runFile(p);
      ++files;
    }
  }
  std::mt19937 rng(12345);
  for (int round = 0; round < 5000; ++round) {
    std::vector<uint8_t> bytes(rng() % 512);
    for (auto &b : bytes) b = static_cast<uint8_t>(rng());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("replayed %zu files and 5000 random inputs\n", files);
  return 0;
}
