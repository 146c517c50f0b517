/*
 * Checks how an attached controller is recognised and its capabilities are found: the reader of
 * capability paragraphs, the assembly of the firmware identifier from registers, the full run that
 * joins the two, and the query for the hand's device byte. The identification tests prime the
 * register values beforehand, so the code under test finds them as if a controller had delivered
 * them, while the hand byte tests talk to a simulated controller. Results largely arrive in
 * globals such as the two capability records, the lock scheme and the exit request, so tests set
 * the ones they depend on first.
 */
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_fpktcomm.h"
#include "support/FakeClock.h"
#include "support/ProgramWiring.h"
#include "support/MsgBoxRecorder.h"
#include "link/LinkModelTestSupport.h"
#include "support/KeyInjector.h"
#include "support/LinkFixture.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

// A capability paragraph with the given lines, read by the program's own reader.
int ReadCapsParagraph(const std::string& lines, VX_DIVA_DEV_CAPS* caps, const DataFolderScope& folder) {
    const std::string path = folder.Path("CAPS_TEST.STG");
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the reader opens it. Each call overwrites the file, so it holds just
    // the one paragraph.
    std::ofstream(path, std::ios::binary) << "\r\nTEST_FW~VX_DIVA_DEV_CAPS\r\n" << lines;
    // The identifier given here must equal the text before the tilde in the header above, since
    // the reader finds the paragraph by it.
    Init_VX_DIVA_DEV_CAPS(caps, "TEST_FW");
    TEXT_FILE_PACK pack;
    InitTextFilePack(&pack, "caps", path.c_str(), "rb+");
    return RememberObjSettings(caps, &pack);
}

// Primes the three things that identify a controller: the layout number, the family letter and the
// version text. For a layout other than 0 the letter and text lie 256 registers higher (775 + 256
// = 1031, 824 + 256 = 1080). The callers pad the text to eight characters.
void PrimeIdentity(int layout, char letter, const std::string& text) {
    PrimeRegister(1023, layout);
    PrimeRegister(layout == 0 ? 775 : 1031, letter);
    PrimeText(layout == 0 ? 824 : 1080, text);
}

} // namespace

TEST(DevCaps, IntegersMustHaveExactlyTenDigits) {
    ScopedProgramWiring wiring;
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    VX_DIVA_DEV_CAPS caps;
    ReadCapsParagraph("CommunicationSystemType=20051117;\r\n", &caps, folder);
    EXPECT_EQ(caps.CommunicationSystemType, 0u) << "eight digits are refused";
    // Two leading zeros bring the date-like number to ten digits, and the value is still taken as
    // decimal. The next case has ten characters with a letter among them, which shows that the
    // length alone does not suffice.
    ReadCapsParagraph("CommunicationSystemType=0020051117;\r\n", &caps, folder);
    EXPECT_EQ(caps.CommunicationSystemType, 20051117u);
    ReadCapsParagraph("CommunicationSystemType=00200511x7;\r\n", &caps, folder);
    EXPECT_EQ(caps.CommunicationSystemType, 0u);
    Init_VX_DIVA_DEV_CAPS(&caps, nullptr);
}

TEST(DevCaps, KeysAreReadIgnoringCaseInAnyOrder) {
    ScopedProgramWiring wiring;
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    VX_DIVA_DEV_CAPS caps;
    // The keys come in lower, mixed and upper case and in no particular order, and the flags as
    // both true and True. TD_InterfaceHardwareType is left out on purpose to see its default
    // survive the read.
    ASSERT_EQ(ReadCapsParagraph("ffs_addressesfileid=\"K9HWEEAD.INI\";\r\nsupportsctrltype_10=true;\r\n"
                                "SUPPORTSHANDSWAUTOCAL=True;\r\nsingleSiteControlModeType=0020090606;\r\n",
                                &caps, folder),
              1);
    EXPECT_EQ(caps.SupportsCtrlType_10, 1);
    EXPECT_EQ(caps.SupportsHandSwAutoCal, 1u);
    EXPECT_EQ(caps.SingleSiteControlModeType, 20090606u);
    EXPECT_EQ(caps.FFS_AddressesFileID, folder.Path("K9HWEEAD.INI")) << "resolved into the program folder";
    EXPECT_EQ(caps.TD_InterfaceHardwareType, 20020515u) << "absent keys keep their defaults";
}

TEST(DevCaps, AFlagOtherThanTrueOrFalseEndsTheRead) {
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    VX_DIVA_DEV_CAPS caps;
    // The second line is well formed, so its flag staying 0 can only come from the read having
    // stopped at the first.
    ReadCapsParagraph("SupportsCtrlType_08=YES;\r\nSupportsCtrlType_09=TRUE;\r\n", &caps, folder);
    EXPECT_EQ(caps.SupportsCtrlType_08, 0);
    EXPECT_EQ(caps.SupportsCtrlType_09, 0) << "nothing after the bad line is taken";
}

TEST(DevCaps, AStringWithoutItsQuotesStopsTheProgram) {
    ScopedProgramWiring wiring;
    DataFolderScope folder;
    MessageBoxRecorder boxes;
    VX_DIVA_DEV_CAPS caps;
    // The exit request is a global that another test may have left set, and the last check is
    // meaningful only if it starts at 0.
    GLBL_ExitRequested = 0;
    ReadCapsParagraph("ConfigBlockDefinitionFileID=\"CL2BTNS.STG;\r\n", &caps, folder);
    ASSERT_FALSE(boxes.boxes.empty());
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix and leaves the rest of the message open.
    EXPECT_EQ(boxes.boxes.back().text.rfind("Internal Error #S8U3E9I2!", 0), 0u);
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

TEST(DevCaps, TheIdentifierIsAssembledForBothAddressLayouts) {
    FakeClockScope clock;
    // The cases cover letters in either case, lower-case versions, padding on both sides and
    // unprintable characters, which are dropped: X.8, two control characters and 7 become X.87. An
    // unknown letter still yields an identifier, made of the address width, the letter and the
    // version. The last literal is split because the 7 would otherwise be read as part of the hex
    // escape.
    const struct {
        int layout;
        char letter;
        std::string text, id;
    } cases[] = {
        {0, 'n', "v3.2.1  ", "CORLAN2_V3.2.1"},
        {0, 'D', "V1.1.0  ", "K9HANDWRIST_V1.1.0"},
        {7, 'o', "V1.2.0  ", "K9ELBOWCONTROL_V1.2.0"},
        {1, 'i', "  X1.0.1", "VANTORARM_X1.0.1"},
        {1, 'x', "ab.c    ", "!UNKNOWN!_B32_X_AB.C"},
        {0, 'N',
         std::string("X.8\x01\x7f"
                     "7  ",
                     8),
         "CORLAN2_X.87"},
    };
    for (const auto& c : cases) {
        PrimeIdentity(c.layout, c.letter, c.text);
        // One character more than the longest identifier, for the terminating zero.
        char id[K_PROGRAM_ID_CHARS + 1];
        ASSERT_EQ(AcquireFirmwareProgramID(id), 1) << c.id;
        EXPECT_STREQ(id, c.id.c_str());
        // Layout 0 means 16-bit addresses, and the other layouts tried here, 1 and 7, both mean
        // 32.
        EXPECT_EQ(GLBL_AddrLayoutBits, c.layout == 0 ? 16 : 32);
    }
}

TEST(DevCaps, EachSimulatedFirmwareIsIdentifiedAndItsRecordRead) {
    ScopedProgramWiring wiring;
    DataFolderScope folder;
    FakeClockScope clock;
    MessageBoxRecorder boxes;
    const struct {
        char letter;
        const char* text;
        int system, controller;
        uint32_t commSys;
        const char* buttons;
    } cases[] = {
        {'n', "X.86", K_CTRL_SYSTEM_CORLAN_2, K_HAND_WRIST_CONTROLLER, 20050301u, "CL2BTNS.STG"},
        {'d', "V1.1.0", K_CTRL_SYSTEM_OSTREL_ARM_3, K_HAND_WRIST_CONTROLLER, 20050301u, "K9HWBTNS.STG"},
        {'o', "V1.2.0", K_CTRL_SYSTEM_OSTREL_ARM_3, K_ELBOW_CONTROLLER, 20051117u, "K9LBWBTN.STG"},
        {'i', "X1.0.1", K_CTRL_SYSTEM_VANTOR_ARM, K_HAND_WRIST_CONTROLLER, 20051117u, "VANARMBT.STG"},
    };
    for (const auto& c : cases) {
        // The expected system must be set before the call, which refuses a controller belonging to
        // another one.
        GLBL_ControlSystem = c.system;
        // Fills the version up to the eight characters of the register text: X.86 gets four
        // spaces, V1.1.0 two.
        PrimeIdentity(0, c.letter, std::string(c.text) + std::string(8 - std::strlen(c.text), ' '));
        // Bit 0 of register 394 decides the elbow's lock scheme for V1.2.0; priming it spares the
        // run a request to a controller that is not there.
        PrimeRegister(394, 0x01);
        ASSERT_EQ(EstablishDeviceCapabilities(), 1) << c.text;
        const VX_DIVA_DEV_CAPS& caps =
            c.controller == K_ELBOW_CONTROLLER ? GLBL_ElbowDevCaps : GLBL_HandDevCaps;
        EXPECT_EQ(caps.CommunicationSystemType, c.commSys) << c.text;
        EXPECT_EQ(caps.ConfigBlockDefinitionFileID, c.buttons);
        EXPECT_EQ(caps.SupportsCtrlType_08, 1);
    }
    EXPECT_EQ(GLBL_ElbowOldLockScheme, 0) << "V1.2.0 with lock bit 0 set uses the new scheme";
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(DevCaps, AnOldElbowUsesTheOldLockSchemeWithoutAskingTheController) {
    ScopedProgramWiring wiring;
    DataFolderScope folder;
    FakeClockScope clock;
    MessageBoxRecorder boxes;
    GLBL_ControlSystem = K_CTRL_SYSTEM_OSTREL_ARM_3;
    PrimeIdentity(0, 'o', "V1.1.0  ");
    RegTimeStamps[394] = 0; // not delivered: a read of 394 would have to ask the controller
    ASSERT_EQ(EstablishDeviceCapabilities(), 1);
    EXPECT_EQ(GLBL_ElbowOldLockScheme, 1);
    // For this version the register is primed with bit 0 clear, and the old scheme results.
    // Compare V1.2.0 with the bit set in the test above, which gives the new one.
    PrimeIdentity(0, 'o', "V1.1.1  ");
    PrimeRegister(394, 0x00);
    ASSERT_EQ(EstablishDeviceCapabilities(), 1);
    EXPECT_EQ(GLBL_ElbowOldLockScheme, 1) << "lock bit 0 clear";
}

TEST(DevCaps, AControllerOfAnotherSystemIsRefusedWithItsMessage) {
    DataFolderScope folder;
    FakeClockScope clock;
    MessageBoxRecorder boxes;
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    // The letter d belongs to the K9HANDWRIST family, whereas the program has been told to expect
    // a Corlan 2, so the identifier is valid but the system is wrong.
    PrimeIdentity(0, 'd', "V1.1.0  ");
    EXPECT_EQ(EstablishDeviceCapabilities(), -2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text.rfind("Attached controller is not a ", 0), 0u);
    EXPECT_EQ(boxes.boxes[0].caption, "Controller Firmware ID: K9HANDWRIST_V1.1.0");
}

TEST(DevCaps, AnUnknownFamilyOrAMissingRecordIsReportedAndFails) {
    DataFolderScope folder;
    FakeClockScope clock;
    MessageBoxRecorder boxes;
    GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
    PrimeIdentity(1, 'x', "1.0     ");
    // The two failures have different results: -2 for a controller of no known family, and -32767
    // below for a known family whose version has no record in the capability file.
    EXPECT_EQ(EstablishDeviceCapabilities(), -2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "!UNKNOWN!_B32_X_1.0");
    EXPECT_EQ(boxes.boxes[0].caption, "EstablishDeviceCapabilities> Controller Identification:");
    PrimeIdentity(0, 'n', "X.99    ");
    EXPECT_EQ(EstablishDeviceCapabilities(), -32767);
    EXPECT_EQ(boxes.boxes.back().text, "CORLAN2_X.99");
}

TEST(DevCaps, SupportedModesComeFromTheRecordOfTheControllerAsked) {
    Init_VX_DIVA_DEV_CAPS(&GLBL_HandDevCaps, "H");
    Init_VX_DIVA_DEV_CAPS(&GLBL_ElbowDevCaps, "E");
    // Each record gets a different single flag, so an answer taken from the wrong record would
    // show. Mode 32 lies just past the last flag, 31, and must give 0 instead of reading beyond
    // the flags.
    GLBL_HandDevCaps.SupportsCtrlType_08 = 1;
    GLBL_ElbowDevCaps.SupportsCtrlType_13 = 1;
    EXPECT_EQ(GetDevCapsSupportsCtrlType(8, K_HAND_WRIST_CONTROLLER), 1);
    EXPECT_EQ(GetDevCapsSupportsCtrlType(8, K_ELBOW_CONTROLLER), 0);
    EXPECT_EQ(GetDevCapsSupportsCtrlType(13, K_ELBOW_CONTROLLER), 1);
    EXPECT_EQ(GetDevCapsSupportsCtrlType(32, K_ELBOW_CONTROLLER), 0);
}

// Asking the hand behind a Corlan 2 controller for its device byte.
namespace {

// A controller whose hand answers a fetch ('G', address high, address low) by echoing the address in its
// reply registers 1552-1553 and the hand's byte in 1554.
class HandAnsweringController : public FakeController {
public:
    int handByte = 17;
    int Write(int h, const uint8_t* buffer, int length) override {
        // Picks out the fetch by packet length, command number 56 at byte 3 and the letter at byte
        // 4, where the data begins; the address follows in bytes 5 and 6.
        if (answers && length == 12 && buffer[3] == 56 && buffer[4] == 'G') {
            memory[1552] = buffer[5];
            memory[1553] = buffer[6];
            memory[1554] = uint8_t(handByte);
        }
        // The packet goes on to the base class whether it matched or not, so it is still recorded
        // and answered. The reply registers are filled before that, and are ready when the program
        // comes to read them.
        return FakeController::Write(h, buffer, length);
    }
    bool answers = true;
};

class HandDeviceByte : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        // The dialog counters and the exit request are shared by the tests, so they are cleared
        // before each one.
        gDialogRuns = 0;
        gDialogAnswer = 0;
        GLBL_ExitRequested = 0;
    }
    HandAnsweringController hand;
};

} // namespace

TEST_F(HandDeviceByte, TheHandsByteIsFetchedWithTheGuardedCommandAndReadFromTheReplyRegisters) {
    // Two different bytes show that the result comes from the reply register and is not a fixed
    // value.
    for (int byte : {17, 0x5C}) {
        SCOPED_TRACE(byte);
        hand.handByte = byte;
        hand.packets.clear();
        EXPECT_EQ(QueryHandDeviceByte(), byte);
        const auto fetches = hand.Commands(56);
        ASSERT_EQ(fetches.size(), 1u);
        EXPECT_EQ(fetches[0].data[0], 'G');
        // High byte first: 0x04 and 0x76 make address 0x0476, which is 1142.
        EXPECT_EQ(fetches[0].data[1], 0x04);
        EXPECT_EQ(fetches[0].data[2], 0x76);
        // The guard packet goes first.
        ASSERT_GE(hand.packets.size(), 2u);
        EXPECT_NE(hand.packets[0].command, 56);
        EXPECT_EQ(gDialogRuns, 0);
    }
}

TEST_F(HandDeviceByte, AnEchoOfAnotherAddressGivesNoByte) {
    // With the answer turned off, the reply registers keep what is put there now: address 0x0477,
    // one off the requested 0x0476, and a plausible byte. The query must compare the echo and give
    // 0 instead of 17.
    hand.answers = false;
    hand.memory[1552] = 0x04;
    hand.memory[1553] = 0x77;
    hand.memory[1554] = 17;
    EXPECT_EQ(QueryHandDeviceByte(), 0);
    EXPECT_EQ(gDialogRuns, 0) << "the controller answered, only not with the hand's address";
}

TEST_F(HandDeviceByte, ASilentControllerEndsTheQueryThroughTheLostLinkDialog) {
    const struct {
        const char* choice;
        int answer;
        int dialogs; // a reconnect that brings nothing back is asked again, once per attempt
    } cases[] = {{"reconnect", 0, 10}, {"exit program", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        gDialogRuns = 0;
        gDialogAnswer = c.answer;
        GLBL_ExitRequested = 0;
        hand.SetFault(FakeController::Fault::NeverAnswer);
        EXPECT_EQ(QueryHandDeviceByte(), 0);
        EXPECT_EQ(gDialogRuns, c.dialogs);
        // The answers 0 and 1 are the very values the exit request should have afterwards, so one
        // field serves for both.
        EXPECT_EQ(GLBL_ExitRequested, c.answer);
    }
}

// The controller is being identified: its waits are plain sleeps, so nothing of the program runs in them
// and Escape does not end the program half-way.
TEST_F(HandDeviceByte, TheQuerySleepsWithoutServicingWindowsOrEscape) {
    QWidget pollForm;
    ShowAndActivate(pollForm);
    GLBL_KeyPollForm = &pollForm;
    QObject context;
    uint32_t servicedAt = 0;
    // A zero timer fires only when something processes events, so servicedAt records the clock
    // time at which windows were first serviced and stays 0 if they never were.
    QTimer::singleShot(0, &context, [&] { servicedAt = clock.Now(); });
    const uint32_t t0 = clock.Now();
    bool tapped = false;
    // The hook runs as the simulated clock sleeps. Once 30 ms have passed it presses and releases
    // Escape a single time, so the key falls inside the query while the poll form is active and
    // able to receive it.
    SysClockSetSleepHook([&](uint32_t tick) {
        if (tapped || tick - t0 < 30) return;
        tapped = true;
        KeyStateInjectForTests(VK_ESCAPE, true);
        KeyStateInjectForTests(VK_ESCAPE, false);
    });
    const int byte = QueryHandDeviceByte();
    // The hook refers to local variables and the global points to a local form, so both are
    // withdrawn before the test returns.
    SysClockSetSleepHook(nullptr);
    GLBL_KeyPollForm = nullptr;
    (void)GetAsyncKeyState(VK_ESCAPE);
    // Without proof that the key was really pressed, the missing exit request would say nothing.
    EXPECT_TRUE(tapped);
    EXPECT_EQ(GLBL_ExitRequested, 0);
    EXPECT_EQ(byte, 17);
    // The reads of the reply may service windows while they poll; the 200 ms after the fetch may not.
    const auto fetches = hand.Commands(56);
    ASSERT_EQ(fetches.size(), 1u);
    // With the fetch sent at 1000, windows serviced at 1150 would give 150 and fail, while 1200 or
    // later is allowed.
    if (servicedAt != 0) EXPECT_GE(servicedAt - fetches[0].tick, 200u);
}
