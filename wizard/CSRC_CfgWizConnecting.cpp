/*
 * Builds the wizard's Connecting page and turns its events into calls on the navigator. The
 * constructor lays out the widgets for several phases at once and hides the ones that a later
 * phase brings up. Showing the page sets the navigator's pending action, and from then on the
 * navigator's steps run Scrn_CfgWizConnecting, which shows, hides and fills these widgets through
 * their public pointers. The handlers here do no connecting themselves: a click leaves a decision
 * or a port index behind for a later step to read.
 */
#include "wizard/CSRC_CfgWizConnecting.h"

#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_SerialDriver.h"
#include "link/scan/CommScanWizardFrame.h"
#include "platform/CSRC_KeyState.h"
#include "platform/CSRC_TextFit.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "wizard/CSRC_CfgWizNavigator.h"

#include <QGroupBox>

#include <string>

namespace {

// The navigator's connecting logic reaches this same group as WizGroup(2), so the two numbers must
// change together. Page 0100 uses group 1.
constexpr int K_COM_GROUP = 2;

void Paint(QWidget* widget, const QColor& window, const QColor& text) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    widget->setPalette(palette);
    // A child widget does not normally fill its own background; without this the Window colour,
    // such as the red behind the wait request, would not be painted.
    widget->setAutoFillBackground(true);
}

QFont Font(const QFont& base, int pixelSize, bool bold) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

TFRM_CfgWizConnecting::TFRM_CfgWizConnecting(QWidget* parent) : TWizPage("FRM_CfgWizConnecting", parent) {
    setWindowTitle("K9 Set Up Wizard, Connecting to K9...");
    Paint(this, QColorFromTColor(K_CONNECTING_BACKGROUND), Qt::black);

    IMG_CfgWizConnectingK9Setup =
        AddPicture("IMG_CfgWizConnectingK9Setup", "WizK9SetupTitle.jpg", 16, 12, 760, 84);
    LBL_CfgWizConnectingStatusMsg = AddLabel("LBL_CfgWizConnectingStatusMsg", "", 40, 112, 712, 32);
    LBL_CfgWizConnectingStatusMsg->setFont(Font(font(), 22, true));
    // The wait request and the error message start at the same place (40, 152), so one has to be
    // hidden before the other is shown.
    LBL_CfgWizConnectingWaitRequest =
        AddLabel("LBL_CfgWizConnectingWaitRequest",
                 "PLEASE STANDBY FOR 30 SECONDS WHILE ESTABLISHING COMMUNICATIONS", 40, 152, 712, 30);
    LBL_CfgWizConnectingWaitRequest->setAlignment(Qt::AlignCenter);
    LBL_CfgWizConnectingWaitRequest->setFont(Font(font(), 16, true));
    Paint(LBL_CfgWizConnectingWaitRequest, Qt::red, Qt::white);
    LBL_CfgWizConnectingWaitRequest->hide();
    LBL_CfgWizConnectingErrMsg1 =
        AddLabel("LBL_CfgWizConnectingErrMsg1",
                 "Unable to communicate. Please refer to your product literature for instructions on trouble "
                 "shooting communication problems.",
                 40, 152, 712, 40);
    LBL_CfgWizConnectingErrMsg1->setFont(Font(font(), 15, true));
    LBL_CfgWizConnectingErrMsg1->hide();

    GRPBX_CfgWizConnectCommPort = new QGroupBox("COM Port Selector", this);
    GRPBX_CfgWizConnectCommPort->setObjectName("GRPBX_CfgWizConnectCommPort");
    GRPBX_CfgWizConnectCommPort->setGeometry(40, 200, 250, 260);
    for (int i = 0; i < K_CONNECTING_COM_BUTTONS; ++i) {
        // Ports run down two columns of eight. COM11 has i = 10, so column 1 and row 2: its radio
        // button lands at x = 36 + 120 = 156, y = 22 + 58 = 80, and its image at 130, 82.
        const int column = i / 8, row = i % 8;
        const std::string radio = "RBTN_CfgWizConnectCOM" + std::to_string(i + 1);
        const std::string image = "IMG_CfgWizConnectCOM" + std::to_string(i + 1) + "Btn";
        const std::string text = "COM" + std::to_string(i + 1);
        RBTN_CfgWizConnectCOM[size_t(i)] = AddRadio(radio.c_str(), text.c_str(), 36 + column * 120,
                                                    22 + row * 29, 70, 22, GRPBX_CfgWizConnectCommPort);
        auto* button = new TWizClickLabel(GRPBX_CfgWizConnectCommPort);
        button->setObjectName(QString::fromStdString(image));
        button->setGeometry(10 + column * 120, 24 + row * 29, 20, 18);
        button->setFrameShape(QFrame::Panel);
        button->setFrameShadow(QFrame::Raised);
        IMG_CfgWizConnectCOMBtn[size_t(i)] = button;
        // The radio button and its image lead to the same handler, which takes the port number
        // counted from 1, not the array index.
        BindRadio(RBTN_CfgWizConnectCOM[size_t(i)], K_COM_GROUP, [this, i] { CommPortChoiceClick(i + 1); });
        connect(button, &TWizClickLabel::clicked, this, [this, i] { CommPortChoiceClick(i + 1); });
    }
    GRPBX_CfgWizConnectCommPort->hide();

    CommScanGroupBox = new QGroupBox("Communications Configuration", this);
    CommScanGroupBox->setObjectName("CommScanGroupBox");
    CommScanGroupBox->setGeometry(177, 196, 438, 256);
    CommScanGroupBox->setAutoFillBackground(true);
    // The frame is laid out for the face at its normal size, as in the main window.
    CommScanGroupBox->setFont(QFont(QString::fromStdString(SubstituteFontFace("MS Sans Serif"))));
    CommScanFrame1 = new TCommScanFrame(CommScanGroupBox);
    CommScanFrame1->setObjectName("CommScanFrame1");
    // The frame has grown to its texts in this font; the box's place for it only ever makes it larger.
    CommScanFrame1->move(2, 15);
    // The larger value is taken for width and height separately: a frame of 500 by 200 would
    // become 500 by 239.
    CommScanFrame1->resize(CommScanFrame1->size().expandedTo(QSize(434, 239)));
    GrowToHoldControls(CommScanGroupBox, 2);
    CommScanFrame1->UseInlineLook();
    // Hidden in its own right and not just through its box, because ConnectingAttempt asks the
    // frame's isHidden() whether the scanner has to be set up.
    CommScanFrame1->hide();
    CommScanGroupBox->hide();

    IMG_CfgWizConnectingRestart =
        AddPicture("IMG_CfgWizConnectingRestart", "WizRestart.jpg", 40, 486, 120, 44);
    connect(IMG_CfgWizConnectingRestart, &TWizClickLabel::clicked, this,
            [this] { IMG_CfgWizConnectingRestartClick(); });
    LBL_CfgWizConnectingUIVer = AddLabel("LBL_CfgWizConnectingUIVer", "", 200, 540, 480, 20);
    LBL_CfgWizConnectingTraffic = AddLabel("LBL_CfgWizConnectingTraffic", "--*-", 700, 540, 60, 20);
    QFont fixed(QString::fromStdString(SubstituteFontFace("Courier New")));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setPixelSize(15);
    LBL_CfgWizConnectingTraffic->setFont(fixed);
    LBL_CfgWizConnectingTraffic->hide();
}

// Starts no connection: the navigator call just records the pending action, and the next scheduler
// steps do the work.
void TFRM_CfgWizConnecting::FormShow() {
    SelectReplyStream(1, K_NO_VALUE);
    GLBL_KeyPollForm = this;
    RunCfgWizardNavigator(K_WIZNAV_CONNECTING, 0, 0);
}

// No key has an action of its own here, so the answer of WizKeyMayAct is dropped.
void TFRM_CfgWizConnecting::FormKeyDown(int virtualKey, int shiftState) {
    WizKeyMayAct(virtualKey, false);
}

// Records the wish and returns. ConnectingRunning hands it to the navigator on a later step, which
// then switches to page 0100, so the page is not changed from inside its own click handler.
void TFRM_CfgWizConnecting::IMG_CfgWizConnectingRestartClick() {
    Scrn_CfgWizConnecting(K_WIZCONN_RESTART);
}

void TFRM_CfgWizConnecting::CommPortChoiceClick(int n) {
    // The group and GLBL_CommPortIdx count from 0, so COM3 is stored as 2. Any answer but 1 from
    // the group leaves the port as it was. ReadConfiguredPort overwrites this index from the
    // settings before an attempt.
    if (WizGroup(K_COM_GROUP).ClickTheActiveBtnIdx(n - 1) == 1) GLBL_CommPortIdx = n - 1;
}

// Hiding the group box takes all its children with it, including the second column, which the loop
// does not touch.
void TFRM_CfgWizConnecting::ShowCommPortSelector(bool show) {
    for (int i = 0; i < 8; ++i) {
        RBTN_CfgWizConnectCOM[size_t(i)]->setVisible(show);
        IMG_CfgWizConnectCOMBtn[size_t(i)]->setVisible(show);
    }
    GRPBX_CfgWizConnectCommPort->setVisible(show);
}
