// The termios layer under the serial driver, used from two threads at once: the port scan's worker probes
// ports while the GUI thread opens and serves its own.
#include "platform/CSRC_SerialPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Owns the master end of a pseudo terminal, whose slave path stands in for a serial device. The
// destructor closes the descriptor, so copying is deleted: two owners would close the same number
// twice.
class PtyPair {
public:
    PtyPair() {
        int slave = -1;
        char name[128] = {};
        termios raw{};
        cfmakeraw(&raw);
        // On failure the path stays empty, which is what the tests assert on before they use it.
        if (openpty(&master_, &slave, name, &raw, nullptr) != 0) return;
        // Only the name is needed from here on, since the driver opens the device by path. The
        // master stays open so that this path keeps existing.
        close(slave);
        path_ = name;
    }
    ~PtyPair() {
        if (master_ >= 0) close(master_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;
    const std::string& Path() const { return path_; }

private:
    int master_ = -1;
    std::string path_;
};

// Maps COM1.. onto the given devices for one test.
class PortMapScope {
public:
    // Two paths give "COM1=<first>;COM2=<second>;". The tests address the same ports by index from
    // 0, so index 0 is COM1.
    explicit PortMapScope(const std::vector<std::string>& paths) {
        std::string map;
        for (size_t i = 0; i < paths.size(); ++i)
            map += "COM" + std::to_string(i + 1) + "=" + paths[i] + ";";
        setenv("KELVANE_SERIAL_PORTS", map.c_str(), 1);
    }
    ~PortMapScope() { unsetenv("KELVANE_SERIAL_PORTS"); }
};

} // namespace

TEST(SerialPortThreads, PortsOpenedUsedAndClosedFromSeveralThreadsAtOnceKeepTheirState) {
    constexpr int K_THREADS = 4;
    constexpr int K_ROUNDS = 1500;
    std::vector<PtyPair> ptys(K_THREADS);
    std::vector<std::string> paths;
    for (const auto& p : ptys) {
        ASSERT_FALSE(p.Path().empty());
        paths.push_back(p.Path());
    }
    PortMapScope map(paths);
    SerialPortOs* os = GetSerialPortOs();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < K_THREADS; ++t) {
        threads.emplace_back([os, t, &failures] {
            for (int round = 0; round < K_ROUNDS; ++round) {
                // Each thread uses its own port index, so a failed open cannot come from two
                // threads competing for one device.
                const int h = os->Open(t, true, false);
                if (h < 0) {
                    ++failures;
                    continue;
                }
                SERIAL_TIMEOUTS timeouts;
                // The value differs per thread, 1 for thread 0 up to 4 for thread 3, so settings
                // mixed up between ports show in the read-back.
                timeouts.readTotalConstant = uint32_t(1 + t);
                SERIAL_TIMEOUTS back;
                // Starting at 1 means the check for 0 passes only if ClearErrors really wrote the
                // count.
                uint32_t errors = 0, waiting = 1;
                const bool ok = os->SetTimeouts(h, timeouts) && os->GetTimeouts(h, &back) &&
                                back.readTotalConstant == timeouts.readTotalConstant &&
                                os->ClearErrors(h, &errors, &waiting) && waiting == 0;
                if (!ok) ++failures;
                if (!os->Close(h)) ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

// The error of a failed call belongs to the thread that made it, as the operating system keeps it.
TEST(SerialPortThreads, EachThreadReadsTheErrorOfItsOwnFailedCall) {
    PtyPair pty;
    ASSERT_FALSE(pty.Path().empty());
    PortMapScope map({pty.Path(), "/dev/kelvane-no-such-port"});
    SerialPortOs* os = GetSerialPortOs();
    // Holding COM1 makes the second open of it below fail with EBUSY.
    const int held = os->Open(0, false, false);
    ASSERT_GE(held, 0);

    // Orders the two failures: the worker fails first and sets 1, this thread then fails
    // differently and sets 2, and only then does the worker read its error again.
    std::atomic<int> step{0};
    int workerError = 0;
    std::thread worker([&] {
        if (os->Open(1, false, false) < 0) workerError = os->LastError();
        step = 1;
        while (step != 2)
            std::this_thread::yield();
        // Replaces the value read before the handshake. The main thread looks at it only after
        // join, so a plain int is enough.
        workerError = os->LastError();
    });
    while (step != 1)
        std::this_thread::yield();
    EXPECT_LT(os->Open(0, false, false), 0) << "the port is held";
    const int ownError = os->LastError();
    step = 2;
    worker.join();
    os->Close(held);
    EXPECT_EQ(ownError, EBUSY);
    EXPECT_EQ(workerError, ENOENT) << "the other thread's failure replaced this thread's error";
}
