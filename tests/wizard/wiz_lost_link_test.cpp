// The set-up wizard when a controller stops answering: the user is told before the wizard starts again.
#include "wizard/WizDemoFixture.h"

#include "link/sim/CSRC_SimNode.h"
#include "wizard/CSRC_CfgWizPg0400.h"

namespace {

class WizLostLink : public WizDemoTest {
protected:
    void TearDown() override {
        SimNodeSilence(0);
        WizDemoTest::TearDown();
    }
};

// Page 0400 read both controllers, the hand/wrist controller last; a choice for the elbow must select the
// elbow, which no longer answers.
TEST_F(WizLostLink, AChoiceForTheControllerThatStoppedAnsweringTellsTheUserThenRestartsTheWizard) {
    ReachPage0300();
    UserKey(page0300, Qt::Key_Return);
    ASSERT_TRUE(Shows(page0400));
    ASSERT_EQ(GLBL_ActiveController, K_HAND_WRIST_CONTROLLER);
    ASSERT_TRUE(boxes.boxes.empty());

    SimNodeSilence(1);
    const uint32_t t0 = clock.Now();
    UserClick(page0400->RBTN_CfgWizPg0400_SingleChannel);
    ASSERT_EQ(boxes.boxes.size(), 1u) << "told while the page is still up";
    EXPECT_EQ(boxes.boxes[0].text, "(4300) Lost communications with the Elbow controller!");
    EXPECT_EQ(boxes.boxes[0].caption, "Please check the battery and the serial cable connections...");
    EXPECT_FALSE(Shows(page0100));
    EXPECT_LT(clock.Now() - t0, 15000u) << "the selection gives up in bounded time";

    ASSERT_TRUE(TickUntil([this] { return Shows(page0100); }, 20)) << "then the wizard starts again";
    EXPECT_FALSE(Shows(page0400));
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

} // namespace
