// Recalls a settings file into the simulated controller while one of its internal EEPROM cells never
// takes its value (the controller acknowledges the write and keeps the old byte), and prints how the job
// ended: its two status lines, the tries it counted, how often the cell was written, and whether register
// 131 has its control mode back. It runs on the program's fake clock in steps of the scheduler's 16 ms,
// so the minutes a prosthetist would wait pass in a moment; the simulated time is printed as well.
//
//   recall_fault <folder> [<cell, hexadecimal, default 0110>]
//
// Exit status 0 when the job ended with a failure within its tries and register 131 restored; 1 when it
// did not; 2 when it could not be set up.
#include "DemoCorlan2Start.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_FullSettings.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_SysClock.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "shell/CSRC_HookWiring.h"
#include "storage/CSRC_AppEnvMgr.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

constexpr uint32_t K_STEP_MS = 16;       // the scheduler's tick
constexpr long K_MAX_STEPS = 2'000'000L; // about nine hours of simulated time: far beyond any limit
constexpr const char* K_FILE = "patient.fsgf";

std::map<const void*, std::string> gStatus;
int gButtons[4];

void Fail(const char* what) {
    std::fprintf(stderr, "recall_fault: %s\n", what);
    std::exit(2);
}

BUTTON* Button(int i) {
    return reinterpret_cast<BUTTON*>(&gButtons[i]); // never drawn: only its identity counts
}

std::string Status(int i) {
    return gStatus[Button(i)];
}

// Steps the job as the scheduler does; `each` runs after every step. The last step's result, or -1 when
// the job was still running after K_MAX_STEPS.
template <typename STEP, typename EACH> int RunJob(STEP step, EACH each) {
    int result = 1;
    for (long n = 0; n < K_MAX_STEPS; ++n) {
        if (step(K_FSOP_RUNNING) != 1) return result;
        SysClockAdvance(K_STEP_MS);
        result = step(K_FSJOB_STEP);
        each();
    }
    return -1;
}

int StoreStep(int op) {
    return FullSettingsStoreJob(op, 0, nullptr, 0, 0);
}

int RecallStep(int op) {
    return FullSettingsRecallJob(op, 0, nullptr);
}

void Fill(int seed) {
    for (int a = K_INT_EEPROM_ADDR_FIRST; a <= K_INT_EEPROM_ADDR_LAST; ++a)
        SimNodeMap[size_t(a)] = static_cast<unsigned char>(a * seed);
    for (int a = 0x400; a <= 0x4FF; ++a)
        GLBL_SimNode.extEEPROM[size_t(a)] = static_cast<unsigned char>(a * (seed + 6));
}

} // namespace

int main(int argc, char** argv) {
    WireLayerHooks();
    if (argc < 2) Fail("usage: recall_fault <folder> [<cell, hexadecimal>]");
    const int cell = argc > 2 ? int(std::strtol(argv[2], nullptr, 16)) : 0x110;
    if (cell < K_INT_EEPROM_ADDR_FIRST || cell > K_INT_EEPROM_ADDR_LAST)
        Fail("the cell must lie in the internal EEPROM, 0101 to 01B0");
    if (chdir(argv[1]) != 0) Fail("cannot enter the folder");
    SetMessageBoxHook([](const std::string& text, const std::string& caption, unsigned) -> int {
        std::printf("message box \"%s\": %s\n", caption.c_str(), text.c_str());
        return IDOK;
    });
    for (const char* name : {K_DEVCAPS_FILE, "CL2EEADR.INI"}) {
        std::ifstream in(std::string(KELVANE_DATA_DIR) + "/" + name, std::ios::binary);
        if (!in) Fail("cannot read the installed data files");
        std::ofstream(name, std::ios::binary) << in.rdbuf();
    }
    char* cwd = getcwd(nullptr, 0);
    SetProgramFolderForTests(cwd);
    std::free(cwd);
    GLBL_AppEnvMgr.InitProgramFolder();
    GLBL_FsgfCalls.SetButtonText = [](BUTTON* button, const char* text) {
        gStatus[button] = text ? text : "";
        return 1;
    };

    // A Corlan 2 hand/wrist controller in demo mode, as the program starts it.
    StartDemoCorlan2OnFakeClock();
    SimNodeExecutePacket(nullptr);
    SimReplyLength = 0;
    for (int i = 0; i < 4; ++i) {
        FullSettingsStoreJob(K_FSOP_STATUS_BUTTON, K_FS_BTN_LINE1 - i, Button(i), 0, 0);
        FullSettingsRecallJob(K_FSOP_STATUS_BUTTON, K_FS_BTN_LINE1 - i, Button(i));
    }

    // The fitting to recall, stored from the controller by the program's own store job.
    Fill(7);
    FullSettingsStoreJob(K_FSOP_STORE_FILE, 0, K_FILE, 0, 0);
    if (FullSettingsStoreJob(K_FSOP_START, 0, nullptr, 0, 0) != 1) Fail("the store did not start");
    if (RunJob(StoreStep, [] {}) != 1) Fail("the store failed");

    // Other settings in the controller, and the cell that keeps its old byte whatever is written to it.
    Fill(3);
    GLBL_SimNode.faults.stuckCell = cell;
    const int mode131 = SimNodeMap[131];
    int writes = 0;
    bool modeCleared = false;
    GLBL_SimNode.requests.clear();
    const uint32_t start = GetMsTickCount();
    FullSettingsRecallJob(K_FSOP_RECALL_FILE, 0, K_FILE);
    if (FullSettingsRecallJob(K_FSOP_START, 0, nullptr) != 1) Fail("the recall did not start");
    const int result = RunJob(RecallStep, [&] {
        for (const SIM_REQUEST& r : GLBL_SimNode.requests)
            writes += r.command == 'J' && r.d[0] == cell - K_INT_EEPROM_ADDR_FIRST;
        GLBL_SimNode.requests.clear();
        if ((SimNodeMap[131] & 0x0F) == 0) modeCleared = true;
    });
    const double seconds = MsElapsed(start, GetMsTickCount()) / 1000.0;
    const bool ended = result >= 0;
    const bool restored = SimNodeMap[131] == mode131;

    std::printf("recall of %s into a controller whose internal EEPROM cell 0x%04X never takes its value\n",
                K_FILE, cell);
    std::printf("ended:         %s after %.1f s of simulated time\n", ended ? "yes" : "NO", seconds);
    std::printf("outcome:       %s\n", !ended ? "still running" : result == 1 ? "success" : "failure");
    std::printf("line 1:        \"%s\"\n", Status(0).c_str());
    std::printf("line 2:        \"%s\"\n", Status(1).c_str());
    std::printf("tries:         %d (the recall's limit is 50)\n",
                FullSettingsRecallJob(K_FSOP_TRIES, 0, nullptr));
    std::printf("cell written:  %d times\n", writes);
    std::printf("register 131:  0x%02X before, mode bits %s during the job, 0x%02X after: %s\n", mode131,
                modeCleared ? "cleared" : "kept", SimNodeMap[131], restored ? "restored" : "NOT RESTORED");
    return ended && result == 0 && restored ? 0 : 1;
}
