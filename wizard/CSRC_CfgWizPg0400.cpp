/*
 * Builds and runs two input pages, one for the elbow (or for both joints when they share their
 * inputs) and one for the hand alone. A common base holds the device box, the channel choice and
 * the keys; each page gives it its group numbers and the write call for its controller. ShowState
 * reads the controllers, checks each value by turning it into a button index, and then decides
 * which boxes are visible. Clicks go through RadioChoice with a function that performs the write.
 * On the elbow page ShowState may also change settings, forcing two channels or matching the hand
 * to the elbow before anything about them is shown.
 */
#include "wizard/CSRC_CfgWizPg0400.h"

#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "platform/CSRC_KeyState.h"
#include "runtime/CSRC_NameTables.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "screens/CSRC_ProgramStartUp.h"

namespace {

// Each group has its own number, even where two write the same setting: the hand method has group
// 8 on page 0400 and group 12 on page 0420, so the pages do not share their buttons.
constexpr int K_ELBOW_DEVICE_GROUP = 6;
constexpr int K_ELBOW_CHANNELS_GROUP = 7;
constexpr int K_HAND_METHOD_GROUP = 8;
constexpr int K_ELBOW_METHOD_GROUP = 9;
constexpr int K_HAND_DEVICE_GROUP = 10;
constexpr int K_HAND_CHANNELS_GROUP = 11;
constexpr int K_HAND_OWN_METHOD_GROUP = 12;
// At most three writes are made, each followed by a pause of 10 ms before the count is read back.
constexpr int K_DUAL_CHANNEL_TRIES = 3;
constexpr uint32_t K_CHANNELS_SETTLE_MS = 10;

// A group box with an optional question and two radio buttons side by side.
QGroupBox* AddPairBox(TWizPage* page, const char* name, int x, int y, QLabel** question,
                      const char* questionName, const char* questionText, TWizRadioButton** first,
                      const char* firstName, const char* firstText, TWizRadioButton** second,
                      const char* secondName, const char* secondText) {
    auto* box = new QGroupBox(page);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, 330, 78);
    int top = 16;
    // Without a question the buttons move up from 40 to 16, and the question's name and text are
    // not read, so a caller may then pass null for all three.
    if (question) {
        *question = new QLabel(QString::fromLatin1(questionText), box);
        (*question)->setObjectName(QString::fromLatin1(questionName));
        (*question)->setGeometry(12, 8, 306, 24);
        (*question)->setFont(page->PageFont(16, true));
        top = 40;
    }
    *first = page->AddRadio(firstName, firstText, 14, top, 150, 26, box);
    *second = page->AddRadio(secondName, secondText, 170, top, 150, 26, box);
    for (TWizRadioButton* r : {*first, *second})
        r->setFont(page->PageFont(15, false));
    return box;
}

bool SupportsFilteredModes(const VX_DIVA_DEV_CAPS& caps) {
    // All three control types must be present; a controller that lacks one of them is not offered
    // the filtered input.
    return caps.SupportsCtrlType_12 == 1 && caps.SupportsCtrlType_13 == 1 && caps.SupportsCtrlType_15 == 1;
}

// Group index of a first-over flag: first-over (1) is index 0, differential (0) index 1; -1 otherwise.
int IndexOfFirstOver(int firstOver) {
    return firstOver == 1 ? 0 : firstOver == 0 ? 1 : -1;
}

// Makes the group's choice the controller's first-over setting; a value the group has no button for means the
// controller could not be read, which is reported as such. Returns false then.
bool ShowFirstOver(int group, int firstOver, const char* failure) {
    // An index of -1 makes ShowChoice report the failure, and the group is then not reasserted.
    if (!TWizPage::ShowChoice(group, IndexOfFirstOver(firstOver), failure)) return false;
    WizGroup(group).ReassertActiveBtn();
    return true;
}

// Group index of a channel count: one channel is index 0, two index 1; -1 otherwise.
int IndexOfChannels(int channels) {
    // The conditional applies to the whole test before it: 2 gives index 1, while 0, 3 or an error
    // code such as -2 gives -1.
    return channels == 1 || channels == 2 ? channels - 1 : -1;
}

} // namespace

int WizInputTypeOfIndex(int index) {
    // The order is that of the rows in the device box, from top to bottom. Reordering one without
    // the other would make a click write the wrong input type.
    static const int K_TYPES[3] = {K_INPUT_PREAMPLIFIED, K_INPUT_ALTERNATE, K_INPUT_FILTERED};
    return index >= 0 && index < 3 ? K_TYPES[index] : -1;
}

// Searches the same table that WizInputTypeOfIndex uses, so the two directions cannot disagree. A
// type without a button gives -1, which ShowChoice turns into a failure message.
int WizIndexOfInputType(int inputType) {
    for (int index = 0; index < 3; ++index)
        if (WizInputTypeOfIndex(index) == inputType) return index;
    return -1;
}

// ---------------------------------------------------------------------------------------------------------
// What both pages share

TWizInputPage::TWizInputPage(const char* objectName, int deviceGroup, int channelsGroup,
                             int (*WIZ_WRITE_CALLS::*channelsWrite)(int), QWidget* parent)
    : TWizPage(objectName, parent), deviceGroup(deviceGroup), channelsGroup(channelsGroup),
      channelsWrite(channelsWrite) {}

// The index is one less than the count, so index 0 writes one channel and index 1 writes two. The
// write call is a pointer to a member of the table, which lets the base class serve either
// controller, and it is looked up at the moment of the click.
void TWizInputPage::ChannelsClick(int index) {
    RadioChoice(channelsGroup, index, [this, index] { return (GLBL_WizWrites.*channelsWrite)(index + 1); });
}

// Builds the three device rows inside one box and ties the button and the texts of each row to the
// same index. DeviceClick is left to the page, which knows the controller to write to.
void TWizInputPage::AddDeviceChoice(const DEVICE_NAMES& n, int x, int y) {
    WIZ_DEVICE_CHOICE& c = device;
    c.box = new QGroupBox(this);
    c.box->setObjectName(QString::fromLatin1(n.box));
    c.box->setGeometry(x, y, 380, 252);
    // The buttons carry no text, since the row's labels show it. Both helpers place their widgets
    // relative to the box.
    const auto radio = [&](const char* name, int top) { return AddRadio(name, "", 14, top, 22, 24, c.box); };
    const auto label = [&](const char* name, const char* text, int top, bool bold) {
        auto* l = new TWizClickLabel(c.box);
        l->setObjectName(QString::fromLatin1(name));
        l->setText(QString::fromLatin1(text));
        l->setGeometry(40, top, 330, 22);
        l->setFont(PageFont(bold ? 17 : 14, bold));
        return l;
    };
    c.preamp = radio(n.preamp, 20);
    c.preampName = label(n.preampName, "Ostrel Arm Preamps", 20, true);
    c.preampDetail = label(n.preampDetail, "(Original Blue)", 42, false);
    c.alternate = radio(n.alternate, 96);
    c.alternateName = label(n.alternateName, "\"Alternate\" Inputs", 96, true);
    c.alternateDetail = label(n.alternateDetail, "(Linear Pot, Touch Pad, etc.)", 118, false);
    c.alternateExtra = label(n.alternateExtra, "", 140, false);
    c.filtered = radio(n.filtered, 180);
    c.filteredName = label(n.filteredName, "Quorra Preamps", 180, true);
    c.filteredDetail = label(n.filteredDetail, "(Filtered Electrodes)", 202, false);
    // One list for each row, in the order of the group's indices, so that a click on any text of a
    // row chooses that row's device.
    const std::initializer_list<TWizClickLabel*> labels[3] = {
        {c.preampName, c.preampDetail},
        {c.alternateName, c.alternateDetail, c.alternateExtra},
        {c.filteredName, c.filteredDetail}};
    for (int index = 0; index < 3; ++index)
        for (TWizClickLabel* l : labels[index])
            connect(l, &TWizClickLabel::clicked, this, [this, index] { DeviceClick(index); });
    ExclusiveGroup({c.preamp, c.alternate, c.filtered});
    TWizRadioButton* const radios[3] = {c.preamp, c.alternate, c.filtered};
    for (int index = 0; index < 3; ++index)
        BindRadio(radios[index], deviceGroup, [this, index] { DeviceClick(index); });
}

// The caller's function is copied into both handlers, so it may be a temporary. The first button
// stands for index 0 and the second for 1, whatever the pair means.
void TWizInputPage::BindPair(TWizRadioButton* first, TWizRadioButton* second, int group,
                             const std::function<void(int)>& click) {
    ExclusiveGroup({first, second});
    BindRadio(first, group, [click] { click(0); });
    BindRadio(second, group, [click] { click(1); });
}

void TWizInputPage::BindMethod(TWizRadioButton* firstOver, TWizRadioButton* differential, int group,
                               int (*WIZ_WRITE_CALLS::*write)(int)) {
    // The write is looked up when the choice is made: the table may have been refilled since.
    BindPair(firstOver, differential, group, [this, group, write](int index) {
        // First-over is index 0 but is written as 1, and differential is index 1 but is written as
        // 0: the reverse of what IndexOfFirstOver does when the setting is read.
        RadioChoice(group, index, [index, write] { return (GLBL_WizWrites.*write)(index == 0 ? 1 : 0); });
    });
}

// Hides or shows the whole row, button and texts together. The group's recorded choice is not
// changed.
void TWizInputPage::ShowFilteredChoice(bool supported) {
    for (QWidget* w : {static_cast<QWidget*>(device.filtered), static_cast<QWidget*>(device.filteredName),
                       static_cast<QWidget*>(device.filteredDetail)})
        w->setVisible(supported);
}

// Covers only the two groups that both pages have. The method groups are reasserted by
// ShowFirstOver, and only when their box is in use.
void TWizInputPage::ReassertChoices() {
    WizGroup(deviceGroup).ReassertActiveBtn();
    WizGroup(channelsGroup).ReassertActiveBtn();
}

// The letters and digits do the same as clicks on the buttons: A is index 1 and O index 0 of the
// devices, while 1 and 2 are channel counts and so become indices 0 and 1. The filtered device has
// no key here.
void TWizInputPage::FormKeyDown(int virtualKey, int shiftState) {
    StepKeyDown(virtualKey, HelpTopic(),
                {{'A', [this] { DeviceClick(1); }},
                 {'O', [this] { DeviceClick(0); }},
                 {'1', [this] { ChannelsClick(0); }},
                 {'2', [this] { ChannelsClick(1); }}});
}

// ---------------------------------------------------------------------------------------------------------
// Page 0400

TFRM_CfgWizPg0400::TFRM_CfgWizPg0400(QWidget* parent)
    : TWizInputPage("FRM_CfgWizPg0400", K_ELBOW_DEVICE_GROUP, K_ELBOW_CHANNELS_GROUP,
                    &WIZ_WRITE_CALLS::SetElbowInputChannels, parent) {
    setWindowTitle("K9 Set Up Wizard");
    IMG_CfgWizPg4K9Setup = AddPicture("IMG_CfgWizPg4K9Setup", "WizK9SetupTitle.jpg", 16, 8, 760, 84);
    LBL_CfgWizPg0400PreviousChoices =
        AddLabel("LBL_CfgWizPg0400PreviousChoices", "Previous Choice: ", 24, 100, 150, 22);
    LBL_CfgWizPg0400PreviousChoices->setFont(PageFont(15, true));
    LBL_CfgWizPg4PriorSelections = AddLabel("LBL_CfgWizPg4PriorSelections", "", 176, 101, 592, 24);
    LBL_CfgWizPg4PriorSelections->setFont(PageFont(15, false));
    // The text ends with a line end: its first line stays at the top.
    LBL_CfgWizPg4PriorSelections->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Created empty, like the text of prior selections above, because the wording depends on
    // settings that ShowState reads at each showing.
    LBL_CfgWizPg4SelectElbowInput = AddLabel("LBL_CfgWizPg4SelectElbowInput", "", 24, 130, 560, 30);
    LBL_CfgWizPg4SelectElbowInput->setFont(PageFont(20, true));

    // The object names are matched by position, so their order matters; Label1 and Label2 are
    // texts of different rows here than on page 0420.
    AddDeviceChoice({"GRPBX_ElbowOrSeqInpDevice", "RBTN_CfgWizPg4_AC_Input",
                     "LBL_CfgWizPg4OstrelArmElectrodes", "Label1", "RBTN_CfgWizPg4_DC_Input",
                     "LBL_CfgWizPg0400AlternateInputs", "LBL_CfgWizPg4ForceSensor",
                     "LBL_CfgWizPg4BrennicElectrodes", "RBTN_CfgWizPg4_Filtered_Input",
                     "LBL_CfgWizPg4FilteredElectrodes", "Label2"},
                    24, 166);

    GRPBX_ElbowHW_InputsCount =
        AddPairBox(this, "GRPBX_ElbowHW_InputsCount", 430, 166, &LBL_CfgWizPg0400SelectElbowInputsCount,
                   "LBL_CfgWizPg0400SelectElbowInputsCount", "How many inputs?",
                   &RBTN_CfgWizPg0400_SingleChannel, "RBTN_CfgWizPg0400_SingleChannel", "Single Channel",
                   &RBTN_CfgWizPg0400_DualChannel, "RBTN_CfgWizPg0400_DualChannel", "Dual Channel");
    GRPBX_ElbowHW_HandFirstOver =
        AddPairBox(this, "GRPBX_ElbowHW_HandFirstOver", 430, 253, &LBL_CfgWizPg0400SelHandCtlMethod,
                   "LBL_CfgWizPg0400SelHandCtlMethod", "Hand control method?", &RBTN_CfgWizPg0400_FirstOver,
                   "RBTN_CfgWizPg0400_FirstOver", "First-Over", &RBTN_CfgWizPg0400_Differential,
                   "RBTN_CfgWizPg0400_Differential", "Differential");
    GRPBX_ElbowFirstOver = AddPairBox(
        this, "GRPBX_ElbowFirstOver", 430, 340, &LBL_CfgWizPg0400SelElbowCtlMethod,
        "LBL_CfgWizPg0400SelElbowCtlMethod", "Elbow control method?", &RBTN_CfgWizPg0400_ElbowFirstOver,
        "RBTN_CfgWizPg0400_ElbowFirstOver", "First-Over", &RBTN_CfgWizPg0400_ElbowDifferential,
        "RBTN_CfgWizPg0400_ElbowDifferential", "Differential");
    BindPair(RBTN_CfgWizPg0400_SingleChannel, RBTN_CfgWizPg0400_DualChannel, K_ELBOW_CHANNELS_GROUP,
             [this](int index) { ChannelsClick(index); });
    BindMethod(RBTN_CfgWizPg0400_FirstOver, RBTN_CfgWizPg0400_Differential, K_HAND_METHOD_GROUP,
               &WIZ_WRITE_CALLS::SetHandControlMethod);
    BindMethod(RBTN_CfgWizPg0400_ElbowFirstOver, RBTN_CfgWizPg0400_ElbowDifferential, K_ELBOW_METHOD_GROUP,
               &WIZ_WRITE_CALLS::SetElbowControlMethod);

    AddStepButtons(&IMG_CfgWizPg4Back, "IMG_CfgWizPg4Back", &IMG_CfgWizPg4Restart, "IMG_CfgWizPg4Restart",
                   &IMG_CfgWizPg4Summary, "IMG_CfgWizPg4Summary", &IMG_CfgWizPg4Next, "IMG_CfgWizPg4Next",
                   &LBL_CfgWizPg0400PleaseWait, "LBL_CfgWizPg0400PleaseWait", 448);
}

// Works in an order that matters: the elbow's device and channels are settled first, then a
// sharing hand is matched to them, and only then is it decided which method boxes appear. A false
// result means that the showing must not go on; the paths here that end so first report a failure
// or request a restart, or pass on the failure of a call.
bool TFRM_CfgWizPg0400::ShowState() {
    WIZ_HW_STATE hand;
    WIZ_ELBOW_STATE elbow;
    if (!ReadStepState(2, &hand, &elbow)) return false;
    LBL_CfgWizPg4PriorSelections->setText(
        QString::fromStdString(DescribeWizSeqOrSimul(hand.seqSim, hand.separate)));
    LBL_CfgWizPg4SelectElbowInput->setText(
        QString::fromStdString(WizInputPromptText(hand.seqSim, hand.separate)));
    // The two settings are kept as flags so that HelpTopic can choose its topic later without
    // asking the controller again.
    SetOrGetWizFlag(0, K_WIZFLAG_SET, hand.seqSim);
    SetOrGetWizFlag(1, K_WIZFLAG_SET, hand.separate);

    if (!ShowChoice(K_ELBOW_DEVICE_GROUP, WizIndexOfInputType(elbow.inputType),
                    "(5) Cannot access the K9 Elbow controller!"))
        return false;

    // Firmware without single-channel preamplifier control runs preamplifiers on two channels only.
    if (elbow.inputType == K_INPUT_PREAMPLIFIED && GLBL_ElbowDevCaps.SupportsCtrlType_08 != 1) {
        // Writes two channels and reads the count back until it is 2 or the tries are used up. If
        // the count was 1 and the first write takes effect, the second pass does not run; if it
        // was 2 already, nothing is written.
        for (int attempt = 0; attempt < K_DUAL_CHANNEL_TRIES && elbow.channels != 2; ++attempt) {
            if (GLBL_WizWrites.SetElbowInputChannels(2) == -2) {
                RequestWizardRestart();
                return false;
            }
            DelayMs(K_CHANNELS_SETTLE_MS);
            elbow.channels = GetInputChannelCount(K_ELBOW_CONTROLLER);
            // A failed write or read restarts the wizard at once, whereas a readable count that is
            // still not 2 is tried again and, after the last try, reported with message (5a).
            if (elbow.channels < 0) {
                RequestWizardRestart();
                return false;
            }
        }
        // The single-channel button is closed off because this firmware could not carry out that
        // choice with preamplifiers.
        RBTN_CfgWizPg0400_SingleChannel->setEnabled(false);
        if (elbow.channels != 2) {
            WizCommsFailure("(5a) Cannot access the K9 Elbow controller!");
            return false;
        }
        // A state read before the change to two channels may hold no method, so it is fetched now
        // that the method has a meaning; the check for the elbow's method box below relies on it.
        if (elbow.firstOver == K_NO_VALUE) elbow.firstOver = IsFirstOverMode(K_ELBOW_CONTROLLER);
    } else {
        // Undoes a disabling from an earlier showing, for example when the device has since been
        // changed from preamplifiers to an alternate input.
        RBTN_CfgWizPg0400_SingleChannel->setEnabled(true);
    }
    if (!ShowChoice(K_ELBOW_CHANNELS_GROUP, IndexOfChannels(elbow.channels),
                    "(6) Cannot access the K9 Elbow controller!"))
        return false;

    // Sequential control with shared inputs is the one case where this page's choice also holds
    // for the hand. The matching waits until the elbow's channels are settled, so that the hand is
    // not matched to a count about to change.
    if (hand.seqSim == 0 && hand.separate == 0) {
        if (MatchWizHandToElbow(false, true) != 1) return false;
        // The hand may have been given the elbow's input: its method is read as it is now.
        hand.inputType = GetControlInputType(K_HAND_WRIST_CONTROLLER);
        hand.channels = GetInputChannelCount(K_HAND_WRIST_CONTROLLER);
        // The method is asked for only with two channels; with any other count it is marked as
        // having no value.
        hand.firstOver = hand.channels == 2 ? IsFirstOverMode(K_HAND_WRIST_CONTROLLER) : K_NO_VALUE;
    }
    // Both preamplifier types count here, so an alternate input leads to neither method box, even
    // on two channels.
    const auto usesPreamps = [](int type) {
        return type == K_INPUT_PREAMPLIFIED || type == K_INPUT_FILTERED;
    };
    // The hand's method appears here only while the inputs are not separate, whatever the mode;
    // with separate inputs it is left to page 0420.
    const bool handMethod = hand.separate == 0 && hand.channels == 2 && usesPreamps(hand.inputType);
    // The elbow's method also needs firmware with control type 10. With that support, two channels
    // and a filtered input the box is shown; with one channel it is hidden.
    const bool elbowMethod =
        GLBL_ElbowDevCaps.SupportsCtrlType_10 == 1 && elbow.channels == 2 && usesPreamps(elbow.inputType);
    GRPBX_ElbowHW_HandFirstOver->setVisible(handMethod);
    GRPBX_ElbowFirstOver->setVisible(elbowMethod);
    ShowFilteredChoice(SupportsFilteredModes(GLBL_ElbowDevCaps));

    // The visibility test comes first, so that a hand without a method value is not reported as a
    // failure when its box is hidden.
    if (handMethod && !ShowFirstOver(K_HAND_METHOD_GROUP, hand.firstOver,
                                     "(9) Cannot access the K9 Hand/Wrist controller!"))
        return false;
    if (elbowMethod &&
        !ShowFirstOver(K_ELBOW_METHOD_GROUP, elbow.firstOver, "(92) Cannot access the K9 Elbow controller!"))
        return false;
    ReassertChoices();
    return true;
}

// The index is turned into an input type before the handler's function is made, so the write
// receives the controller's value and not the button's position.
void TFRM_CfgWizPg0400::DeviceClick(int index) {
    const int type = WizInputTypeOfIndex(index);
    RadioChoice(K_ELBOW_DEVICE_GROUP, index, [type] { return GLBL_WizWrites.SetElbowInputType(type); });
}

// Sequential control with shared inputs, both values 0, skips page 0420, since the hand already
// has the elbow's input. Any other pair goes there: mode 1 with separate 0, for instance, still
// leads to page 0420.
void TFRM_CfgWizPg0400::StepNext() {
    SetPleaseWaitLabel(PleaseWait, 1);
    const int seqSim = GetSeqOrSimMode();
    // When the mode cannot be read, the second read is not attempted and -2 stands in for it, so
    // that one test covers both failures.
    const int separate = seqSim < 0 ? -2 : GetInputsAreSeparate();
    if (seqSim < 0 || separate < 0) {
        WizCommsFailure("(4) Cannot access the K9 Hand/Wrist controller!");
        return;
    }
    SwitchWizardPage(this, seqSim == 0 && separate == 0 ? FRM_CfgWizPg0500 : FRM_CfgWizPg0420);
}

void TFRM_CfgWizPg0400::StepBack() {
    WaitAndSwitchTo(FRM_CfgWizPg0300);
}

// Reads back the flags that ShowState stored, so the topic follows the settings as they were at
// the last showing.
const char* TFRM_CfgWizPg0400::HelpTopic() const {
    return WizInputHelpTopic(SetOrGetWizFlag(0, K_WIZFLAG_GET, 0), SetOrGetWizFlag(1, K_WIZFLAG_GET, 0));
}

// ---------------------------------------------------------------------------------------------------------
// Page 0420

TFRM_CfgWizPg0420::TFRM_CfgWizPg0420(QWidget* parent)
    : TWizInputPage("FRM_CfgWizPg0420", K_HAND_DEVICE_GROUP, K_HAND_CHANNELS_GROUP,
                    &WIZ_WRITE_CALLS::SetHandInputChannels, parent) {
    // Demo mode is looked at once, when the page is built, so it must be settled before then;
    // ShowState on this page does not set the title again.
    setWindowTitle(GLBL_DemoMode == 1 ? "K9 Set Up Wizard - Step 3 of 5        Simulation"
                                      : "K9 Set Up Wizard - Step 3 of 5");
    LBL_CfgWizPg0420PreviousChoices =
        AddLabel("LBL_CfgWizPg0420PreviousChoices", "Previous Choices: ", 24, 24, 150, 22);
    LBL_CfgWizPg0420PreviousChoices->setFont(PageFont(15, true));
    LBL_CfgWizPg0420PriorSelections = AddLabel("LBL_CfgWizPg0420PriorSelections", "", 176, 24, 592, 70);
    LBL_CfgWizPg0420PriorSelections->setFont(PageFont(15, false));
    LBL_CfgWizPg0420PriorSelections->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LBL_CfgWizPg0420SelectElbowInput =
        AddLabel("LBL_CfgWizPg0420SelectElbowInput", "Select the hand control input:", 24, 120, 560, 30);
    LBL_CfgWizPg0420SelectElbowInput->setFont(PageFont(20, true));

    AddDeviceChoice({"GRPBX_HandWristInpDevice", "RBTN_CfgWizPg0420_AC_Input",
                     "LBL_CfgWizPg0420OstrelArmElectrodes", "Label2", "RBTN_CfgWizPg0420_DC_Input",
                     "LBL_CfgWizPg0420AlternateInputs", "LBL_CfgWizPg0420ForceSensor",
                     "LBL_CfgWizPg0420BrennicElectrodes", "RBTN_CfgWizPg0420_Filtered_Input",
                     "LBL_CfgWizPg4FilteredElectrodes", "Label1"},
                    24, 160);

    // With no question passed, the buttons of both boxes sit at the upper position. What the boxes
    // ask is left to the buttons' own texts.
    GRPBX_HandWristInputsCount =
        AddPairBox(this, "GRPBX_HandWristInputsCount", 430, 166, nullptr, nullptr, nullptr,
                   &RBTN_CfgWizPg0420_SingleChannel, "RBTN_CfgWizPg0420_SingleChannel", "Single Channel",
                   &RBTN_CfgWizPg0420_DualChannel, "RBTN_CfgWizPg0420_DualChannel", "Dual Channel");
    GRPBX_HandWristFirstOver =
        AddPairBox(this, "GRPBX_HandWristFirstOver", 430, 253, nullptr, nullptr, nullptr,
                   &RBTN_CfgWizPg0420_FirstOver, "RBTN_CfgWizPg0420_FirstOver", "First-Over",
                   &RBTN_CfgWizPg0420_Differential, "RBTN_CfgWizPg0420_Differential", "Differential");
    BindPair(RBTN_CfgWizPg0420_SingleChannel, RBTN_CfgWizPg0420_DualChannel, K_HAND_CHANNELS_GROUP,
             [this](int index) { ChannelsClick(index); });
    // Writes the same setting as the hand method on page 0400, but through this page's own group,
    // so each page reasserts its own buttons.
    BindMethod(RBTN_CfgWizPg0420_FirstOver, RBTN_CfgWizPg0420_Differential, K_HAND_OWN_METHOD_GROUP,
               &WIZ_WRITE_CALLS::SetHandControlMethod);

    AddStepButtons(&IMG_CfgWizPg0420Back, "IMG_CfgWizPg0420Back", &IMG_CfgWizPg0420Restart,
                   "IMG_CfgWizPg0420Restart", &IMG_CfgWizPg0420Summary, "IMG_CfgWizPg0420Summary",
                   &IMG_CfgWizPg0420Next, "IMG_CfgWizPg0420Next", &LBL_CfgWizPg0420PleaseWait,
                   "LBL_CfgWizPg0420PleaseWait", 448);
}

// Unlike page 0400, this page changes no setting while it is being shown: it reads both
// controllers, describes the earlier choices, and sets the groups from the hand's values.
bool TFRM_CfgWizPg0420::ShowState() {
    WIZ_HW_STATE hand;
    WIZ_ELBOW_STATE elbow;
    if (ReadWizBothStates(&hand, &elbow) != 1) return false;
    ShowFilteredChoice(SupportsFilteredModes(GLBL_HandDevCaps));
    // The description is joined from three parts, the mode, the elbow's control method and the
    // elbow's input, which are the choices made on the two pages before this one.
    LBL_CfgWizPg0420PriorSelections->setText(QString::fromStdString(
        DescribeWizSeqOrSimul(hand.seqSim, hand.separate) +
        DescribeWizCtrlMethod(elbow.channels, K_WIZ_ELBOW, hand.firstOver, elbow.firstOver) +
        DescribeWizElbowInput(hand.seqSim, hand.separate, elbow.inputType, elbow.channels)));

    // The channels are looked at only if the device could be shown, so at most one of the two
    // messages appears.
    if (!ShowChoice(K_HAND_DEVICE_GROUP, WizIndexOfInputType(hand.inputType),
                    "(B) Cannot access the K9 Hand/Wrist controller!") ||
        !ShowChoice(K_HAND_CHANNELS_GROUP, IndexOfChannels(hand.channels),
                    "(C) Cannot access the K9 Hand/Wrist controller!"))
        return false;
    // The device has already been matched to one of the three buttons, so anything but the
    // alternate input is one of the two preamplifier types.
    const bool method = hand.channels == 2 && hand.inputType != K_INPUT_ALTERNATE;
    GRPBX_HandWristFirstOver->setVisible(method);
    if (method && !ShowFirstOver(K_HAND_OWN_METHOD_GROUP, hand.firstOver,
                                 "(D) Cannot access the K9 Hand/Wrist controller!"))
        return false;
    ReassertChoices();
    return true;
}

void TFRM_CfgWizPg0420::DeviceClick(int index) {
    // The preamplifiers are written only when they were not the choice already; the index is taken
    // before the group makes the clicked one active.
    const int before = WizGroup(K_HAND_DEVICE_GROUP).GetActiveBtnIdx();
    const int type = WizInputTypeOfIndex(index);
    RadioChoice(K_HAND_DEVICE_GROUP, index, [index, before, type] {
        // The 1 stands in for the result of a write. Clicking the preamplifiers while they are
        // active writes nothing, but going from index 1 to 0 writes, and so does clicking index 1
        // or 2 a second time.
        if (index == 0 && before == 0) return 1;
        return GLBL_WizWrites.SetHandInputType(type);
    });
}

void TFRM_CfgWizPg0420::StepNext() {
    WaitAndSwitchTo(FRM_CfgWizPg0500);
}

// Always goes back to page 0400, the page whose StepNext leads here.
void TFRM_CfgWizPg0420::StepBack() {
    WaitAndSwitchTo(FRM_CfgWizPg0400);
}

// The topic is fixed because this page asks about the hand alone, so it needs none of the stored
// flags that page 0400 consults.
const char* TFRM_CfgWizPg0420::HelpTopic() const {
    return "K9_Configuration_Wizard_Select_The_Hand_Control_Input";
}
