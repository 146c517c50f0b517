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
#include <initializer_list>
#include <string>
#include <vector>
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

    // Whether `text` in the selected font and colours is what the picture shows at (x, y).
    static bool ShowsText(int x, int y, const char* text) {
        QImage& picture = MainPicture();
        const QImage shown = picture.copy();
        const QRect box(x + GLBL_DrawOrigin.x, y + GLBL_DrawOrigin.y, ImgTextWidth(text),
                        ImgTextHeight(text));
        picture.fill(Qt::white);
        ImgOutTextXY(x, y, text);
        const bool same = picture.copy(box) == shown.copy(box);
        picture = shown;
        return same;
    }
    // A button lies inside the 793 x 577 picture, whose drawing origin is (80, 60).
    static void ExpectInsidePicture(const BUTTON* b) {
        EXPECT_GE(b->TLXploc + GLBL_DrawOrigin.x, 0);
        EXPECT_GE(b->TLYploc + GLBL_DrawOrigin.y, 0);
        EXPECT_LE(b->TLXploc + b->LRwide + GLBL_DrawOrigin.x, 793);
        EXPECT_LE(b->TLYploc + b->TBhigh + GLBL_DrawOrigin.y, 577);
    }
    // No two of the buttons cover each other.
    static void ExpectApart(const std::vector<const BUTTON*>& shown) {
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const BUTTON* a = shown[i];
                const BUTTON* b = shown[j];
                const bool apart =
                    a->TLXploc + a->LRwide <= b->TLXploc || b->TLXploc + b->LRwide <= a->TLXploc ||
                    a->TLYploc + a->TBhigh <= b->TLYploc || b->TLYploc + b->TBhigh <= a->TLYploc;
                EXPECT_TRUE(apart) << ButtonText(a) << " / " << ButtonText(b);
            }
    }
    // Shipped data files copied into the program folder by name, and the limb pictures ("...img...").
    void CopyShipped(std::initializer_list<const char*> names) {
        for (const char* name : names)
            Spill(Path(name), Slurp(std::string(KELVANE_DATA_DIR) + "/" + name));
    }
    void CopyShippedPictures() {
        for (const auto& f : std::filesystem::directory_iterator(KELVANE_DATA_DIR))
            if (f.path().filename().string().find("img") != std::string::npos)
                std::filesystem::copy_file(f.path(), Path(f.path().filename().string()));
    }
    // The shipped screen objects file with button paragraph `paragraph` renamed away, or, for a name that
    // starts with '+', with one more such paragraph at its end.
    static std::string ShippedObjectsChanged(const char* paragraph) {
        std::string text = Slurp(std::string(KELVANE_DATA_DIR) + "/OBJECTS.STG");
        if (paragraph[0] == '+')
            return text + "\r\n" + std::string(paragraph + 1) + "~BUTTON\r\nTLXploc=00010;;;\r\n";
        const std::string header = std::string(paragraph) + "~BUTTON";
        const size_t at = text.find(header);
        EXPECT_NE(at, std::string::npos) << paragraph;
        if (at != std::string::npos) text.replace(at, header.size(), "Removed~BUTTON");
        return text;
    }

    MessageBoxRecorder boxes;

private:
    std::filesystem::path previousFolder_;
};
