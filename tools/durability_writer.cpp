// Writes settings files through the program's own writers, for the durability check
// (scripts/check-durability), which kills this program at random moments and then checks that every file
// is one of the whole states that the writes go through.
//
//   durability_writer refs  <kind> <folder>   writes one full round of states, keeping each as ref-N
//   durability_writer loop  <kind> <folder>   writes the same round over and over until killed
//   durability_writer stop  <kind> <folder> <n> <fault>
//                                             writes two rounds with a fault at the n-th file replacement:
//                                             fail (as on a full disk), or the process killed mid-write,
//                                             before-rename or after-rename; exit 4 when the rounds made
//                                             fewer than n replacements
//   durability_writer check <kind> <folder> <refs folder>
//                                             1 (exit 1) unless every file is absent or a whole state;
//                                             then removes stale temporaries as the start-up does
//
// kind: records (settings storage records: a new file, a same-length rewrite, an appended paragraph, a
// paragraph that shrinks), profile (profile keys one at a time), tagged (a tagged-values block of 48),
// fullsettings (full-settings stores from the simulated controller, two different fittings in turn),
// scanlog (the port scanner's log, past its ring of 50 entries) or simmode (the simulated controller's
// forced-control-mode file).
#include "DemoCorlan2Start.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_FullSettings.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_fpktcomm.h"
#include "link/sim/CSRC_SimNode.h"
#include "link/scan/CSRC_ScanLog.h"
#include "link/CSRC_RegModel.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_SysClock.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "link/CSRC_SerialDriver.h"
#include "storage/CSRC_AppEnvMgr.h"
#include "platform/CSRC_AtomicFile.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_ProfileIni.h"
#include "storage/CSRC_MemBlock.h"
#include "storage/CSRC_SettingsStorage.h"
#include "storage/CSRC_TaggedValues.h"
#include "shell/CSRC_HookWiring.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <cctype>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr const char* K_RECORDS_FILE = "DURABLE.STG";
constexpr const char* K_PROFILE_FILE = "Kelvane_AppCfgSettings.ini";
constexpr const char* K_TAGGED_FILE = "DURABLE.FSGF";
constexpr const char* K_FULL_SETTINGS_FILE = "PATIENT.FSGF";

std::string Slurp(const std::string& path, bool* exists) {
    std::ifstream in(path, std::ios::binary);
    *exists = bool(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Fail(const char* what) {
    std::fprintf(stderr, "durability_writer: %s\n", what);
    std::exit(2);
}

// ---- the rounds of writes; each step leaves one whole state ----

const char* const K_BLOCK_NAMES[48] = {"V00", "V01", "V02", "V03", "V04", "V05", "V06", "V07", "V08", "V09",
                                       "V10", "V11", "V12", "V13", "V14", "V15", "V16", "V17", "V18", "V19",
                                       "V20", "V21", "V22", "V23", "V24", "V25", "V26", "V27", "V28", "V29",
                                       "V30", "V31", "V32", "V33", "V34", "V35", "V36", "V37", "V38", "V39",
                                       "V40", "V41", "V42", "V43", "V44", "V45", "V46", "V47"};

MEMBLK* Block(const char* name) {
    MEMBLK* block = nullptr;
    ConstructMemBlock(&block, 48, K_BLOCK_NAMES, name);
    block->sridx = 0;
    block->srjdx = 47;
    return block;
}

void Fill(MEMBLK* block, int base, int count) {
    for (int i = 0; i < block->size; ++i)
        block->mem[i] = i < count ? base + i : -32767;
}

int WriteRecord(MEMBLK* block) {
    TEXT_FILE_PACK pack;
    InitTextFilePack(&pack, "Durability records", K_RECORDS_FILE, "rb+");
    block->id->Mode = 'W';
    return RememberObjSettings(block, &pack);
}

// Records: the program settings file as the first start creates it and a port stored into it, then a
// second file whose paragraphs are created, rewritten in place, appended and shrunk.
void RecordsRound(const std::function<void()>& after) {
    static MEMBLK* first = Block("FIRST");
    static MEMBLK* second = Block("SECOND");
    std::remove(K_UIPGM_SETTINGS_FILE);
    if (RememberUIPgmConfigSettings('R') != 1) Fail("program settings not created");
    after();
    GLBL_UIPgmSettings->mem[5] = 7;
    if (RememberUIPgmConfigSettings('W') != 1) Fail("program settings not written");
    after();
    std::remove(K_RECORDS_FILE);
    after();
    Fill(first, 100, 48);
    if (WriteRecord(first) != 1) Fail("new file");
    after();
    Fill(first, 200, 48);
    if (WriteRecord(first) != 1) Fail("same-length rewrite");
    after();
    Fill(second, 300, 40);
    if (WriteRecord(second) != 1) Fail("appended paragraph");
    after();
    Fill(first, 400, 20);
    if (WriteRecord(first) != 1) Fail("shrunk paragraph");
    after();
}

// Each round starts from no file, so a killed round's mix of passes never meets the next round.
void ProfileRound(const std::function<void()>& after) {
    std::remove(K_PROFILE_FILE);
    after();
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < 6; ++k) {
            const std::string key = "Key" + std::to_string(k);
            const std::string value =
                (pass == 0 ? "/home/user/Patients/First" : "/srv/SetUps/") + std::to_string(k);
            if (WritePrivateProfileString("CORLAN_K9_USER_INTERFACE", key.c_str(), value.c_str(),
                                          K_PROFILE_FILE) != 1)
                Fail("profile write");
            after();
        }
    }
}

void TaggedRound(const std::function<void()>& after) {
    static MEMBLK* block = Block("CONFIG_SET_06_DUAL_EMG_RATE");
    static bool headed = false;
    if (!headed) {
        // A controller with a full set of 48 configuration values, so that the whole block is written.
        SetNodeCfgContextSource([] {
            return NODE_CFG_CONTEXT{K_HAND_WRIST_CONTROLLER, K_CTRL_SYSTEM_CORLAN_2, 48};
        });
        std::remove(K_TAGGED_FILE);
        if (WriteFileHeaderItems(K_TAGGED_FILE, "ALL_ITEMS", "Durability") != 1) Fail("tagged header");
        headed = true;
        after();
    }
    for (int pass = 0; pass < 2; ++pass) {
        Fill(block, pass == 0 ? 1000 : -2000, 48);
        if (WriteCfgBlkToTaggedValuesFile(block, K_TAGGED_FILE) != 1) Fail("tagged block");
        after();
    }
}

// A store job in demo mode on the fake clock, so that a store takes about a second instead of minutes.
void FullSettingsRound(const std::function<void()>& after) {
    static BUTTON* status[4] = {};
    static bool ready = false;
    if (!ready) {
        for (const char* name : {K_DEVCAPS_FILE, "CL2EEADR.INI"}) {
            std::ifstream in(std::string(KELVANE_DATA_DIR) + "/" + name, std::ios::binary);
            std::ofstream(name, std::ios::binary) << in.rdbuf();
        }
        char* cwd = getcwd(nullptr, 0);
        SetProgramFolderForTests(cwd);
        std::free(cwd);
        GLBL_AppEnvMgr.InitProgramFolder();
        GLBL_FsgfCalls.SetButtonText = [](BUTTON*, const char*) { return 1; };
        StartDemoCorlan2OnFakeClock();
        for (int i = 0; i < 4; ++i) {
            status[i] = reinterpret_cast<BUTTON*>(&status[i]); // never drawn: only its identity counts
            FullSettingsStoreJob(K_FSOP_STATUS_BUTTON, K_FS_BTN_LINE1 - i, status[i], 0, 0);
        }
        FullSettingsStoreJob(K_FSOP_STORE_FILE, 0, K_FULL_SETTINGS_FILE, 0, 0);
        ready = true;
    }
    for (int fitting = 0; fitting < 2; ++fitting) {
        for (int a = 257; a <= 432; ++a)
            SimNodeMap[size_t(a)] = static_cast<unsigned char>(a * (fitting ? 3 : 7));
        std::fill(GLBL_SimNode.extEEPROM.begin(), GLBL_SimNode.extEEPROM.end(), fitting ? 0x5A : 0xA5);
        if (FullSettingsStoreJob(K_FSOP_START, 0, nullptr, 0, 0) != 1) Fail("store not started");
        int result = 1;
        while (FullSettingsStoreJob(K_FSOP_RUNNING, 0, nullptr, 0, 0) == 1) {
            SysClockAdvance(20);
            result = FullSettingsStoreJob(K_FSJOB_STEP, 0, nullptr, 0, 0);
        }
        if (result != 1) Fail("store failed");
        after();
    }
}

void ScanLogRound(const std::function<void()>& after) {
    std::remove(K_SCAN_LOG_FILE);
    after();
    StartScanLog();
    for (int entry = 0; entry < 52; ++entry) {
        if (AppendScanLog("Probe " + std::to_string(entry) + ": no controller frames", entry % 4 + 1) != 1)
            Fail("scan log entry");
        after();
    }
}

// The forced control mode of the simulated Corlan 2 controller, switched back and forth.
void SimModeRound(const std::function<void()>& after) {
    static bool ready = false;
    if (!ready) {
        char* cwd = getcwd(nullptr, 0);
        SetProgramFolderForTests(cwd);
        std::free(cwd);
        GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
        GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
        ready = true;
    }
    std::remove(SimForcedModeFileName());
    after();
    for (int mode : {6, 8, 2, 6}) {
        const char* name = NameTbl_ControlModes(&mode, nullptr);
        if (RememberSimForcedControlMode('W', name) <= 0) Fail("forced mode");
        after();
    }
}

void Round(const std::string& kind, const std::function<void()>& after) {
    if (kind == "records")
        RecordsRound(after);
    else if (kind == "profile")
        ProfileRound(after);
    else if (kind == "tagged")
        TaggedRound(after);
    else if (kind == "fullsettings")
        FullSettingsRound(after);
    else if (kind == "scanlog")
        ScanLogRound(after);
    else if (kind == "simmode")
        SimModeRound(after);
    else
        Fail("unknown kind");
}

std::vector<std::string> FilesOf(const std::string& kind) {
    if (kind == "records") return {K_UIPGM_SETTINGS_FILE, K_RECORDS_FILE};
    if (kind == "profile") return {K_PROFILE_FILE};
    if (kind == "fullsettings") return {K_FULL_SETTINGS_FILE};
    if (kind == "scanlog") return {K_SCAN_LOG_FILE};
    if (kind == "simmode") return {"$$CL2_CTLMOD.SET"};
    return {K_TAGGED_FILE};
}

// The dates of a tagged-values file, a full-settings file and the scan log's entries change with the clock,
// not with the write.
std::string Normalised(std::string text) {
    static const std::regex K_LOG_STAMP("[0-9]+/[0-9]+/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [AP]M");
    text = std::regex_replace(text, K_LOG_STAMP, "STAMP");
    for (size_t end = text.find("<<-FileCreationDate"); end != std::string::npos;
         end = text.find("<<-FileCreationDate", end + 1)) {
        const size_t start = text.rfind('\n', end);
        for (size_t i = start == std::string::npos ? 0 : start + 1; i < end; ++i)
            text[i] = 'D';
    }
    for (const char* key : {"CREATION_DATE=", "MODIFICATION_DATE="}) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            for (size_t i = at + std::strlen(key);
                 i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
                text[i] = 'D';
        }
    }
    return text;
}

int Check(const std::string& kind, const std::string& refs) {
    int bad = 0;
    for (const std::string& name : FilesOf(kind)) {
        bool exists = false;
        const std::string now = Normalised(Slurp(name, &exists));
        if (!exists) continue;
        bool whole = false;
        for (int n = 0; !whole; ++n) {
            bool refExists = false;
            const std::string ref = Slurp(refs + "/ref-" + name + "-" + std::to_string(n), &refExists);
            if (!refExists) break;
            whole = Normalised(ref) == now;
        }
        if (!whole) {
            std::fprintf(stderr, "durability_writer: %s is no whole state (%zu bytes)\n", name.c_str(),
                         now.size());
            ++bad;
        }
    }
    const int removed = RemoveStaleReplacementFiles(".");
    DIR* dir = opendir(".");
    while (const dirent* entry = dir ? readdir(dir) : nullptr) {
        if (IsReplacementTempName(entry->d_name)) {
            std::fprintf(stderr, "durability_writer: %s was not removed\n", entry->d_name);
            ++bad;
        }
    }
    if (dir) closedir(dir);
    std::printf("%d\n", removed);
    return bad == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    WireLayerHooks();
    if (argc < 4) Fail("usage: durability_writer refs|loop|check <kind> <folder> [<refs folder>]");
    const std::string op = argv[1], kind = argv[2];
    std::string refs = argc > 4 ? argv[4] : "";
    if (!refs.empty() && refs[0] != '/') {
        char* cwd = getcwd(nullptr, 0);
        refs = std::string(cwd) + "/" + refs;
        std::free(cwd);
    }
    if (chdir(argv[3]) != 0) Fail("cannot enter the folder");
    // Settings files named without a folder live in the program folder: here, the folder of the run.
    {
        char* cwd = getcwd(nullptr, 0);
        SetProgramFolderForTests(cwd);
        std::free(cwd);
        GLBL_AppEnvMgr.InitProgramFolder();
    }
    // Every failure of a writer goes through a message box: here it ends the run with a failure.
    SetMessageBoxHook([](const std::string& text, const std::string& caption, unsigned) -> int {
        std::fprintf(stderr, "durability_writer: message \"%s\" / \"%s\"\n", caption.c_str(), text.c_str());
        std::exit(3);
    });
    if (op == "refs") {
        std::vector<int> counts(FilesOf(kind).size(), 0);
        const auto keep = [&] {
            const std::vector<std::string> files = FilesOf(kind);
            for (size_t f = 0; f < files.size(); ++f) {
                bool exists = false;
                const std::string bytes = Slurp(files[f], &exists);
                if (!exists) continue;
                std::ofstream(std::string("ref-") + files[f] + "-" + std::to_string(counts[f]++),
                              std::ios::binary)
                    << bytes;
            }
        };
        Round(kind, keep);
        Round(kind, keep);
        return 0;
    }
    if (op == "loop") {
        for (;;)
            Round(kind, [] {});
    }
    if (op == "check") return Check(kind, refs);
    if (op == "stop" && argc > 5) {
        const std::string fault = argv[5];
        const FileReplaceFault kinds[] = {FileReplaceFault::Fail, FileReplaceFault::StopMidWrite,
                                          FileReplaceFault::StopBeforeRename,
                                          FileReplaceFault::StopAfterRename};
        const char* const names[] = {"fail", "mid-write", "before-rename", "after-rename"};
        FileReplaceFault chosen = FileReplaceFault::None;
        for (size_t i = 0; i < std::size(kinds); ++i)
            if (fault == names[i]) chosen = kinds[i];
        if (chosen == FileReplaceFault::None) Fail("unknown fault");
        const long nth = std::atol(argv[4]);
        const long before = FileReplacementsBegun();
        SetFileReplaceFault(int(nth), chosen);
        Round(kind, [] {});
        Round(kind, [] {});
        if (FileReplacementsBegun() - before < nth) return 4;
        // Only a failed write can end here once it came: the writer went on as if it had succeeded.
        std::fprintf(stderr, "durability_writer: a failed write was not reported\n");
        return 5;
    }
    Fail("unknown operation");
}
