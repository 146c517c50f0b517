// The shared displays on the drawing layer, in a scratch program folder holding the shipped screen
// objects file and limb pictures, over a link to the fake controller (whose memory gives the register
// values) on the fake clock.
#pragma once

#include "support/LinkFixture.h"
#include "support/ScratchFolder.h"
#include "screenkit/WidgetTestSupport.h"

#include "link/CSRC_NodeCfgSets.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_fpktcomm.h"
#include "platform/CSRC_DataFiles.h"
#include "screens/CSRC_ProgramStartUp.h"
#include "storage/CSRC_TextFilePack.h"
#include "runtime/CSRC_KeyQueue.h"
#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawingLayer.h"
#include "screenkit/CSRC_DrawnButtons.h"
#include "screenkit/CSRC_ElbowWidgets.h"
#include "screenkit/CSRC_ScreenGeometry.h"
#include "screenkit/CSRC_ScreenToolkit.h"
#include "screenkit/CSRC_ScreenWidgets.h"
#include "shell/CSRC_MainScreen.h"

#include <QColor>
#include <QImage>
#include <cstring>
#include <filesystem>
#include <string>

class ScreenWidgetsTest : public LinkFixture {
protected:
    void SetUp() override {
        // The controller behind the port answers, whatever an earlier test left behind.
        savedDemoMode_ = GLBL_DemoMode;
        GLBL_DemoMode = 0;
        GLBL_RxRing = RX_RING{};
        GLBL_ExitRequested = 0;
        GLBL_WaitForPacket = 0;
        LinkFixture::SetUp();
        namespace fs = std::filesystem;
        CopyWidgetDataFiles(scratch.Dir());
        previousFolder_ = fs::current_path();
        fs::current_path(scratch.Dir());
        SetProgramFolderForTests(scratch.Str());
        settings_.SetAside();
        GLBL_DrawOrigin = {80, 60};
        RemapBackgroundColor(3);
        InitScreenToolkitGlobals();
        ImgClearDevice();
        FlushKeyQueue();
        GLBL_MouseClickBtn = GLBL_MouseClickX = GLBL_MouseClickY = K_NO_VALUE;
        GLBL_ControlSystem = K_CTRL_SYSTEM_CORLAN_2;
        GLBL_ActiveController = K_HAND_WRIST_CONTROLLER;
        InitRegAttrTable(GLBL_ControlSystem, GLBL_ActiveController);
        std::memset(RegisterMirror, 0, sizeof RegisterMirror);
        ResetRegTimeStamps();
        ClearAllFreshBits();
        ResetWidgets();
    }

    void TearDown() override {
        EndWidgetTest(settings_);
        SetProgramFolderForTests("");
        std::filesystem::current_path(previousFolder_);
        GLBL_ControlSystem = K_NO_VALUE;
        GLBL_ActiveController = K_NO_VALUE;
        GLBL_ExitRequested = 0;
        LinkFixture::TearDown();
        GLBL_DemoMode = savedDemoMode_;
    }

    // The controller holds the values and streams them; the mirror has them fresh.
    void Put(std::initializer_list<std::pair<int, int>> values) {
        std::vector<int> addresses;
        for (const auto& [address, value] : values) {
            ctl.memory[size_t(address)] = uint8_t(value);
            addresses.push_back(address);
        }
        ctl.Stream(addresses);
        Drain();
    }

    // The colour of a point given in screen coordinates (the drawing origin added).
    static QColor At(int x, int y) {
        return QColor(MainPicture().pixel(x + GLBL_DrawOrigin.x, y + GLBL_DrawOrigin.y));
    }
    static QColor Palette(int index) { return QColorFromTColor(ImgPaletteColor(index)); }
    static QColor Background() { return Palette(GLBL_PaletteMap[0]); }

    // True when the picture shows the shipped picture file with its top-left corner at (x, y).
    static bool Shows(const std::string& file, int x, int y) {
        const QImage want = QImage(QString::fromStdString(std::string(KELVANE_DATA_DIR) + "/" + file))
                                .convertToFormat(QImage::Format_RGB32);
        if (want.isNull()) return false;
        for (int j = 0; j < want.height(); ++j)
            for (int i = 0; i < want.width(); ++i)
                if ((MainPicture().pixel(x + GLBL_DrawOrigin.x + i, y + GLBL_DrawOrigin.y + j) & 0xFFFFFF) !=
                    (want.pixel(i, j) & 0xFFFFFF))
                    return false;
        return true;
    }
    // The frame of a series ("handimg", "wristimg", "elbowimg") the limb place shows, or -1.
    static int FrameShown(const std::string& series) {
        for (int f = 0; f < 16; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%02d.bmp", series.c_str(), f);
            if (Shows(name, 10, 2)) return f;
        }
        return -1;
    }
    // True when every point of the rectangle has the colour.
    static bool AllOf(int x1, int y1, int x2, int y2, const QColor& c) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                if (At(x, y) != c) return false;
        return true;
    }
    static void QueueKey(int code) {
        GLBL_KeyQueue.codes[size_t(GLBL_KeyQueue.writeIdx)] = code;
        GLBL_KeyQueue.writeIdx = (GLBL_KeyQueue.writeIdx + 1) % K_KEY_QUEUE_SLOTS;
    }

    ScratchFolder scratch{"kelvane-widgets"};

private:
    std::filesystem::path previousFolder_;
    int savedDemoMode_ = 0;
    FreshUIPgmSettings settings_;
};
