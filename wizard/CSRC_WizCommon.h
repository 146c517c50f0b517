// Wizard common module: what the set-up wizard's pages share. The fifteen radio-button groups, the click
// debounce, the page switch and the jump to and back from the summary, the reads of the wizard-relevant
// state of both controllers, the description texts and step captions, the wizard flags, and the page
// window with the showing, radio-handler and key/close patterns that every page follows.
#pragma once

#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

class TTRadioBtnManager;

constexpr int K_WIZCLICK_TICK = -24013;    // WizClickDebounce: the timer's tick
constexpr int K_WIZCLICK_RESTART = -24009; // WizClickDebounce: a page has been shown
constexpr int K_WIZCLICK_MS = 250;         // what every wizard handler passes
constexpr int K_WIZ_TO_SUMMARY = -4005;    // SwitchWizSummary: jump to the summary
constexpr int K_WIZ_FROM_SUMMARY = -4006;  // SwitchWizSummary: back from the summary
constexpr int K_WIZ_ELBOW = -23003;        // DescribeWizCtrlMethod: the elbow's method
constexpr int K_WIZ_HAND = -23004;         // DescribeWizCtrlMethod: the hand's method
constexpr int K_WIZ_BOTH = -23005;         // DescribeWizCtrlMethod: the common method of both
constexpr int K_WIZFLAG_GET = -2025;
constexpr int K_WIZFLAG_SET = -2008;
constexpr int K_WIZ_GROUP_COUNT = 15;
constexpr int K_WIZ_PAGE_WIDTH = 792;
constexpr int K_WIZ_PAGE_HEIGHT = 576;
constexpr uint32_t K_TD_AUTODETECT_HW = 20040120u; // terminal-device hardware that detects the device itself

// The radio-button group n (1 to 15) of the wizard.
TTRadioBtnManager& WizGroup(int n);
// Attaches the radio buttons of every wizard page that exists to their groups and gives each attached
// group its initial index quietly; done once (page 0100's first showing). 1 when it attached, 0 after.
int AttachWizRadioButtons();
// Detaches every button and makes the next AttachWizRadioButtons attach again (the windows are gone).
void ReleaseWizRadioGroups();
// Back to the state at program start: the above, no click timed, every wizard flag clear.
void WizCommonResetState();

int WizClickDebounce(int code);

// Shows `to` at the position of `from` and hides `from`; either may be null.
void SwitchWizardPage(QWidget* from, QWidget* to);
// -4005 remembers `page` and shows the summary in its place; -4006 shows the remembered page (page 0700
// when none) in the summary's place and hides the summary.
void SwitchWizSummary(int code, QWidget* page);

// The wizard-relevant state of the hand/wrist controller; -2 in a field means its read failed.
struct WIZ_HW_STATE {
    int seqSim = -2;
    int separate = -2;
    int inputType = -2;
    int channels = -2;
    int firstOver = -32767; // read only when channels is 2; -32767 when not read
    std::string termDevText;
    int wristAvailable = -2;
    int wristEnabled = -2; // 1 or 0
    int wristScheme = -2;
    uint32_t termDevHwType = 0;
};
struct WIZ_ELBOW_STATE {
    int inputType = -2;
    int channels = -2;
    int firstOver = -32767;
};
// 1, or -2 after the user was told and a wizard restart was requested.
int ReadWizHandWristState(WIZ_HW_STATE* state);
int ReadWizElbowState(WIZ_ELBOW_STATE* state);
// Both, the active controller first so that the controllers are switched once; 1 or -2.
int ReadWizBothStates(WIZ_HW_STATE* hand, WIZ_ELBOW_STATE* elbow);

// The description texts of the previous-choices labels and the summary.
std::string DescribeWizSeqOrSimul(int seqSim, int separate);
// `handFirstOver` or `elbowFirstOver` -32767: read it from the controller now.
std::string DescribeWizCtrlMethod(int channels, int which, int handFirstOver, int elbowFirstOver);
std::string DescribeWizElbowInput(int seqSim, int separate, int inputType, int channels);
std::string DescribeWizHandInput(int seqSim, int separate, int inputType, int channels);
std::string DescribeWizWrist(int available, int enabled, int scheme);
std::string DescribeWizTermDev(int status);
std::string DescribeAutoDetectedTD(int status);
std::string WizInputPromptText(int seqSim, int separate);
// The caption of wizard step 1 to 4 (pages 0300, 0400, 0500, 0600), with the demo-mode suffix.
std::string WizStepCaption(int step, int seqSim, int separate);
// The topic and its context number in the arm system's help table for page 0400's help key.
const char* WizInputHelpTopic(int seqSim, int separate);
int32_t WizInputHelpContext(int seqSim, int separate);
// Index 0 to 15; -2025 gets, -2008 stores `value`; -32767 for any other index or code.
int SetOrGetWizFlag(int index, int code, int value);

// The controller writes and the terminal-device read of the set-up pages, in one table so that a test can
// see each call on its way to the controller; filled with the link's routines.
struct WIZ_WRITE_CALLS {
    int (*CmdSetSequentialOrSimultaneous)(int seqSim);
    int (*CmdK9HW_SetSeqModeInputConfig)(int config);
    int (*SetElbowInputType)(int choice);
    int (*SetElbowInputChannels)(int choice);
    int (*SetElbowControlMethod)(int choice);
    int (*SetHandInputType)(int choice);
    int (*SetHandInputChannels)(int choice);
    int (*SetHandControlMethod)(int choice);
    int (*SetWristControlEnabled)(int op);
    int (*CmdSetWristMotorControlScheme)(int scheme);
    int (*CmdSetTerminalDeviceConfig)(int config);
    int (*GetTermDevStatusLegacy)();
};
extern WIZ_WRITE_CALLS GLBL_WizWrites;
// The same table with the link's routines (what a test puts back).
WIZ_WRITE_CALLS WizLinkWrites();

// Gives the hand/wrist controller's input type and channel count those of the elbow, for sequential
// control with common inputs; the numbered messages say which read failed. `afterSequentialChoice` first
// reads whether the inputs are separate and stops (1) when they are; `inTwoHalves` matches the type and
// then the channels, each checked on its own. 1 when they match, -2 after the restart request.
int MatchWizHandToElbow(bool afterSequentialChoice, bool inTwoHalves);

// The previous-choices text of page 500, 600 or 700 from the state read; with inputs of its own the hand's
// channel count is read again first. 1, or -2 after that read failed and the restart was requested.
int WizPriorChoicesText(int page, const WIZ_HW_STATE& hand, const WIZ_ELBOW_STATE& elbow, std::string* text);

// Requests the wizard restart (the scheduler shows page 0100 again).
void RequestWizardRestart();
// "Cannot access" message of the wizard (caption "Communications Error..."), then the restart request.
void WizCommsFailure(const char* text);
// Hides the please-wait label of every wizard page; the waits pump messages again.
void HideAllWizPleaseWaitLabels();
// The top-level window of that name (a wizard page or the main window "FRM_MainScreen"), or null.
QWidget* FindWizWindow(const char* name);

// A label or picture that reports a left click, and mouse moves when asked to.
class TWizClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit TWizClickLabel(QWidget* parent = nullptr);
    // The click a user makes.
    void Click() { Q_EMIT clicked(); }
Q_SIGNALS:
    void clicked();
    void mouseMoved();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// A wizard radio button.
class TWizRadioButton : public QRadioButton {
    Q_OBJECT
public:
    TWizRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {}
};

// A page of the wizard: a fixed-size window centred on the desktop, single border with the system menu
// only. It sees every key before its controls; closing it is refused and asks the program to end.
class TWizPage : public QWidget {
    Q_OBJECT
public:
    explicit TWizPage(const char* objectName, QWidget* parent = nullptr);
    ~TWizPage() override;

    // The page's please-wait label, when it has one.
    QLabel* PleaseWait = nullptr;

    // Event handlers of the page. The showing pattern of a page that reads the controllers: the prologue,
    // ShowState, and the epilogue unless ShowState stopped for a restart (false).
    virtual void FormShow();
    virtual bool ShowState() { return true; }
    virtual void FormKeyDown(int virtualKey, int shiftState) {}
    bool FormCloseQuery();

    // Helpers that build the page's controls at their places.
    QLabel* AddLabel(const char* name, const char* text, int x, int y, int w, int h);
    TWizClickLabel* AddClickLabel(const char* name, const char* text, int x, int y, int w, int h);
    TWizClickLabel* AddPicture(const char* name, const char* file, int x, int y, int w, int h);
    TWizRadioButton* AddRadio(const char* name, const char* text, int x, int y, int w, int h,
                              QWidget* parent = nullptr);
    QLabel* AddPleaseWaitLabel(const char* name, int x, int y);

    // The showing pattern's start: key-poll window and reply stream 1.
    void ShowingPrologue();
    // The showing pattern's end: the please-wait label hidden and the debounce stamp restarted.
    void ShowingEpilogue();
    // The radio handler pattern: debounce, make the index active (its own nested click does nothing),
    // then with a write: the please-wait label, the write (-2 requests the restart) and the page shown
    // again. Without a write it stops after making the index active.
    void RadioChoice(int group, int index, const std::function<int()>& write = nullptr);
    // Connects a radio button of group n to its handler, which runs for every click the group itself
    // makes and for the user's clicks on any button but the group's active one.
    void BindRadio(TWizRadioButton* button, int group, std::function<void()> handler);
    // Makes the buttons, in the order of their group's indexes, a set of their own in which one is
    // checked at a time. Without it Qt takes every radio button under the same window, group boxes
    // included, as one set, so a mark set in one group clears the mark of another.
    void ExclusiveGroup(std::initializer_list<TWizRadioButton*> buttons);
    // Common keys: Escape asks the program to end (false); with `debounced` the other keys act only when
    // the debounce accepts. True when the page's own keys may act.
    static bool WizKeyMayAct(int virtualKey, bool debounced);
    // A key of the page and what it does.
    struct WIZ_KEY_ACTION {
        int virtualKey;
        std::function<void()> action;
    };
    // The keys of a page that goes on with Return: the common keys (debounced), then Return runs StepNext,
    // F1 opens the help topic and the page's own keys run their actions.
    void StepKeyDown(int virtualKey, const char* helpTopic, std::initializer_list<WIZ_KEY_ACTION> own = {});
    // F1: the arm system's help file at the topic.
    static void OpenK9Help(const char* topic);
    // A font of the page's face at a pixel size.
    QFont PageFont(int pixelSize, bool bold) const;
    // Shows the summary from this page (please-wait label first).
    void JumpToSummary();
    // Leaves for the hand/wrist or elbow screens of the arm system.
    void LeaveForController(int controller);
    // Paints a label's (or a group box's) text in the window-text colour, or grey.
    static void PaintWizText(QWidget* widget, bool grey);
    // The Back, Restart, Summary and Next pictures of a set-up step at their places, each debounced:
    // Back and Next run StepBack and StepNext, Restart shows page 0100, Summary jumps to the summary. Above
    // them, at height `pleaseWaitY`, the step's please-wait label.
    void AddStepButtons(TWizClickLabel** back, const char* backName, TWizClickLabel** restart,
                        const char* restartName, TWizClickLabel** summary, const char* summaryName,
                        TWizClickLabel** next, const char* nextName, QLabel** pleaseWait,
                        const char* pleaseWaitName, int pleaseWaitY);
    virtual void StepNext() {}
    virtual void StepBack() {}
    // The hand/wrist and elbow main-menu pictures side by side at height `y`; each, once the debounce
    // accepts the click, leaves for its controller's screens.
    void AddMainMenuPictures(TWizClickLabel** hand, const char* handName, TWizClickLabel** elbow,
                             const char* elbowName, int y);
    // Reads both controllers for set-up step `step` (1 to 4) and gives the page that step's caption; false
    // after a failed read, which has requested the restart.
    bool ReadStepState(int step, WIZ_HW_STATE* hand, WIZ_ELBOW_STATE* elbow);
    // The previous-choices text of page 500, 600 or 700 on `label`; false after a failed read.
    static bool ShowPriorChoices(int page, QLabel* label, const WIZ_HW_STATE& hand,
                                 const WIZ_ELBOW_STATE& elbow);
    // Makes `index` the group's choice quietly; an index below 0 means the controller's value has no button,
    // that is, it could not be read: `failure` is reported as such and the result is false.
    static bool ShowChoice(int group, int index, const char* failure);
    // Switches to `page` with this page's please-wait label shown.
    void WaitAndSwitchTo(QWidget* page);
    // Restart: page 0100.
    void RestartWizard();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Names used by the summary and the navigator.
extern TWizPage* FRM_CfgWizPg0100;
extern TWizPage* FRM_CfgWizPg0200;
extern TWizPage* FRM_CfgWizPg0300;
extern TWizPage* FRM_CfgWizPg0400;
extern TWizPage* FRM_CfgWizPg0420;
extern TWizPage* FRM_CfgWizPg0500;
extern TWizPage* FRM_CfgWizPg0600;
extern TWizPage* FRM_CfgWizPg0700;
extern TWizPage* FRM_CfgWizSummary;
class TFRM_CfgWizConnecting;
extern TFRM_CfgWizConnecting* FRM_CfgWizConnecting;
