/*
 * Lays out a window of nineteen rows in four columns, each cell a frame with a label on it, and
 * picks configuration files. Each time the window is shown, FormShow hands its cells to the shared
 * table DualColCompDisplay and hides their labels; the table only borrows these pointers, so the
 * destructor makes it forget them. Open and Save As fill a dialog request from the stored
 * settings, run the dialog and, once the user accepts, store the chosen folder and name. Any cell
 * label can be dragged, and two labels of the first row take the drop.
 */
#include "engineering/CSRC_DiskFileOps.h"

#include "engineering/CSRC_cmdterm.h"
#include "link/CSRC_SerialDriver.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "storage/CSRC_AppEnvMgr.h"
#include "wizard/CSRC_WizCommon.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>

TTDualColCompDisplay DualColCompDisplay;
TFRM_DiskFileOps* FRM_DiskFileOps = nullptr;

namespace {

constexpr const char* K_LABEL_DRAG_MIME = "application/x-kelvane-label";

bool SameIgnoringCase(const std::string& a, const char* b) {
    return QString::fromStdString(a).compare(QString::fromLatin1(b), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------------

int TTDualColCompDisplay::BindDualColCompRow(int row, QWidget* c0, QWidget* c1, QWidget* c2, QWidget* c3,
                                             QWidget* c4, QWidget* c5, QWidget* c6, QWidget* c7) {
    if (row < 0 || row >= K_DUAL_COL_ROWS) return -2;
    QWidget* const given[8] = {c0, c1, c2, c3, c4, c5, c6, c7};
    for (size_t i = 0; i < 8; ++i)
        if (given[i]) rows[size_t(row)].controls[i] = given[i];
    return 1;
}

int TTDualColCompDisplay::SetDualColRowVisible(int row, int visible) {
    if (row < 0 || row >= K_DUAL_COL_ROWS) return 0;
    int changed = 0;
    // The controls alternate frame, label, so the odd places 1, 3, 5 and 7 are the labels. The
    // frames are left alone, which keeps the empty cells outlined after a row is hidden.
    for (size_t i = 1; i < 8; i += 2) {
        QWidget* label = rows[size_t(row)].controls[i];
        // isVisibleTo tells whether the label would show if its parent did. isVisible would give
        // false for every label while the window is hidden, and a needed change would be missed.
        // An unbound place counts as unchanged.
        if (!label || label->isVisibleTo(label->parentWidget()) == (visible != 0)) continue;
        label->setVisible(visible != 0);
        changed = 1;
    }
    return changed;
}

int TTDualColCompDisplay::HideAllDualColRows() {
    int changed = 0;
    // The loop covers all 64 rows of the table, though the form binds only the first 19; an
    // unbound row has null controls and reports no change.
    for (int row = 0; row < K_DUAL_COL_ROWS; ++row)
        if (SetDualColRowVisible(row, 0) == 1) changed = 1;
    return changed;
}

void TTDualColCompDisplay::UnbindAll() {
    for (DualColCompDispRow& row : rows)
        row.controls.fill(nullptr);
}

// ---------------------------------------------------------------------------------------------------

TFRM_DiskFileOps::TFRM_DiskFileOps(QWidget* parent) : QWidget(parent) {
    setObjectName("FRM_DiskFileOps");
    setWindowTitle("Computer File Operations");
    setFixedSize(760, 560);

    MNU_CF_Main = new QMenuBar(this);
    MNU_CF_Main->setObjectName("MNU_CF_Main");
    MNU_CF_Main->setGeometry(0, 0, width(), 24);
    File1 = MNU_CF_Main->addMenu("File");
    File1->setObjectName("File1");
    MNU_CF_FileNew = File1->addAction("New");
    MNU_CF_FileNew->setObjectName("MNU_CF_FileNew");
    MNU_CF_FileOpen = File1->addAction("Open...");
    MNU_CF_FileOpen->setObjectName("MNU_CF_FileOpen");
    MNU_CF_FileSave = File1->addAction("Save");
    MNU_CF_FileSave->setObjectName("MNU_CF_FileSave");
    MNU_CF_FileSaveAs = File1->addAction("Save As...");
    MNU_CF_FileSaveAs->setObjectName("MNU_CF_FileSaveAs");
    MENU_CF_Return = MNU_CF_Main->addAction("Return");
    MENU_CF_Return->setObjectName("MENU_CF_Return");
    connect(MNU_CF_FileNew, &QAction::triggered, this, [this] { MNU_CF_FileNewClick(); });
    connect(MNU_CF_FileOpen, &QAction::triggered, this, [this] { MNU_CF_FileOpenClick(); });
    connect(MNU_CF_FileSaveAs, &QAction::triggered, this, [this] { MNU_CF_FileSaveAsClick(); });
    connect(MENU_CF_Return, &QAction::triggered, this, [this] { MENU_CF_ReturnClick(); });

    // Four columns: controller name, controller setting, setting name, file setting.
    struct COLUMN {
        int x, w;
        const char* titleName;
        const char* title;
        const char* borderName;
    };
    const COLUMN columns[4] = {
        {8, 150, "IMG_ColTitleControllerName", "Controller", nullptr},
        {162, 120, "IMG_ColTitleControllerSettings", "Controller Settings", "SHP_CtrlCfgStgColTitleBorder"},
        {286, 220, "IMG_ColTitleSettingNames", "Setting Names", "SHP_CfgParamNameColTitleBorder"},
        {510, 120, "IMG_ColTitleDiskFileSettings", "Disk File Settings", "SHP_DiskFileCfgStgColTitleBorder"},
    };
    for (const COLUMN& c : columns) {
        // A column without a border name gets its title alone. The border reaches one pixel past
        // the title on both sides: the second column, x 162 and width 120, gets a frame at 161
        // with width 122. It is made before the title, so the title lies on top.
        if (c.borderName) {
            auto* border = new QFrame(this);
            border->setObjectName(c.borderName);
            border->setGeometry(c.x - 1, 30, c.w + 2, 40);
            border->setFrameShape(QFrame::Box);
        }
        auto* title = new QLabel(c.title, this);
        title->setObjectName(c.titleName);
        title->setGeometry(c.x, 32, c.w, 36);
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
    }
    const struct {
        const char* name;
        const char* glyph;
        int x, y;
    } pictures[] = {
        {"IMG_CopyControllerToFile", "\u25B6", 640, 120},
        {"IMG_CopyFileToController", "\u25C0", 640, 170},
        {"IMG_ScrollListUp", "\u25B2", 640, 400},
        {"IMG_ScrollListDown", "\u25BC", 640, 450},
    };
    for (const auto& p : pictures) {
        auto* picture = new QLabel(QString::fromUtf8(p.glyph), this);
        picture->setObjectName(p.name);
        picture->setGeometry(p.x, p.y, 40, 40);
        picture->setAlignment(Qt::AlignCenter);
        picture->setFrameShape(QFrame::Box);
    }

    for (int row = 0; row < K_DISK_FILE_FORM_ROWS; ++row) {
        const QString digits = QString::asprintf("%02d", row);
        const int y = 76 + row * 24;
        // Makes one cell and returns both parts through the references. The frame comes first so
        // that the label, set in by 3 pixels at the sides and 2 at the top, lies above it and gets
        // the mouse. The two-digit row number completes the object names: row 7 gives
        // LBL_CtrlCfgStg_07.
        const auto cell = [&](const char* shapeName, const char* labelName, int column, QFrame*& shape,
                              QLabel*& label) {
            const COLUMN& c = columns[column];
            shape = new QFrame(this);
            shape->setObjectName(QString(shapeName) + digits);
            shape->setGeometry(c.x, y, c.w, 22);
            shape->setFrameShape(QFrame::Box);
            label = new QLabel(this);
            label->setObjectName(QString(labelName) + digits);
            label->setGeometry(c.x + 3, y + 2, c.w - 6, 18);
            label->installEventFilter(this);
        };
        cell("SHP_ControllerName_", "LBL_ControllerName_", 0, SHP_ControllerName[size_t(row)],
             LBL_ControllerName[size_t(row)]);
        cell("SHP_CtrlCfgStg_", "LBL_CtrlCfgStg_", 1, SHP_CtrlCfgStg[size_t(row)],
             LBL_CtrlCfgStg[size_t(row)]);
        cell("SHP_CfgParamName_", "LBL_CfgParamName_", 2, SHP_CfgParamName[size_t(row)],
             LBL_CfgParamName[size_t(row)]);
        cell("SHP_DiskFileCfgStg_", "LBL_DiskFileCfgStg_", 3, SHP_DiskFileCfgStg[size_t(row)],
             LBL_DiskFileCfgStg[size_t(row)]);
    }
    // Qt sends drag and drop events only to widgets that accept drops. These are the same two
    // labels that eventFilter knows as firstRow; the two places must be changed together.
    LBL_CtrlCfgStg[0]->setAcceptDrops(true);
    LBL_ControllerName[0]->setAcceptDrops(true);
}

TFRM_DiskFileOps::~TFRM_DiskFileOps() {
    // The rows refer to this form's controls.
    DualColCompDisplay.UnbindAll();
    // The child controls still exist here, as QWidget deletes them after this body. The test
    // leaves the global pointer alone when it names another form.
    if (FRM_DiskFileOps == this) FRM_DiskFileOps = nullptr;
}

// Runs from showEvent, so at each showing. Binding again stores the same pointers and does no
// harm, but the labels are hidden anew, whatever was visible before.
void TFRM_DiskFileOps::FormShow() {
    for (int row = 0; row < K_DISK_FILE_FORM_ROWS; ++row) {
        const size_t r = size_t(row);
        DualColCompDisplay.BindDualColCompRow(
            row, SHP_ControllerName[r], LBL_ControllerName[r], SHP_CtrlCfgStg[r], LBL_CtrlCfgStg[r],
            SHP_CfgParamName[r], LBL_CfgParamName[r], SHP_DiskFileCfgStg[r], LBL_DiskFileCfgStg[r]);
    }
    DualColCompDisplay.HideAllDualColRows();
}

void TFRM_DiskFileOps::PrepareDialog(FILE_DIALOG_REQUEST& dialog, bool save) {
    dialog.save = save;
    dialog.folder = GLBL_AppEnvMgr.LoadActiveLegacyCfgFilesFolder();
    dialog.fileName = GLBL_AppEnvMgr.LoadSelectedLegacyCfgFileName();
    dialog.filter = K_LEGACY_CFG_FILTER;
    const std::string extension = GLBL_AppEnvMgr.GetSelectedLegacyCfgFileExt();
    if (save)
        dialog.filterIndex = SameIgnoringCase(extension, ".txt") ? 2 : 1;
    else if (extension.empty() || SameIgnoringCase(extension, ".inf"))
        dialog.filterIndex = 1;
    else
        dialog.filterIndex = SameIgnoringCase(extension, ".txt") ? 2 : 3;
}

void TFRM_DiskFileOps::MNU_CF_FileOpenClick() {
    PrepareDialog(OpenDialog_CF_OPS, false);
    const int chosen = RunFileDialog(OpenDialog_CF_OPS);
    // Whatever the controller sent while the dialog was open is stale now.
    if (GLBL_DemoMode != 1) CommPortFlushRx(GLBL_CommPortIdx);
    // A cancelled dialog leaves the stored settings as they were, but the received bytes have been
    // dropped by then either way.
    if (chosen != 1) return;
    GLBL_AppEnvMgr.SetActiveLegacyCfgFilesFolderFromPath(OpenDialog_CF_OPS.fileName.c_str());
    GLBL_AppEnvMgr.SaveSelectedLegacyCfgFileName(OpenDialog_CF_OPS.fileName.c_str());
}

void TFRM_DiskFileOps::MNU_CF_FileSaveAsClick() {
    PrepareDialog(SaveDialog_CF_OPS, true);
    if (RunFileDialog(SaveDialog_CF_OPS) != 1) return;
    GLBL_AppEnvMgr.SetActiveLegacyCfgFilesFolderFromPath(SaveDialog_CF_OPS.fileName.c_str());
    GLBL_AppEnvMgr.SaveSelectedLegacyCfgFileName(SaveDialog_CF_OPS.fileName.c_str());
}

void TFRM_DiskFileOps::MNU_CF_FileNewClick() {
    // Starts from an empty request, so no earlier file name remains, and keeps only the stored
    // folder. No dialog opens and no stored setting changes.
    SaveDialog_CF_OPS = FILE_DIALOG_REQUEST{};
    SaveDialog_CF_OPS.save = true;
    SaveDialog_CF_OPS.folder = GLBL_AppEnvMgr.LoadActiveLegacyCfgFilesFolder();
}

void TFRM_DiskFileOps::MENU_CF_ReturnClick() {
    SwitchWizardPage(this, FindTopLevelWindow("FRM_MainScreen"));
}

bool TFRM_DiskFileOps::LBL_CtrlCfgStg_00DragOver(QObject* sender, QObject* source) {
    // The source is null for a drag that comes from another program, so the cast fails and the
    // drag is refused.
    return qobject_cast<QLabel*>(source) != nullptr;
}

void TFRM_DiskFileOps::LBL_CtrlCfgStg_00DragDrop(QObject* sender, QObject* source) {
    // The text is copied into the first controller-setting label, whichever of the two first-row
    // labels took the drop; sender is not used.
    if (auto* label = qobject_cast<QLabel*>(source)) LBL_CtrlCfgStg[0]->setText(label->text());
}

bool TFRM_DiskFileOps::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label) return QWidget::eventFilter(watched, event);
    const bool firstRow = label == LBL_CtrlCfgStg[0] || label == LBL_ControllerName[0];
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            dragStart_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            break;
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A drag starts only with the left button held and once the pointer has moved far
            // enough from the press, so that a shaky click is not a drag. The distance is the sum
            // of both axes: with a start distance of 10, a move of 6 and 3 does nothing, one of 7
            // and 3 starts the drag.
            if (!(mouse->buttons() & Qt::LeftButton) ||
                (mouse->position().toPoint() - dragStart_).manhattanLength() <
                    QApplication::startDragDistance())
                break;
            // The label becomes the drag's source, which is what the drop handler reads; the data
            // with the object name only gives the drag a payload. QDrag takes over the data
            // object, and Qt disposes of the drag itself. exec returns only when the drag has
            // ended.
            auto* drag = new QDrag(label);
            auto* data = new QMimeData;
            data->setData(K_LABEL_DRAG_MIME, label->objectName().toUtf8());
            drag->setMimeData(data);
            drag->exec(Qt::CopyAction);
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
            if (firstRow) {
                // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events. The
                // move must be answered too, as Qt asks again while the pointer travels over the
                // label.
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (LBL_CtrlCfgStg_00DragOver(label, drag->source()))
                    drag->acceptProposedAction();
                else
                    drag->ignore();
                return true;
            }
            break;
        case QEvent::Drop:
            if (firstRow) {
                auto* drop = static_cast<QDropEvent*>(event);
                LBL_CtrlCfgStg_00DragDrop(label, drop->source());
                drop->acceptProposedAction();
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void TFRM_DiskFileOps::showEvent(QShowEvent* event) {
    FormShow();
    QWidget::showEvent(event);
}

TFRM_DiskFileOps* EnsureDiskFileOps() {
    // The form is made without a parent, so it is a window of its own, and it is reused until it
    // is destroyed.
    if (!FRM_DiskFileOps) FRM_DiskFileOps = new TFRM_DiskFileOps;
    return FRM_DiskFileOps;
}
