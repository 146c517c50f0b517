// The shell's wiring fills every hook that a lower layer starts with a stand-in for, and a scoped wiring
// puts every table back as it found it.
#include "support/ProgramWiring.h"

#include "engineering/EMGGraphForm.h"
#include "link/CSRC_FullSettings.h"
#include "link/CSRC_PacketFraming.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Byte images, so that a table compares entry by entry whatever its entries are.
template <typename T> bool SameTable(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Each entry of a table of function pointers, as its raw bytes.
template <typename T> constexpr size_t EntryCount() {
    return sizeof(T) / sizeof(void (*)());
}

template <typename T>
void ExpectEveryEntryWired(const T& wired, const T& standIns, const char* table,
                           std::initializer_list<size_t> keptAsTheyStart) {
    using Entry = void (*)();
    Entry w[EntryCount<T>()];
    Entry d[EntryCount<T>()];
    std::memcpy(w, &wired, sizeof(T));
    std::memcpy(d, &standIns, sizeof(T));
    for (size_t i = 0; i < EntryCount<T>(); ++i) {
        EXPECT_NE(w[i], nullptr) << table << " entry " << i;
        bool kept = false;
        for (size_t k : keptAsTheyStart)
            kept = kept || k == i;
        if (!kept) {
            EXPECT_NE(w[i], d[i]) << table << " entry " << i << " is still the stand-in";
        }
    }
}

} // namespace

TEST(HookWiring, EveryUpwardHookIsWiredAndTheLowerLayersOwnEntriesStay) {
    ScopedProgramWiring wiring;
    // The runtime's table holds only calls upward.
    ExpectEveryEntryWired(GLBL_RuntimeCalls, DefaultRuntimeCalls(), "GLBL_RuntimeCalls", {});
    // The link's own routines start in place; only making a controller active (entry 0) is the shell's.
    ExpectEveryEntryWired(GLBL_LinkCalls, DefaultLinkCalls(), "GLBL_LinkCalls", {1, 2, 3, 4, 5, 6, 7});
    // The skeleton's: the calibration screen (5) and the store/recall screen (6) are the screens'.
    ExpectEveryEntryWired(GLBL_ScreenCalls, DefaultScreenCalls(), "GLBL_ScreenCalls",
                          {0, 1, 2, 3, 4, 7, 8, 9, 10});
    // The connection screens': making a controller active (6) and the drawn cursor (7) are the shell's.
    ExpectEveryEntryWired(GLBL_ConnectionCalls, DefaultConnectionCalls(), "GLBL_ConnectionCalls",
                          {0, 1, 2, 3, 4, 5});
    // The full-settings jobs' status lines are the screens' buttons.
    ExpectEveryEntryWired(GLBL_FsgfCalls, FSGF_CALLS{}, "GLBL_FsgfCalls", {});
    EXPECT_NE(GLBL_EEPROMSetCopier, nullptr);
    EXPECT_NE(GLBL_NodeCfgIdxLookup, nullptr);
    // The dual-site input graphs' samples and the settings screen's trace button reach the trace window.
    EXPECT_NE(GLBL_EmgTraceFeed, nullptr);
    EXPECT_NE(GLBL_EmgTraceCalls.SetEmgGains, nullptr);
    EXPECT_NE(GLBL_EmgTraceCalls.OpenTraceWindows, nullptr);
}

TEST(HookWiring, TheTraceHooksFindNoWindowBeforeItIsMadeAndDoNothing) {
    ScopedProgramWiring wiring;
    // The program wires the hooks before it makes its windows (an earlier test may have left one).
    TEMGraphViewForm* const made = EMGraphViewForm;
    EMGraphViewForm = nullptr;
    GLBL_EmgTraceFeed(40, 60);
    GLBL_EmgTraceCalls.SetEmgGains(50, 50);
    GLBL_EmgTraceCalls.OpenTraceWindows();
    EXPECT_EQ(EMGraphViewForm, nullptr);
    EMGraphViewForm = made;
}

TEST(HookWiring, AScopedWiringPutsEveryTableBackEvenAfterATestFakedAnEntry) {
    const RUNTIME_CALLS runtime = GLBL_RuntimeCalls;
    const LINK_CALLS link = GLBL_LinkCalls;
    const SCREEN_CALLS screen = GLBL_ScreenCalls;
    const CONNECTION_CALLS connection = GLBL_ConnectionCalls;
    const FSGF_CALLS fsgf = GLBL_FsgfCalls;
    const EEPROMSetCopierFn copier = GLBL_EEPROMSetCopier;
    const NodeCfgIdxLookupFn lookup = GLBL_NodeCfgIdxLookup;
    void (*const traceFeed)(int, int) = GLBL_EmgTraceFeed;
    const EMG_TRACE_CALLS traceCalls = GLBL_EmgTraceCalls;
    {
        ScopedProgramWiring wiring;
        EXPECT_FALSE(SameTable(GLBL_RuntimeCalls, runtime));
        GLBL_LinkCalls.RunCommLostDialog = [] { return 1; };
        GLBL_ConnectionCalls.ReadRegister = [](int, int, int, int, int, int, int) { return -2; };
        GLBL_FsgfCalls.SetButtonText = [](BUTTON*, const char*) { return 0; };
    }
    EXPECT_TRUE(SameTable(GLBL_RuntimeCalls, runtime));
    EXPECT_TRUE(SameTable(GLBL_LinkCalls, link));
    EXPECT_TRUE(SameTable(GLBL_ScreenCalls, screen));
    EXPECT_TRUE(SameTable(GLBL_ConnectionCalls, connection));
    EXPECT_TRUE(SameTable(GLBL_FsgfCalls, fsgf));
    EXPECT_EQ(GLBL_EEPROMSetCopier, copier);
    EXPECT_EQ(GLBL_NodeCfgIdxLookup, lookup);
    EXPECT_EQ(GLBL_EmgTraceFeed, traceFeed);
    EXPECT_TRUE(SameTable(GLBL_EmgTraceCalls, traceCalls));
}
