// The command terminal shown offscreen, over the fake controller: the command line, its history, the
// buttons, the diagnostic slots, packet data group files, the array scope and the packet interval.
#include "EngineeringTestSupport.h"

#include "engineering/CSRC_cmdterm.h"
#include "link/CSRC_PacketFraming.h"
#include "link/CSRC_ProtocolGuard.h"
#include "platform/CSRC_ProfileIni.h"
#include "support/FileDialogRecorder.h"
#include "runtime/CSRC_NameTables.h"
#include "screenkit/CSRC_SmallWindows.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include <filesystem>
#include <sstream>

namespace {

// An open terminal over the fake controller. The tests type into its fields or click its buttons,
// then compare the packets sent and the terminal's global state.
class CommandTerminal : public EngineeringFixture {
protected:
    void SetUp() override {
        EngineeringFixture::SetUp();
        term = EnsureCommandTerminal();
        term->show();
        PumpEvents();
        // Drops anything that opening the window sent, so each test starts with an empty packet
        // list.
        TakePackets();
    }
    void TearDown() override {
        delete term;
        // The history, slots and bars live outside the window and would outlast it. Without this
        // reset a later test would not find history index 0 or unbound slots.
        ResetCommandTerminalState();
        // Minus one stands for no packet yet, which the packet interval test relies on at its
        // start.
        GLBL_LastPacketTime = -1;
        GLBL_PrevPacketTime = -1;
        EngineeringFixture::TearDown();
    }
    // Replaces the whole text and then types Enter with its carriage return. Nothing is sent for
    // the text itself, so a handler sees one finished entry.
    void Enter(QLineEdit* edit, const char* text) {
        edit->setText(text);
        TypeKey(edit, Qt::Key_Return, "\r");
    }
    void EnterLine(const char* text) { Enter(term->TBX_CommandLineEntry, text); }
    QString Line() const { return term->TBX_CommandLineEntry->text(); }

    TFRM_CommandTerminal* term = nullptr;
};

// A function and not a braced list, because the commas of a bare braced list would split the
// arguments of the EXPECT macros.
std::array<int, 6> Data(int a, int b, int c, int d, int e, int f) {
    return {a, b, c, d, e, f};
}

std::array<int, 6> GuardData() {
    std::array<int, 6> d{};
    for (size_t i = 0; i < 6; ++i)
        d[i] = K_GUARD_WORD[i];
    return d;
}

// ---------------------------------------------------------------------------------------------------
// Command line and history

TEST_F(CommandTerminal, AGuardedLineSendsTheGuardPacketThenTheCommandAtLeast100msLater) {
    // The leading slash asks for the guard packet. The same line without it, in the next test,
    // sends the command alone. The lower-case d goes out as a capital D.
    EnterLine("/d 0 130 0 0 0 255");
    const auto sent = TakePackets();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].command, K_CMD_GUARD);
    EXPECT_EQ(sent[0].data, GuardData());
    EXPECT_EQ(sent[1].command, 'D');
    EXPECT_EQ(sent[1].data, Data(0, 130, 0, 0, 0, 255));
    EXPECT_GE(sent[1].tick - sent[0].tick, 100u);
    EXPECT_TRUE(Line().isEmpty());
    // The history keeps the line as typed, with its slash and lower-case letter, so it can be sent
    // again unchanged.
    EXPECT_EQ(CmdTermHistoryEntry(0), "/d 0 130 0 0 0 255");
}

TEST_F(CommandTerminal, EachKindOfLineSendsWhatItSaysAndIsKeptInTheHistory) {
    // The prefixes x and $ both mark hexadecimal, and a quote takes the character after it. Data
    // bytes left out are sent as 255. A byte over 255, as in "D 300", refuses the whole line, so
    // nothing is sent.
    const struct {
        const char* line;
        std::vector<int> commands;
        std::array<int, 6> last;
    } cases[] = {
        {"D 0 130 0 0 0 255", {'D'}, {0, 130, 0, 0, 0, 255}},
        {"d x01 $0a 'A", {'D'}, {0x01, 0x0A, 'A', 255, 255, 255}},
        // A named EEPROM write goes through its own builder: command 56 'E' to the 9S12 EEPROM cell.
        {"WriteByteTo9S12EEPROM x500 7", {K_CMD_GUARD, '8'}, {'E', 0x05, 0x00, 0, 7, 0}},
        {"nonsense words here", {}, {}},
        {"D 300", {}, {}},
    };
    // Advances for refused lines too, since a line with a mistake is still kept for correction.
    // The five lines fit in the eight entries without wrapping.
    int stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EnterLine(c.line);
        const auto sent = TakePackets();
        ASSERT_EQ(sent.size(), c.commands.size());
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(sent[i].command, c.commands[i]);
        if (!sent.empty()) {
            EXPECT_EQ(sent.back().data, c.last);
        }
        EXPECT_EQ(CmdTermHistoryEntry(stored++), c.line);
        EXPECT_TRUE(Line().isEmpty());
    }
}

TEST_F(CommandTerminal, AnEmptyLineSendsAndStoresNothing) {
    EnterLine("");
    EXPECT_TRUE(TakePackets().empty());
    // The index must stay at 0. If an empty line moved it, Page Up would later stop at a blank
    // entry.
    EXPECT_EQ(CmdTermHistoryIndex(), 0);
    for (int i = 0; i < K_CMDTERM_HISTORY_SIZE; ++i)
        EXPECT_EQ(CmdTermHistoryEntry(i), "");
}

TEST_F(CommandTerminal, NineLinesOverwriteTheOldestAndPageUpStepsBackFromTheNinth) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 9; ++i)
        lines.push_back("D 0 " + std::to_string(i));
    for (const std::string& line : lines)
        EnterLine(line.c_str());
    // The history is a ring of eight entries. The ninth line lands in entry 0 over the first one,
    // while entries 1 to 7 still hold lines two to eight.
    EXPECT_EQ(CmdTermHistoryEntry(0), lines[8]);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(CmdTermHistoryEntry(i), lines[size_t(i)]);
    // Page Up walks back through the eight kept lines, newest first, and round again.
    for (int back = 0; back < 9; ++back) {
        TypeKey(term->TBX_CommandLineEntry, Qt::Key_PageUp);
        // The steps show lines[8], lines[7] and so on down to lines[1]. The ninth step comes round
        // to lines[8] again, because lines[0] has been overwritten.
        const size_t expected = back < 8 ? size_t(8 - back) : size_t(8);
        EXPECT_EQ(Line().toStdString(), lines[expected]) << back;
    }
    // Page Down goes forward again.
    TypeKey(term->TBX_CommandLineEntry, Qt::Key_PageDown);
    // The walk ended on entry 0, which holds the ninth line, so one step forward is entry 1 with
    // the second line.
    EXPECT_EQ(Line().toStdString(), lines[1]);
}

TEST_F(CommandTerminal, PageDownRightAfterStartShowsTheEmptySecondEntry) {
    // The typed text shows that paging replaces the field even when the entry it moves to is
    // empty.
    term->TBX_CommandLineEntry->setText("typed");
    TypeKey(term->TBX_CommandLineEntry, Qt::Key_PageDown);
    EXPECT_EQ(CmdTermHistoryIndex(), 1);
    EXPECT_TRUE(Line().isEmpty());
    TypeKey(term->TBX_CommandLineEntry, Qt::Key_PageUp);
    TypeKey(term->TBX_CommandLineEntry, Qt::Key_PageUp);
    // From entry 1 the first Page Up goes to 0 and the second wraps to 7, the last of the eight
    // entries.
    EXPECT_EQ(CmdTermHistoryIndex(), 7);
}

// ---------------------------------------------------------------------------------------------------
// Buttons and window events

TEST_F(CommandTerminal, ResetAndReinitSendTheGuardPacketAndTheirGuardedCommands) {
    term->BTN_ResetTargetMicrocontroller->click();
    auto sent = TakePackets();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].command, K_CMD_GUARD);
    EXPECT_EQ(sent[1].command, K_CMD_RESET);
    // The reset command carries a fixed six-byte word, and all six bytes must match.
    EXPECT_EQ(sent[1].data, Data(K_RESET_WORD[0], K_RESET_WORD[1], K_RESET_WORD[2], K_RESET_WORD[3],
                                 K_RESET_WORD[4], K_RESET_WORD[5]));

    term->ReinitEEPROMButton->click();
    sent = TakePackets();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].command, K_CMD_GUARD);
    EXPECT_EQ(sent[1].command, K_CMD_EXTENDED);
    EXPECT_EQ(sent[1].data[0], 'Y');
    // An omitted byte would be sent as 255, which is not a capital letter, so this check tells a
    // complete confirmation from one with gaps.
    for (size_t i = 1; i < 6; ++i)
        EXPECT_TRUE(std::isupper(sent[1].data[i])) << "a confirmation letter, not a missing byte: " << i;
    // No wait between the guard packet and the command.
    EXPECT_LT(sent[1].tick - sent[0].tick, 100u);
}

TEST_F(CommandTerminal, TheButtonsShowTheirWindowsAndCommTogglesTheDiagnostics) {
    term->BTN_JumpToNewForm->click();
    QWidget* disk = FindTopLevelWindow("FRM_DiskFileOps");
    ASSERT_NE(disk, nullptr);
    EXPECT_TRUE(disk->isVisible());
    term->BTN_ShowOrHideInternalDiagScreen->click();
    QWidget* diag = FindTopLevelWindow("FRM_InternalDiagnostics");
    ASSERT_NE(diag, nullptr);
    EXPECT_TRUE(diag->isVisible());
    term->BTN_ShowOrHideInternalDiagScreen->click();
    EXPECT_FALSE(diag->isVisible());
    // These windows are separate top-level windows that deleting the terminal does not remove.
    // Left alive, they could be found by name in a later test.
    delete disk;
    delete diag;
}

TEST_F(CommandTerminal, ClosingOnlyHidesAndEscapeAsksTheProgramToStop) {
    term->close();
    EXPECT_FALSE(term->isVisible());
    // The global pointer must still name the same window after closing, since other code reaches
    // the terminal through it and the test shows it again.
    EXPECT_EQ(FRM_CommandTerminal, term);
    EXPECT_EQ(GLBL_ExitRequested, 0);
    term->show();
    // Escape is typed into an entry field and not into the window itself, so this also shows that
    // the key works while a child control has the focus.
    TypeKey(term->TBX_BG_CmdTermDiag[0], Qt::Key_Escape);
    EXPECT_EQ(GLBL_ExitRequested, 1);
}

// ---------------------------------------------------------------------------------------------------
// Diagnostic slots

TEST_F(CommandTerminal, ADiagnosticEntryBindsItsSlotThroughCommand53AndTheBarFollowsTheMirror) {
    // 3071 (0x0BFF) is the highest address accepted and 3072 the first refused. Without a prefix
    // the number is decimal, so "31" and "x1F" name the same address. Spaces around the entry are
    // ignored.
    const struct {
        const char* text;
        int address; // -1: refused
    } cases[] = {
        {"x1F", 31},  {"31", 31},     {"0x0BFF", 3071}, {"  $1f  ", 31},
        {"3072", -1}, {"0x0C00", -1}, {"-5", -1},       {"no such name", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const int slot = 3;
        // Bound before, so that a refused entry shows it unbinds.
        ASSERT_EQ(SetCmdTermDiagSlot(slot, 100), 1);
        TakePackets();
        Enter(term->TBX_BG_CmdTermDiag[slot], c.text);
        const auto sent = TakePackets();
        TTImgBarGraphManager* bar = GLBL_CmdTermDiagBars[slot];
        if (c.address < 0) {
            EXPECT_TRUE(sent.empty());
            // A refused entry must not leave the bar on register 100, where it would show a value
            // that no longer matches the text beside it.
            EXPECT_EQ(bar->valuePtr, nullptr);
            continue;
        }
        // Stream 0, the slot's address, then the diagnostic stream.
        ASSERT_EQ(sent.size(), 3u);
        // Stream 0 is the custom stream's preset 0 on controllers that have the custom stream.
        EXPECT_EQ(sent[0].command, K_CMD_REPLY_STREAM);
        EXPECT_TRUE(sent[0].data[0] == 0 ||
                    (sent[0].data[0] == K_REPLY_STREAM_CUSTOM && sent[0].data[3] == 0));
        EXPECT_EQ(sent[1].command, K_CMD_DIAG_SLOT);
        // The address goes high byte first, so 3071 becomes 0x0B and 0xFF. The slot number travels
        // in the third byte.
        EXPECT_EQ(sent[1].data, Data(255, 255, slot, c.address >> 8, c.address & 0xFF, 255));
        EXPECT_GE(sent[1].tick - sent[0].tick, 100u);
        EXPECT_EQ(sent[2].command, K_CMD_REPLY_STREAM);
        EXPECT_EQ(sent[2].data[0], 32);
        EXPECT_GE(sent[2].tick - sent[1].tick, 100u);
        // The bar keeps a pointer into the mirror, so a new register value shows without binding
        // again: 0xA7 reads as 167.
        RegisterMirror[c.address] = 0xA7;
        EXPECT_EQ(bar->ReadValue(), 167.0f);
        RegisterMirror[c.address] = 0;
        // The field keeps the notation that was typed but loses the outer spaces. The expected
        // text runs from the first to the last character that is not a space, so "  $1f  " becomes
        // "$1f".
        EXPECT_EQ(term->TBX_BG_CmdTermDiag[slot]->text().toStdString(),
                  std::string(c.text).substr(std::string(c.text).find_first_not_of(' '),
                                             std::string(c.text).find_last_not_of(' ') -
                                                 std::string(c.text).find_first_not_of(' ') + 1));
    }
}

TEST_F(CommandTerminal, AnEmptyDiagnosticEntryClearsItsSlotWithoutSending) {
    ASSERT_EQ(SetCmdTermDiagSlot(5, 200), 1);
    TakePackets();
    // The return value tells the caller whether the key was dealt with: 1 for Enter, even on an
    // empty entry, and 0 for a key that is passed on.
    EXPECT_EQ(CmdTermDiagEntered(5, '\r'), 1);
    EXPECT_EQ(GLBL_CmdTermDiagBars[5]->valuePtr, nullptr);
    EXPECT_TRUE(TakePackets().empty());
    EXPECT_EQ(CmdTermDiagEntered(5, 'a'), 0) << "other keys pass";
    // Slots run from 0 to 15. A number on either side is refused with -2, before it can index the
    // arrays.
    EXPECT_EQ(SetCmdTermDiagSlot(16, 200), -2);
    EXPECT_EQ(SetCmdTermDiagSlot(-1, 200), -2);
}

TEST_F(CommandTerminal, RequestAllAppliesEverySlotsEntryInTurn) {
    term->TBX_BG_CmdTermDiag[0]->setText("x10");
    term->TBX_BG_CmdTermDiag[9]->setText("3071");
    // Slot 12 gets an address out of range while it is bound to register 40. The request has to
    // unbind it and still carry on with the other slots.
    term->TBX_BG_CmdTermDiag[12]->setText("3072");
    ASSERT_EQ(SetCmdTermDiagSlot(12, 40), 1);
    TakePackets();
    term->BTN_RequestAll->click();
    std::vector<std::array<int, 6>> bound;
    // Each binding also sends packets that switch the reply stream, so the slot commands are
    // picked out. Slots with an empty entry add none.
    for (const SentPacket& p : TakePackets())
        if (p.command == K_CMD_DIAG_SLOT) bound.push_back(p.data);
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0], Data(255, 255, 0, 0, 0x10, 255));
    EXPECT_EQ(bound[1], Data(255, 255, 9, 0x0B, 0xFF, 255));
    EXPECT_EQ(GLBL_CmdTermDiagBars[12]->valuePtr, nullptr);
    EXPECT_EQ(GLBL_CmdTermDiagBars[0]->valuePtr, &RegisterMirror[0x10]);
}

// No controller variable has a name, so every control that works by name does nothing.
TEST_F(CommandTerminal, NameDrivenControlsDoNothingWhileNoVariableHasAName) {
    // Values other than zero make a stray write to these registers visible. They are set back to 0
    // at the end because the mirror is shared with later tests.
    RegisterMirror[600] = RegisterMirror[601] = 0x11;
    RegisterMirror[616] = RegisterMirror[617] = 0x22;
    term->CBX_DynByteAddressSelector->setEditText("GAIN_EMG_A");
    term->CBX_DynByteAddressSelectorClick();
    term->BTN_ReSelectDynByteAddress->click();
    term->BTN_CmdTermForceListeningAtDynByteAddress->click();
    term->BTN_SetSrcAddress[4]->click();
    Enter(term->TBX_CmdTermArrayScopeVarName[2], "GAIN_EMG_A");
    term->CBX_HC9S12_EEPROM_AddressSelectorClick();
    EXPECT_TRUE(TakePackets().empty());
    EXPECT_EQ(RegisterMirror[600], 0x11);
    EXPECT_EQ(RegisterMirror[617], 0x22);
    // Minus one marks a scope slot without an address. Neither the source button of slot 4 nor the
    // name entry of slot 2 may bind its slot.
    EXPECT_EQ(GLBL_ArrayScopeSlots[4].address, -1);
    EXPECT_EQ(GLBL_ArrayScopeSlots[2].address, -1);
    EXPECT_TRUE(Line().isEmpty());
    RegisterMirror[600] = RegisterMirror[601] = RegisterMirror[616] = RegisterMirror[617] = 0;
}

TEST_F(CommandTerminal, JumpToElbowUiPutsTheMainWindowWhereTheFirstWizardPageWas) {
    QWidget page;
    // The button finds both windows by their object names, so plain widgets with those names are
    // enough to see the position handed over and the page hidden.
    page.setObjectName("FRM_CfgWizPg0100");
    page.move(120, 90);
    page.show();
    QWidget main;
    main.setObjectName("FRM_MainScreen");
    term->BTN_JumpToElbowUI->click();
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(page.isVisible());
    EXPECT_EQ(main.pos(), page.pos());
}

// ---------------------------------------------------------------------------------------------------
// Packet data group files

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Strips the carriage return of Windows line ends and drops blank lines, so that the
        // checks can count just the section line and the keys.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

TEST_F(CommandTerminal, SaveWritesExactlySixteenKeysAndLoadPutsThemBackWithoutSending) {
    // Every third entry is left empty. The others hold x and the slot number plus 16 in
    // hexadecimal, so slot 1 gets "x11" and slot 10 gets "x1a".
    for (int slot = 0; slot < K_CMDTERM_DIAG_SLOTS; ++slot)
        term->TBX_BG_CmdTermDiag[slot]->setText(slot % 3 == 0 ? QString()
                                                              : QString("x%1").arg(slot + 16, 0, 16));
    const std::string path = scratch.Path("group.pdg");
    ASSERT_EQ(SavePktDataGroupFile(path.c_str()), 1);
    const auto lines = Lines(Slurp(path));
    // One section line and sixteen keys. An empty entry is written as a key without a value, not
    // left out.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[0], "[PACKET_DATA_GROUP]");
    for (int slot = 0; slot < K_CMDTERM_DIAG_SLOTS; ++slot) {
        char key[32];
        // Key numbers are two capital hexadecimal digits, so slot 10 is stored as
        // PacketDataItem_0A.
        std::snprintf(key, sizeof key, "PacketDataItem_%02X=", slot);
        EXPECT_EQ(lines[size_t(slot + 1)], key + term->TBX_BG_CmdTermDiag[slot]->text().toStdString());
    }

    // Fills every field first, so that the load has to clear the fields whose keys are empty and
    // not only set the others.
    for (QLineEdit* entry : term->TBX_BG_CmdTermDiag)
        entry->setText("old");
    ASSERT_EQ(LoadPktDataGroupFile(path.c_str()), 1);
    for (int slot = 0; slot < K_CMDTERM_DIAG_SLOTS; ++slot)
        EXPECT_EQ(term->TBX_BG_CmdTermDiag[slot]->text(),
                  slot % 3 == 0 ? QString() : QString("x%1").arg(slot + 16, 0, 16));
    // Loading only fills in the fields. The slots are bound when the user presses Enter in them or
    // requests them all.
    EXPECT_TRUE(TakePackets().empty());
}

TEST_F(CommandTerminal, SaveAsAppendsTheFilterExtensionToANameWithoutOne) {
    // Filter 2 adds .txt, while filters 1 and 3 add .pdg. A three-letter ending such as .dat is
    // kept, but the two letters of "two.ab" do not count as an extension and .txt is added after
    // them.
    const struct {
        const char* typed;
        int filter;
        const char* written;
    } cases[] = {
        {"foo", 2, "foo.txt"},       {"bar", 1, "bar.pdg"},       {"baz", 3, "baz.pdg"},
        {"two.ab", 2, "two.ab.txt"}, {"kept.dat", 2, "kept.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Made anew for each case, so asked starts empty, and its destructor puts the previous
        // dialog hook back.
        FileDialogScript dialog;
        dialog.answerName = scratch.Path(c.typed);
        dialog.answerFilter = c.filter;
        term->MNU_CmdTermFileSavePktDataGrpAs->trigger();
        ASSERT_EQ(dialog.asked.size(), 1u);
        EXPECT_TRUE(dialog.asked[0].save);
        EXPECT_EQ(dialog.asked[0].filter, K_PDG_FILTER);
        EXPECT_TRUE(std::filesystem::exists(scratch.Path(c.written)));
        // The path remembered for the next plain Save has to include the added extension, or that
        // Save would write a different file.
        EXPECT_EQ(GLBL_AppEnvMgr.BuildSelectedAuxFilePath(), scratch.Path(c.written));
    }
    // None of the names existed before, so no question about replacing a file may appear.
    EXPECT_TRUE(boxes.boxes.empty());
}

// The extension goes on before the question, and a file whose name differs only in case is another file.
TEST_F(CommandTerminal, SaveAsAsksBeforeReplacingTheFileItWritesAndNoOtherFile) {
    const std::string kept = "[PACKET_DATA_GROUP]\r\nPacketDataItem_00=old\r\n";
    term->TBX_BG_CmdTermDiag[0]->setText("x30");
    // Refusing to replace the file brings the file dialog up again instead of giving up the save.
    // Only one file was chosen in advance, so the second dialog counts as cancelled, which makes
    // two dialogs and nothing written.
    const struct {
        const char* label;
        const char* typed;
        std::vector<int> answers;
        const char* askedAbout; // null: no question
        const char* written;    // null: nothing written
        size_t dialogs;
    } cases[] = {
        {"typed without extension, refused, then cancelled", "group", {IDNO}, "group.pdg", nullptr, 2},
        {"typed without extension, replaced", "group", {IDYES}, "group.pdg", "group.pdg", 1},
        {"the same name in other capitals", "Group.pdg", {}, nullptr, "Group.pdg", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case starts from the same old file, without the capitalised one, so the result of
        // an earlier case cannot decide whether a question is asked.
        Spill(scratch.Path("group.pdg"), kept);
        std::filesystem::remove(scratch.Path("Group.pdg"));
        FileDialogRecorder dialogs;
        boxes.boxes.clear();
        boxes.answers.assign(c.answers.begin(), c.answers.end());
        dialogs.Choose(scratch.Path(c.typed));
        term->MNU_CmdTermFileSavePktDataGrpAs->trigger();
        EXPECT_EQ(dialogs.requests.size(), c.dialogs);
        if (c.askedAbout) {
            ASSERT_EQ(boxes.boxes.size(), 1u);
            EXPECT_EQ(boxes.boxes[0].text,
                      scratch.Path(c.askedAbout) + " already exists.\nDo you want to replace it?");
        } else {
            EXPECT_TRUE(boxes.boxes.empty());
        }
        const bool replaced = c.written && std::string(c.written) == "group.pdg";
        // The old content may change in the one case that answers yes. In the other two it must
        // stay byte for byte the same.
        EXPECT_EQ(Slurp(scratch.Path("group.pdg")) == kept, !replaced);
        if (c.written) {
            EXPECT_NE(Slurp(scratch.Path(c.written)).find("PacketDataItem_00=x30"), std::string::npos);
            EXPECT_EQ(GLBL_AppEnvMgr.BuildSelectedAuxFilePath(), scratch.Path(c.written));
        }
    }
}

TEST_F(CommandTerminal, AGroupThatCannotBeWrittenIsReportedByBothSaves) {
    const std::string unwritable = scratch.Path("missing-folder/group.pdg");
    // Save As to a folder that does not exist.
    {
        // The inner scope takes the dialog script away before the plain Save below, which has to
        // work from the remembered path without a dialog.
        FileDialogScript dialog;
        dialog.answerName = unwritable;
        term->MNU_CmdTermFileSavePktDataGrpAs->trigger();
    }
    // Save to a remembered file that has become unwritable.
    GLBL_AppEnvMgr.SetActiveAuxFilesFolderFromPath(unwritable.c_str());
    GLBL_AppEnvMgr.SaveSelectedAuxFileName(unwritable.c_str());
    ASSERT_EQ(GLBL_AppEnvMgr.BuildSelectedAuxFilePath(), unwritable);
    term->MNU_CmdTermFileSavePktDataGrp->trigger();
    // One box from each of the two saves. A save that failed silently would leave the count at
    // one.
    ASSERT_EQ(boxes.boxes.size(), 2u);
    for (const auto& box : boxes.boxes) {
        EXPECT_EQ(box.text, "Cannot write packet data group to file");
        EXPECT_EQ(box.caption, "File Access Error...");
    }
    EXPECT_FALSE(std::filesystem::exists(unwritable));
}

TEST_F(CommandTerminal, OpenOffersThePdgOrTextFilterByTheRememberedNameAndLoadsTheChosenFile) {
    const std::string path = scratch.Path("chosen.txt");
    // The key number is hexadecimal, so 0A fills slot 10. The other fifteen keys are absent from
    // this file.
    WritePrivateProfileString(K_PDG_SECTION, "PacketDataItem_0A", "x20", path.c_str());
    // The remembered name ends in .pdg, so the first dialog has to start on filter 1 although the
    // file chosen in it is a text file.
    GLBL_AppEnvMgr.SaveSelectedAuxFileName(scratch.Path("earlier.pdg").c_str());
    FileDialogScript dialog;
    dialog.answerName = path;
    dialog.answerFilter = 2;
    term->MNU_CmdTermFileOpenPktDataGrp->trigger();
    EXPECT_EQ(term->TBX_BG_CmdTermDiag[10]->text(), "x20");
    EXPECT_EQ(dialog.asked.at(0).filterIndex, 1);
    EXPECT_FALSE(dialog.asked.at(0).save);
    // The file's name is remembered, so the next dialog offers the text filter.
    term->MNU_CmdTermFileOpenPktDataGrp->trigger();
    EXPECT_EQ(dialog.asked.at(1).filterIndex, 2);
    EXPECT_EQ(dialog.asked.at(1).fileName, "chosen.txt");
    EXPECT_TRUE(TakePackets().empty());
}

// ---------------------------------------------------------------------------------------------------
// Array scope

TEST_F(CommandTerminal, TheFullScaleLabelSpellsTheScaleDigitByDigit) {
    // Position p stands for 2 to the power p + 1, less 1: position 7 gives 256 - 1 = 255.
    // Positions outside 0 to 31 fall back to 65535. At 24 the label shows 33554431, while a float
    // can only hold the neighbouring 33554432.
    const struct {
        int position;
        const char* label;
        double scale;
    } cases[] = {
        {0, "1", 1},
        {7, "2 5 5", 255},
        {15, "6 5 5 3 5", 65535},
        {24, "3 3 5 5 4 4 3 1", 33554432}, // the label is exact; the float scale is not
        {31, "4 2 9 4 9 6 7 2 9 5", 4294967296.0},
        {40, "6 5 5 3 5", 65535},
        {-1, "6 5 5 3 5", 65535},
    };
    // A scroll bar clamps its value to its range, so one with a wider range is needed to pass -1
    // and 40 to the function.
    QScrollBar wide(Qt::Vertical);
    wide.setRange(-10, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        wide.setValue(c.position);
        ASSERT_EQ(SetArrayScopeFullScale(&wide, 4), 1);
        EXPECT_EQ(term->LBL_CmdTermArrayScopeIntGraphFS[4]->text().toStdString(), c.label);
        EXPECT_EQ(double(GLBL_ArrayScopeBars[4]->steps), c.scale);
    }
}

TEST_F(CommandTerminal, TheDisplayTypeSetsTheLabelValueAndMovesTheFullScaleBar) {
    // The full-scale position is the number of value bits less one: 7 for a byte, 15 for 16 bits
    // and 31 for 32 bits, which sets the bar to the largest unsigned value of that width.
    const struct {
        int position;
        const char* label;
        int valueType;
        int fullScale;
    } cases[] = {
        {2, "M S   B Y T E", K_VALTYPE_BYTE, 7},   {3, "L S   B Y T E", K_VALTYPE_BYTE, 7},
        {4, "S L I N T 3 2", K_VALTYPE_INT32, 31}, {5, "U L I N T 3 2", K_VALTYPE_UINT32, 31},
        {1, "S I N T   1 6", K_VALTYPE_INT16, 15}, {0, "U I N T   1 6", K_VALTYPE_UINT16, 15},
    };
    const int slot = 6;
    RegisterMirror[0x100] = 0x12;
    RegisterMirror[0x101] = 0x34;
    // The entry is read as hexadecimal, so "100" selects register 0x100 and the two bytes set just
    // above.
    ASSERT_EQ(ArrayScopeAddrEntered(slot, '\r', "100"), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each position in the table differs from the one before it, because a scroll bar reports
        // a change only when its value really changes.
        term->SBAR_CmdTermArrayScopeGraphSrc[slot]->setValue(c.position);
        EXPECT_EQ(term->LBL_CmdTermArrayScopeGraphSrc[slot]->text().toStdString(), c.label);
        EXPECT_EQ(GLBL_ArrayScopeBars[slot]->valueType, c.valueType);
        EXPECT_EQ(term->SBAR_CmdTermArrayScopeIntGraph[slot]->value(), c.fullScale);
        EXPECT_EQ(term->LBL_CmdTermArrayScopeIntGraphFS[slot]->text().toStdString(),
                  ArrayScopeFullScaleLabel(c.fullScale));
    }
    // Display type 2 shows the most significant byte, 3 the least.
    term->SBAR_CmdTermArrayScopeGraphSrc[slot]->setValue(2);
    EXPECT_EQ(GLBL_ArrayScopeBars[slot]->valuePtr, &GLBL_ArrayScopeSlots[slot].msb);
    term->SBAR_CmdTermArrayScopeGraphSrc[slot]->setValue(3);
    EXPECT_EQ(GLBL_ArrayScopeBars[slot]->valuePtr, &GLBL_ArrayScopeSlots[slot].lsb);
    // The register at the lower address is the high byte: 0x12 * 256 + 0x34 = 0x1234.
    EXPECT_EQ(GLBL_ArrayScopeSlots[slot].value16, 0x1234);
    RegisterMirror[0x100] = RegisterMirror[0x101] = 0;
}

TEST_F(CommandTerminal, TheAddressEntryTakesHexAddressesOnlyAndClearsTheSlotOtherwise) {
    const struct {
        const char* text;
        // Unlike the diagnostic entries, this field takes bare hexadecimal digits, so "x1F" is
        // refused. "C00" is 3072, one past the last address. The refused texts follow accepted
        // ones, which shows that an old address is cleared.
        int address;
    } cases[] = {{"BFF", 3071}, {"1f", 31}, {"C00", -1}, {"x1F", -1}, {"12345", -1}, {"", -1}};
    const int slot = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Enter(term->TBX_CmdTermArrayScopeAddr[slot], c.text);
        EXPECT_EQ(GLBL_ArrayScopeSlots[slot].address, c.address);
        // The grid and the label repeat the text as typed, so "1f" stays in lower case. A refused
        // entry leaves both blank.
        const QString shown = c.address >= 0 ? QString(c.text) : QString();
        ASSERT_NE(term->STRGRD_ArrayScope->item(slot, 0), nullptr);
        EXPECT_EQ(term->STRGRD_ArrayScope->item(slot, 0)->text(), shown);
        EXPECT_EQ(term->LBL_CmdTermArrayScopeGraphAddr[slot]->text(), shown);
    }
    EXPECT_TRUE(TakePackets().empty());
}

TEST_F(CommandTerminal, TheByteLabelsRequestOneByteAndTheRLabelOfTheLastAddressRequestsNothing) {
    const int slot = 8;
    ASSERT_EQ(ArrayScopeAddrEntered(slot, '\r', "BFF"), 1);
    // Takes all waiting packets but returns just the register requests, so each call covers what
    // was sent since the one before.
    const auto requests = [&] {
        std::vector<SentPacket> out;
        for (const SentPacket& p : TakePackets())
            if (p.command == K_CMD_REQUEST_REGS) out.push_back(p);
        return out;
    };
    // The flag selects the R label, which asks for the byte after the slot's address. For 0xBFF
    // that is 0xC00, past the end, so no packet may go out.
    term->LBL_CmdTermArrayScopeAddrClick(slot, true);
    EXPECT_TRUE(TakePackets().empty()) << "3072 is not an address";
    term->LBL_CmdTermArrayScopeAddrClick(7, false);
    EXPECT_TRUE(TakePackets().empty()) << "a slot without an address";
    term->LBL_CmdTermArrayScopeAddrClick(slot, false);
    auto sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, Data(0x0B, 0xFF, 0, 0, 0, 255));

    ASSERT_EQ(ArrayScopeAddrEntered(slot, '\r', "20"), 1);
    term->LBL_CmdTermArrayScopeAddrClick(slot, true);
    sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    // The same label on address 0x20 asks for 0x21, which shows that the silence above came from
    // the address limit and not from the label.
    EXPECT_EQ(sent[0].data, Data(0, 0x21, 0, 0, 0, 255));

    // Request Transmission asks two bytes of every slot that has an address.
    ASSERT_EQ(ArrayScopeAddrEntered(1, '\r', "40"), 1);
    term->BTN_ReqAllArrayScopeAddress->click();
    const auto all = TakePackets();
    ASSERT_GE(all.size(), 2u);
    // The custom reply stream is selected before the first request. The order matters to this
    // check, which expects it as the very first packet.
    EXPECT_EQ(all[0].command, K_CMD_REPLY_STREAM);
    EXPECT_EQ(all[0].data[0], K_REPLY_STREAM_CUSTOM);
    std::vector<std::array<int, 6>> asked;
    for (const SentPacket& p : all)
        if (p.command == K_CMD_REQUEST_REGS) asked.push_back(p.data);
    ASSERT_EQ(asked.size(), 2u);
    // The requests follow the slot numbers and not the order of entry: slot 1 was filled last but
    // is asked for first.
    EXPECT_EQ(asked[0], Data(0, 0x40, 0, 1, 1, 254));
    EXPECT_EQ(asked[1], Data(0, 0x20, 0, 1, 1, 254));
}

// ---------------------------------------------------------------------------------------------------
// Packet interval

TEST_F(CommandTerminal, ThePacketIntervalShowsTheTimeSinceTheEarlierPacketAtMostEvery40ms) {
    QLabel* label = term->LBL_CmdTermPktInterval;
    // Moves the clock well past the 40 ms limit, so this first update is certain to be carried
    // out.
    clock.Advance(1000);
    UpdateCmdTermPktInterval();
    EXPECT_EQ(label->text(), QString::fromLatin1(ByteBitPatternText(0))) << "no packet yet";

    const uint32_t now = GetMsTickCount();
    // The two packets lie 20 and 5 ms back. Different ages show which one the interval is measured
    // from.
    GLBL_PrevPacketTime = int32_t(now - 20);
    GLBL_LastPacketTime = int32_t(now - 5);
    clock.Advance(10);
    UpdateCmdTermPktInterval();
    EXPECT_EQ(label->text(), QString::fromLatin1(ByteBitPatternText(0))) << "within 40 ms of the last update";
    clock.Advance(30);
    UpdateCmdTermPktInterval();
    // 40 ms have passed since the last accepted update, so this one counts. The earlier packet is
    // now 40 + 20 = 60 ms old, whereas measuring from the latest packet would give 45.
    EXPECT_EQ(label->text(), QString::fromLatin1(ByteBitPatternText(60)));

    clock.Advance(500);
    UpdateCmdTermPktInterval();
    // Now 540 + 20 = 560 ms have passed. The value no longer fits in a byte, so the number stands
    // alone, with blanks in place of the bit pattern.
    EXPECT_EQ(label->text(), QString(" 00000560        "));

    term->hide();
    // A visible window would show 1060 after this step, so the unchanged text proves that the
    // update was skipped.
    clock.Advance(500);
    UpdateCmdTermPktInterval();
    EXPECT_EQ(label->text(), QString(" 00000560        ")) << "nothing while hidden";
}

} // namespace
