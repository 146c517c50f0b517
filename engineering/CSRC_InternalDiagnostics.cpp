/*
 * Builds a window with two tables of 43 rows, each with a pause button and a button that writes
 * the table to a text file in the working folder. Both copy buttons go through CopyGridToFile,
 * which tells the user when the write fails and passes the result back. The window is made on
 * first request and found through a global pointer that its destructor clears.
 */
#include "engineering/CSRC_InternalDiagnostics.h"

#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_TextUtils.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <string>

TFRM_InternalDiagnostics* FRM_InternalDiagnostics = nullptr;

namespace {

QTableWidget* MakeGrid(QWidget* parent, const char* name, int columns, int x, int y, int w, int h) {
    auto* grid = new QTableWidget(43, columns, parent);
    grid->setObjectName(name);
    grid->setGeometry(x, y, w, h);
    // No fixed cells.
    grid->horizontalHeader()->setVisible(false);
    grid->verticalHeader()->setVisible(false);
    // The column width comes from thirteen columns whatever the table has: 814 / 13 - 2 gives 60
    // pixels. Thirteen columns take 780 and fit without sideways scrolling; the second table's
    // twenty take 1200 and scroll.
    grid->horizontalHeader()->setDefaultSectionSize(w / 13 - 2);
    grid->verticalHeader()->setDefaultSectionSize(20);
    return grid;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, int x, int y, int w) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, w, 28);
    return button;
}

// The dump goes to the working folder, which the program makes its own folder at start.
int CopyGridToFile(const char* fileName, const QTableWidget* grid) {
    if (WriteStringGridToFile(fileName, grid) == 1) return 1;
    // The message shows the full path, built from the current folder, because the file name alone
    // would not tell the user where the write was tried.
    const std::string text = "Cannot write the grid to the file\n" +
                             QDir::current().absoluteFilePath(QString::fromLatin1(fileName)).toStdString();
    AppMessageBox(text.c_str(), "File Access Error...", MB_OK);
    return -2;
}

} // namespace

TFRM_InternalDiagnostics::TFRM_InternalDiagnostics(QWidget* parent) : QWidget(parent) {
    setObjectName("FRM_InternalDiagnostics");
    setWindowTitle("Internal Diagnostics");
    setFixedSize(830, 690);
    LBL_RecPktCount = new QLabel("??? XX", this);
    LBL_RecPktCount->setObjectName("LBL_RecPktCount");
    LBL_RecPktCount->setGeometry(8, 6, 200, 22);
    STRGRD_Diagnostic1 = MakeGrid(this, "STRGRD_Diagnostic1", 13, 8, 32, 814, 280);
    BTN_SGD1_Pause = MakeButton(this, "BTN_SGD1_Pause", "Pause", 8, 316, 90);
    BTN_CopyDiagGrid1ToFile = MakeButton(this, "BTN_CopyDiagGrid1ToFile", "Copy Grid To File", 106, 316, 150);
    STRGRD_Diagnostic2 = MakeGrid(this, "STRGRD_Diagnostic2", 20, 8, 356, 814, 280);
    BTN_SGD2_Pause = MakeButton(this, "BTN_SGD2_Pause", "Pause", 8, 640, 90);
    BTN_CopyDiagGrid2ToFile = MakeButton(this, "BTN_CopyDiagGrid2ToFile", "Copy Grid To File", 106, 640, 150);
    connect(BTN_SGD1_Pause, &QPushButton::clicked, this, [this] { BTN_SGD1_PauseClick(); });
    connect(BTN_SGD2_Pause, &QPushButton::clicked, this, [this] { BTN_SGD2_PauseClick(); });
    connect(BTN_CopyDiagGrid1ToFile, &QPushButton::clicked, this, [this] { BTN_CopyDiagGrid1ToFileClick(); });
    connect(BTN_CopyDiagGrid2ToFile, &QPushButton::clicked, this, [this] { BTN_CopyDiagGrid2ToFileClick(); });
}

TFRM_InternalDiagnostics::~TFRM_InternalDiagnostics() {
    // Only the form that the global names clears it; another instance may come and go without
    // effect on it.
    if (FRM_InternalDiagnostics == this) FRM_InternalDiagnostics = nullptr;
}

void TFRM_InternalDiagnostics::BTN_SGD1_PauseClick() {
    PauseDiagGrid1Stub();
}

void TFRM_InternalDiagnostics::BTN_SGD2_PauseClick() {
    PauseDiagGrid2Stub();
}

int TFRM_InternalDiagnostics::BTN_CopyDiagGrid1ToFileClick() {
    // The result is of use to direct callers; the button's click handler drops it.
    return CopyGridToFile(K_DIAG_GRID1_FILE, STRGRD_Diagnostic1);
}

int TFRM_InternalDiagnostics::BTN_CopyDiagGrid2ToFileClick() {
    return CopyGridToFile(K_DIAG_GRID2_FILE, STRGRD_Diagnostic2);
}

TFRM_InternalDiagnostics* EnsureInternalDiagnostics() {
    // Made without a parent, so it is a window of its own, and hiding it keeps its grids'
    // contents.
    if (!FRM_InternalDiagnostics) FRM_InternalDiagnostics = new TFRM_InternalDiagnostics;
    return FRM_InternalDiagnostics;
}
