// Random traffic on a pipe pair: writes and reads (now and then at once) against a printer that answers
// just before, at or just after the time-out, hangs, stalls, takes part of a chunk or sends whole packets
// and falls silent; stops that are cancelled (one while a write is in flight), the device put to sleep
// between requests, an unplug at the end. Whatever the order the machine picks,
// every request ends within its time-out and recovery, a write reports exactly what the printer got, and
// the bytes reads return keep the order the printer sent them in.
#include "test_util.h"

#include <random>

namespace {

class Traffic {
  public:
    Traffic(Machine &m, ntsim::File *f, uint64_t seed) : m_(m), f_(f), rng_(seed) {}

    uint64_t pick(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(rng_); }

    void setTimeouts() {
        uint32_t t[8] = {(uint32_t)pick(2), 20 + (uint32_t)pick(200), (uint32_t)pick(2),
                         20 + (uint32_t)pick(200)};
        ASSERT_EQ(STATUS_SUCCESS, f_->ioctl(IOCTL_USBPRN_SET_TIMEOUTS, t, 32, nullptr, 0, nullptr));
        uint8_t out[32];
        ASSERT_EQ(STATUS_SUCCESS, f_->ioctl(IOCTL_USBPRN_GET_TIMEOUTS, nullptr, 0, out, 32, nullptr));
        readPerByte_ = le32(out), readConstant_ = le32(out + 4);
        writePerByte_ = le32(out + 8), writeConstant_ = le32(out + 12);
    }

    // A delay of the printer's answer around the time-out of a request of `length` bytes.
    uint64_t delayNear(uint64_t timeoutMs) {
        uint64_t t = timeoutMs * ntsim::kMs;
        switch (pick(5)) {
        case 0:
            return 0;
        case 1:
            return t - 1;
        case 2:
            return t;
        case 3:
            return t + 1;
        default:
            return pick(t);
        }
    }

    ntsim::RequestPtr startWrite(uint32_t length) {
        uint64_t timeout = writeConstant_ + (uint64_t)writePerByte_ * length;
        m_.printer.steps[0].clear();
        for (uint64_t i = 0, n = pick(4); i < n; i++) {
            ntsim::BulkStep s;
            s.delay = delayNear(timeout);
            switch (pick(6)) {
            case 0:
                s.hang = true;
                s.acceptBytes = (uint32_t)pick(4097);
                break;
            case 1:
                s.status = STATUS_UNSUCCESSFUL;
                s.acceptBytes = (uint32_t)pick(4097);
                break;
            case 2:
                s.status = (NTSTATUS)0xC0000185; // an I/O error
                s.acceptBytes = 0;
                break;
            default:
                break;
            }
            m_.printer.steps[0].push_back(s);
        }
        m_.printer.pairStatus[0] = pick(10) == 0 ? 0x0001 : 0x0000;
        write_ = std::make_unique<PageBuffer>(length, pick(4096));
        for (uint32_t i = 0; i < length; i++)
            write_->data()[i] = (uint8_t)pick(256);
        writeLength_ = length;
        receivedBefore_ = m_.printer.received[0].size();
        bound_ = std::max(bound_, timeout);
        return f_->writeAsync(write_->data(), length);
    }

    // A write cut short by a pending stop reports what moved, but leaves the pair's last count at 0 and
    // may report bytes with a failure.
    void checkWrite(const ntsim::RequestPtr &w, bool stopPending = false) {
        size_t got = m_.printer.received[0].size() - receivedBefore_;
        ASSERT_LE(got, writeLength_);
        EXPECT_EQ(std::vector<uint8_t>(write_->data(), write_->data() + got),
                  std::vector<uint8_t>(m_.printer.received[0].begin() + (long)receivedBefore_,
                                       m_.printer.received[0].end()));
        if (w->status == STATUS_SUCCESS || w->status == STATUS_TIMEOUT) {
            EXPECT_EQ(got, w->information) << "status " << std::hex << w->status;
            uint8_t last[4];
            if (f_->ioctl(IOCTL_USBPRN_GET_LAST_WRITE, nullptr, 0, last, 4, nullptr) == STATUS_SUCCESS) {
                EXPECT_EQ(stopPending ? 0 : w->information, le32(last));
            }
        } else if (stopPending) {
            EXPECT_LE(w->information, got) << "status " << std::hex << w->status;
        } else {
            EXPECT_EQ(0u, w->information) << "status " << std::hex << w->status;
        }
        m_.printer.steps[0].clear();
    }

    ntsim::RequestPtr startRead(uint32_t length) {
        uint64_t timeout = readConstant_ + (uint64_t)readPerByte_ * length;
        for (uint64_t i = 0, n = pick(3); i < n; i++) {
            ntsim::BulkStep s;
            size_t bytes = pick(3) == 0 ? 64 * pick(4) : pick(200);
            for (size_t b = 0; b < bytes; b++)
                s.data.push_back(next_++);
            sent_.insert(sent_.end(), s.data.begin(), s.data.end());
            s.delay = delayNear(timeout);
            if (pick(5) == 0)
                s.hang = true;
            else if (pick(8) == 0)
                s.status = STATUS_UNSUCCESSFUL;
            m_.printer.steps[1].push_back(s);
        }
        read_.assign(length, 0);
        bound_ = std::max(bound_, timeout);
        return f_->readAsync(read_.data(), length);
    }

    void checkRead(const ntsim::RequestPtr &r) {
        ASSERT_LE(r->information, read_.size());
        received_.insert(received_.end(), read_.begin(), read_.begin() + (long)r->information);
    }

    // Every request ends within its time-out, the recovery pause and the pipe reset.
    void finish(std::initializer_list<ntsim::RequestPtr> requests) {
        ntsim::advance((bound_ + 1000) * ntsim::kMs);
        for (auto &r : requests)
            EXPECT_TRUE(r->done) << "a request still in progress after its time-out";
        bound_ = 0;
    }

    // The bytes reads returned came in the order the printer sent them; some may have been dropped.
    void checkStream() const {
        size_t at = 0;
        for (uint8_t byte : received_) {
            while (at < sent_.size() && sent_[at] != byte)
                at++;
            ASSERT_LT(at, sent_.size()) << "a read returned bytes out of order or never sent";
            at++;
        }
    }

  private:
    Machine &m_;
    ntsim::File *f_;
    std::mt19937_64 rng_;
    uint32_t readPerByte_ = 0, readConstant_ = 0, writePerByte_ = 0, writeConstant_ = 0;
    std::unique_ptr<PageBuffer> write_;
    uint32_t writeLength_ = 0;
    size_t receivedBefore_ = 0;
    std::vector<uint8_t> read_, sent_, received_;
    uint8_t next_ = 1;
    uint64_t bound_ = 0;
};

} // namespace

class RandomTrafficTest : public DriverTest {
  protected:
    void run(uint64_t seed) {
        static const uint16_t modes[] = {0x0000, 0x0004, 0x0008};
        std::mt19937_64 setup(seed);
        m->printer.deviceFlags = modes[setup() % 3];
        ntsim::File *jx = startAndOpen(u"\\JX");
        ASSERT_NE(nullptr, jx);
        Traffic t(*m, jx, seed);
        t.setTimeouts();
        for (int op = 0; op < 12; op++) {
            switch (t.pick(7)) {
            case 0:
            case 1: {
                auto w = t.startWrite(1 + (uint32_t)t.pick(9000));
                t.finish({w});
                t.checkWrite(w);
                break;
            }
            case 2: {
                auto r = t.startRead(1 + (uint32_t)t.pick(300));
                t.finish({r});
                t.checkRead(r);
                break;
            }
            case 3: {
                auto w = t.startWrite(1 + (uint32_t)t.pick(9000));
                auto r = t.startRead(1 + (uint32_t)t.pick(300));
                t.finish({w, r});
                t.checkWrite(w);
                t.checkRead(r);
                break;
            }
            case 4: {
                // A stop is asked for while a write is in flight: it waits for the write, then is cancelled.
                auto w = t.startWrite(1 + (uint32_t)t.pick(9000));
                ntsim::advance(t.pick(50) * ntsim::kMs);
                EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_QUERY_STOP_DEVICE));
                EXPECT_TRUE(w->done);
                t.checkWrite(w, true);
                EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_CANCEL_STOP_DEVICE));
                t.finish({w});
                break;
            }
            case 5:
                // The device is put to sleep; the next request wakes it.
                EXPECT_EQ(STATUS_SUCCESS, ntsim::devicePowerIrp(m->printer, IRP_MN_SET_POWER, PowerDeviceD3));
                break;
            default:
                ASSERT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_QUERY_STOP_DEVICE));
                ASSERT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_CANCEL_STOP_DEVICE));
                break;
            }
        }
        t.checkStream();
        if (t.pick(2) == 0) {
            // Unplugged with a write and a read in flight.
            auto w = t.startWrite(1 + (uint32_t)t.pick(9000));
            auto r = t.startRead(1 + (uint32_t)t.pick(300));
            ntsim::advance(t.pick(300) * ntsim::kMs);
            m->printer.surpriseRemove();
            EXPECT_EQ(STATUS_SUCCESS, ntsim::pnp(m->printer, IRP_MN_SURPRISE_REMOVAL));
            EXPECT_EQ(STATUS_SUCCESS, m->remove());
            EXPECT_TRUE(w->done);
            EXPECT_TRUE(r->done);
        }
    }
};

TEST_F(RandomTrafficTest, RequestsEndInTimeAndReportWhatMoved) {
    // Without interleavings a fixed set of scenarios; with them the scenario the seed draws.
    if (interleavingSeed() != 0) {
        run(interleavingSeed());
        return;
    }
    for (uint64_t seed = 1; seed <= 16; seed++) {
        SCOPED_TRACE("scenario " + std::to_string(seed));
        m->shutdown();
        EXPECT_EQ("", m->problems());
        m = std::make_unique<Machine>();
        run(seed);
    }
}
