// Runs the driver's transfer, cancel, removal and power tests under many seeds of the kernel's
// interleaving mode and prints what it found. Not part of the test run; run it by hand:
//   jxusb9x_interleaving_stress [first seed] [number of seeds] [gtest flags...]
// A failing seed is repeated with JXUSB9X_INTERLEAVING_SEED=<seed> jxusb9x_tests --gtest_filter=<test>.
#include "driver_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class SeedPerRound : public ::testing::EmptyTestEventListener {
  public:
    explicit SeedPerRound(uint64_t first) : first_(first) {}
    void OnTestIterationStart(const ::testing::UnitTest &, int iteration) override {
        setInterleavingSeed(first_ + (uint64_t)iteration);
    }
    void OnTestEnd(const ::testing::TestInfo &test) override {
        tests_++;
        if (test.result()->Failed()) {
            std::string name = std::string(test.test_suite_name()) + "." + test.name();
            failures_.push_back("seed " + std::to_string(interleavingSeed()) + ": " + name);
            std::printf("FAILED  seed %llu  %s\n", (unsigned long long)interleavingSeed(), name.c_str());
        }
    }
    void OnTestIterationEnd(const ::testing::UnitTest &, int iteration) override {
        if ((iteration + 1) % 100 == 0)
            std::printf("%d seeds, %zu failures so far\n", iteration + 1, failures_.size());
    }
    size_t tests() const { return tests_; }
    const std::vector<std::string> &failures() const { return failures_; }

  private:
    uint64_t first_;
    size_t tests_ = 0;
    std::vector<std::string> failures_;
};

} // namespace

int main(int argc, char **argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    uint64_t first = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
    int count = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (first == 0)
        first = 1; // seed 0 is the mode switched off
    if (::testing::GTEST_FLAG(filter) == "*")
        ::testing::GTEST_FLAG(filter) = JXUSB9X_INTERLEAVED_SUITES;
    ::testing::GTEST_FLAG(repeat) = count;
    auto &listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
    auto *rounds = new SeedPerRound(first);
    listeners.Append(rounds);

    auto start = std::chrono::steady_clock::now();
    int result = RUN_ALL_TESTS();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("seeds %llu to %llu: %zu test runs, %zu failed, %llu things run at kernel call boundaries, "
                "%.1f s (%.1f ms per seed)\n",
                (unsigned long long)first, (unsigned long long)(first + (uint64_t)count - 1), rounds->tests(),
                rounds->failures().size(), (unsigned long long)interleavedRunsSoFar(), seconds,
                count > 0 ? seconds * 1000 / count : 0.0);
    for (auto &f : rounds->failures())
        std::printf("  %s\n", f.c_str());
    return result;
}
