// The engineering windows at start, the disk-file form's comparison rows and drag and drop, the internal
// diagnostics' grid dumps and the soft-mouse panel.
#include "EngineeringTestSupport.h"

#include "engineering/CSRC_AdvManuvo.h"
#include "engineering/CSRC_DLL_ControlPanel.h"
#include "engineering/CSRC_DiskFileOps.h"
#include "engineering/CSRC_InternalDiagnostics.h"
#include "engineering/CSRC_cmdterm.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_ProgramWindows.h"
#include "shell/CSRC_Scheduler.h"
#include "support/MsgBoxRecorder.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>

namespace {

// Counts top-level widgets by object name after CreateProgramWindows, then checks that
// DeleteProgramWindows clears the global form pointers.
TEST(EngineeringWindows, EachIsCreatedOnceAtStartAndStaysHidden) {
    // The welcome hook and the scheduler state are program-wide, so both are saved here and put
    // back in the last two lines; a stub left in place would be seen by later tests in the same
    // process.
    const auto savedWelcome = GLBL_SchedCalls.Scrn_Welcome;
    const int savedState = GLBL_SchedState;
    GLBL_SchedCalls.Scrn_Welcome = [](int) { return 100; };
    GLBL_SchedState = K_SCHED_CONNECT;
    CreateProgramWindows();
    for (const char* name : {"FRM_CommandTerminal", "FRM_DiskFileOps", "FRM_InternalDiagnostics",
                             "FRM_DLL_ControlPanel", "AdvancedManuvoSetUpForm"}) {
        SCOPED_TRACE(name);
        // The count walks the application's own list of top-level widgets instead of asking
        // FindProgramWindow, so a second copy of a form shows as 2 and a missing one as 0.
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String(name)) {
                ++count;
                EXPECT_FALSE(window->isVisible());
            }
        EXPECT_EQ(count, 1);
    }
    // A lookup by name must give the very object the global pointer holds, since code may reach
    // the form either way.
    EXPECT_EQ(FindProgramWindow("FRM_CommandTerminal"), FRM_CommandTerminal);
    EXPECT_EQ(FindProgramWindow("AdvancedManuvoSetUpForm"), AdvancedManuvoSetUpForm);
    DeleteProgramWindows();
    // The globals must be null after deletion, because a pointer left over would still look like a
    // usable form.
    EXPECT_EQ(FRM_CommandTerminal, nullptr);
    EXPECT_EQ(FRM_DiskFileOps, nullptr);
    EXPECT_EQ(FRM_InternalDiagnostics, nullptr);
    EXPECT_EQ(FRM_DLL_ControlPanel, nullptr);
    EXPECT_EQ(AdvancedManuvoSetUpForm, nullptr);
    GLBL_SchedCalls.Scrn_Welcome = savedWelcome;
    GLBL_SchedState = savedState;
}

// ---------------------------------------------------------------------------------------------------
// Disk-file form

class DiskFileForm : public ::testing::Test {
protected:
    // Showing the form is what binds its controls to the global DualColCompDisplay, so the tests
    // below depend on this show, not just on the form existing.
    void SetUp() override {
        form = EnsureDiskFileOps();
        form->show();
        PumpEvents();
    }
    // The form belongs to the fixture, while DualColCompDisplay outlives it; the show in the next
    // SetUp binds the rows to the new form's controls.
    void TearDown() override { delete form; }
    TFRM_DiskFileOps* form = nullptr;
};

// Tries the row numbers just outside the display, -1 and 64. Binding answers -2, but a visibility
// change answers 0, which is also its answer when no label changed.
TEST_F(DiskFileForm, RowsOutsideTheDisplayAreRefused) {
    QLabel label;
    EXPECT_EQ(DualColCompDisplay.BindDualColCompRow(64, &label, &label, &label, &label, &label, &label,
                                                    &label, &label),
              -2);
    EXPECT_EQ(DualColCompDisplay.BindDualColCompRow(-1, &label, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr),
              -2);
    EXPECT_EQ(DualColCompDisplay.SetDualColRowVisible(-1, 1), 0);
    EXPECT_EQ(DualColCompDisplay.SetDualColRowVisible(64, 1), 0);
}

TEST_F(DiskFileForm, ShowingBindsTheNineteenRowsAndHidesOnlyTheirLabels) {
    // The second pass hides and shows an already bound form, so binding has to be repeatable and
    // has to hide the labels again.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        form->hide();
        form->show();
        for (int row = 0; row < K_DISK_FILE_FORM_ROWS; ++row) {
            const auto& controls = DualColCompDisplay.rows[size_t(row)].controls;
            const size_t r = size_t(row);
            // A row's eight controls are four pairs, the shape at the even index and its label at
            // the odd one: 0 and 1 are the controller name, 6 and 7 the disk-file value.
            EXPECT_EQ(controls[0], form->SHP_ControllerName[r]);
            EXPECT_EQ(controls[1], form->LBL_ControllerName[r]);
            EXPECT_EQ(controls[6], form->SHP_DiskFileCfgStg[r]);
            EXPECT_EQ(controls[7], form->LBL_DiskFileCfgStg[r]);
            for (size_t i = 0; i < 8; ++i)
                EXPECT_EQ(controls[i]->isVisible(), i % 2 == 0) << row << " " << i;
        }
        // Rows past the form's own stay without controls, so code that walks the whole display
        // must accept null entries there.
        for (int row = K_DISK_FILE_FORM_ROWS; row < K_DUAL_COL_ROWS; ++row)
            EXPECT_EQ(DualColCompDisplay.rows[size_t(row)].controls[1], nullptr);
    }
}

TEST_F(DiskFileForm, ARowsVisibilityReportsWhetherAnyLabelChanged) {
    EXPECT_EQ(DualColCompDisplay.HideAllDualColRows(), 0) << "already hidden";
    // The result is 1 when at least one label changed and 0 when none did, so repeating the same
    // call turns 1 into 0.
    EXPECT_EQ(DualColCompDisplay.SetDualColRowVisible(3, 1), 1);
    EXPECT_TRUE(form->LBL_CfgParamName[3]->isVisible());
    EXPECT_EQ(DualColCompDisplay.SetDualColRowVisible(3, 1), 0);
    form->LBL_CfgParamName[3]->hide();
    EXPECT_EQ(DualColCompDisplay.SetDualColRowVisible(3, 1), 1) << "one label of four changed";
    // Row 40 lies inside the display but beyond the form's nineteen rows, so it is accepted as a
    // number and has nothing to show.
    EXPECT_EQ(DualColCompDisplay.SetDualColRowVisible(40, 1), 0) << "a row without controls";
    EXPECT_EQ(DualColCompDisplay.HideAllDualColRows(), 1);
    EXPECT_FALSE(form->LBL_ControllerName[3]->isVisible());
    // Hiding works on the labels alone; the shape of the same row stays on the screen.
    EXPECT_TRUE(form->SHP_ControllerName[3]->isVisible());

    // Binding keeps a reference where none is given.
    QLabel other(form);
    // Only the second control is given. Slot 1 takes the new label, while slot 0 keeps the shape
    // it was bound to when the form was shown.
    ASSERT_EQ(DualColCompDisplay.BindDualColCompRow(3, nullptr, &other, nullptr, nullptr, nullptr, nullptr,
                                                    nullptr, nullptr),
              1);
    EXPECT_EQ(DualColCompDisplay.rows[3].controls[0], form->SHP_ControllerName[3]);
    EXPECT_EQ(DualColCompDisplay.rows[3].controls[1], &other);
}

TEST_F(DiskFileForm, ALabelDroppedOnTheFirstRowIsCopiedAndAShapeIsIgnored) {
    form->LBL_CtrlCfgStg[0]->setText("before");
    QLabel* dragged = form->LBL_CfgParamName[7];
    dragged->setText("MaxGripForce");
    QFrame* shape = form->SHP_CfgParamName[7];
    // Both labels of row 0 take the drag, and the kind of the source decides: a label is accepted,
    // a shape refused.
    for (QLabel* target : {form->LBL_CtrlCfgStg[0], form->LBL_ControllerName[0]}) {
        EXPECT_TRUE(form->LBL_CtrlCfgStg_00DragOver(target, dragged));
        EXPECT_FALSE(form->LBL_CtrlCfgStg_00DragOver(target, shape));
    }
    form->LBL_CtrlCfgStg_00DragDrop(form->LBL_CtrlCfgStg[0], shape);
    EXPECT_EQ(form->LBL_CtrlCfgStg[0]->text(), "before");
    // The drop lands on the controller name label, yet the text goes into LBL_CtrlCfgStg[0]; the
    // handler writes there whichever of the two targets was hit.
    form->LBL_CtrlCfgStg_00DragDrop(form->LBL_ControllerName[0], dragged);
    EXPECT_EQ(form->LBL_CtrlCfgStg[0]->text(), "MaxGripForce");
}

TEST(DiskFileDialogs, TheFilterOfferedFollowsTheRememberedFileAndTheChoiceIsRemembered) {
    ScratchFolder scratch{"kelvane-disk", true};
    // The whole settings manager is copied because the cases below overwrite its remembered file
    // name; the copy goes back at the end.
    const TTAppEnvMgr saved = GLBL_AppEnvMgr;
    SetProgramFolderForTests(scratch.Str());
    // The settings are loaded after the program folder is redirected, so that they come from the
    // scratch folder.
    GLBL_AppEnvMgr.LoadAppEnvSettings();
    const int savedDemo = GLBL_DemoMode;
    GLBL_DemoMode = 1;
    TFRM_DiskFileOps* form = EnsureDiskFileOps();
    // The extension picks the filter without regard to case: none or .INF gives 1 and .Txt gives
    // 2. For .cfg the open dialog offers 3, but the save dialog falls back to 1.
    const struct {
        const char* remembered;
        int openFilter;
        int saveFilter;
    } cases[] = {{"settings", 1, 1}, {"a.INF", 1, 1}, {"b.Txt", 2, 2}, {"c.cfg", 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remembered);
        GLBL_AppEnvMgr.SaveSelectedLegacyCfgFileName(scratch.Path(c.remembered).c_str());
        // A new script for each case starts with an empty record, so entry 0 is the open dialog
        // and entry 1 the save dialog, in the order they are triggered.
        FileDialogScript dialog;
        form->MNU_CF_FileOpen->trigger();
        form->MNU_CF_FileSaveAs->trigger();
        ASSERT_EQ(dialog.asked.size(), 2u);
        EXPECT_EQ(dialog.asked[0].filterIndex, c.openFilter);
        EXPECT_EQ(dialog.asked[1].filterIndex, c.saveFilter);
        EXPECT_EQ(dialog.asked[0].filter, K_LEGACY_CFG_FILTER);
    }
    {
        FileDialogScript dialog;
        // The dialog answers with a full path, but only the bare name, chosen.inf, is remembered.
        dialog.answerName = scratch.Path("chosen.inf");
        form->MNU_CF_FileOpen->trigger();
        EXPECT_EQ(GLBL_AppEnvMgr.LoadSelectedLegacyCfgFileName(), "chosen.inf");
        EXPECT_FALSE(std::filesystem::exists(scratch.Path("chosen.inf"))) << "nothing is written";
    }
    delete form;
    GLBL_DemoMode = savedDemo;
    GLBL_AppEnvMgr = saved;
    SetProgramFolderForTests("");
}

// ---------------------------------------------------------------------------------------------------
// Internal diagnostics

TEST(InternalDiagnostics, CopyGridToFileWritesEachRowsFilledCellsIntoTheWorkingFolder) {
    ScratchFolder scratch{"kelvane-diag", true};
    MessageBoxRecorder boxes;
    TFRM_InternalDiagnostics* form = EnsureInternalDiagnostics();
    form->show();
    // The grid takes ownership of each item given to setItem, so deleting the form also frees
    // them.
    const auto set = [](QTableWidget* grid, int row, int column, const char* text) {
        grid->setItem(row, column, new QTableWidgetItem(text));
    };
    set(form->STRGRD_Diagnostic1, 0, 0, "A1");
    set(form->STRGRD_Diagnostic1, 0, 2, "C1");
    set(form->STRGRD_Diagnostic1, 2, 12, "M3");
    set(form->STRGRD_Diagnostic1, 42, 5, "last");
    set(form->STRGRD_Diagnostic2, 1, 19, "T2");
    form->BTN_CopyDiagGrid1ToFile->click();
    form->BTN_CopyDiagGrid2ToFile->click();
    // Each filled cell is written with a space after it, empty cells are skipped, and an empty row
    // still gives a newline. Grid 1 has 43 rows: rows 0 to 2, then 39 empty ones (3 to 41), then
    // row 42.
    std::string one = "A1 C1 \n\nM3 \n" + std::string(39, '\n') + "last \n";
    // The same 43 rows for grid 2: row 0 empty, T2 in row 1, then 41 empty rows from 2 to 42.
    std::string two = "\nT2 \n" + std::string(41, '\n');
    EXPECT_EQ(Slurp(scratch.Path(K_DIAG_GRID1_FILE)), one);
    EXPECT_EQ(Slurp(scratch.Path(K_DIAG_GRID2_FILE)), two);
    EXPECT_TRUE(boxes.boxes.empty());
    delete form;
}

TEST(InternalDiagnostics, AGridThatCannotBeWrittenIsReported) {
    ScratchFolder scratch{"kelvane-diag", true};
    MessageBoxRecorder boxes;
    // A folder where the file should go: the file cannot be created.
    std::filesystem::create_directory(scratch.Path(K_DIAG_GRID2_FILE));
    TFRM_InternalDiagnostics* form = EnsureInternalDiagnostics();
    // The handler is called directly here, because a click would not give back its result code.
    EXPECT_EQ(form->BTN_CopyDiagGrid2ToFileClick(), -2);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(scratch.Path(K_DIAG_GRID2_FILE)), std::string::npos);
    EXPECT_EQ(boxes.boxes[0].caption, "File Access Error...");
    // A failure on one grid does not stop the other: this dump succeeds and the box count stays at
    // 1.
    EXPECT_EQ(form->BTN_CopyDiagGrid1ToFileClick(), 1);
    EXPECT_EQ(boxes.boxes.size(), 1u);
    delete form;
}

// ---------------------------------------------------------------------------------------------------
// Soft-mouse panel

int gResets = 0;

TEST(SoftMousePanel, TheBindingOnlyReleasesAndTheButtonsActOnlyOnWhatIsBound) {
    gResets = 0;
    TFRM_DLL_ControlPanel* panel = EnsureDLLControlPanel();
    panel->show();
    EXPECT_EQ(panel->windowTitle(), "DLL");
    for (int code : {K_SOFTMOUSE_BIND, K_SOFTMOUSE_RELEASE}) {
        // A pointer is planted before each pass, so the null check shows that the call cleared it;
        // even the bind code leaves nothing bound. The counter is at namespace scope, so the
        // lambda needs no capture.
        vxSoftMouse_Reset = [] { ++gResets; };
        EXPECT_EQ(BindSoftMouseLibrary(code), 1);
        EXPECT_EQ(vxSoftMouse_Reset, nullptr);
        EXPECT_EQ(vxSoftMouse_EMG_Data, nullptr);
        EXPECT_EQ(vxSoftMouse_cVersionString, nullptr);
        EXPECT_EQ(GLBL_SoftMouseLibrary, nullptr);
    }
    panel->BTN_DLL_Reset->click();
    EXPECT_EQ(gResets, 0) << "nothing bound, nothing called";
    vxSoftMouse_Reset = [] { ++gResets; };
    panel->BTN_DLL_Reset->click();
    EXPECT_EQ(gResets, 1);
    // The pointer is global, so it is cleared again before the test ends; otherwise it would go on
    // pointing at this test's lambda.
    vxSoftMouse_Reset = nullptr;

    // Button2 sets the active flag and Button3 clears it, which also leaves the flag at 0 for
    // later tests.
    panel->Button2->click();
    EXPECT_EQ(GLBL_SoftMouseActive, 1);
    panel->Button3->click();
    EXPECT_EQ(GLBL_SoftMouseActive, 0);
    delete panel;
}

} // namespace
