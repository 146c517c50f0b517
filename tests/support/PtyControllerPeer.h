// A controller on the far side of a pseudo-terminal. A child process runs the simulated controller of one
// product and answers the command packets that arrive on the master side, streaming at about the rate a
// 19200-baud line carries, so the program reaches it through the real serial driver and termios. Being a
// separate process, the controller shares none of the program's globals. Every byte it receives is
// passed back to the test through a pipe.
#pragma once

#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_SysClock.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screens/CSRC_ProgramStartUp.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class PtyControllerPeer {
public:
    PtyControllerPeer() = default;
    PtyControllerPeer(const PtyControllerPeer&) = delete;
    PtyControllerPeer& operator=(const PtyControllerPeer&) = delete;
    ~PtyControllerPeer() { Stop(); }

    // Starts the controller of a control system and controller kind; false when no pseudo-terminal or
    // process could be had. Call it while the program clock is the real one.
    bool Start(int controlSystem, int controller) {
        int slave = -1;
        char name[128] = {};
        // Raw from the start: a line that echoes would hand the controller its own frames back before
        // the driver has opened the port.
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master_, &slave, name, &raw, nullptr) != 0) return false;
        close(slave);
        slavePath_ = name;
        int log[2];
        if (pipe(log) != 0) return false;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(0);
            close(log[0]);
            RunController(controlSystem, controller, log[1]);
            _exit(0);
        }
        close(log[1]);
        log_ = log[0];
        fcntl(log_, F_SETFL, fcntl(log_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    const std::string& SlavePath() const { return slavePath_; }

    // The bytes the controller has received so far.
    const std::vector<uint8_t>& Received() {
        uint8_t buffer[512];
        ssize_t n;
        while ((n = read(log_, buffer, sizeof buffer)) > 0)
            received_.insert(received_.end(), buffer, buffer + n);
        return received_;
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (master_ >= 0) close(master_);
        if (log_ >= 0) close(log_);
        master_ = log_ = -1;
    }

private:
    static bool IsCommandPacket(const uint8_t* p) {
        unsigned sum = 0;
        for (int i = 3; i < 10; ++i)
            sum += p[i];
        return p[11] == (sum & 0xFF) && p[10] == 255 - (sum & 0xFF);
    }

    void SendReply() {
        if (SimReplyLength > 0) {
            const ssize_t n = write(master_, SimReplyBuffer, size_t(SimReplyLength));
            (void)n;
        }
        SimReplyLength = 0;
    }

    // The child's life: packets in, replies out, and a stream frame every 20 ms while the line is idle.
    void RunController(int controlSystem, int controller, int logFd) {
        GLBL_DemoMode = 0; // the simulator is the controller here, not a stand-in inside the program
        GLBL_CommPortIdx = K_NO_VALUE;
        GLBL_PumpMsgsInDelays = 0;
        SysClockUseReal();
        // A frame that finds the line full is lost, as on a real line; the controller never stalls.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        GLBL_ControlSystem = controlSystem;
        GLBL_ActiveController = controller;
        SelectFamilyBytes(controlSystem == K_CTRL_SYSTEM_VANTOR_ARM ? K_VANTOR_ARM_CONTROLLER : controller);
        SimNodeResetState();
        SimNodePower(K_SIM_START);
        std::vector<uint8_t> in;
        auto lastStream = std::chrono::steady_clock::now();
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 5) > 0) {
                uint8_t buffer[256];
                const ssize_t n = read(master_, buffer, sizeof buffer);
                if (n > 0) {
                    in.insert(in.end(), buffer, buffer + n);
                    const ssize_t logged = write(logFd, buffer, size_t(n));
                    (void)logged;
                } else if (n < 0 && errno == EIO) {
                    // No one holds the line open just now: wait for the next open.
                    usleep(5000);
                }
            }
            while (in.size() >= 12) {
                if (!IsCommandPacket(in.data())) {
                    in.erase(in.begin());
                    continue;
                }
                SimNodeExecutePacket(in.data());
                SendReply();
                in.erase(in.begin(), in.begin() + 12);
            }
            const auto now = std::chrono::steady_clock::now();
            if (now - lastStream >= std::chrono::milliseconds(20)) {
                lastStream = now;
                SimNodeExecutePacket(nullptr);
                SendReply();
            }
        }
    }

    int master_ = -1;
    int log_ = -1;
    pid_t pid_ = -1;
    std::string slavePath_;
    std::vector<uint8_t> received_;
};
