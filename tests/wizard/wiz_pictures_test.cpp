// The wizard's pictures: the shipped JPEG files decode at the sizes the pages give them, and a file that is
// not a JPEG picture gives no picture rather than ending the program.
#include "wizard/CSRC_WizPictures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(WizPictures, EveryShippedPictureDecodesAtItsSize) {
    const struct {
        const char* file;
        int width, height;
    } pictures[] = {
        {"WizNext.jpg", 120, 44},      {"WizBack.jpg", 120, 44},       {"WizRestart.jpg", 120, 44},
        {"WizQuit.jpg", 120, 44},      {"WizSummary.jpg", 120, 44},    {"WizK9SetupTitle.jpg", 760, 84},
        {"WizHandMenu.jpg", 160, 112}, {"WizElbowMenu.jpg", 160, 112}, {"WizLogo.jpg", 200, 120},
    };
    for (const auto& p : pictures) {
        const QImage image = LoadJpegImage(std::string(KELVANE_DATA_DIR) + "/" + p.file);
        ASSERT_FALSE(image.isNull()) << p.file;
        EXPECT_EQ(image.size(), QSize(p.width, p.height)) << p.file;
    }
    // The title is drawn, not blank: its corner and its middle differ.
    const QImage title = LoadJpegImage(std::string(KELVANE_DATA_DIR) + "/WizK9SetupTitle.jpg");
    EXPECT_NE(title.pixelColor(2, 2), title.pixelColor(200, 40));
}

TEST(WizPictures, AMissingOrDamagedFileGivesNoPicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string text = dir.path().toStdString() + "/not-a-picture.jpg";
    std::ofstream(text) << "Next button\n";
    const std::string header = dir.path().toStdString() + "/header-only.jpg";
    std::ofstream(header, std::ios::binary) << std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11);
    EXPECT_TRUE(LoadJpegImage(text).isNull());
    EXPECT_TRUE(LoadJpegImage(header).isNull());
    EXPECT_TRUE(LoadJpegImage(dir.path().toStdString() + "/none.jpg").isNull());
    EXPECT_TRUE(LoadWizPicture("").isNull());
}

} // namespace
