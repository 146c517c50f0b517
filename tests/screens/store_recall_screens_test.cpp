// The store-and-recall screens: the comparison screen's buttons and actions, the starting-settings prompt,
// the way back from a calibration, and the full store and recall with its file dialogs.
#include "link/CSRC_FullSettings.h"
#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "platform/CSRC_DataFiles.h"
#include "runtime/CSRC_KeyQueue.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenProtocol.h"
#include "screenkit/CSRC_ScreenStates.h"
#include "screenkit/CSRC_ScreenToolkit.h"
#include "screens/CSRC_StoreRecallScreens.h"
#include "storage/CSRC_AppEnvMgr.h"
#include "storage/CSRC_MemBlock.h"
#include "support/FileDialogRecorder.h"
#include "support/LinkFixture.h"
#include "support/ScratchFolder.h"

#include <QImage>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Drives the store-and-recall screens step by step, as the main loop would, with the controller's
// work replaced by stubs. The fixture saves the program's globals, fills them with five small
// settings and points the screens' call tables at lambdas that write to one shared log. A test
// queues key codes, calls a screen function once per step, then checks the returned screen id, the
// buttons, the log and the files in a scratch folder. A key acts only when a later step takes it,
// so the number of steps after it matters.
constexpr int K_VALUES = 5;
// The position in this list is the index into a set's mem array, so mem[1] is Grip_ContactThresh
// and mem[3] is ReverseHandPolarity.
const char* const K_NAMES[K_VALUES] = {"LockTime", "Grip_ContactThresh", "TactraMode", "ReverseHandPolarity",
                                       "SleepTimer"};

// Holds both what the stubs saw and what they shall answer. SetUp replaces it with a fresh one, so
// counts start at zero in each test and a changed answer does not reach the next.
struct CALL_LOG {
    int acquireCur = 0;
    // The AcquireCurNodeCfgSet stub returns this as it stands: 1 lets a build go on, and a test
    // sets -2 to play a controller that cannot be read.
    int acquireCurResult = 1;
    int acquireEEPROM = 0;
    std::vector<std::string> programmed;
    int stores = 0;
    int triggers = 0;
    std::vector<int> autoCalArgs;
    // Once this is empty the calibration stub keeps answering K_SCREEN_ID_AUTOCAL, so a test lists
    // only the steps whose result matters.
    std::vector<int> autoCalAnswers; // answers to run steps, in turn
    int autoCalRunning = 1;          // ReadAutoCalStatus: 0 while a calibration runs
};
// Global because the stubs are lambdas without captures and have no other way to reach the running
// test.
CALL_LOG gLog;

// Replaces global state for one test and puts it back afterwards. Whatever SetUp changes in the
// register tables, the sets or the call tables needs a saved copy here and a matching line in
// TearDown, or it leaks into later tests.
class StoreRecallScreens : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        previousFolder = std::filesystem::current_path();
        // Copied before InitProgramFolder below, which works on this same object, so that TearDown
        // restores the state from before the test.
        savedEnv = GLBL_AppEnvMgr;
        std::filesystem::current_path(scratch.Str());
        // Must come before InitProgramFolder, so that the program folder is already the scratch
        // folder when the environment manager sets itself up.
        SetProgramFolderForTests(scratch.Str());
        GLBL_AppEnvMgr.InitProgramFolder();
        std::filesystem::copy_file(std::string(KELVANE_DATA_DIR) + "/OBJECTS.STG",
                                   scratch.Path("OBJECTS.STG"));
        InitScreenToolkitGlobals();
        GLBL_DrawOrigin = {80, 60};
        ImgClearDevice();
        FlushKeyQueue();
        GLBL_MouseClickBtn = K_NO_VALUE;
        GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
        GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
        gLog = CALL_LOG{};
        ResetStoreRecallScreens();

        // std::to_array yields an array of the table's own size, so this assignment stops
        // compiling if the table and K_NODE_CFG_MAX drift apart.
        savedRegs = std::to_array(GLBL_NodeCfgRegs);
        savedCount = GLBL_NodeCfgCount;
        savedLocations = StoreRecallBtnNamesAndTags;
        savedSets = {GLBL_ScrNodeCfgSet, GLBL_CurNodeCfgSet, GLBL_RefNodeCfgSet, GLBL_EEPROMNodeCfgSet};
        savedScreenCalls = GLBL_ScreenCalls;
        savedCalls = GLBL_StoreRecallCalls;

        GLBL_NodeCfgCount = K_VALUES;
        savedAttr = GLBL_RegAttrs[30];
        std::copy(std::begin(GLBL_RegAttrIdx), std::end(GLBL_RegAttrIdx), savedAttrIdx.begin());
        // One shared attribute row is enough: the loop below gives registers 320 to 324 the index
        // 30, so the five settings have the same attributes. The old row is kept in savedAttr just
        // above.
        GLBL_RegAttrs[30] = {-400, 0, 255, 0, 100, 100, 0, 100, 0};
        for (int i = 0; i < K_VALUES; ++i) {
            GLBL_NodeCfgRegs[i] = {320 + i, 7, 0, KDM_STD, K_NODE_CFG_DATA_BYTE};
            GLBL_RegAttrIdx[320 + i] = 30;
        }
        // Each location array starts with 0 to 4, one entry per setting, and is then padded to
        // K_NODE_CFG_MAX with K_DSPLOC_NONE.
        locations.assign(K_DSPLOC_COUNT, std::vector<unsigned char>{0, 1, 2, 3, 4});
        for (auto& l : locations) {
            // Resizing may move the storage, so it has to happen before data() is taken on the
            // next line. The vectors must not grow afterwards, because locationSet hands these raw
            // pointers to the screens.
            l.resize(K_NODE_CFG_MAX, K_DSPLOC_NONE);
            pointers.push_back(l.data());
        }
        locationSet.NmbrOfDspLocArys = K_DSPLOC_COUNT;
        locationSet.DispLocArrays = pointers.data();
        StoreRecallBtnNamesAndTags = &locationSet;
        // The current and EEPROM sets both start at 10, so nothing counts as adjusted until a test
        // changes a value in the current set. The reference set holds 30, which makes recalled
        // starting settings tell apart from both the stored 10 and an adjusted 200.
        GLBL_ScrNodeCfgSet = Set("MEMBLK_SCR_NODE_CONFIG", 10);
        GLBL_CurNodeCfgSet = Set("MEMBLK_CUR_NODE_CONFIG", 10);
        GLBL_RefNodeCfgSet = Set("MEMBLK_REF_NODE_CONFIG", 30);
        GLBL_EEPROMNodeCfgSet = Set("MEMBLK_EEPROM_NODE_CONFIG", 10);

        GLBL_ScreenCalls.SelectReplyStream = [](int, int) { return 1; };
        GLBL_ScreenCalls.CommunicationSystemType = [] { return uint32_t(20051117u); };
        GLBL_ScreenCalls.CommPortFlushRx = [](int) { return 0; };
        GLBL_ScreenCalls.RefNodeCfgDiffers = [] { return 0; };
        GLBL_ScreenCalls.ReadAutoCalStatus = [](int) { return gLog.autoCalRunning; };
        GLBL_ScreenCalls.ShowHelpContext = [](const std::string&, int) { return 1; };
        // An argument other than K_SCRN_RUN_STEP is an entry call and gets K_END_PROGRAM, just as
        // the tests expect from the entry screen itself. A run step takes the next prepared answer
        // off the front of the list.
        GLBL_ScreenCalls.AutoCalScreen = [](int arg) {
            gLog.autoCalArgs.push_back(arg);
            if (arg != K_SCRN_RUN_STEP) return K_END_PROGRAM;
            if (gLog.autoCalAnswers.empty()) return K_SCREEN_ID_AUTOCAL;
            const int a = gLog.autoCalAnswers.front();
            gLog.autoCalAnswers.erase(gLog.autoCalAnswers.begin());
            return a;
        };
        // Counts the builds of the comparison screen, since each build reads the working copy. The
        // values in the set are left alone, so what a test wrote into mem is what the screen
        // compares.
        GLBL_StoreRecallCalls.AcquireCurNodeCfgSet = [] {
            ++gLog.acquireCur;
            return gLog.acquireCurResult;
        };
        GLBL_StoreRecallCalls.AcquireEEPROMNodeCfgSet = [] {
            ++gLog.acquireEEPROM;
            CopyMemBlockValues(GLBL_EEPROMNodeCfgSet, GLBL_CurNodeCfgSet, -1, -1);
            return 1;
        };
        // Records only the name of the set and sends nothing, so a test proves which set was
        // programmed and how often, not what went over the link.
        GLBL_StoreRecallCalls.ProgramNodeCfgSet = [](MEMBLK** set, const char* name, const char*) {
            gLog.programmed.push_back(name);
            return 1;
        };
        // Answers 0 where the neighbouring stubs answer 1; the save test goes on to the file
        // operations after this 0.
        GLBL_StoreRecallCalls.CmdStoreCfgToEEPROM = [] {
            ++gLog.stores;
            return 0;
        };
        GLBL_StoreRecallCalls.TriggerAutoCal = [] {
            ++gLog.triggers;
            return 1;
        };
        GLBL_StoreRecallCalls.CheckStreamTimeout = [](int) { return 0; };
    }
    void TearDown() override {
        // The jobs are stopped and the screens reset while the stubs and test sets are still in
        // place. Restoring the globals first would let that clean-up run against the saved tables
        // instead.
        FullSettingsStoreJob(K_FSOP_STOP, 0, nullptr, 0, 0);
        FullSettingsRecallJob(K_FSOP_STOP, 0, nullptr);
        ResetStoreRecallScreens();
        GLBL_ScreenCalls = savedScreenCalls;
        GLBL_StoreRecallCalls = savedCalls;
        std::copy(savedRegs.begin(), savedRegs.end(), GLBL_NodeCfgRegs);
        GLBL_NodeCfgCount = savedCount;
        GLBL_RegAttrs[30] = savedAttr;
        std::copy(savedAttrIdx.begin(), savedAttrIdx.end(), GLBL_RegAttrIdx);
        StoreRecallBtnNamesAndTags = savedLocations;
        GLBL_ScrNodeCfgSet = savedSets[0];
        GLBL_CurNodeCfgSet = savedSets[1];
        GLBL_RefNodeCfgSet = savedSets[2];
        GLBL_EEPROMNodeCfgSet = savedSets[3];
        GLBL_DrawOrigin = {80, 60};
        GLBL_BackgroundJob = 0;
        GLBL_ExitRequested = 0;
        FlushKeyQueue();
        // Leaves the scratch folder before the fixture's members are destroyed, so the process
        // does not stand in a folder whose owner is going away.
        std::filesystem::current_path(previousFolder);
        SetProgramFolderForTests("");
        GLBL_AppEnvMgr = savedEnv;
        CommPortClose(0);
        GLBL_CommPortIdx = K_NO_VALUE;
        LinkFixture::TearDown();
    }
    // Builds a set of five equal values and stamps it with the controller and system now active.
    // SetUp therefore has to choose GLBL_ControlSystem and GLBL_ActiveController before its first
    // call.
    static MEMBLK* Set(const char* name, int value) {
        MEMBLK* set = nullptr;
        ConstructMemBlock(&set, K_VALUES, K_NAMES, name);
        for (int i = 0; i < K_VALUES; ++i)
            set->mem[i] = value;
        set->ControllerContext = GLBL_ActiveController;
        set->SystemContext = GLBL_ControlSystem;
        return set;
    }
    // Puts a key straight into the ring at the write index, which wraps at K_KEY_QUEUE_SLOTS. No
    // screen runs here, so several keys can be queued and then taken by as many steps.
    static void Key(int code) {
        GLBL_KeyQueue.codes[size_t(GLBL_KeyQueue.writeIdx)] = code;
        GLBL_KeyQueue.writeIdx = (GLBL_KeyQueue.writeIdx + 1) % K_KEY_QUEUE_SLOTS;
    }
    // Asks for the button list on each call, so no test keeps a button pointer across a rebuild of
    // the screen.
    static BUTTON* Rem(int i) { return RememberScreen1Buttons()[i]; }
    // Does nothing unless KELVANE_SCREENSHOTS names a folder; the checks do not depend on the
    // picture being written.
    static void Shot(const char* name) {
        if (const char* folder = std::getenv("KELVANE_SCREENSHOTS"))
            MainPicture().save(QString::fromStdString(std::string(folder) + "/" + name));
    }
    // Steps the entry screen until it hands over (a result other than 1200) or the steps run out.
    int RunEntry(int steps) {
        // Starting from the entry screen's own id lets the first step run. The loop stops at the
        // first other result, so a generous limit such as 10 does not step past the hand-over,
        // while getting K_SCREEN_ID_SAVE_RECALL back means the steps ran out.
        int r = K_SCREEN_ID_SAVE_RECALL;
        for (int n = 0; n < steps && r == K_SCREEN_ID_SAVE_RECALL; ++n)
            r = Scrn_SaveRecallSettings(K_SCRN_RUN_STEP);
        return r;
    }

    ScratchFolder scratch{"kelvane-store-recall"};
    std::filesystem::path previousFolder;
    TTAppEnvMgr savedEnv;
    std::array<NODE_CFG_REG, K_NODE_CFG_MAX> savedRegs{};
    int savedCount = 0;
    REG_ATTR savedAttr{};
    std::array<unsigned char, K_NODE_ADDR_COUNT> savedAttrIdx{};
    CFGBTNS_SET* savedLocations = nullptr;
    std::array<MEMBLK*, 4> savedSets{};
    SCREEN_CALLS savedScreenCalls{};
    STORE_RECALL_CALLS savedCalls{};
    CFGBTNS_SET locationSet{};
    std::vector<std::vector<unsigned char>> locations;
    std::vector<unsigned char*> pointers;
};

TEST_F(StoreRecallScreens, WithNothingAdjustedOnlyProceedRecallAndFileOperationsAreOffered) {
    EXPECT_EQ(RememberScreen_1(), K_SCREEN_ID_REMEMBER_1);
    EXPECT_FALSE(Rem(0)->Visible) << "no SAVE button";
    const QImage& picture = MainPicture();
    // A pixel near the bottom right corner serves as the sample of the cleared background, so the
    // check needs no fixed colour.
    const QRgb cleared = picture.pixel(picture.width() - 2, picture.height() - 2);
    int drawn = 0;
    // Button positions are relative to the drawing origin while pixel() wants picture positions,
    // hence the added origin: with the origin at 80, 60, a button edge at column 100 is picture
    // column 180. The bounds are inclusive so that the button's edge counts too.
    for (int y = Rem(0)->TLYploc; y <= Rem(0)->TLYploc + Rem(0)->TBhigh; ++y)
        for (int x = Rem(0)->TLXploc; x <= Rem(0)->TLXploc + Rem(0)->LRwide; ++x)
            drawn += picture.pixel(x + GLBL_DrawOrigin.x, y + GLBL_DrawOrigin.y) != cleared;
    EXPECT_EQ(drawn, 0) << "nothing is drawn where SAVE would be";
    EXPECT_STREQ(ButtonText(Rem(1)), "PROCEED");
    EXPECT_STREQ(ButtonText(Rem(2)), "RECALL starting settings");
    EXPECT_STREQ(ButtonText(Rem(3)), "Computer file operations");
    EXPECT_EQ(Rem(1)->Highlight, 1);
    Key(K_KEY_UP);
    EXPECT_EQ(RememberScreen_1(), K_SCREEN_ID_REMEMBER_1);
    EXPECT_EQ(Rem(3)->Highlight, 1) << "Up from PROCEED goes round to the last button";
    Key(K_KEY_DOWN);
    RememberScreen_1();
    EXPECT_EQ(Rem(1)->Highlight, 1) << "Down from the last skips the hidden SAVE";
    // Escape is the main window's business here.
    Key(K_KEY_ESCAPE);
    EXPECT_EQ(RememberScreen_1(), K_SCREEN_ID_REMEMBER_1);
    EXPECT_TRUE(gLog.programmed.empty());
    // Four steps have run but only the first one built the screen, so the working copy was read
    // once.
    EXPECT_EQ(gLog.acquireCur, 1);
}

TEST_F(StoreRecallScreens, PressingSProgramsAndStoresTheAdjustedSettingsAndOpensTheFileOperations) {
    // Two values now differ from the stored 10, which is what brings up the SAVE button and
    // changes the text of the last one.
    GLBL_CurNodeCfgSet->mem[1] = 200;
    GLBL_CurNodeCfgSet->mem[3] = 0;
    // An argument that is not a run step enters the screen and names where to return to; the
    // calibration test below gets this 500 back after PROCEED.
    ASSERT_EQ(Scrn_SaveRecallSettings(500), K_END_PROGRAM);
    EXPECT_EQ(RunEntry(3), K_SCREEN_ID_SAVE_RECALL) << "built and running";
    EXPECT_TRUE(Rem(0)->Visible);
    EXPECT_STREQ(ButtonText(Rem(0)), "SAVE adjusted settings~and proceed");
    EXPECT_STREQ(ButtonText(Rem(3)), "SAVE then go to~Computer file operations");
    Shot("screen-1210-differences.png");
    // The S key: scan code 0x1F in the high byte and the character 's', 0x73, in the low byte.
    Key(0x1F73);
    EXPECT_EQ(RunEntry(10), K_SCREEN_ID_FULL_REMEMBER);
    EXPECT_EQ(gLog.programmed, std::vector<std::string>({"MEMBLK_CUR_NODE_CONFIG"}));
    EXPECT_EQ(gLog.stores, 1);
    EXPECT_EQ(GLBL_DrawOrigin.x, 80) << "the drawing origin is back";
}

TEST_F(StoreRecallScreens, EveryBuildTakesAFreshWorkingCopyAndAFailedReadFails) {
    GLBL_CurNodeCfgSet->mem[1] = 200;
    RememberScreen_1();
    Key(K_KEY_ENTER); // SAVE and back
    RememberScreen_1();
    // The press is taken in the step before; the result comes one step later, and that also ends
    // this visit, so the next call builds anew.
    EXPECT_EQ(RememberScreen_1(), K_PRESS_BACK);
    EXPECT_EQ(gLog.acquireCur, 1);
    RememberScreen_1();
    EXPECT_EQ(gLog.acquireCur, 2) << "a later visit reads the working copy again";
    EXPECT_EQ(RememberScreen_1(), K_SCREEN_ID_REMEMBER_1);
    // Leave, and come back with a controller that cannot be read.
    Key(K_KEY_DOWN);
    Key(K_KEY_ENTER);
    RememberScreen_1();
    RememberScreen_1();
    RememberScreen_1();
    // From here the stub reports a failed read, and the build has to pass the same -2 on to its
    // caller.
    gLog.acquireCurResult = -2;
    EXPECT_EQ(RememberScreen_1(), -2);
    // The log covers the whole test, so these two entries belong to the visits before the failed
    // read; a third would mean the failed build had programmed something.
    EXPECT_EQ(gLog.programmed.size(), 2u) << "nothing is programmed from a stale copy";
}

TEST_F(StoreRecallScreens, IgnoringTheStartingSettingsSendsNothingAndRetainingThemProgramsThem) {
    GLBL_CurNodeCfgSet->mem[1] = 200;
    RememberScreen_1();
    // With SAVE visible the selection starts there, so two Downs go past PROCEED to RECALL, one
    // step for each key.
    Key(K_KEY_DOWN);
    Key(K_KEY_DOWN);
    RememberScreen_1();
    RememberScreen_1();
    Key(K_KEY_ENTER); // RECALL starting settings
    RememberScreen_1();
    // Marks where the traffic caused by the prompt begins, so that the packets sent while building
    // the screen are not judged below.
    const size_t packets = ctl.packets.size();
    EXPECT_EQ(RememberScreen_1(), K_SCREEN_ID_REMEMBER_1) << "the prompt is up";
    Shot("screen-1210-starting.png");
    Key(K_KEY_ESCAPE);
    EXPECT_EQ(RememberScreen_1(), K_SCREEN_ID_REMEMBER_1);
    EXPECT_EQ(Rem(2)->Highlight, 0) << "Escape is no choice: the prompt stays up";
    Key(K_KEY_ENTER); // "Ignore starting settings", the option the chooser starts on
    EXPECT_EQ(RememberScreen_1(), K_SCREEN_ID_REMEMBER_1);
    EXPECT_EQ(RememberScreen_1(), K_SCREEN_ID_REMEMBER_1);
    EXPECT_TRUE(gLog.programmed.empty());
    EXPECT_EQ(gLog.stores, 0);
    for (size_t i = packets; i < ctl.packets.size(); ++i)
        EXPECT_TRUE(ctl.packets[i].command == 68 || ctl.packets[i].command == 63)
            << "only requests and the reply stream: " << ctl.packets[i].command;
    EXPECT_EQ(GLBL_CurNodeCfgSet->mem[1], 200);
    // The selection returns to RECALL, which is why the single Enter that follows opens the prompt
    // again.
    EXPECT_EQ(Rem(2)->Highlight, 1) << "back on the buttons";

    Key(K_KEY_ENTER);
    RememberScreen_1();
    RememberScreen_1();
    Key(K_KEY_DOWN);
    Key(K_KEY_SPACE); // "Retain starting settings"
    // One step each for Down and Space, and one more to carry out the choice.
    for (int step = 0; step < 3; ++step)
        EXPECT_EQ(RememberScreen_1(), K_SCREEN_ID_REMEMBER_1);
    EXPECT_EQ(gLog.programmed, std::vector<std::string>({"MEMBLK_CUR_NODE_CONFIG"}));
    EXPECT_EQ(gLog.stores, 1);
    // 30 is the reference set's value, so the adjusted 200 was really replaced in the working set
    // and not just reported as programmed.
    EXPECT_EQ(GLBL_CurNodeCfgSet->mem[1], 30);
    EXPECT_EQ(RememberScreen_1(), K_NO_VALUE) << "leaves with no result of its own";
}

TEST_F(StoreRecallScreens, ACalibrationStartedWithAltAReturnsToTheComparisonInsteadOfEndingTheProgram) {
    ASSERT_EQ(Scrn_SaveRecallSettings(500), K_END_PROGRAM);
    RunEntry(2);
    // Alt+A: the scan code of A, 0x1E, with no character in the low byte.
    Key(0x1E00);
    RunEntry(1);
    EXPECT_EQ(gLog.triggers, 1);
    gLog.autoCalRunning = 0; // the controller reports the calibration
    // Two steps of work, then the calibration names the comparison as the next screen. The entry
    // screen has to take that last answer as its own business and keep returning its own id.
    gLog.autoCalAnswers = {K_SCREEN_ID_AUTOCAL, K_SCREEN_ID_AUTOCAL, K_SCREEN_ID_REMEMBER_1};
    EXPECT_EQ(RunEntry(4), K_SCREEN_ID_SAVE_RECALL) << "stepping while the calibration works";
    // Back to "not running" before the next steps, or the entry screen would be told of a
    // calibration again instead of rebuilding the comparison.
    gLog.autoCalRunning = 1;
    EXPECT_TRUE(gLog.autoCalAnswers.empty());
    const int builds = gLog.acquireCur;
    EXPECT_EQ(RunEntry(2), K_SCREEN_ID_SAVE_RECALL);
    EXPECT_EQ(gLog.acquireCur, builds + 1) << "the comparison is built again";
    Key(K_KEY_ENTER); // PROCEED
    EXPECT_EQ(RunEntry(10), 500) << "the way back to the caller";

    // A failed calibration is handed on.
    ASSERT_EQ(Scrn_SaveRecallSettings(500), K_END_PROGRAM);
    RunEntry(2);
    gLog.autoCalRunning = 0;
    gLog.autoCalAnswers = {-2};
    EXPECT_EQ(RunEntry(5), -2);
}

TEST_F(StoreRecallScreens, StoreNamesGetTheirExtensionAndTheFilterFollowsTheSelectedName) {
    // A name without an extension, or with just a trailing dot, gets ".fsgf"; an extension already
    // there is kept in any case. The last row has its dot in the folder, which must not pass for
    // an extension of the file.
    const struct {
        const char* chosen;
        const char* stored;
    } names[] = {{"/p/a", "/p/a.fsgf"},
                 {"/p/a.", "/p/a.fsgf"},
                 {"/p/a.txt", "/p/a.txt"},
                 {"/p/A.FSGF", "/p/A.FSGF"},
                 {"/p.d/a", "/p.d/a.fsgf"}};
    for (const auto& n : names)
        EXPECT_EQ(FullSettingsStoreName(n.chosen), n.stored) << n.chosen;
    // Filter 1 covers ".fsgf" and names with no extension, 2 covers ".txt", and 3 takes the rest;
    // capitals make no difference.
    const struct {
        const char* name;
        int index;
    } filters[] = {{"x.fsgf", 1}, {"X.FSGF", 1}, {"x", 1}, {"x.txt", 2}, {"x.TXT", 2}, {"x.doc", 3}};
    for (const auto& f : filters)
        EXPECT_EQ(FullSettingsFilterIndex(f.name), f.index) << f.name;
}

// A patient's file is replaced only when the user said so about that very file: the ".fsgf" goes on before
// the question, and a file whose name differs only in case is another patient's.
TEST_F(StoreRecallScreens, AStoreAsksBeforeReplacingTheFileItWritesAndNoOtherFile) {
    std::filesystem::create_directories(scratch.Path("Patients"));
    std::ofstream(scratch.Path("Patients/smith.fsgf")) << "Smith's settings\n";
    std::ofstream(scratch.Path("Patients/jones.fsgf")) << "Jones's settings\n";
    const struct {
        const char* label;
        const char* typed;
        std::vector<int> answers;
        const char* askedAbout; // null: no question
        const char* stored;     // the name the job writes; null: no job
        // A refused replacement opens the dialog a second time, so the first case counts 2. Only
        // one choice is prepared, and the second dialog ends as a cancel.
        size_t dialogs;
    } cases[] = {
        {"typed without extension, refused, then cancelled", "smith", {IDNO}, "smith.fsgf", nullptr, 2},
        {"typed without extension, replaced", "smith", {IDYES}, "smith.fsgf", "smith.fsgf", 1},
        {"the same name in other capitals is a new file", "Jones.fsgf", {}, nullptr, "Jones.fsgf", 1},
        {"a new name", "brown", {}, nullptr, "brown.fsgf", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from a newly built screen with STORE selected, so the single Enter
        // below presses the same button each time.
        ResetStoreRecallScreens();
        FileDialogRecorder dialogs;
        boxes.boxes.clear();
        boxes.answers.assign(c.answers.begin(), c.answers.end());
        dialogs.Choose(scratch.Path("Patients/") + c.typed);
        EXPECT_EQ(Scrn_ManageFullRememberOps(), K_SCREEN_ID_FULL_REMEMBER);
        Key(K_KEY_ENTER); // "STORE all settings into a computer file"
        EXPECT_EQ(Scrn_ManageFullRememberOps(), K_SCREEN_ID_FULL_REMEMBER);
        EXPECT_EQ(dialogs.requests.size(), c.dialogs);
        if (c.askedAbout) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            // The question names the file with its extension although "smith" was typed, so the
            // answer is about the file that would be written.
            EXPECT_EQ(boxes.boxes[0].text, scratch.Path("Patients/") + c.askedAbout +
                                               " already exists.\nDo you want to replace it?");
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
        }
        // K_FSOP_RUNNING only asks whether the job is active: 1 after a confirmed or new name, 0
        // after the cancel.
        EXPECT_EQ(FullSettingsStoreJob(K_FSOP_RUNNING, 0, nullptr, 0, 0), c.stored ? 1 : 0);
        if (c.stored) EXPECT_EQ(GLBL_AppEnvMgr.GetSelectedCfgFileName(), c.stored);
        // A job left running would block the buttons in the next case.
        FullSettingsStoreJob(K_FSOP_STOP, 0, nullptr, 0, 0);
        // Checked after each case, and it matters most for "Jones.fsgf", whose name differs from
        // this file's only in its capital.
        EXPECT_EQ(Slurp(scratch.Path("Patients/jones.fsgf")), "Jones's settings\n");
    }
}

TEST_F(StoreRecallScreens, TheFileOperationsStartTheJobsWithTheChosenFilesAndRememberTheFolder) {
    FileDialogRecorder dialogs;
    EXPECT_EQ(Scrn_ManageFullRememberOps(), K_SCREEN_ID_FULL_REMEMBER);
    EXPECT_STREQ(ButtonText(GLBL_BUTTONS[0]), "STORE all settings~into a computer file");
    Shot("screen-1300.png");
    std::filesystem::create_directories(scratch.Path("Patients"));
    dialogs.Choose(scratch.Path("Patients/smith"));
    Key(K_KEY_ENTER);
    EXPECT_EQ(Scrn_ManageFullRememberOps(), K_SCREEN_ID_FULL_REMEMBER);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_TRUE(dialogs.requests[0].save);
    EXPECT_TRUE(dialogs.requests[0].overwritePrompt);
    EXPECT_FALSE(dialogs.requests[0].fileMustExist);
    EXPECT_EQ(dialogs.requests[0].filter, K_FSGF_DIALOG_FILTER);
    EXPECT_EQ(dialogs.requests[0].fileName, "NewFullSettingsFile.fsgf");
    EXPECT_EQ(dialogs.requests[0].filterIndex, 1);
    EXPECT_EQ(FullSettingsStoreJob(K_FSOP_RUNNING, 0, nullptr, 0, 0), 1);
    EXPECT_EQ(GLBL_BackgroundJob, K_JOB_FULL_SETTINGS_STORE);
    EXPECT_EQ(GLBL_AppEnvMgr.GetSelectedCfgFileName(), "smith.fsgf");
    EXPECT_EQ(GLBL_AppEnvMgr.GetActiveCfgFilesFolder(), scratch.Path("Patients") + "/");
    // Advances the job by hand, as no main loop runs here to do it.
    FullSettingsStoreJob(K_FSJOB_STEP, 0, nullptr, 0, 0);
    EXPECT_STREQ(ButtonText(GLBL_BUTTONS[4]), "Acquiring Firmware Version...")
        << "the job's progress shows on the screen's first display line";

    // While the store runs, neither Escape nor the buttons act.
    Key(K_KEY_ESCAPE);
    EXPECT_EQ(Scrn_ManageFullRememberOps(), K_SCREEN_ID_FULL_REMEMBER);
    Key(K_KEY_ENTER);
    EXPECT_EQ(Scrn_ManageFullRememberOps(), K_SCREEN_ID_FULL_REMEMBER);
    // Still the one request from before: the Enter was used up while the store ran and opened no
    // second dialog.
    EXPECT_EQ(dialogs.requests.size(), 1u);
    FullSettingsStoreJob(K_FSOP_STOP, 0, nullptr, 0, 0);

    // A cancelled open dialog starts nothing; the open dialog wants an existing file and keeps the name.
    Key(K_KEY_DOWN);
    Key(K_KEY_ENTER);
    Scrn_ManageFullRememberOps();
    Scrn_ManageFullRememberOps();
    ASSERT_EQ(dialogs.requests.size(), 2u);
    EXPECT_FALSE(dialogs.requests[1].save);
    EXPECT_TRUE(dialogs.requests[1].fileMustExist);
    EXPECT_EQ(dialogs.requests[1].folder, scratch.Path("Patients") + "/");
    // The name comes from the store above, "smith" with its added extension, since a cancelled or
    // finished dialog shares the same selected name.
    EXPECT_EQ(dialogs.requests[1].fileName, "smith.fsgf");
    EXPECT_EQ(FullSettingsRecallJob(K_FSOP_RUNNING, 0, nullptr), 0);
    // The next program start opens the dialogs in the same place.
    std::ifstream ini(scratch.Path("Kelvane_AppCfgSettings.ini"));
    // The extra parentheses around the first iterator keep this a variable; without them it would
    // be read as the declaration of a function.
    const std::string saved((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("smith.fsgf"), std::string::npos);
    EXPECT_NE(saved.find(scratch.Path("Patients")), std::string::npos);
    // A chosen file is recalled under its own name.
    std::ofstream(scratch.Path("Patients/old.FSGF"))
        << "CORLAN2_X.87<<-FirmwareTitle\nD<<-FileCreationDate\n";
    dialogs.Choose(scratch.Path("Patients/old.FSGF"), 3);
    Key(K_KEY_ENTER);
    Scrn_ManageFullRememberOps();
    EXPECT_EQ(FullSettingsRecallJob(K_FSOP_RUNNING, 0, nullptr), 1);
    EXPECT_EQ(GLBL_BackgroundJob, K_JOB_FULL_SETTINGS_RECALL);
    EXPECT_EQ(GLBL_AppEnvMgr.GetSelectedCfgFileName(), "old.FSGF");
    FullSettingsRecallJob(K_FSOP_STOP, 0, nullptr);
    EXPECT_EQ(GLBL_BackgroundJob, 0);

    Key(K_KEY_ESCAPE);
    Scrn_ManageFullRememberOps();
    EXPECT_EQ(Scrn_ManageFullRememberOps(), K_END_PROGRAM) << "Escape ends it once nothing runs";
    EXPECT_EQ(Scrn_ManageFullRememberOps(), K_SCREEN_ID_FULL_REMEMBER) << "built again";
    // Three queued keys need three steps, and the fourth step returns the result of the third
    // button.
    Key(K_KEY_DOWN);
    Key(K_KEY_DOWN);
    Key(K_KEY_ENTER);
    Scrn_ManageFullRememberOps();
    Scrn_ManageFullRememberOps();
    Scrn_ManageFullRememberOps();
    EXPECT_EQ(Scrn_ManageFullRememberOps(), K_GOTO_SETUP_WIZARD);
}

} // namespace
