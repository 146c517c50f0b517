/*
 * Checks four small screen helpers against real Qt widgets and images: a radio button manager, a
 * timed status message, a bar graph and a please-wait label. The radio, message and bar tests each
 * get a fresh fixture that wires the object to its widgets or picture; the test then drives it and
 * compares return values with what the widgets or pixels show. Time comes from a fake clock and
 * message boxes go to a recorder, so nothing waits for real time or for a user. The key queue and
 * the pumping flag are global and outlive a single test, so tests that depend on them put them
 * into a known state first.
 */
#include "runtime/CSRC_KeyQueue.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "screenkit/CSRC_SmallWindows.h"
#include "support/FakeClock.h"
#include "support/MsgBoxRecorder.h"

#include <QButtonGroup>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdint>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A shown page with three radio buttons in one exclusive group, counting their click handlers' runs.
class RadioPage : public ::testing::Test {
protected:
    RadioPage() : manager(3) {
        auto* layout = new QVBoxLayout(&page);
        for (int i = 0; i < 3; ++i) {
            auto* button = new QRadioButton(QString("choice %1").arg(i), &page);
            layout->addWidget(button);
            group.addButton(button, i);
            buttons.push_back(button);
            // The index is noted before the optional hook runs, so a click is counted even when
            // the hook calls back into the manager.
            QObject::connect(button, &QRadioButton::clicked, [this, i] {
                clicks.push_back(i);
                if (onClick) onClick(i);
            });
            manager.AttachIndexedRadioBtn(button, i);
        }
        // The page has to be visible, because the manager refuses to click buttons on a hidden
        // page.
        page.show();
    }

    // Declared first and so destroyed last: the page owns the buttons, which therefore outlive the
    // manager and the group that refer to them.
    QWidget page;
    QButtonGroup group;
    std::vector<QRadioButton*> buttons;
    std::vector<int> clicks;
    std::function<void(int)> onClick;
    TTRadioBtnManager manager;
    MessageBoxRecorder boxes;
};

TEST_F(RadioPage, ClickingAnIndexChecksItsButtonAndRunsItsHandlerOnce) {
    EXPECT_EQ(manager.ClickTheActiveBtnIdx(1), 1);
    EXPECT_TRUE(buttons[1]->isChecked());
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_EQ(manager.GetActiveBtnIdx(), 1);
    EXPECT_EQ(manager.Clicked(), 1);
    EXPECT_EQ(manager.Set_ActiveBtnIdx(2), 1);
    EXPECT_TRUE(buttons[2]->isChecked());
    EXPECT_FALSE(buttons[1]->isChecked());
    // Button 1 lost its check mark through the group's exclusivity, which emits no clicked signal,
    // so the list gains just the 2.
    EXPECT_EQ(clicks, (std::vector<int>{1, 2}));
}

TEST_F(RadioPage, AHandlerThatCallsBackIntoItsManagerDuringTheClickDoesNothing) {
    std::vector<int> nested;
    onClick = [&](int) {
        // These calls run while the outer click on button 1 is still in progress. Both are refused
        // with 0, and neither 0 nor 2 replaces the active index 1; otherwise the handler would
        // start itself again.
        nested.push_back(manager.Set_ActiveBtnIdx(0));
        nested.push_back(manager.ClickTheActiveBtnIdx(2));
        manager.ReassertActiveBtn();
    };
    EXPECT_EQ(manager.ClickTheActiveBtnIdx(1), 1);
    EXPECT_EQ(nested, (std::vector<int>{0, 0}));
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_EQ(manager.GetActiveBtnIdx(), 1);
    // The in-click mark must be down again after the outer call, or later clicks would be refused
    // as nested ones.
    EXPECT_EQ(manager.InClick(), 0);
}

TEST_F(RadioPage, ClearingUnchecksEvenTheCheckedButtonOfAnExclusiveGroup) {
    manager.ClickTheActiveBtnIdx(2);
    ASSERT_TRUE(buttons[2]->isChecked());
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so clearing has to
    // get round exclusivity for a moment and then restore it.
    manager.ClearAllBtns();
    for (QRadioButton* button : buttons)
        EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(manager.GetActiveBtnIdx(), K_NO_VALUE);
    EXPECT_EQ(manager.Clicked(), 0);
    EXPECT_TRUE(group.exclusive());
    // The group is exclusive again afterwards.
    manager.ClickTheActiveBtnIdx(0);
    manager.ClickTheActiveBtnIdx(1);
    EXPECT_FALSE(buttons[0]->isChecked());
    EXPECT_TRUE(buttons[1]->isChecked());
}

TEST_F(RadioPage, SettingAnIndexQuietlyNeitherChecksNorClicksAndReassertingDoes) {
    // Until the reassertion below, the stored index and the check marks on the screen disagree on
    // purpose.
    manager.SetBtnIdxQuietly(2);
    EXPECT_EQ(manager.GetActiveBtnIdx(), 2);
    EXPECT_FALSE(buttons[2]->isChecked());
    EXPECT_TRUE(clicks.empty());
    manager.ReassertActiveBtn();
    EXPECT_TRUE(buttons[2]->isChecked());
    EXPECT_EQ(clicks, std::vector<int>{2});
}

TEST_F(RadioPage, ButtonsThatCannotTakeTheFocusAreNotClicked) {
    buttons[0]->setEnabled(false);
    EXPECT_EQ(manager.Set_ActiveBtnIdx(0), 0);
    EXPECT_EQ(manager.GetActiveBtnIdx(), 0);
    // Button 1 is enabled, so here it is the hidden page alone that prevents the click.
    page.hide();
    EXPECT_EQ(manager.ClickTheActiveBtnIdx(1), 0);
    EXPECT_TRUE(clicks.empty());
    // A button that exists but cannot be clicked is passed over silently, unlike an index without
    // a button, which brings up a message box.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RadioPage, ANegativeIndexClearsTheClickedFlagWithoutAClick) {
    manager.ClickTheActiveBtnIdx(1);
    // A negative index leaves the active index at 1, whereas an index that is merely too high is
    // stored.
    EXPECT_EQ(manager.Set_ActiveBtnIdx(-1), 0);
    EXPECT_EQ(manager.Clicked(), 0);
    EXPECT_EQ(manager.GetActiveBtnIdx(), 1);
    EXPECT_EQ(manager.ClickTheActiveBtnIdx(-5), 0);
    EXPECT_EQ(clicks, std::vector<int>{1});
}

TEST_F(RadioPage, IndexesWithoutAButtonAreReportedByTheRoutineThatMetThem) {
    // Each row is a call that must return 0 and bring up exactly one box. The manager holds three
    // buttons, so 0 to 2 are valid and attaching at 3 is already one too many.
    struct Case {
        std::function<int()> call;
        const char* text;
        const char* caption;
    } cases[] = {
        {[&] { return manager.AttachIndexedRadioBtn(buttons[0], 3); }, "Tried to attach too many buttons!",
         "TTRadioBtnManager::AttachIndexedRadioBtn"},
        {[&] { return manager.SetBtnDescriptionByIdx("x", -1); }, "No button attached!",
         "TTRadioBtnManager::SetBtnDescriptionByIdx"},
        {[&] {
             // Wrapped with a 0 of its own so that this call fits the table's common check.
             manager.SetBtnIdxQuietly(7);
             return 0;
         },
         "No button attached!", "TTRadioBtnManager::SetBtnIdxQuietly"},
        {[&] { return manager.Set_ActiveBtnIdx(5); }, "No button attached!",
         "TTRadioBtnManager::Set_ActiveBtnIdx"},
        {[&] { return manager.ClickTheActiveBtnIdx(9); }, "No button attached!",
         "TTRadioBtnManager::ClickTheActiveBtnIdx"},
    };
    for (const Case& c : cases) {
        boxes.boxes.clear();
        EXPECT_EQ(c.call(), 0) << c.caption;
        // An assertion rather than an expectation, since the next lines read the first element and
        // must not run on an empty list.
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.caption;
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_EQ(boxes.boxes[0].caption, c.caption);
    }
    EXPECT_TRUE(clicks.empty());
    // The index is taken all the same; only a click that was made counts as the user's.
    manager.Set_ActiveBtnIdx(5);
    EXPECT_EQ(manager.GetActiveBtnIdx(), 5);
    EXPECT_EQ(manager.Clicked(), 0);
    manager.ClickTheActiveBtnIdx(9);
    EXPECT_EQ(manager.GetActiveBtnIdx(), 9);
}

TEST(RadioManager, AManagerOfNoButtonsRejectsEveryAttachment) {
    MessageBoxRecorder boxes;
    QRadioButton button;
    // A negative capacity is treated like 0, so index 0 is out of range for both managers; one box
    // from each makes the two counted below.
    for (int capacity : {0, -3}) {
        TTRadioBtnManager manager(capacity);
        EXPECT_EQ(manager.Count(), 0);
        EXPECT_EQ(manager.AttachIndexedRadioBtn(&button, 0), 0);
    }
    EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST(RadioManager, DescriptionsAreKeptPerIndexForTheSummary) {
    TTRadioBtnManager manager(2);
    // No button is attached here: a description needs an index within the capacity, not a button.
    // An index that was never described gives an empty string, not null.
    EXPECT_EQ(manager.SetBtnDescriptionByIdx("Sequential", 1), 1);
    EXPECT_STREQ(manager.GetBtnDescriptionByIdx(1), "Sequential");
    EXPECT_STREQ(manager.GetBtnDescriptionByIdx(0), "");
}

// ---------------------------------------------------------------------------------------------------------

// A timed status message shown on a label of its own, on the fake clock.
class TimedStatusMessage : public ::testing::Test {
protected:
    // The label is declared before the message, so it is still alive when the message that refers
    // to it is destroyed.
    TimedStatusMessage() { message.AttachLabel(&label); }

    FakeClockScope clock;
    QLabel label;
    TTRptErr message{"", 0, 0, 0, 0};
};

TEST_F(TimedStatusMessage, StaysForItsDurationThenBlanksAndDropsTheKeysPressedMeanwhile) {
    message.ReportMessage("Stored", 500, 0, 0);
    EXPECT_EQ(label.text(), "Stored");
    EXPECT_TRUE(label.autoFillBackground());
    // Queued after the report, so that its later disappearance is the work of the expiry and not
    // of the report itself.
    TranslateKeyToScanCode(13, 0);
    // At 499 of 500 the message still stands and the key is kept; the one further step reaches the
    // duration exactly, which already counts as expired.
    clock.Advance(499);
    EXPECT_EQ(message.CheckExpiry(0), 1);
    EXPECT_EQ(KeyQueueHasKey(), 1);
    clock.Advance(1);
    EXPECT_EQ(message.CheckExpiry(0), 0);
    EXPECT_TRUE(label.text().isEmpty());
    EXPECT_FALSE(label.autoFillBackground());
    EXPECT_EQ(KeyQueueHasKey(), 0);
}

TEST_F(TimedStatusMessage, ForcingExpiresAtOnce) {
    message.ReportMessage("Stored", 5000, 0, 0);
    EXPECT_EQ(message.CheckExpiry(1), 0);
    EXPECT_EQ(message.Shown(), 0);
}

TEST_F(TimedStatusMessage, ADurationOfZeroShowsNothingAndKeepsTheKeys) {
    // The queue is shared by the whole program, so it is emptied first; the key found at the end
    // is then the one queued here.
    FlushKeyQueue();
    TranslateKeyToScanCode(13, 0);
    message.ReportMessage("Nothing", 0, 0, 0);
    EXPECT_EQ(message.Shown(), 0);
    EXPECT_EQ(KeyQueueHasKey(), 1);
}

TEST_F(TimedStatusMessage, KeepsAtMost120CharactersAndIgnoresANullText) {
    // 118 letters plus 5 make 123, so the cut at 120 keeps "bc" and drops "def".
    const std::string longText = std::string(118, 'a') + "bcdef";
    message.ReportMessage(longText.c_str(), 500, 0, 0);
    EXPECT_EQ(message.Text(), std::string(118, 'a') + "bc");
    EXPECT_EQ(label.text().toStdString(), message.Text());
    message.SetText(nullptr);
    EXPECT_EQ(message.Text(), std::string(118, 'a') + "bc");
    EXPECT_EQ(label.text().toStdString(), message.Text());
}

TEST_F(TimedStatusMessage, AnEmptyTextIsNotShownButStillDropsTheKeys) {
    FlushKeyQueue();
    TranslateKeyToScanCode(13, 0);
    // The duration is what decides about the keys: with 500 they are dropped although nothing is
    // shown, while a duration of 0 leaves them alone.
    message.ReportMessage("", 500, 0, 0);
    EXPECT_EQ(message.Shown(), 0);
    EXPECT_FALSE(label.autoFillBackground());
    EXPECT_EQ(KeyQueueHasKey(), 0);
}

// ---------------------------------------------------------------------------------------------------------

// A bar on a 120 x 300 image, 10 .. 265 high (255 pixels), 10 .. 110 wide.
class ImageBar : public ::testing::Test {
protected:
    ImageBar() : image(120, 300, QImage::Format_RGB32) {
        // White marks untouched pixels, since the bar itself paints in red and black; a white
        // pixel just outside the rectangle proves that nothing spilled over.
        image.fill(Qt::white);
        bar.image = &image;
        bar.left = 10;
        bar.top = 10;
        bar.right = 110;
        bar.bottom = 265;
    }
    // The first row from the top inside the bar that is in the bar colour; -1 when none.
    int BarTopRow() const {
        // Column 50 lies inside the bar's 10 to 109, and the scan stops before the bottom row,
        // which is not part of the bar.
        for (int y = bar.top; y < bar.bottom; ++y)
            if (image.pixelColor(50, y) == QColor(255, 0, 0)) return y;
        return -1;
    }
    QImage image;
    TTImgBarGraphManager bar;
};

TEST_F(ImageBar, ASignedValueOfZeroIsDrawnAtTheMiddleOfTheBar) {
    int16_t value = 0;
    bar.orientation = 'V';
    bar.SetValuePtr(&value);
    bar.SetValueType(K_VALTYPE_INT16);
    // No update call follows, so the rows checked below are the ones drawn by setting the scale.
    // With 255 steps on 255 pixels a step is one pixel, and a signed 0 is moved up by 128: rows
    // 137 to 264 are red and row 136 is black.
    EXPECT_EQ(bar.SetScale(255), 1);
    EXPECT_FLOAT_EQ(bar.ReadValue(), 128.0f);
    EXPECT_EQ(BarTopRow(), 265 - 128);
    EXPECT_EQ(image.pixelColor(50, 265 - 129), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(50, 265), QColor(Qt::white)); // the bottom edge is left out
}

TEST_F(ImageBar, ValuesBeyondEitherEndStayInsideTheRectangle) {
    int32_t value = 100000;
    bar.orientation = 'V';
    bar.SetValuePtr(&value);
    bar.SetValueType(K_VALTYPE_INT32);
    bar.SetScale(255);
    EXPECT_EQ(BarTopRow(), bar.top);
    EXPECT_EQ(image.pixelColor(50, bar.top - 1), QColor(Qt::white));
    // The bar keeps the pointer, so changing the variable and updating is enough; the variable
    // must live as long as the bar reads it.
    value = -100000;
    bar.Update();
    EXPECT_EQ(BarTopRow(), -1); // all black
    EXPECT_EQ(image.pixelColor(50, bar.bottom - 1), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(50, bar.bottom), QColor(Qt::white));

    bar.orientation = 'H';
    value = -100000;
    bar.Update();
    EXPECT_EQ(image.pixelColor(9, 100), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(10, 100), QColor(Qt::black));
    value = 100000;
    bar.Update();
    // The right edge is left out like the bottom one: column 109 is the last of the bar and 110
    // stays white.
    EXPECT_EQ(image.pixelColor(109, 100), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(110, 100), QColor(Qt::white));
}

TEST_F(ImageBar, AScaleOfNoStepsLeavesTheScaleAsItWas) {
    uint8_t value = 10;
    bar.orientation = 'V';
    bar.SetValuePtr(&value);
    bar.SetValueType(K_VALTYPE_BYTE);
    bar.SetScale(255);
    const float pixels = bar.pixelsPerStep;
    // Zero steps would leave nothing to divide the 255 pixels by, so the call is refused with 0
    // and the old one pixel per step stays; the value 10 still fills rows 255 to 264.
    EXPECT_EQ(bar.SetScale(0), 0);
    EXPECT_FLOAT_EQ(bar.pixelsPerStep, pixels);
    EXPECT_EQ(BarTopRow(), 265 - 10);
}

TEST_F(ImageBar, ValueTypesAreReadAsTheirCodesSay) {
    // The offset is added to signed integers only, so -3 reads as 125 and 4 as 132, while floats
    // and unsigned values come back unchanged. An unknown type code or a null pointer reads as 0.
    bar.SetScale(255); // mid offset 128
    const float f = 2.5f;
    const int32_t i32 = -3;
    const int16_t i16 = 4;
    const uint32_t u32 = 70000;
    const uint16_t u16 = 60000;
    const uint8_t u8 = 200;
    struct Case {
        const void* value;
        int type;
        float expected;
    } cases[] = {
        {&f, K_VALTYPE_FLOAT32, 2.5f},      {&i32, K_VALTYPE_INT32, 125.0f},
        {&i16, K_VALTYPE_INT16, 132.0f},    {&u32, K_VALTYPE_UINT32, 70000.0f},
        {&u16, K_VALTYPE_UINT16, 60000.0f}, {&u8, K_VALTYPE_UINT8, 200.0f},
        {&u8, K_VALTYPE_BYTE, 200.0f},      {&u8, -1, 0.0f},
        {nullptr, K_VALTYPE_BYTE, 0.0f},
    };
    for (const Case& c : cases) {
        bar.SetValuePtr(c.value);
        bar.SetValueType(c.type);
        EXPECT_FLOAT_EQ(bar.ReadValue(), c.expected) << c.type;
    }
}

TEST_F(ImageBar, AnUnknownOrientationDrawsNothing) {
    uint8_t value = 100;
    bar.SetValuePtr(&value);
    bar.SetValueType(K_VALTYPE_BYTE);
    bar.orientation = 'X';
    // The scale is accepted even though nothing is drawn. Row 200 is a telling place: a vertical
    // bar of 100 would be red from row 165 down.
    EXPECT_EQ(bar.SetScale(255), 1);
    EXPECT_EQ(image.pixelColor(50, 200), QColor(Qt::white));
}

// ---------------------------------------------------------------------------------------------------------

TEST(PleaseWaitLabel, ShowingItStopsTheWaitsPumpingAndHidingItResumesThem) {
    QWidget page;
    auto* label = new QLabel("Please wait...", &page);
    // Hidden explicitly before the page is shown, because Qt would otherwise show the child along
    // with its parent and the first call would find nothing to change.
    label->hide();
    page.show();
    EXPECT_EQ(SetPleaseWaitLabel(label, 1), 1);
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(GLBL_PumpMsgsInDelays, 0);
    // Set by hand to show that a repeated request for a visible label returns 0 and leaves the
    // flag alone, instead of switching pumping off a second time.
    GLBL_PumpMsgsInDelays = 1; // someone else's business meanwhile
    EXPECT_EQ(SetPleaseWaitLabel(label, 1), 0);
    EXPECT_EQ(GLBL_PumpMsgsInDelays, 1);
    EXPECT_EQ(SetPleaseWaitLabel(label, 0), 1);
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(GLBL_PumpMsgsInDelays, 1);
}

} // namespace
