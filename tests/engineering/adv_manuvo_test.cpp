// "Advanced Manuvo Set Up" shown offscreen: the hand's settings read through the controller's hand
// fetches and written through its hand writes, over a fake controller with a hand behind it and over the
// simulated controller of demo mode.
#include "EngineeringTestSupport.h"

#include "engineering/CSRC_AdvManuvo.h"
#include "link/CSRC_ProtocolGuard.h"
#include "link/SimNodeFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <map>

namespace {

// A hand/wrist controller with the electric hand behind it: 56 'G' fetches a hand byte into the reply
// registers (echo 1552-1553, value 1554); 56 'E' writes one when the hand takes writes.
class HandController : public FakeController {
public:
    // Keyed by the full hand address, high byte times 256 plus low byte. An address that is not in
    // the map reads as 0.
    std::map<int, int> hand;
    // When false, a fetch leaves registers 1552 to 1554 as they were, so the host never finds the
    // address it asked for echoed back.
    bool echoes = true;
    bool takesWrites = true;

    // The base class sees the packet first, so it is recorded and its byte count returned even
    // when the hand ignores it. Only a complete 12-byte packet with the extended command reaches
    // the hand.
    int Write(int h, const uint8_t* buffer, int length) override {
        const int n = FakeController::Write(h, buffer, length);
        if (n != length || length != 12 || buffer[3] != K_CMD_EXTENDED) return n;
        // The six data bytes start at buffer[4], so a packet's data[1] and data[2] are the
        // address. For example 0x04 and 0x48 give 4 * 256 + 72 = 0x0448.
        const int address = buffer[5] * 256 + buffer[6];
        if (buffer[4] == 'G' && echoes) {
            memory[1552] = buffer[5];
            memory[1553] = buffer[6];
            // The count check keeps a fetch from adding an entry to the map, which indexing alone
            // would do.
            memory[1554] = uint8_t(hand.count(address) ? hand[address] : 0);
        }
        // A write carries its value in the fifth data byte, so data {'E', 4, 0x26, 0, 0x88, 0}
        // stores 0x88 at 0x0426.
        if (buffer[4] == 'E' && takesWrites) hand[address] = buffer[8];
        return n;
    }
};

// Kept outside the fixture because the beep hook is a lambda that captures nothing. SetUp sets it
// back to 0 for each test.
int gBeeps = 0;

// The setup window with its frame, driven through its controls, while the hand controller answers
// on port 0 and keeps the packets that the tests inspect.
class AdvancedHandSetUp : public EngineeringFixture {
protected:
    void SetUp() override {
        EngineeringFixture::SetUp();
        // The hand controller takes the fake port over from the fixture's plain one.
        CommPortClose(0);
        ASSERT_EQ(CommPortOpen(0, 1024, 512), 0);
        hand.hand = {{K_HAND_OPEN_CURRENT_LIMIT, 91}, {K_HAND_WRIST_OPTIONS, 0x0A}, {K_HAND_LIMIT_DIVISOR, 3},
                     {K_HAND_ACCELERATION_LIMIT, 44}, {K_HAND_VELOCITY_LIMIT, 77},  {K_HAND_DEVICE_BYTE, 16}};
        // The close limit is a register of the controller, so it goes into the controller's memory
        // and not into the hand's map.
        hand.memory[K_REG_CLOSE_CURRENT_LIMIT] = 25;
        savedBeep = GLBL_EditBeep;
        GLBL_EditBeep = [] { ++gBeeps; };
        gBeeps = 0;
        form = EnsureAdvancedManuvoSetUpForm();
        form->show();
        PumpEvents();
        frame = form->AdvancedManuvoSetupFrame1;
        // Drops whatever opening the window may have sent, so that a test sees just the packets of
        // its own actions.
        hand.packets.clear();
    }
    void TearDown() override {
        // The form goes first, while the port and the link that the base class shuts down still
        // exist.
        delete form;
        GLBL_EditBeep = savedBeep;
        EngineeringFixture::TearDown();
    }
    // Empties the list as it returns it. TakePackets of the base class would look at the fixture's
    // plain controller, which no longer has the port.
    std::vector<SentPacket> Take() {
        std::vector<SentPacket> out;
        out.swap(hand.packets);
        return out;
    }
    // Keeps the packets of one command and one sub-command letter, in the order they were sent.
    static std::vector<SentPacket> Only(const std::vector<SentPacket>& sent, int command, int sub) {
        std::vector<SentPacket> out;
        for (const SentPacket& p : sent)
            if (p.command == command && p.data[0] == sub) out.push_back(p);
        return out;
    }
    // Releases a key on an edit whose text is already typed.
    void Release(QLineEdit* edit, int qtKey) {
        // No press is sent, so the key cannot alter the text, and whatever follows is the form's
        // answer to the release alone.
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QApplication::sendEvent(edit, &release);
    }
    bool Red(QLineEdit* edit) const { return edit->palette().color(QPalette::Text) == QColor(Qt::red); }

    HandController hand;
    TAdvancedManuvoSetUpForm* form = nullptr;
    TAdvancedManuvoSetupFrame* frame = nullptr;
    EditBeepFn savedBeep = nullptr;
};

TEST_F(AdvancedHandSetUp, RefreshFetchesEveryHandByteAndShowsIt) {
    frame->AdvancedManuvoSetUpRefreshButton->click();
    EXPECT_EQ(frame->OpenCurrentLimitEditBox->text(), "91");
    EXPECT_EQ(frame->AccelerationLimitEditBox->text(), "44");
    EXPECT_EQ(frame->LimitDivisorEditBox->text(), "3");
    EXPECT_EQ(frame->VelocityLimitEditBox->text(), "77");
    EXPECT_EQ(frame->CloseCurrentLimitEditBox->text(), "25");
    EXPECT_EQ(frame->InHandWristOptionstextBox->text(), "10");
    // Item 0 means that a wrist is fitted. The wrist test below shows that bit 0x02 decides it:
    // 0x8A gives item 0 and 0x88 gives item 1.
    EXPECT_EQ(frame->WristItemIndex(), 0) << "bits 0x0A: a wrist is fitted";
    EXPECT_FALSE(frame->AdvanceManuvoGettingDataLabel->isVisible());

    // The open limit is fetched with a guarded command 56 'G' for hand address 0x0448.
    const auto sent = Take();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].command, K_CMD_GUARD);
    EXPECT_EQ(sent[1].command, K_CMD_EXTENDED);
    EXPECT_EQ(sent[1].data, (std::array<int, 6>{'G', 0x04, 0x48, 255, 255, 255}));
    std::vector<int> fetched;
    for (const SentPacket& p : Only(sent, K_CMD_EXTENDED, 'G'))
        fetched.push_back(p.data[1] * 256 + p.data[2]);
    // Pins the order of the fetches as well as their addresses. There are seven fetches for six
    // addresses, because 0x0474 is read twice in a row.
    EXPECT_EQ(fetched, (std::vector<int>{0x0448, 0x0426, 0x0472, 0x0470, 0x0474, 0x0474, 0x0476}));
    EXPECT_TRUE(Only(sent, K_CMD_EXTENDED, 'E').empty());
}

TEST_F(AdvancedHandSetUp, AHandThatNeverEchoesLeavesErrorInEveryFetchedSetting) {
    // The hand still receives the fetches, but the echo registers never take the requested
    // address, so the host cannot accept the value register as an answer.
    hand.echoes = false;
    frame->AdvancedManuvoSetUpRefreshButton->click();
    for (QLineEdit* edit : {frame->OpenCurrentLimitEditBox, frame->AccelerationLimitEditBox,
                            frame->LimitDivisorEditBox, frame->VelocityLimitEditBox})
        EXPECT_EQ(edit->text(), "Error") << edit->objectName().toStdString();
    EXPECT_EQ(frame->CloseCurrentLimitEditBox->text(), "25") << "a controller register, not a hand byte";
}

TEST_F(AdvancedHandSetUp, EnterInAHandEditWritesTheValueTwice200msApartThenReadsAgain) {
    const struct {
        QLineEdit* TAdvancedManuvoSetupFrame::*edit;
        int address;
    } cases[] = {
        {&TAdvancedManuvoSetupFrame::VelocityLimitEditBox, K_HAND_VELOCITY_LIMIT},
        {&TAdvancedManuvoSetupFrame::OpenCurrentLimitEditBox, K_HAND_OPEN_CURRENT_LIMIT},
        {&TAdvancedManuvoSetupFrame::AccelerationLimitEditBox, K_HAND_ACCELERATION_LIMIT},
        {&TAdvancedManuvoSetupFrame::LimitDivisorEditBox, K_HAND_LIMIT_DIVISOR},
    };
    for (const auto& c : cases) {
        // The table holds pointers to members, which are resolved here against the frame that
        // SetUp made for this test.
        QLineEdit* edit = frame->*c.edit;
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->setText("40");
        // Setting the text sends no key event, so this release of an ordinary key is what shows
        // that typing alone writes nothing.
        Release(edit, Qt::Key_0);
        EXPECT_TRUE(Take().empty()) << "only Enter sends";
        Release(edit, Qt::Key_Return);
        const auto sent = Take();
        const auto writes = Only(sent, K_CMD_EXTENDED, 'E');
        ASSERT_EQ(writes.size(), 2u);
        for (const SentPacket& w : writes)
            EXPECT_EQ(w.data, (std::array<int, 6>{'E', 4, c.address & 0xFF, 0, 40, 0}));
        EXPECT_GE(writes[1].tick - writes[0].tick, 200u);
        // Each write is guarded, and the settings are read again after the writes.
        ASSERT_GE(sent.size(), 4u);
        // The order is guard, write, guard, write, then the fetches. One guard packet does not
        // cover both writes.
        EXPECT_EQ(sent[0].command, K_CMD_GUARD);
        EXPECT_EQ(sent[2].command, K_CMD_GUARD);
        EXPECT_FALSE(Only(sent, K_CMD_EXTENDED, 'G').empty());
        // The text comes from the fetches after the writes. It reads 40 because the fake hand
        // stored 40, not merely because 40 was typed.
        EXPECT_EQ(edit->text(), "40") << "the hand took the value";
        EXPECT_EQ(gBeeps, 0);
    }
}

TEST_F(AdvancedHandSetUp, EnterInTheCloseLimitSendsCommand77CAfterTheGuardPacket) {
    frame->CloseCurrentLimitEditBox->setText("50");
    Release(frame->CloseCurrentLimitEditBox, Qt::Key_Return);
    const auto sent = Take();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].command, K_CMD_GUARD);
    EXPECT_EQ(sent[1].command, K_CMD_CONFIG);
    // The close limit travels as the letter C and its value within a configuration command, not as
    // a hand write with an address.
    EXPECT_EQ(sent[1].data, (std::array<int, 6>{K_CONFIG_GROUP[0], K_CONFIG_GROUP[1], 'C', 50,
                                                K_CONFIG_C_TRAILER[0], K_CONFIG_C_TRAILER[1]}));
    EXPECT_GE(sent[1].tick - sent[0].tick, 100u);
}

TEST_F(AdvancedHandSetUp, AnEntryOutside0To255BeepsTurnsRedAndSendsNothing) {
    // 256 is the first value past the range. Signs, inner spaces, trailing letters and an empty
    // text are refused too, so "+5" fails although it is a number.
    const char* const bad[] = {"300", "-1", "256", "abc", "25x", "1 2", "", "+5"};
    // Runs on across all five edits because gBeeps is not reset between them: eight bad texts each
    // make 40 beeps in the end.
    int beeps = 0;
    for (QLineEdit* edit :
         {frame->OpenCurrentLimitEditBox, frame->CloseCurrentLimitEditBox, frame->VelocityLimitEditBox,
          frame->AccelerationLimitEditBox, frame->LimitDivisorEditBox}) {
        for (const char* text : bad) {
            SCOPED_TRACE(edit->objectName().toStdString() + " '" + text + "'");
            edit->setText(text);
            Release(edit, Qt::Key_Return);
            EXPECT_EQ(gBeeps, ++beeps);
            EXPECT_TRUE(Red(edit));
            EXPECT_TRUE(Take().empty());
        }
        // A good value turns the text back without sending until Enter.
        edit->setText("255");
        Release(edit, Qt::Key_5);
        EXPECT_FALSE(Red(edit));
        EXPECT_EQ(gBeeps, beeps);
        EXPECT_TRUE(Take().empty());
    }
}

TEST_F(AdvancedHandSetUp, ChoosingNoWritesTheWristByteUntilTheHandReportsNoWrist) {
    // The start value 0x8A without bit 0x02 is 0x88, so both cases must write 0x88 and leave the
    // other bits alone. They differ in what the hand reports afterwards.
    const struct {
        const char* label;
        bool takesWrites;
        size_t writes;
        int byte;
        int item;
    } cases[] = {
        {"the hand takes the first write", true, 1, 0x88, 1},
        {"the hand ignores writes: five rounds, then what it reports", false, 5, 0x8A, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        hand.hand[K_HAND_WRIST_OPTIONS] = 0x8A;
        hand.takesWrites = c.takesWrites;
        frame->AdvancedManuvoSetUpRefreshButton->click();
        ASSERT_EQ(frame->WristItemIndex(), 0);
        // Discards the packets of the refresh, so that the writes counted below come from the
        // click.
        Take();
        frame->WristNoItem->click();
        const auto writes = Only(Take(), K_CMD_EXTENDED, 'E');
        ASSERT_EQ(writes.size(), c.writes);
        for (const SentPacket& w : writes)
            EXPECT_EQ(w.data, (std::array<int, 6>{'E', 4, 0x26, 0, 0x88, 0}));
        // The frame keeps what the hand last reported, not what was asked for. After five ignored
        // writes that is still 0x8A, so the choice returns to item 0 and the text box shows 138.
        EXPECT_EQ(frame->wristOptionByte, c.byte);
        EXPECT_EQ(frame->WristItemIndex(), c.item);
        EXPECT_EQ(frame->InHandWristOptionstextBox->text(), QString::number(c.byte));
    }
}

TEST_F(AdvancedHandSetUp, CloseHidesTheWindowAndNothingIsReadOnceTheProgramStops) {
    frame->AdvancedManuvoSetUpCloseButton->click();
    EXPECT_FALSE(form->isVisible());
    // With the stop flag set the refresh returns 0 before it sends anything. The base class clears
    // the flag again in its TearDown.
    GLBL_ExitRequested = 1;
    EXPECT_EQ(RefreshAdvancedManuvoSettings(frame), 0);
    EXPECT_TRUE(Take().empty());
}

// ---------------------------------------------------------------------------------------------------
// Demo mode

class AdvancedHandSetUpInDemo : public SimNodeTest {
protected:
    void SetUp() override {
        SimNodeTest::SetUp();
        HostReceivedNothing();
        Start();
    }
};

TEST_F(AdvancedHandSetUpInDemo, TheSimulatedHandAnswersEveryFetch) {
    // The left side goes over the link and the right side reads the simulated hand directly, so
    // equality shows that the fetch carried the right byte.
    EXPECT_EQ(ReadHandByte(K_HAND_OPEN_CURRENT_LIMIT), SimHandByte(K_HAND_OPEN_CURRENT_LIMIT));
    // The fetch leaves its address in the echo registers, high byte first, as the fake hand above
    // does.
    EXPECT_EQ(SimNodeMap[1552] * 256 + SimNodeMap[1553], K_HAND_OPEN_CURRENT_LIMIT);

    TAdvancedManuvoSetUpForm* form = EnsureAdvancedManuvoSetUpForm();
    form->show();
    PumpEvents();
    TAdvancedManuvoSetupFrame* frame = form->AdvancedManuvoSetupFrame1;
    ASSERT_EQ(RefreshAdvancedManuvoSettings(frame), 1);
    const struct {
        QLineEdit* edit;
        int address;
    } shown[] = {
        {frame->OpenCurrentLimitEditBox, K_HAND_OPEN_CURRENT_LIMIT},
        {frame->AccelerationLimitEditBox, K_HAND_ACCELERATION_LIMIT},
        {frame->LimitDivisorEditBox, K_HAND_LIMIT_DIVISOR},
        {frame->VelocityLimitEditBox, K_HAND_VELOCITY_LIMIT},
        {frame->InHandWristOptionstextBox, K_HAND_WRIST_OPTIONS},
    };
    for (const auto& s : shown)
        EXPECT_EQ(s.edit->text(), QString::number(SimHandByte(s.address)))
            << s.edit->objectName().toStdString();
    EXPECT_EQ(frame->WristItemIndex(), 0);
    // This fixture does not own the form, so the test deletes it itself.
    delete form;
    EXPECT_TRUE(boxes.boxes.empty());
}

} // namespace
