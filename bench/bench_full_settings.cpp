// Full-settings store and recall of the shipped address tables (Corlan 2: 432 cells; K9 arm: 864) against
// the simulated controller behind a modelled 19200-baud line, stepped as the scheduler steps the job (one
// step per 16-ms tick, and the store screen's own receive pump in each tick).
//
// The program's side runs its real serial driver and receive path (no demo shortcut); the controller's
// side is the simulated controller, which here only ever sees bytes that the line has carried: a command
// packet takes effect when its last byte has arrived, and every frame it sends is composed when it starts
// on the line and reaches the program byte by byte at the line's rate. As a controller does, it sends a
// frame after each command and, while the line is otherwise idle, one every 20 ms. Time is the program's
// fake clock, so a job of minutes runs in well under a second.
//
// Each case reports (simulated) seconds, the Part's named waits for that job run without a single repeat
// (the pacing after each request, write, EEPROM write, guard packet, controller switch and reset), the
// line time (each command's 12 bytes and the frame that answers it), the share of the run spent in named
// waits, and the run's time over named waits plus line time (the goal is at most 1.5).
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_FullSettings.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_SerialPort.h"
#include "platform/CSRC_SysClock.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "storage/CSRC_AppEnvMgr.h"
#include "storage/CSRC_SettingsStorage.h"
#include "storage/CSRC_TextFilePack.h"
#include "tests/support/WireRateLine.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t K_TICK_MS = 16; // the scheduler's tick
constexpr int K_PORT = 2;          // COM3
constexpr long K_MAX_TICKS = 3'000'000L;

struct PRODUCT {
    const char* name;
    int system;
    std::vector<const char*> tables; // one per controller, in the order the jobs work on them
};

const PRODUCT K_CORLAN_2 = {"Corlan 2", K_CTRL_SYSTEM_CORLAN_2, {"CL2EEADR.INI"}};
const PRODUCT K_K9_ARM = {"K9 arm", K_CTRL_SYSTEM_OSTREL_ARM_3, {"K9HWEEAD.INI", "K9LBEEAD.INI"}};

int TableLimit(const std::string& file, const char* key) {
    std::ifstream in(file);
    std::string line;
    const std::string want = std::string(key) + "=";
    while (std::getline(in, line))
        if (line.rfind(want, 0) == 0) return std::atoi(line.c_str() + want.size());
    return 0;
}

// The Part's named waits of one job over the given tables, run without a single repeat (ms).
double NamedWaitsMs(const PRODUCT& p, bool store) {
    const double identification = 500 + 200 + 200 + 60 + 11 * 60; // switch, stream proof, 11 reads
    const double modeBits = 2 * (60 + 60);                        // write and request, off and back
    const double switchBack = 500 + 200 + 200 + 60;
    double total = 0;
    for (const char* table : p.tables) {
        const std::string file = std::string(KELVANE_DATA_DIR) + "/" + table;
        const int internal = TableLimit(file, store ? "IEERBA_KEY_SEARCH_LIMIT" : "IEEWEA_KEY_SEARCH_LIMIT");
        const int external = TableLimit(file, store ? "XEERBA_KEY_SEARCH_LIMIT" : "XEEWEA_KEY_SEARCH_LIMIT");
        const double readBack = 5 * 60; // write 163, request it, read command, request 163, request 164
        total += identification + modeBits;
        if (store)
            total += internal * 60 + external * readBack;
        else
            total += internal * (20 + 100 + 60) + external * (100 + readBack) + 2 * (20 + 3000);
    }
    // The arm's jobs end with the hand/wrist controller active again.
    if (p.tables.size() > 1) total += switchBack;
    return total;
}

std::map<const BUTTON*, std::string> gStatus;
int gButtons[4];
BUTTON* Button(int i) {
    return reinterpret_cast<BUTTON*>(&gButtons[i]); // never drawn: only its identity counts
}

int StoreOp(int op) {
    return FullSettingsStoreJob(op, 0, nullptr, 0, 0);
}
int RecallOp(int op) {
    return FullSettingsRecallJob(op, 0, nullptr);
}

// Steps the job as the scheduler does until it ends: the elapsed milliseconds, or -1 when it failed.
double RunJob(int (*op)(int)) {
    const uint32_t start = SysTickCount();
    uint32_t tick = start;
    int result = 1;
    for (long n = 0; n < K_MAX_TICKS && op(K_FSOP_RUNNING) == 1; ++n) {
        tick += K_TICK_MS;
        const uint32_t now = SysTickCount();
        if (int32_t(tick - now) > 0) SysClockAdvance(tick - now);
        result = op(K_FSJOB_STEP);
        ReceivePump(); // the store screen's own step
    }
    if (result != 1 || op(K_FSOP_RUNNING) == 1) return -1;
    return double(SysTickCount() - start);
}

// Loads the capability record the program would hold for the controller that answers.
void LoadCaps(VX_DIVA_DEV_CAPS* caps, const char* id) {
    Init_VX_DIVA_DEV_CAPS(caps, id);
    TEXT_FILE_PACK pack;
    InitTextFilePack(&pack, "Device capabilities", K_DEVCAPS_FILE, "rb+");
    RememberObjSettings(caps, &pack);
}

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvane-bench-fsgf-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    std::string Str() const { return path_.string(); }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

void Scramble(int seed) {
    for (int controller : {K_HAND_WRIST_CONTROLLER, K_ELBOW_CONTROLLER}) {
        if (GLBL_ControlSystem != K_CTRL_SYSTEM_OSTREL_ARM_3 && controller == K_ELBOW_CONTROLLER) continue;
        auto& map = SimNodeControllerMap(controller);
        auto& ext = SimNodeControllerExtEEPROM(controller);
        for (int a = K_INT_EEPROM_ADDR_FIRST; a <= K_INT_EEPROM_ADDR_LAST; ++a)
            map[size_t(a)] = static_cast<unsigned char>(a * 7 + seed + controller);
        for (int a = 0x400; a <= 0x4FF; ++a)
            ext[size_t(a)] = static_cast<unsigned char>(a * 13 + seed * 5 + controller);
    }
}

// legacyStream: the program holds the record of a firmware older than the custom register stream, so the
// controller answers in the short fixed frames instead of the custom stream, whose frames grow with every
// register asked for.
void BM_FullSettings(benchmark::State& state, const PRODUCT& product, bool store, bool legacyStream) {
    for (auto _ : state) {
        Folder folder;
        SetMessageBoxHook([](const std::string& text, const std::string& caption, unsigned) -> int {
            std::fprintf(stderr, "message box \"%s\": %s\n", caption.c_str(), text.c_str());
            return IDOK;
        });
        for (const char* name : {K_DEVCAPS_FILE, "CL2EEADR.INI", "K9HWEEAD.INI", "K9LBEEAD.INI"})
            std::filesystem::copy_file(std::string(KELVANE_DATA_DIR) + "/" + name, folder.Str() + "/" + name);
        SetProgramFolderForTests(folder.Str());
        SetObjTypeReaderWriter(K_OBJTYPE_VX_DIVA_DEV_CAPS, ReadOrWriteDevCapsRecord);
        GLBL_AppEnvMgr.InitProgramFolder();
        GLBL_FsgfCalls.SetButtonText = [](BUTTON* button, const char* text) {
            gStatus[button] = text ? text : "";
            return 1;
        };
        SysClockUseFake(1000);
        WireRateLine line;

        // The controller, powered and identified, with settings of its own.
        GLBL_DemoMode = 0;
        GLBL_ExitRequested = 0;
        GLBL_ControlSystem = product.system;
        GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
        SelectFamilyBytes(K_HAND_WRIST_CONTROLLER);
        SimNodeResetState();
        SimNodeSeedRandom(7);
        SysClockAdvance(2000);
        SimNodePower(K_SIM_START);
        if (product.system == K_CTRL_SYSTEM_OSTREL_ARM_3) {
            SimNodeUseSeparateMaps();
            SimNodeControllerMap(K_ELBOW_CONTROLLER)[131] = SimNodeMap[131];
        }
        SimNodeExecutePacket(nullptr);
        SimReplyLength = 0;
        Scramble(3);

        // The program, connected as it is when the store screen opens.
        const bool arm = product.system == K_CTRL_SYSTEM_OSTREL_ARM_3;
        LoadCaps(&GLBL_HandDevCaps,
                 arm ? "K9HANDWRIST_V1.1.0" : (legacyStream ? "CORLAN2_X.86" : "CORLAN2_X.87"));
        if (arm) LoadCaps(&GLBL_ElbowDevCaps, "K9ELBOWCONTROL_V1.2.0");
        CommPortOpen(K_PORT, 1024, 512);
        GLBL_CommPortIdx = K_PORT;
        SelectReplyStream(0, K_NO_VALUE);
        for (int i = 0; i < 4; ++i) {
            FullSettingsStoreJob(K_FSOP_STATUS_BUTTON, K_FS_BTN_LINE1 - i, Button(i), 0, 0);
            FullSettingsRecallJob(K_FSOP_STATUS_BUTTON, K_FS_BTN_LINE1 - i, Button(i));
        }
        const std::string file = folder.Str() + "/patient.fsgf";
        FullSettingsStoreJob(K_FSOP_STORE_FILE, 0, file.c_str(), 0, 0);
        FullSettingsRecallJob(K_FSOP_RECALL_FILE, 0, file.c_str());

        double ms = -1;
        if (store) {
            line.ResetCounts();
            if (StoreOp(K_FSOP_START) == 1) ms = RunJob(StoreOp);
        } else {
            // The file to recall comes from the controller; then the controller's settings change.
            if (StoreOp(K_FSOP_START) == 1 && RunJob(StoreOp) > 0) {
                Scramble(11);
                line.ResetCounts();
                if (RecallOp(K_FSOP_START) == 1) ms = RunJob(RecallOp);
            }
        }
        const std::string outcome = gStatus[Button(0)] + " / " + gStatus[Button(1)];
        if (ms < 0) {
            state.SkipWithError(("the job failed: " + outcome).c_str());
        } else {
            const double named = NamedWaitsMs(product, store);
            state.SetIterationTime(ms / 1000.0);
            state.counters["seconds"] = ms / 1000.0;
            state.counters["named_waits_s"] = named / 1000.0;
            state.counters["line_s"] = line.lineMs / 1000.0;
            state.counters["named_share"] = named / ms;
            state.counters["over_goal_base"] = ms / (named + line.lineMs);
            state.counters["frame_bytes"] = line.frames ? double(line.frameBytes) / line.frames : 0;
            state.counters["ext_reads"] = line.commands['I'];
            state.counters["requests"] = line.commands['D'];
            state.counters["reg_writes"] = line.commands['R'];
        }
        CommPortClose(K_PORT);
        GLBL_CommPortIdx = K_NO_VALUE;
        FullSettingsResetState();
        SysClockUseReal();
        SetProgramFolderForTests("");
    }
}

BENCHMARK_CAPTURE(BM_FullSettings, Corlan2_Store, K_CORLAN_2, true, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FullSettings, Corlan2_Recall, K_CORLAN_2, false, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FullSettings, K9Arm_Store, K_K9_ARM, true, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FullSettings, K9Arm_Recall, K_K9_ARM, false, false)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FullSettings, Corlan2_Store_LegacyStream, K_CORLAN_2, true, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FullSettings, Corlan2_Recall_LegacyStream, K_CORLAN_2, false, true)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
