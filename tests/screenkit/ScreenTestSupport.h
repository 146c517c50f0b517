// A scratch program folder holding the screen objects fixture, the toolkit's shared objects built, a
// cleared picture and the helpers the screen toolkit's tests share.
#pragma once

#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ScreenToolkit.h"
#include "shell/CSRC_MainScreen.h"
#include "storage/StorageTestSupport.h"
#include "support/MsgBoxRecorder.h"

#include <QColor>
#include <filesystem>
#include <QImage>

class ScreenkitTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        // The program runs in its own folder and opens its data files by their bare names.
        previousFolder_ = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        Spill(Path("OBJECTS.STG"),
              Slurp(std::string(KELVANE_DATA_DIR) + "/../tests/screenkit/fixtures/OBJECTS.STG"));
        GLBL_DrawOrigin = {80, 60};
        InitScreenToolkitGlobals();
        ImgClearDevice();
        FlushKeyQueue();
        GLBL_MouseClickBtn = GLBL_MouseClickX = GLBL_MouseClickY = K_NO_VALUE;
    }

    void TearDown() override {
        std::filesystem::current_path(previousFolder_);
        ScratchFolderTest::TearDown();
    }

    // The colour of a point given in screen coordinates (the drawing origin added).
    static QColor At(int x, int y) {
        return QColor(MainPicture().pixel(x + GLBL_DrawOrigin.x, y + GLBL_DrawOrigin.y));
    }
    static QColor Palette(int index) { return QColorFromTColor(ImgPaletteColor(index)); }
    static void QueueKey(int code) {
        GLBL_KeyQueue.codes[size_t(GLBL_KeyQueue.writeIdx)] = code;
        GLBL_KeyQueue.writeIdx = (GLBL_KeyQueue.writeIdx + 1) % K_KEY_QUEUE_SLOTS;
    }
    // A press on the picture at screen coordinates, as the main window stores it.
    static void Click(int button, int x, int y) {
        GLBL_MouseClickBtn = button;
        GLBL_MouseClickX = x + GLBL_DrawOrigin.x;
        GLBL_MouseClickY = y + GLBL_DrawOrigin.y;
    }

    MessageBoxRecorder boxes;

private:
    std::filesystem::path previousFolder_;
};
