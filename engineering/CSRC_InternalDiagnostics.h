// "Internal Diagnostics": two grids that can be copied to text files in the program folder.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

constexpr const char* K_DIAG_GRID1_FILE = "Diag1GridContents.txt";
constexpr const char* K_DIAG_GRID2_FILE = "Diag2GridContents.txt";

class TFRM_InternalDiagnostics : public QWidget {
public:
    explicit TFRM_InternalDiagnostics(QWidget* parent = nullptr);
    ~TFRM_InternalDiagnostics() override;

    void BTN_SGD1_PauseClick();
    void BTN_SGD2_PauseClick();
    // 1 when the grid was written; otherwise the user has been told, -2.
    int BTN_CopyDiagGrid1ToFileClick();
    int BTN_CopyDiagGrid2ToFileClick();

    QLabel* LBL_RecPktCount = nullptr;
    QTableWidget* STRGRD_Diagnostic1 = nullptr;
    QTableWidget* STRGRD_Diagnostic2 = nullptr;
    QPushButton* BTN_SGD1_Pause = nullptr;
    QPushButton* BTN_SGD2_Pause = nullptr;
    QPushButton* BTN_CopyDiagGrid1ToFile = nullptr;
    QPushButton* BTN_CopyDiagGrid2ToFile = nullptr;
};

extern TFRM_InternalDiagnostics* FRM_InternalDiagnostics;
TFRM_InternalDiagnostics* EnsureInternalDiagnostics();
