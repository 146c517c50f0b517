// The full-settings transfer: the file format, the address tables, and store and recall through the
// simulated controller of each product.
#include "SimNodeFixture.h"
#include "support/LinkFixture.h"
#include "support/WireRateLine.h"

#include "link/CSRC_DevCaps.h"
#include "link/CSRC_FullSettings.h"
#include "platform/CSRC_MemoryFiles.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_SerialDriver.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "storage/CSRC_AppEnvMgr.h"

#include <gmock/gmock.h>

#include <cstring>
#include <map>
#include <sstream>
#include <vector>

namespace {

using ::testing::HasSubstr;

// Maps each button's address to the last text set on it. The map outlives a test while the buttons
// are test members, so both fixtures clear it on the way down; otherwise a later button at the
// same address would show an old text.
std::map<const BUTTON*, std::string>& StatusTexts() {
    static std::map<const BUTTON*, std::string> texts;
    return texts;
}

// Takes the place of GLBL_FsgfCalls.SetButtonText, so the jobs' status lines can be read back
// without drawing. A null text is kept as an empty string, because building a std::string from
// null is undefined.
int RecordStatusText(BUTTON* button, const char* text) {
    StatusTexts()[button] = text ? text : "";
    return 1;
}

// Binary mode keeps carriage returns and line feeds as they are on disk, so callers can compare
// byte for byte. A file that cannot be opened comes back as an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The temporary stream is destroyed at the end of the statement, so the
// bytes are flushed and the file is closed before the caller's next line reads it.
void Spit(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Entries of a stored file: group and address to value, per section.
using ENTRIES = std::map<std::pair<int, int>, int>;
// A title line opens a new section, and entries in front of the first title are dropped. For
// example 0000@0101=0032&00FF is stored as group 0, address 257, value 50. The mask has to be
// present but is not kept, and a repeated address keeps its last value.
std::vector<ENTRIES> ParseSections(const std::string& bytes) {
    std::vector<ENTRIES> sections;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("<<-FirmwareTitle") != std::string::npos) sections.emplace_back();
        unsigned g = 0, a = 0, v = 0, m = 0;
        // %4X takes up to four digits, so shorter fields pass here too. The exact width of the
        // fields is checked by the writer's own test, which compares whole files.
        if (!sections.empty() && std::sscanf(line.c_str(), "%4X@%4X=%4X&%4X", &g, &a, &v, &m) == 4)
            sections.back()[{int(g), int(a)}] = int(v);
    }
    return sections;
}

// Runs the store and recall jobs against the simulated controller, in a folder of its own that
// holds copies of the address tables. A test powers up a product, fills the cells with Scramble,
// starts a job, steps it with Run and then compares files, cells and the four status lines.
class FullSettings : public SimNodeTest {
protected:
    // The working directory is changed before the program folder is initialised, and TearDown
    // repeats that pair in the same order for the old directory. The register mirror, time stamps,
    // fresh bits and receive ring are globals that outlast a test, so they are emptied here to
    // keep an earlier test's answers from counting in this one.
    void SetUp() override {
        SimNodeTest::SetUp();
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        GLBL_AppEnvMgr.InitProgramFolder();
        // The tests work on copies, since some of them delete or rewrite a table.
        for (const char* name :
             {K_DEVCAPS_FILE, "CL2EEADR.INI", "K9HWEEAD.INI", "K9LBEEAD.INI", "VANAREEA.INI"})
            std::filesystem::copy_file(std::string(KELVANE_DATA_DIR) + "/" + name, Path(name));
        previousCalls = GLBL_FsgfCalls;
        GLBL_FsgfCalls.SetButtonText = RecordStatusText;
        StatusTexts().clear();
        std::memset(RegisterMirror, 0, sizeof RegisterMirror);
        ResetRegTimeStamps();
        ClearAllFreshBits();
        GLBL_RxRing = RX_RING{};
    }
    // Also cleans up after a test that left early through a failed ASSERT. The jobs are stopped
    // first, while the simulated controller and the recording callback are still in place; then
    // the reader, the writer and both address lists give up what they hold. The base class comes
    // down after the working directory has been changed back.
    void TearDown() override {
        FullSettingsStoreJob(K_FSOP_STOP, 0, nullptr, 0, 0);
        FullSettingsRecallJob(K_FSOP_STOP, 0, nullptr);
        FsgfReader(K_FSOP_DONE);
        FsgfWriter(K_FSOP_ABANDON);
        EEPROMWriteEnabledAddrs(K_FSOP_FREE);
        EEPROMReadBackAddrs(K_FSOP_FREE);
        *FsgfDevCaps() = VX_DIVA_DEV_CAPS{};
        GLBL_FsgfCalls = previousCalls;
        StatusTexts().clear();
        ReleaseBackgroundJob();
        std::filesystem::current_path(previousFolder);
        SimNodeTest::TearDown();
        GLBL_AppEnvMgr.InitProgramFolder();
    }
    // Starts from a reset simulator, selects the product and lets two seconds of test time pass
    // before the power comes on. Clearing SimReplyLength drops whatever the start left in the
    // reply buffer, so the first answer a job sees belongs to its own first request.
    void PowerUp(int system, int controller) {
        SimNodeResetState();
        UseProduct(system, controller);
        clock.Advance(2000);
        SimNodePower(K_SIM_START);
        SimNodeExecutePacket(nullptr);
        SimReplyLength = 0;
    }
    // The button ids count downwards: K_FS_BTN_LINE1 - i belongs to buttons[i]. Line(0) is
    // therefore the first status line and Line(3) the fourth.
    void GiveButtons(bool store) {
        for (int i = 0; i < 4; ++i) {
            if (store)
                FullSettingsStoreJob(K_FSOP_STATUS_BUTTON, K_FS_BTN_LINE1 - i, &buttons[i], 0, 0);
            else
                FullSettingsRecallJob(K_FSOP_STATUS_BUTTON, K_FS_BTN_LINE1 - i, &buttons[i]);
        }
    }
    // The buttons and the file name have to be given before the start. A result of 1 means just
    // that the job was accepted; a missing address table or a wrong controller shows up later, as
    // a 0 from Run.
    int StartStore(const std::string& file) {
        GiveButtons(true);
        FullSettingsStoreJob(K_FSOP_STORE_FILE, 0, file.c_str(), 0, 0);
        return FullSettingsStoreJob(K_FSOP_START, 0, nullptr, 0, 0);
    }
    int StartRecall(const std::string& file) {
        GiveButtons(false);
        FullSettingsRecallJob(K_FSOP_RECALL_FILE, 0, file.c_str());
        return FullSettingsRecallJob(K_FSOP_START, 0, nullptr);
    }
    // Steps the running job as the scheduler does, 20 ms apart; the last step's result. `each` runs
    // before every step.
    int Run(bool store, const std::function<void(int)>& each = nullptr) {
        // Begins as 1, so a job that is not running at all would also give 1. That is why the
        // tests check the start's result before they call this.
        int result = 1;
        for (int n = 0; n < 400000; ++n) {
            // Asked before every step, so the value returned is that of the step that ended the
            // job. If the hook stops the job, one more step still follows on the stopped job, and
            // its result says nothing about the outcome; tests that stop a job ignore it.
            const int running = store ? FullSettingsStoreJob(K_FSOP_RUNNING, 0, nullptr, 0, 0)
                                      : FullSettingsRecallJob(K_FSOP_RUNNING, 0, nullptr);
            if (running != 1) return result;
            if (each) each(n);
            clock.Advance(20);
            result = store ? FullSettingsStoreJob(K_FSJOB_STEP, 0, nullptr, 0, 0)
                           : FullSettingsRecallJob(K_FSJOB_STEP, 0, nullptr);
        }
        // 400000 steps of 20 ms are 8000 seconds of test time. A job that hangs fails the test
        // here instead of blocking the whole run.
        ADD_FAILURE() << "the job never ended";
        return -1;
    }
    // Looking up a button that has had no text yet adds an empty entry, so an untouched line reads
    // as an empty string.
    std::string Line(int i) { return StatusTexts()[&buttons[i]]; }
    // Directory iteration has no defined order. Sorting lets a test compare the lists from before
    // and after a job directly, to show that no temporary file stayed behind.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Every internal register and external cell of the tables gets a value of its own, different for
    // each seed and each controller.
    void Scramble(int seed, int controller = K_NO_VALUE) {
        if (controller == K_NO_VALUE) controller = GLBL_ActiveController;
        auto& map = SimNodeControllerMap(controller);
        auto& ext = SimNodeControllerExtEEPROM(controller);
        // The salt sets the elbow's values apart from the hand/wrist's for the same seed, so a
        // cell read from or written to the wrong controller does not match.
        const int salt = controller == K_ELBOW_CONTROLLER ? 77 : 0;
        // Covers 0x0101 to 0x01B0, 176 cells. Cell 257 gets (1799 + 3) & 0xFF = 10 for seed 3 and
        // 108 for seed 101. Two seeds differ by the same amount in every cell, here 98, so none
        // keeps its value by chance. Register 131 lies outside the range and keeps its control
        // mode.
        for (int a = 257; a <= 432; ++a)
            map[size_t(a)] = static_cast<unsigned char>((a * 7 + seed + salt) & 0xFF);
        // Cell 0x400 gets 15 for seed 3 and 249 for seed 101. Neighbouring cells differ by 13
        // modulo 256, so a value that slips to the next address is noticed.
        for (int a = 0x400; a <= 0x4FF; ++a)
            ext[size_t(a)] = static_cast<unsigned char>((a * 13 + seed * 5 + salt) & 0xFF);
    }
    // Can be asked after the job has ended; the tests read the count of the try that went over the
    // limit.
    int JobTries(bool store) {
        return store ? FullSettingsStoreJob(K_FSOP_TRIES, 0, nullptr, 0, 0)
                     : FullSettingsRecallJob(K_FSOP_TRIES, 0, nullptr);
    }
    // A Corlan 2 file stored from the simulated controller as it is after Scramble(seed).
    std::string StoredCorlanFile(int seed) {
        // EXPECT is used below because the ASSERT macros return without a value and cannot stand
        // in a function that returns a string. A failure is still reported, and the caller goes on
        // with whatever file there is.
        PowerUp(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
        Scramble(seed);
        const std::string file = Path("stored.fsgf");
        EXPECT_EQ(StartStore(file), 1);
        EXPECT_EQ(Run(true), 1);
        return file;
    }

    BUTTON buttons[4] = {};
    std::filesystem::path previousFolder;
    FSGF_CALLS previousCalls{};
};

// The whole round trip for each product: store, check the file against the cells, change every
// cell, recall, and check the cells against the file. The arm runs twice, once starting from each
// of its controllers, because both runs must give the same two sections in the same order.
TEST_F(FullSettings, StoreChangeRecallGivesEveryRegisterOfTheTablesItsStoredValueForEachProduct) {
    const struct {
        SIM_PRODUCT product;
        std::vector<const char*> titles;
    } cases[] = {
        {{"arm hand/wrist", K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER},
         {"K9HANDWRIST_V1.1.0", "K9ELBOWCONTROL_V1.2.0"}},
        {{"arm elbow active", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER},
         {"K9HANDWRIST_V1.1.0", "K9ELBOWCONTROL_V1.2.0"}},
        {{"Corlan 2", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER}, {"CORLAN2_X.87"}},
        {{"Vantor Arm", K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER}, {"VANTORARM_X1.0.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product.label);
        PowerUp(c.product.system, c.product.controller);
        SimNodeUseSeparateMaps();
        const int other =
            c.product.controller == K_ELBOW_CONTROLLER ? K_HAND_WRIST_CONTROLLER : K_ELBOW_CONTROLLER;
        // With separate maps the other controller has registers of its own, and Scramble does not
        // touch register 131. Copying it gives both controllers the same control mode to be
        // switched off and put back.
        SimNodeControllerMap(other)[131] = Map(131);
        Scramble(3);
        Scramble(3, other);
        const int mode131 = Map(131);
        // The low four bits are the mode bits. Were they zero already, the later checks that the
        // job restores them would pass without proving anything.
        ASSERT_NE(mode131 & 0x0F, 0) << "a control mode is set";
        const std::string file = Path("patient.fsgf");

        ASSERT_EQ(StartStore(file), 1);
        EXPECT_EQ(GLBL_BackgroundJob, K_JOB_FULL_SETTINGS_STORE);
        EXPECT_EQ(Run(true), 1);
        EXPECT_EQ(Line(0), "Full Settings File completed!");
        EXPECT_EQ(Line(1), "Done.");
        EXPECT_EQ(GLBL_BackgroundJob, 0);
        EXPECT_EQ(Map(131), mode131) << "the mode bits are back";
        EXPECT_EQ(GLBL_ActiveController, K_HAND_WRIST_CONTROLLER) << "the store ends on the first controller";

        const std::string stored = Slurp(file);
        const auto sections = ParseSections(stored);
        ASSERT_EQ(sections.size(), c.titles.size());
        for (const char* title : c.titles)
            EXPECT_THAT(stored, HasSubstr(std::string(title) + "<<-FirmwareTitle\n"));
        // The last 16 bytes are the 14 characters of the end marker and two line feeds.
        EXPECT_EQ(stored.substr(stored.size() - 16), "<<-END-OF-FILE\n\n");
        // The arm system's elbow section runs directly into the end of the file.
        EXPECT_EQ(stored.find("<<-END-OF-GROUP\n<<-END-OF-FILE") != std::string::npos, c.titles.size() == 1);
        // Each section holds its own controller's settings (hand/wrist first, then the elbow).
        const int owners[2] = {K_HAND_WRIST_CONTROLLER, K_ELBOW_CONTROLLER};
        for (size_t i = 0; i < sections.size(); ++i) {
            // 0x0101 to 0x01B0 are 176 internal cells and 0x0400 to 0x04FF are 256 external ones.
            // An address missing from the tables or left out by the store changes the sum.
            EXPECT_EQ(sections[i].size(), 176u + 256u);
            const auto& map = SimNodeControllerMap(owners[i]);
            const auto& ext = SimNodeControllerExtEEPROM(owners[i]);
            for (const auto& [key, value] : sections[i])
                ASSERT_EQ(value, key.first == 0 ? map[size_t(key.second)] : ext[size_t(key.second)])
                    << i << ": " << key.first << "@" << key.second;
        }
        // Equal sections would mean that one controller was read twice, since the salt makes the
        // two differ.
        if (sections.size() == 2) EXPECT_NE(sections[0], sections[1]);

        // Another seed changes every cell of both controllers, so a cell that holds its stored
        // value again can only have got it from the recall.
        Scramble(101);
        Scramble(101, other);
        // The store has ended on the hand/wrist controller. The product is selected again so that
        // the recall begins on the controller of this case, the one it is expected to return to.
        UseProduct(c.product.system, c.product.controller);
        ASSERT_EQ(StartRecall(file), 1);
        EXPECT_EQ(GLBL_BackgroundJob, K_JOB_FULL_SETTINGS_RECALL);
        EXPECT_EQ(Run(false), 1);
        EXPECT_EQ(Line(0), "All settings programmed!");
        EXPECT_EQ(Line(1), "Process completed.");
        EXPECT_EQ(GLBL_BackgroundJob, 0);
        EXPECT_EQ(GLBL_ActiveController, c.product.controller)
            << "the recall ends on the controller it began with";
        // Every section reached its own controller.
        for (size_t i = 0; i < sections.size(); ++i) {
            const auto& map = SimNodeControllerMap(owners[i]);
            const auto& ext = SimNodeControllerExtEEPROM(owners[i]);
            for (const auto& [key, value] : sections[i])
                ASSERT_EQ(key.first == 0 ? map[size_t(key.second)] : ext[size_t(key.second)], value)
                    << i << ": " << key.first << "@" << key.second;
        }
        EXPECT_EQ(SimNodeControllerMap(owners[0])[131], mode131);
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

// Fixes the file format byte by byte, and with it the writer's life cycle: start, lines and
// entries, then done or abandon. Calls after either end are refused with -2.
TEST_F(FullSettings, TheWriterWritesEntriesAndTheEndOfTheFileExactlyAndNothingAfterClosing) {
    const std::string file = Path("exact.fsgf");
    ASSERT_EQ(FsgfWriter(K_FSOP_START, 0, file.c_str()), 1);
    EXPECT_EQ(FsgfWriter(K_FSOP_WRITE_LINE, 0, "K9HANDWRIST_V1.1.0<<-FirmwareTitle"), 1);
    EXPECT_EQ(FsgfWriter(K_FSOP_WRITE_ENTRY, 0x101, nullptr, 0x32, 0xFF), 1);
    // The group is state of the writer: it begins as 0 and holds for the entries that follow. The
    // first entry therefore starts with 0000@ and the next with 0001@, although neither call names
    // a group.
    EXPECT_EQ(FsgfWriter(K_FSOP_SET_GROUP, 1), 1);
    EXPECT_EQ(FsgfWriter(K_FSOP_WRITE_ENTRY, 0x4FF, nullptr, 0, 0xFF), 1);
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is on disk before the file is complete";
    EXPECT_EQ(FsgfWriter(K_FSOP_DONE), 1);
    EXPECT_EQ(Slurp(file), "K9HANDWRIST_V1.1.0<<-FirmwareTitle\n"
                           "0000@0101=0032&00FF\n"
                           "0001@04FF=0000&00FF\n"
                           "<<-END-OF-FILE\n\n");
    EXPECT_EQ(FsgfWriter(K_FSOP_WRITE_ENTRY, 0x101, nullptr, 1, 0xFF), -2);
    EXPECT_EQ(FsgfWriter(K_FSOP_WRITE_LINE, 0, "x"), -2);
    EXPECT_EQ(FsgfWriter(K_FSOP_DONE), -2);
    // 35 bytes for the title line, 20 for each of the two entries and 16 for the end marker make
    // 91. The refused calls above added nothing.
    EXPECT_EQ(Slurp(file).size(), 91u);

    // Given up, the writer leaves an older file as it was.
    ASSERT_EQ(FsgfWriter(K_FSOP_START, 0, file.c_str()), 1);
    FsgfWriter(K_FSOP_WRITE_ENTRY, 0x101, nullptr, 9, 0xFF);
    EXPECT_EQ(FsgfWriter(K_FSOP_ABANDON), 1);
    EXPECT_EQ(Slurp(file).size(), 91u);
    // A folder that does not exist is noticed at the start, not after all the settings have been
    // read.
    EXPECT_EQ(FsgfWriter(K_FSOP_START, 0, Path("no-such-folder/x.fsgf").c_str()), -2);
}

// Two files whose names differ only in case must stay two files, or storing one patient would
// overwrite another. The test needs a file system that tells such names apart.
TEST_F(FullSettings, TheWriterWritesTheFileAsNamedAndLeavesOneWhoseNameDiffersOnlyInCase) {
    const std::string other = Path("patient.fsgf");
    Spit(other, "another patient's settings\n");
    const std::string file = Path("Patient.fsgf");
    ASSERT_EQ(FsgfWriter(K_FSOP_START, 0, file.c_str()), 1);
    EXPECT_EQ(FsgfWriter(K_FSOP_WRITE_LINE, 0, "K9HANDWRIST_V1.1.0<<-FirmwareTitle"), 1);
    ASSERT_EQ(FsgfWriter(K_FSOP_DONE), 1);
    EXPECT_EQ(Slurp(file), "K9HANDWRIST_V1.1.0<<-FirmwareTitle\n<<-END-OF-FILE\n\n");
    EXPECT_EQ(Slurp(other), "another patient's settings\n");
}

// These are plain functions of their arguments, so the test needs neither the fixture nor a
// controller.
TEST(FullSettingsIds, TheControllerKindIsFoundAnywhereInTheIdentifierIgnoringCase) {
    // The last rows fix the borders: an identifier that matches two kinds gets the one tested
    // first, and the bare K9HANDWRIST with nothing behind it is unknown.
    const struct {
        const char* id;
        int kind;
    } cases[] = {
        {"CORLAN2_X.87", K_CORLAN_2_CONTROLLER},         {"corlan2_x.87", K_CORLAN_2_CONTROLLER},
        {"K9ELBOWCONTROL_V1.2.0", K_ELBOW_CONTROLLER},   {"xx-k9ElbowControl_V1", K_ELBOW_CONTROLLER},
        {"K9HANDWRIST_V1.1.0", K_HAND_WRIST_CONTROLLER}, {"VANTORARM_X1.0.1", K_VANTOR_ARM_CONTROLLER},
        {"K9HANDWRIST_CORLAN2_", K_CORLAN_2_CONTROLLER}, // tested in a fixed order
        {"K9HANDWRIST", K_UNKNOWN_CONTROLLER},           {"", K_UNKNOWN_CONTROLLER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramIdToControllerKind(c.id), c.kind) << c.id;
    EXPECT_EQ(ProgramIdToControllerKind(nullptr), K_UNKNOWN_CONTROLLER);
    char key[32];
    // The index is written in decimal with eight digits. Prefix, digits and terminator take 7 + 8
    // + 1 = 16 bytes, so the buffer of 10 below is too small and gets the marker text instead of a
    // shortened key, which might match a different item.
    FsgfAddrKey(key, sizeof key, "IEEWEA_", 12);
    EXPECT_STREQ(key, "IEEWEA_00000012");
    FsgfAddrKey(key, 10, "IEEWEA_", 12);
    EXPECT_STREQ(key, "!NO_KEY!");
}

// Lets a test write its own small address table. The device capabilities name TEST.INI as the
// table file, and the base fixture's TearDown resets them.
class FullSettingsFiles : public FullSettings {
protected:
    void SetUp() override {
        FullSettings::SetUp();
        FsgfDevCaps()->FFS_AddressesFileID = "TEST.INI";
    }
    // Each item text has to end with a line end, or the next section's header would run into the
    // last item. The two headers end differently, one with a carriage return and one without, so
    // both forms are read. By default the external list is empty.
    void Table(const std::string& internalItems,
               const std::string& externalItems = "XEEWEA_KEY_SEARCH_LIMIT=0\n") {
        Spit(Path("TEST.INI"), "[INTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES]\r\n" + internalItems +
                                   "[EXTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES]\n" + externalItems);
    }
};

// A bad item costs only itself: the rest of the list still loads and no box appears. An entry that
// is well formed but out of range is treated more strictly, as a later test shows.
TEST_F(FullSettingsFiles, AnAddressTableTakesCommentsAndThePrefixFormsAndSkipsMissingOrMalformedItems) {
    // The limit of 6 covers the indices 0 to 5. Index 3 is missing, index 4 has no hex prefix and
    // index 5 has five digits; the other three show the accepted prefixes and a trailing comment.
    Table("IEEWEA_KEY_SEARCH_LIMIT=6 ! six keys\n"
          "IEEWEA_00000000=0x0101\n"
          "IEEWEA_00000001=$102 ! a comment\n"
          "IEEWEA_00000002=x1B0\n"
          "IEEWEA_00000004=0103\n"
          "IEEWEA_00000005=0x12345\n",
          "XEEWEA_KEY_SEARCH_LIMIT=1\nXEEWEA_00000000=0X0400\n");
    ASSERT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_START), 1);
    // The search returns the position in the group's list, counted from 0, or -2 if the address is
    // not there. Position 0 is a valid hit, so callers cannot test the result as true or false.
    EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_FIND_ADDR, 0, 0x101), 0);
    EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_FIND_ADDR, 0, 0x102), 1);
    EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_FIND_ADDR, 0, 0x1B0), 2);
    EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_FIND_ADDR, 0, 0x103), -2) << "no prefix";
    EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_FIND_ADDR, 1, 0x400), 0);
    EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_FIND_ADDR, 1, 0x101), -2) << "each group has its own list";
    EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_FIND_ADDR, 2, 0x101), -2);
    EXPECT_TRUE(boxes.boxes.empty());

    // Without the limit key nothing is read, and a stored file then holds only its frame.
    Table("IEEWEA_00000000=0x0101\n");
    // Starting again replaces the lists loaded before: 0x101 was found above and is gone now. A
    // missing limit gives an empty list and still succeeds, whereas a limit that is not a number,
    // as below, refuses the table.
    ASSERT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_START), 1);
    EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_FIND_ADDR, 0, 0x101), -2);
    Table("IEEWEA_KEY_SEARCH_LIMIT=many\n");
    EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_START), -2);
}

// The lists are found by the file's list of section names, however long that list is: a table that
// carries other sections in front of them (notes, older lists) still loads, and one without them does not.
TEST_F(FullSettingsFiles, TheListsAreFoundBehindAnyNumberOfOtherSections) {
    // With 3000 sections the names alone come to about 89000 characters, more than a buffer of 64
    // KB holds, so a search that reads the names into a fixed buffer would miss the lists at the
    // end.
    for (const int others : {0, 1, 200, 3000}) {
        std::string front;
        for (int i = 0; i < others; ++i)
            front += "[NOTES_OF_AN_EARLIER_TABLE_" + std::to_string(i) + "]\r\nNOTE=kept\r\n";
        Spit(Path("TEST.INI"),
             front + "[INTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES]\r\nIEEWEA_KEY_SEARCH_LIMIT=1\r\n"
                     "IEEWEA_00000000=0x0101\r\n[EXTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES]\r\n"
                     "XEEWEA_KEY_SEARCH_LIMIT=1\r\nXEEWEA_00000000=0x0400\r\n");
        ASSERT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_START), 1) << others << " sections in front";
        EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_FIND_ADDR, 0, 0x101), 0) << others;
        EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_FIND_ADDR, 1, 0x400), 0) << others;
        EEPROMWriteEnabledAddrs(K_FSOP_FREE);
        // The same sections in front, but no internal list behind them. This shows that the
        // success above came from finding the list and not from overlooking its absence.
        Spit(Path("TEST.INI"),
             front + "[EXTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES]\r\nXEEWEA_KEY_SEARCH_LIMIT=0\r\n");
        EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_START), -2) << others << ": no internal list";
    }
}

TEST_F(FullSettingsFiles, AnInternalEntryOutsideTheCellsItsOffsetReachesRefusesTheTableAndNamesIt) {
    // The write command reaches the cells 0x0101 to 0x01B0 and no others.
    for (const char* bad : {"0x0100", "0x01B1", "0x0200", "0x0050"}) {
        boxes.boxes.clear();
        Table(std::string("IEEWEA_KEY_SEARCH_LIMIT=2\nIEEWEA_00000000=0x0101\nIEEWEA_00000001=") + bad +
              "\n");
        EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_START), -2) << bad;
        // The first item was valid. It must not stay behind from a refused table, or a recall
        // could program part of the settings.
        EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_FIND_ADDR, 0, 0x101), -2) << "nothing of the table is used";
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_THAT(boxes.boxes[0].text, HasSubstr("TEST.INI"));
        EXPECT_THAT(boxes.boxes[0].text, HasSubstr(std::string("IEEWEA_00000001=") + bad));
    }
    Table("IEEWEA_KEY_SEARCH_LIMIT=2\nIEEWEA_00000000=0x0101\nIEEWEA_00000001=0x01B0\n");
    EXPECT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_START), 1) << "the last cell the write command reaches";
}

// Walks one file through every kind of line the reader can meet: malformed fields, entries it
// passes over, a group's end, a second section, the end marker and text behind it.
TEST_F(FullSettingsFiles, TheReaderReportsMalformedFieldsSkipsMaskedEntriesAndFindsTheMarkersInAnyCase) {
    // The reader returns only entries that are in the write-enabled lists, so the lists have to be
    // loaded before the file is read.
    Table("IEEWEA_KEY_SEARCH_LIMIT=2\nIEEWEA_00000000=0x0101\nIEEWEA_00000001=0x0102\n",
          "XEEWEA_KEY_SEARCH_LIMIT=1\nXEEWEA_00000000=0x0400\n");
    ASSERT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_START), 1);
    Spit(Path("in.fsgf"), "junk before\r\n"
                          "k9handwrist_V1.1.0<<-firmwaretitle\r\n"
                          "2012-JUN-22-FRI @10:15:30<<-FileCreationDate\r\n"
                          "000@0101=0001&00FF\r\n"  // group field
                          "0000@101=0001&00FF\r\n"  // address field
                          "0000@0101=01&00FF\r\n"   // value field
                          "0000@0101=0A00&00FF\r\n" // value not a byte
                          "0000@0101=0001&0FF\r\n"  // mask field
                          "0000@0101=0001&0100\r\n" // mask not a byte
                          "0000@0101=0005&0000\r\n" // masked out
                          "0000@0103=0006&00FF\r\n" // not write-enabled
                          "0001@0101=0006&00FF\r\n" // not write-enabled in its group
                          "0000@0101=0007&00FF ; a remark\r\n"
                          "0001@0400=00FE&00FF!\r\n"
                          "<<-end-of-group\r\n"
                          "K9ELBOWCONTROL_V1.2.0<<-FirmwareTitle\n"
                          "2012-JUN-22-FRI @10:15:31<<-FileCreationDate\n"
                          "0000@0102=0009&00FF\n"
                          "<<-End-Of-File\n"
                          "0000@0102=000A&00FF\n");
    int kind = 0;
    // The start with a path opens the file, skips the text in front of the first title and takes
    // the controller kind from the title, here written in small letters.
    ASSERT_EQ(FsgfReader(K_FSOP_START, Path("in.fsgf").c_str(), &kind), 1);
    EXPECT_EQ(kind, K_HAND_WRIST_CONTROLLER);
    int g = -1, a = -1, v = -1, m = -1;
    // One call passes over nine lines to reach the value 7. Six are malformed and raise a box
    // each; the masked entry and the two that are not write-enabled are skipped without one.
    ASSERT_EQ(FsgfReader(K_FSOP_NEXT_ENTRY, nullptr, nullptr, &g, &a, &v, &m), 1);
    EXPECT_EQ(std::vector<int>({g, a, v, m}), std::vector<int>({0, 0x101, 7, 0xFF}));
    std::vector<std::string> captions;
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.text, "Cannot read file entry!");
        captions.push_back(box.caption);
    }
    // One caption for each malformed line, in the order of the file: group width, address width,
    // value width, value above a byte, mask width, mask above a byte. The distinct numbers tell
    // which check refused the line.
    EXPECT_EQ(captions,
              std::vector<std::string>({"200502212256 Syntax Error...", "200502212257 Syntax Error...",
                                        "200502212258 Syntax Error...", "200502212259 Syntax Error...",
                                        "200502212260 Syntax Error...", "200502212261 Syntax Error..."}));
    ASSERT_EQ(FsgfReader(K_FSOP_NEXT_ENTRY, nullptr, nullptr, &g, &a, &v, &m), 1);
    EXPECT_EQ(std::vector<int>({g, a, v}), std::vector<int>({1, 0x400, 0xFE}));
    EXPECT_EQ(FsgfReader(K_FSOP_NEXT_ENTRY, nullptr, nullptr, &g, &a, &v, &m), K_FSGF_END_OF_GROUP);
    // A start without a path goes on in the file that is already open and looks for the next
    // title. This is how the second section of an arm file is reached.
    ASSERT_EQ(FsgfReader(K_FSOP_START, nullptr, &kind), 1) << "the next section";
    EXPECT_EQ(kind, K_ELBOW_CONTROLLER);
    ASSERT_EQ(FsgfReader(K_FSOP_NEXT_ENTRY, nullptr, nullptr, &g, &a, &v, &m), 1);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(FsgfReader(K_FSOP_NEXT_ENTRY, nullptr, nullptr, &g, &a, &v, &m), K_FSGF_END_OF_FILE);
    // The end marker is reported once but does not block the reader: the entry behind it still
    // comes out. The caller has to stop at K_FSGF_END_OF_FILE. Running out of lines gives a
    // different result, which tells a file without its marker from a complete one.
    ASSERT_EQ(FsgfReader(K_FSOP_NEXT_ENTRY, nullptr, nullptr, &g, &a, &v, &m), 1);
    EXPECT_EQ(FsgfReader(K_FSOP_NEXT_ENTRY, nullptr, nullptr, &g, &a, &v, &m), K_FSGF_FILE_ENDED);
    EXPECT_EQ(FsgfReader(K_FSOP_START, nullptr, &kind), K_FSGF_FILE_ENDED) << "no further section";
    FsgfReader(K_FSOP_DONE);
    EXPECT_EQ(FsgfReader(K_FSOP_NEXT_ENTRY, nullptr, nullptr, &g, &a, &v, &m), -2) << "closed";

    // A title that is found but cannot be used, for want of a date line or a known kind, gives -2.
    // Without any title the search runs to the end of the file and reports that instead.
    const struct {
        const char* label;
        const char* bytes;
        int result;
    } unreadable[] = {
        {"no date line", "K9HANDWRIST_V1.1.0<<-FirmwareTitle\n0000@0101=0001&00FF\n", -2},
        {"unknown kind", "SOMETHING_V1<<-FirmwareTitle\n2012<<-FileCreationDate\n", -2},
        {"no title", "0000@0101=0001&00FF\n<<-END-OF-FILE\n", K_FSGF_FILE_ENDED},
    };
    for (const auto& c : unreadable) {
        Spit(Path("bad.fsgf"), c.bytes);
        EXPECT_EQ(FsgfReader(K_FSOP_START, Path("bad.fsgf").c_str(), &kind), c.result) << c.label;
        FsgfReader(K_FSOP_DONE);
    }
    EXPECT_EQ(FsgfReader(K_FSOP_START, Path("missing.fsgf").c_str(), &kind), -2);
}

TEST_F(FullSettingsFiles, AFileOfTheMemoryFolderIsReadFromMemoryAndOneItLacksIsMissing) {
    Table("IEEWEA_KEY_SEARCH_LIMIT=1\nIEEWEA_00000000=0x0101\n",
          "XEEWEA_KEY_SEARCH_LIMIT=1\nXEEWEA_00000000=0x0400\n");
    ASSERT_EQ(EEPROMWriteEnabledAddrs(K_FSOP_START), 1);
    // This folder is not on disk, so a successful read can only come from memory. From here on the
    // checks are EXPECTs, so that a failed one does not leave the test before the memory folder is
    // set again on its last line.
    const std::string folder = "/nonexistent-kelvane-test-memory";
    SetMemoryFolder(folder);
    PutMemoryFile(folder + "/in.fsgf", "K9HANDWRIST_V1.1.0<<-FirmwareTitle\n"
                                       "2012-JUN-22-FRI @10:15:30<<-FileCreationDate\n"
                                       "0000@0101=0007&00FF\n<<-End-Of-File\n");
    int kind = 0;
    int g = -1, a = -1, v = -1, m = -1;
    EXPECT_EQ(FsgfReader(K_FSOP_START, (folder + "/in.fsgf").c_str(), &kind), 1);
    EXPECT_EQ(kind, K_HAND_WRIST_CONTROLLER);
    EXPECT_EQ(FsgfReader(K_FSOP_NEXT_ENTRY, nullptr, nullptr, &g, &a, &v, &m), 1);
    EXPECT_EQ(std::vector<int>({g, a, v, m}), std::vector<int>({0, 0x101, 7, 0xFF}));
    FsgfReader(K_FSOP_DONE);
    EXPECT_EQ(FsgfReader(K_FSOP_START, (folder + "/missing.fsgf").c_str(), &kind), -2);
    FsgfReader(K_FSOP_DONE);
    SetMemoryFolder("");
}

TEST_F(FullSettings, AnElbowFileIsRefusedByTheHandWristControllerBeforeAnythingIsProgrammed) {
    // A hand/wrist system without an elbow: whatever the link is switched to, the hand/wrist answers.
    PowerUp(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    Scramble(3);
    Spit(Path("elbow.fsgf"), "K9ELBOWCONTROL_V1.2.0<<-FirmwareTitle\n"
                             "2012-JUN-22-FRI @10:15:30<<-FileCreationDate\n"
                             "0000@0101=0099&00FF\n"
                             "<<-END-OF-FILE\n\n");
    // Cell 0x101 holds 10 after Scramble(3), while the file asks for 0x99, so a single programmed
    // entry would show.
    const int before = Map(0x101);
    ASSERT_EQ(StartRecall(Path("elbow.fsgf")), 1);
    EXPECT_EQ(Run(false), 0);
    EXPECT_EQ(Line(0), "Incorrect controller type!");
    EXPECT_EQ(Line(1), "Compatibility problem!");
    EXPECT_EQ(Map(0x101), before);
    EXPECT_EQ(GLBL_BackgroundJob, 0);
}

// Covers the two ways a store can break off, a lost controller and a stop by the caller. The old
// file has to survive both, since it may be the only copy of a patient's fitting.
TEST_F(FullSettings, AStoreThatFailsHalfWayLeavesTheOldFileNoTemporaryAndTheModeBitsRestored) {
    PowerUp(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    Scramble(3);
    const int mode131 = Map(131);
    ASSERT_NE(mode131 & 0x0F, 0);
    const std::string file = Path("patient.fsgf");
    const std::string old = "K9HANDWRIST_V1.1.0<<-FirmwareTitle\nan older fitting\n<<-END-OF-FILE\n\n";
    Spit(file, old);
    // Taken after the old file has been written, so the comparison at the end shows any extra file
    // the store leaves behind.
    const auto filesBefore = Files();

    ASSERT_EQ(StartStore(file), 1);
    bool silenced = false;
    EXPECT_EQ(Run(true,
                  [&](int) {
                      // Half-way through the internal cells the controller goes silent.
                      if (!silenced && Line(2) == "150") {
                          EXPECT_EQ(Map(131), mode131 & 0xF0) << "the mode bits are off while it reads";
                          SimNodePseudoPacket(K_SIM_REPLIES_OFF_TEXT);
                          // The controller still carries out requests and merely stops answering.
                          // That is why register 131 can be restored below although no reply ever
                          // confirms it.
                          GLBL_SimNode.repliesDisabled = 1;
                          silenced = true;
                      }
                  }),
              0);
    ASSERT_TRUE(silenced);
    EXPECT_EQ(Line(0), "Communications Error!");
    EXPECT_EQ(Line(1), "Failure!");
    EXPECT_EQ(Slurp(file), old) << "the old file is untouched";
    EXPECT_EQ(Files(), filesBefore) << "no temporary file is left";
    EXPECT_EQ(Map(131), mode131) << "register 131 has its mode bits again";
    EXPECT_EQ(GLBL_BackgroundJob, 0);

    // Stopped by its caller half-way, the store leaves things the same way.
    GLBL_SimNode.repliesDisabled = 0;
    ASSERT_EQ(StartStore(file), 1);
    Run(true, [&](int) {
        if (Line(2) == "110") FullSettingsStoreJob(K_FSOP_STOP, 0, nullptr, 0, 0);
    });
    EXPECT_EQ(Slurp(file), old);
    EXPECT_EQ(Files(), filesBefore);
    EXPECT_EQ(Map(131), mode131);
}

TEST_F(FullSettings, ARecallOfATruncatedFileProgramsNothingPastTheDamageAndSaysSo) {
    PowerUp(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    Scramble(3);
    const int mode131 = Map(131);
    const std::string file = Path("patient.fsgf");
    ASSERT_EQ(StartStore(file), 1);
    ASSERT_EQ(Run(true), 1);
    const std::string whole = Slurp(file);
    // An entry has its value at the characters 10 to 13 and its mask at 15 to 18. Keeping 12 or 17
    // characters therefore leaves two digits of the value or two of the mask. Such a stump is a
    // malformed entry and raises a box; a cut at a line end leaves whole lines and raises none.
    const struct {
        const char* label;
        size_t keep; // bytes behind the start of the entry of 0x0150
        bool box;
    } cuts[] = {{"cut at a line end", 0, false},
                {"cut inside the value", 12, true},
                {"cut inside the mask", 17, true}};
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.label);
        boxes.boxes.clear();
        const size_t at = whole.find("0000@0150=");
        ASSERT_NE(at, std::string::npos);
        Spit(file, whole.substr(0, at + c.keep));
        // Repeated for each cut, because the case before has already programmed the cells below
        // 0x150 with the stored values. Without it they could not be seen to change.
        Scramble(101);
        const auto changed = SimNodeMap;
        ASSERT_EQ(StartRecall(file), 1);
        EXPECT_EQ(Run(false), 0);
        EXPECT_EQ(Line(0), "Input file ended too soon!");
        EXPECT_EQ(Line(1), "Failure!");
        EXPECT_EQ(boxes.boxes.size(), c.box ? 1u : 0u);
        // The recall programs each entry as it reads it, so the cells in front of the damage
        // already hold the file's values when the job fails. The failure text is what tells the
        // user that the settings are incomplete.
        for (int a = 0x101; a < 0x150; ++a)
            EXPECT_NE(Map(a), changed[size_t(a)]) << "programmed before the damage: " << a;
        for (int a = 0x150; a <= 0x1B0; ++a)
            ASSERT_EQ(Map(a), changed[size_t(a)]) << "nothing past the damage: " << a;
        EXPECT_EQ(Map(131), mode131);
        EXPECT_EQ(GLBL_BackgroundJob, 0);
    }
}

// Each limit of tries, against a simulated controller that answers wrongly or not at all: the job ends
// with its own two texts, more tries than its limit counted, no file written, and register 131 with the
// mode bits it had.
TEST_F(FullSettings, AJobAgainstAMisbehavingControllerEndsAfterItsTriesWithItsTextsAndRegister131Restored) {
    // Stored while the controller still behaves, so the recall cases have a complete file and each
    // failure comes from the fault alone.
    const std::string file = StoredCorlanFile(3);
    const std::string stored = Slurp(file);
    // The expected tries are one above the limit, since the job gives up on the try that exceeds
    // it: 51 stands for a limit of 50, 16 for 15. The limits and texts differ with the phase of
    // the job, so each row also fixes the phase in which its fault ends it.
    const struct {
        const char* label;
        bool store;
        std::function<void(SIM_FAULTS&)> fault;
        const char* line1;
        const char* line2;
        int tries;
    } cases[] = {
        {"recall, an internal cell never takes its value", false, [](SIM_FAULTS& f) { f.stuckCell = 0x110; },
         "Unable to program all settings!", "Communications problem!", 51},
        {"recall, an external cell never takes its value", false,
         [](SIM_FAULTS& f) { f.stuckExtCell = 0x410; }, "Unable to program all settings!",
         "Communications problem!", 51},
        {"recall, register 131 never takes its value", false, [](SIM_FAULTS& f) { f.stuckCell = 131; },
         "Unable to program all settings!", "Communications problem!", 51},
        {"recall, an external cell's read is never answered", false,
         [](SIM_FAULTS& f) { f.unansweredExtCell = 0x410; }, "Unable to program all settings!", "Failure!",
         61},
        {"recall, the controller is silent from the start", false,
         [](SIM_FAULTS& f) { f.silentAfterPackets = 1; }, "Unable to program all settings!", "Failure!", 16},
        {"recall, the controller falls silent during the job", false,
         [](SIM_FAULTS& f) { f.silentAfterPackets = 120; }, "Unable to program all settings!",
         "Communications problem!", 51},
        {"store, register 131 never takes its value", true, [](SIM_FAULTS& f) { f.stuckCell = 131; },
         "Communications Error!", "Failure!", 31},
        {"store, an external cell's read is never answered", true,
         [](SIM_FAULTS& f) { f.unansweredExtCell = 0x410; }, "Unable to read back all settings.",
         "Communications Problem!", 61},
        {"store, the controller is silent from the start", true,
         [](SIM_FAULTS& f) { f.silentAfterPackets = 1; }, "Unable to read back all settings.",
         "Communications Problem!", 16},
        {"store, the controller falls silent during the job", true,
         [](SIM_FAULTS& f) { f.silentAfterPackets = 120; }, "Communications Error!", "Failure!", 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PowerUp(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
        Scramble(101);
        const int mode131 = Map(131);
        ASSERT_NE(mode131 & 0x0F, 0);
        // Set after the power-up and Scramble, so that the fault meets the job and not the
        // preparation.
        c.fault(GLBL_SimNode.faults);
        // A store goes to a new name, so its absence shows that nothing was written. A recall
        // reads the stored file, which has to stay the same in both cases.
        const std::string target = c.store ? Path("new.fsgf") : file;
        ASSERT_EQ(c.store ? StartStore(target) : StartRecall(target), 1);
        EXPECT_EQ(Run(c.store), 0);
        EXPECT_EQ(Line(0), c.line1);
        EXPECT_EQ(Line(1), c.line2);
        EXPECT_EQ(JobTries(c.store), c.tries);
        EXPECT_EQ(Map(131), mode131) << "the controller is back in its control mode";
        EXPECT_EQ(GLBL_BackgroundJob, 0);
        if (c.store) EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_EQ(Slurp(file), stored);
    }

    // The cell that never takes its value is written no more often than the tries allow.
    PowerUp(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    Scramble(101);
    GLBL_SimNode.faults.stuckCell = 0x110;
    ASSERT_EQ(StartRecall(file), 1);
    EXPECT_EQ(Run(false), 0);
    // The command J carries the cell as its offset from 257 in its first data byte, so cell 0x110
    // appears as 15. More than one write shows that the job does retry; at most 50 protects the
    // cell from endless programming.
    int writes = 0;
    for (const auto& r : GLBL_SimNode.requests)
        writes += r.command == 'J' && r.d[0] == 0x110 - 257;
    EXPECT_GT(writes, 1);
    EXPECT_LE(writes, 50);
}

TEST_F(FullSettings, AJobStoppedByItsCallerOrTheProgramsEndGivesRegister131ItsModeBitsBack) {
    const std::string file = StoredCorlanFile(3);
    PowerUp(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    Scramble(101);
    const int mode131 = Map(131);
    ASSERT_EQ(StartRecall(file), 1);
    Run(false, [&](int) {
        // The mode bits are checked at the moment of the stop, to show that they really were off
        // and that the stop is what brings them back.
        if (Line(2) == "120") {
            EXPECT_EQ(Map(131), mode131 & 0xF0);
            FullSettingsRecallJob(K_FSOP_STOP, 0, nullptr);
        }
    });
    EXPECT_EQ(Map(131), mode131);
    EXPECT_EQ(GLBL_BackgroundJob, 0);
}

// A table that is missing or lacks a section has to end the job before it touches anything:
// neither the file nor a cell nor the control mode may change.
TEST_F(FullSettings, WithoutItsAddressTableAJobWritesNothingAndSaysSo) {
    const std::string file = StoredCorlanFile(3);
    const std::string stored = Slurp(file);
    const std::string table = Slurp(Path("CL2EEADR.INI"));
    // Cuts one section out of a copy of the table, from its header to the next opening bracket or
    // to the end of the text. The search starts one character further on, or it would find the
    // section's own bracket.
    auto without = [&](const char* section) {
        std::string t = table;
        const size_t at = t.find(std::string("[") + section + "]");
        const size_t end = t.find('[', at + 1);
        return t.erase(at, end == std::string::npos ? std::string::npos : end - at);
    };
    const struct {
        const char* label;
        bool store;
        bool tableFile;
        const char* missingSection;
    } cases[] = {
        {"store, no table file", true, false, nullptr},
        {"store, no internal read-back section", true, true, "INTERNAL_EEPROM_READ_BACK_ADDRESSES"},
        {"store, no external read-back section", true, true, "EXTERNAL_EEPROM_READ_BACK_ADDRESSES"},
        {"recall, no table file", false, false, nullptr},
        {"recall, no internal write-enabled section", false, true, "INTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES"},
        {"recall, no external write-enabled section", false, true, "EXTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(Path("CL2EEADR.INI"));
        if (c.tableFile) Spit(Path("CL2EEADR.INI"), without(c.missingSection));
        PowerUp(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
        Scramble(101);
        const auto before = SimNodeMap;
        // The start still succeeds, because the table is read by the job's steps; the failure
        // arrives with the result of Run.
        ASSERT_EQ(c.store ? StartStore(file) : StartRecall(file), 1);
        EXPECT_EQ(Run(c.store), 0);
        EXPECT_EQ(Line(0), "Cannot read address table!");
        EXPECT_EQ(Line(1), "Failure!");
        EXPECT_EQ(Slurp(file), stored) << "the file is not written";
        for (const auto& r : GLBL_SimNode.requests) {
            // Command R carries its register in two bytes, high byte first, so register 131
            // arrives as 0 and 131. No such write means that the table is checked before the
            // control mode is switched off.
            EXPECT_FALSE(r.command == 'R' && r.d[0] * 256 + r.d[1] == 131) << "the control mode stays";
            EXPECT_NE(r.command, 'J') << "nothing programmed";
            EXPECT_NE(r.command, 'E') << "nothing programmed";
        }
        for (int a = 257; a <= 432; ++a)
            ASSERT_EQ(Map(a), before[size_t(a)]) << "nothing programmed: " << a;
        EXPECT_EQ(GLBL_BackgroundJob, 0);
    }
}

// By the time the second section is read, the first has already been programmed. If the second
// cannot be identified, reporting success would hide that the elbow kept its old settings.
TEST_F(FullSettings, AnArmFileWhoseSecondSectionCannotBeIdentifiedIsNoSuccess) {
    PowerUp(K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER);
    SimNodeUseSeparateMaps();
    Scramble(3);
    const std::string file = Path("arm.fsgf");
    ASSERT_EQ(StartStore(file), 1);
    ASSERT_EQ(Run(true), 1);
    const std::string whole = Slurp(file);
    const size_t elbow = whole.find("K9ELBOWCONTROL_V1.2.0<<-FirmwareTitle");
    ASSERT_NE(elbow, std::string::npos);
    // The first two files have a second title that leads nowhere, one with an unknown name and one
    // without its date line. The third has no second title but a proper end marker, which makes it
    // a complete file with one section and a success.
    const struct {
        const char* label;
        std::string bytes;
        int result;
        const char* line1;
        const char* line2;
    } cases[] = {
        {"an unknown firmware",
         whole.substr(0, elbow) + "K9WRIST_V9<<-FirmwareTitle" + whole.substr(elbow + 21 + 16), 0,
         "Error reading the input file!", "Failure!"},
        {"no date line",
         whole.substr(0, elbow) + "K9ELBOWCONTROL_V1.2.0<<-FirmwareTitle\n0000@0101=0001&00FF\n", 0,
         "Error reading the input file!", "Failure!"},
        {"no further section", whole.substr(0, elbow) + "<<-END-OF-FILE\n\n", 1, "All settings programmed!",
         "Process completed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Spit(file, c.bytes);
        // The case before may have ended on another controller, so each recall is started from the
        // hand/wrist again.
        UseProduct(K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER);
        ASSERT_EQ(StartRecall(file), 1);
        EXPECT_EQ(Run(false), c.result);
        EXPECT_EQ(Line(0), c.line1);
        EXPECT_EQ(Line(1), c.line2);
        EXPECT_EQ(GLBL_BackgroundJob, 0);
    }
}

// One step is enough here: it shows the first text of the new job and must already have emptied
// the other three lines. A leftover Done would look like the outcome of a store that has barely
// begun.
TEST_F(FullSettings, ASecondStoreShowsNothingOfTheFirstOnesOutcome) {
    StoredCorlanFile(3);
    ASSERT_EQ(Line(1), "Done.");
    ASSERT_EQ(StartStore(Path("second.fsgf")), 1);
    clock.Advance(20);
    FullSettingsStoreJob(K_FSJOB_STEP, 0, nullptr, 0, 0);
    EXPECT_EQ(Line(0), "Acquiring Firmware Version...");
    EXPECT_EQ(Line(1), "");
    EXPECT_EQ(Line(2), "");
    EXPECT_EQ(Line(3), "");
}

// Uses the link fixture's scripted controller on a serial port, which records each packet with its
// tick, so the pauses between requests can be measured. A table with one internal cell and no
// external ones keeps the recall down to a single EEPROM write.
class FullSettingsPacing : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(scratch.Str());
        SetProgramFolderForTests(scratch.Str());
        GLBL_AppEnvMgr.InitProgramFolder();
        std::filesystem::copy_file(std::string(KELVANE_DATA_DIR) + "/" + K_DEVCAPS_FILE,
                                   scratch.Path(K_DEVCAPS_FILE));
        Spit(scratch.Path("CL2EEADR.INI"),
             "[INTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES]\nIEEWEA_KEY_SEARCH_LIMIT=1\n"
             "IEEWEA_00000000=0x0101\n"
             "[EXTERNAL_EEPROM_WRITE_ENABLED_ADDRESSES]\nXEEWEA_KEY_SEARCH_LIMIT=0\n");
        previousCalls = GLBL_FsgfCalls;
        GLBL_FsgfCalls.SetButtonText = RecordStatusText;
        GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
        GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
    }
    // The job is stopped while the port is still open, and the port is closed before the link
    // fixture comes down.
    void TearDown() override {
        FullSettingsRecallJob(K_FSOP_STOP, 0, nullptr);
        *FsgfDevCaps() = VX_DIVA_DEV_CAPS{};
        GLBL_FsgfCalls = previousCalls;
        StatusTexts().clear();
        std::filesystem::current_path(previousFolder);
        SetProgramFolderForTests("");
        GLBL_AppEnvMgr.InitProgramFolder();
        CommPortClose(0);
        GLBL_CommPortIdx = K_NO_VALUE;
        LinkFixture::TearDown();
    }
    ScratchFolder scratch{"kelvane-pacing"};
    std::filesystem::path previousFolder;
    FSGF_CALLS previousCalls{};
};

TEST_F(FullSettingsPacing, TheLinkRestsAfterEveryRequestEEPROMWriteAndReset) {
    ctl.memory[1023] = 255;
    ctl.memory[1031] = 'N';
    // The version field is eight characters, padded with blanks. It matches the X.87 in the title
    // of the file below.
    for (int i = 0; i < 8; ++i)
        ctl.memory[size_t(1080 + i)] = static_cast<unsigned char>("X.87    "[i]);
    ctl.memory[131] = 0x06;
    ctl.memory[0x101] = 0x42; // what the write leaves there
    Spit(scratch.Path("in.fsgf"),
         "CORLAN2_X.87<<-FirmwareTitle\n2012-JUN-22-FRI @10:15:30<<-FileCreationDate\n"
         "0000@0101=0042&00FF\n<<-END-OF-FILE\n\n");
    BUTTON buttons[4] = {};
    for (int i = 0; i < 4; ++i)
        FullSettingsRecallJob(K_FSOP_STATUS_BUTTON, K_FS_BTN_LINE1 - i, &buttons[i]);
    FullSettingsRecallJob(K_FSOP_RECALL_FILE, 0, scratch.Path("in.fsgf").c_str());
    ASSERT_EQ(FullSettingsRecallJob(K_FSOP_START, 0, nullptr), 1);
    // Steps of 1 ms are finer than the rests being measured, so a request sent too early is seen
    // with its true distance. The limit of 100000 steps leaves 100 seconds, ample for two resets
    // of 3 seconds each.
    for (int n = 0; n < 100000 && FullSettingsRecallJob(K_FSOP_RUNNING, 0, nullptr) == 1; ++n) {
        clock.Advance(1);
        if (n % 16 == 0) ctl.Stream({}); // a controller streams by itself
        FullSettingsRecallJob(K_FSJOB_STEP, 0, nullptr);
    }
    ASSERT_EQ(FullSettingsRecallJob(K_FSOP_RUNNING, 0, nullptr), 0);
    EXPECT_EQ(StatusTexts()[&buttons[0]], "All settings programmed!");
    const struct {
        int command;
        uint32_t restMs;
        int seen;
    } rules[] = {{68, 60, 0}, {74, 100, 0}, {85, 3000, 0}};
    // The rule is copied because the table is const; the count in the copy is used before the next
    // rule begins.
    for (auto rule : rules) {
        // Compares each packet with its successor. Writing the bound as i + 1 leaves out the last
        // packet, which has none, and avoids the unsigned wrap-around that size() - 1 would give
        // for an empty list.
        for (size_t i = 0; i + 1 < ctl.packets.size(); ++i) {
            if (ctl.packets[i].command != rule.command) continue;
            ++rule.seen;
            EXPECT_GE(ctl.packets[i + 1].tick - ctl.packets[i].tick, rule.restMs)
                << "after command " << rule.command;
        }
        // Without this, a command that was never sent would pass the rule unchecked.
        EXPECT_GT(rule.seen, 0) << rule.command;
    }
    EXPECT_EQ(ctl.Commands(85).size(), 2u) << "two resets";
    EXPECT_EQ(ctl.Commands(74).size(), 1u);
}

// Over a real line a frame that is already under way when the read command of an external cell goes out
// still carries register 163's old value, and with the custom register stream (which carries 163 once it
// was asked for) such frames are long. The controller read each cell the first time: the store must not
// send a read command again for any of them.
TEST_F(FullSettings, OverA19200BaudLineTheStoreReadsEachExternalCellOnce) {
    PowerUp(K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER);
    Scramble(9);
    // Demo mode is switched off so that the job talks through the serial port opened below, where
    // WireRateLine stands at the other end, and is switched on again afterwards.
    GLBL_DemoMode = 0;
    const uint32_t savedCommSystem = GLBL_HandDevCaps.CommunicationSystemType;
    GLBL_HandDevCaps.CommunicationSystemType = 20051117; // answers in the custom register stream
    constexpr int K_PORT = 2;
    int readCommands = 0;
    std::string stored;
    {
        // The line lives in a block of its own, and the port is closed before the block ends. The
        // command count and the file's text are copied out first, because the checks further down
        // run after the line is gone.
        WireRateLine line;
        ASSERT_EQ(CommPortOpen(K_PORT, 1024, 512), 0);
        GLBL_CommPortIdx = K_PORT;
        const std::string file = Path("line.fsgf");
        ASSERT_EQ(StartStore(file), 1);
        // As the scheduler steps it: once per 16-ms tick, the store screen pumping the link once too.
        for (int n = 0; n < 200000 && FullSettingsStoreJob(K_FSOP_RUNNING, 0, nullptr, 0, 0) == 1; ++n) {
            clock.Advance(16);
            FullSettingsStoreJob(K_FSJOB_STEP, 0, nullptr, 0, 0);
            // The job step alone is not the whole load on the link: this extra pump takes in
            // frames between two steps, as the store screen does.
            ReceivePump();
        }
        EXPECT_EQ(Line(0), "Full Settings File completed!");
        readCommands = line.commands['I'];
        stored = Slurp(file);
        CommPortClose(K_PORT);
        GLBL_CommPortIdx = K_NO_VALUE;
    }
    GLBL_HandDevCaps.CommunicationSystemType = savedCommSystem;
    GLBL_DemoMode = 1;
    EXPECT_EQ(readCommands, 256) << "one read command per external cell of the table";
    const auto sections = ParseSections(stored);
    ASSERT_EQ(sections.size(), 1u);
    const auto& ext = SimNodeControllerExtEEPROM(K_HAND_WRIST_CONTROLLER);
    // The count alone would not notice a stale value taken for a new one. Neighbouring cells
    // differ by 13, so a cell that was given the old content of register 163 fails here.
    for (int a = 0x400; a <= 0x4FF; ++a) {
        const auto it = sections[0].find({1, a});
        ASSERT_NE(it, sections[0].end()) << std::hex << a;
        EXPECT_EQ(it->second, ext[size_t(a)]) << std::hex << a;
    }
}

} // namespace
