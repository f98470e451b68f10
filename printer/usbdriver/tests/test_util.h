// Shared pieces of the driver's tests.
#pragma once

#include "driver_fixture.h"

#include <gtest/gtest.h>

// Runs a test against a fresh simulated machine, then shuts it down and fails if it recorded
// problems. A test that replaces m must shut the old one down itself, since TearDown reaches only
// the last.
class DriverTest : public ::testing::Test {
  protected:
    std::unique_ptr<Machine> m = std::make_unique<Machine>();
    void TearDown() override {
        m->shutdown();
        EXPECT_EQ("", m->problems());
    }
    ntsim::File *startAndOpen(const std::u16string &name) {
        EXPECT_EQ(STATUS_SUCCESS, m->addAndStart());
        NTSTATUS status;
        ntsim::File *f = m->open(name, &status);
        EXPECT_EQ(STATUS_SUCCESS, status);
        return f;
    }
    size_t bulkCount(int pipe) const { return m->printer.bulkLengths(pipe).size(); }
    std::vector<ntsim::UsbLogEntry> vendor(uint8_t request) const {
        std::vector<ntsim::UsbLogEntry> out;
        for (auto &e : m->printer.entries(ntsim::UsbLogEntry::Vendor)) {
            if (e.request == request)
                out.push_back(e);
        }
        return out;
    }
};

// i * 7 alone repeats every 256 bytes; adding i >> 8 makes neighbouring blocks differ, so data
// shifted by a 4096-byte chunk is noticed.
inline std::vector<uint8_t> pattern(size_t n, uint8_t seed = 1) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = (uint8_t)(seed + i * 7 + (i >> 8));
    return v;
}

// A buffer that starts `offset` bytes into a page.
class PageBuffer {
  public:
    PageBuffer(size_t size, size_t offset) : storage_(size + offset + 4096) {
        auto base = reinterpret_cast<uintptr_t>(storage_.data());
        // Rounding up skips at most 4095 bytes, which the extra 4096 in storage_ cover.
        data_ = reinterpret_cast<uint8_t *>(((base + 4095) & ~(uintptr_t)4095) + offset);
    }
    uint8_t *data() { return data_; }

  private:
    std::vector<uint8_t> storage_;
    uint8_t *data_;
};
