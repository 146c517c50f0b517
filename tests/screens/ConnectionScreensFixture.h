// A program folder of its own (the current folder, as the launcher sets it) holding the installed data
// files, a main window whose timer stands still (the test runs the steps), and helpers shared by the
// tests of the welcome and System Settings screens.
#pragma once

#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_fpktcomm.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_VclTimer.h"
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "shell/CSRC_MainScreen.h"
#include "shell/CSRC_Scheduler.h"
#include "screens/ProgramFolderFixture.h"

#include <QImage>
#include <QTemporaryDir>

#include "support/UIPgmSettingsText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class ConnectionScreensTest : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        if (HasFatalFailure()) return;
        CopyDataFiles();
        CreateMainWindow();
        FlushKeyQueue();
    }

    static void QueueKey(int code) {
        GLBL_KeyQueue.codes[size_t(GLBL_KeyQueue.writeIdx)] = code;
        GLBL_KeyQueue.writeIdx = (GLBL_KeyQueue.writeIdx + 1) % K_KEY_QUEUE_SLOTS;
    }

    static QString Title() { return FRM_MainScreen->windowTitle(); }

    // Whether `text` was drawn at (x, y) with the font and colours the caller selected: the same text
    // drawn on a blank copy of the picture gives the same pixels in its box.
    // Only the left `maxWidth` pixels are compared when something was drawn over the rest.
    static bool ShowsText(int x, int y, const char* text, int maxWidth = 10000) {
        const QImage shown = MainPicture().copy();
        const int w = std::min(ImgTextWidth(text), maxWidth), h = ImgTextHeight(text);
        QImage& picture = MainPicture();
        const QImage saved = picture.copy();
        picture.fill(Qt::white);
        ImgOutTextXY(x, y, text);
        const QRect box(x + GLBL_DrawOrigin.x, y + GLBL_DrawOrigin.y, w, h);
        const bool same = picture.copy(box) == shown.copy(box);
        picture = saved;
        return same;
    }

    // Writes the picture as a PNG when KELVANE_PICTURE_DUMP_DIR names a folder (for looking at it).
    static void DumpPicture(const std::string& name) {
        if (const char* out = std::getenv("KELVANE_PICTURE_DUMP_DIR"))
            MainPicture().save(QString::fromStdString(std::string(out) + "/" + name + ".png"));
    }
};
