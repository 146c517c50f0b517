// "Computer File Operations": the frame of a two-column comparison of controller settings against the
// settings of a configuration file. It chooses files and lays out the rows; it reads and writes nothing.
#pragma once

#include "platform/CSRC_FileDialog.h"

#include <QWidget>

#include <array>
#include <string>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;

constexpr int K_DUAL_COL_ROWS = 64;
constexpr int K_DISK_FILE_FORM_ROWS = 19;
constexpr const char* K_LEGACY_CFG_FILTER =
    "Configuration Files (*.inf)|*.INF|Text files (*.txt)|*.TXT|All Files (*.*)|*.*";

struct DualColCompDispRow {
    std::string text;
    // Controller-name frame and label, controller-setting frame and label, setting-name frame and label,
    // file-setting frame and label.
    std::array<QWidget*, 8> controls{};
};

class TTDualColCompDisplay {
public:
    // Rows outside 0..63 give -2; each control given (not null) replaces the row's reference; 1.
    int BindDualColCompRow(int row, QWidget* c0, QWidget* c1, QWidget* c2, QWidget* c3, QWidget* c4,
                           QWidget* c5, QWidget* c6, QWidget* c7);
    // Shows or hides the row's four labels; 1 when any of them changed, else 0 (also for a bad row).
    int SetDualColRowVisible(int row, int visible);
    // Hides every row's labels; 1 when any label changed.
    int HideAllDualColRows();
    // Forgets every control reference (the form that owned them is going away).
    void UnbindAll();

    std::string text;
    std::array<std::array<std::string, K_DUAL_COL_ROWS>, 4> lists;
    std::array<DualColCompDispRow, K_DUAL_COL_ROWS> rows;
    std::string trailer;
};

extern TTDualColCompDisplay DualColCompDisplay;

class TFRM_DiskFileOps : public QWidget {
public:
    explicit TFRM_DiskFileOps(QWidget* parent = nullptr);
    ~TFRM_DiskFileOps() override;

    void FormShow();
    void MNU_CF_FileOpenClick();
    void MNU_CF_FileSaveAsClick();
    void MNU_CF_FileNewClick();
    void MENU_CF_ReturnClick();
    // A drag from source over a first-row label (sender): accepted only for a label.
    bool LBL_CtrlCfgStg_00DragOver(QObject* sender, QObject* source);
    void LBL_CtrlCfgStg_00DragDrop(QObject* sender, QObject* source);

    QMenuBar* MNU_CF_Main = nullptr;
    QMenu* File1 = nullptr;
    QAction* MNU_CF_FileNew = nullptr;
    QAction* MNU_CF_FileSave = nullptr;
    QAction* MNU_CF_FileSaveAs = nullptr;
    QAction* MNU_CF_FileOpen = nullptr;
    QAction* MENU_CF_Return = nullptr;
    FILE_DIALOG_REQUEST OpenDialog_CF_OPS;
    FILE_DIALOG_REQUEST SaveDialog_CF_OPS;

    std::array<QFrame*, K_DISK_FILE_FORM_ROWS> SHP_ControllerName{};
    std::array<QLabel*, K_DISK_FILE_FORM_ROWS> LBL_ControllerName{};
    std::array<QFrame*, K_DISK_FILE_FORM_ROWS> SHP_CtrlCfgStg{};
    std::array<QLabel*, K_DISK_FILE_FORM_ROWS> LBL_CtrlCfgStg{};
    std::array<QFrame*, K_DISK_FILE_FORM_ROWS> SHP_CfgParamName{};
    std::array<QLabel*, K_DISK_FILE_FORM_ROWS> LBL_CfgParamName{};
    std::array<QFrame*, K_DISK_FILE_FORM_ROWS> SHP_DiskFileCfgStg{};
    std::array<QLabel*, K_DISK_FILE_FORM_ROWS> LBL_DiskFileCfgStg{};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Sets a file dialog up from the legacy configuration file settings.
    void PrepareDialog(FILE_DIALOG_REQUEST& dialog, bool save);
    QPoint dragStart_;
};

extern TFRM_DiskFileOps* FRM_DiskFileOps;
TFRM_DiskFileOps* EnsureDiskFileOps();
