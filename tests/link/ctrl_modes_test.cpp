#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_fpktcomm.h"

#include <gtest/gtest.h>

TEST(CtrlModes, ModesAreClassifiedByInputChannelsAndMethod) {
    const struct {
        int mode, input, channels, firstOver;
    } cases[] = {{6, 1, 2, 0},  {7, 0, 1, 0},  {8, 1, 1, 0},  {9, 0, 1, 0},  {10, 1, 2, 1},  {11, 1, 1, 0},
                 {12, 2, 2, 0}, {13, 2, 1, 0}, {14, 0, 2, 0}, {15, 2, 2, 1}, {0, -2, -2, 0}, {5, -2, -2, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ModeInputType(c.mode), c.input) << c.mode;
        EXPECT_EQ(ModeChannelCount(c.mode), c.channels) << c.mode;
        EXPECT_EQ(ModeIsFirstOver(c.mode), c.firstOver) << c.mode;
    }
}

TEST(CtrlModes, ANewInputTypeGivesTheModeOfTheTable) {
    const struct {
        int mode, choice, s08, s10, next;
    } cases[] = {
        {9, 0, 1, 1, 9},   {8, 0, 1, 1, 7},  {11, 0, 1, 1, 7}, {13, 0, 1, 1, 7},  {6, 0, 1, 1, 14},
        {7, 1, 1, 1, 8},   {9, 1, 0, 1, 11}, {13, 1, 1, 1, 8}, {15, 1, 1, 1, 10}, {15, 1, 1, 0, 6},
        {12, 1, 1, 1, 6},  {7, 2, 1, 1, 13}, {8, 2, 1, 1, 13}, {10, 2, 1, 1, 15}, {6, 2, 1, 1, 12},
        {14, 2, 1, 1, 12}, {14, 7, 1, 1, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewModeForInputType(c.mode, c.choice, c.s08, c.s10), c.next)
            << c.mode << " choice " << c.choice;
}

TEST(CtrlModes, ANewControlMethodGivesTheModeOfTheTable) {
    const struct {
        int mode, choice, s10, next;
    } cases[] = {{15, 0, 1, 12}, {10, 0, 1, 6}, {8, 0, 1, 8},  {12, 1, 1, 15}, {6, 1, 1, 10},
                 {6, 1, 0, 6},   {7, 1, 1, 7},  {12, 3, 1, 6}, {14, 1, 1, 14}};
    for (const auto& c : cases)
        EXPECT_EQ(NewModeForControlMethod(c.mode, c.choice, c.s10), c.next)
            << c.mode << " choice " << c.choice;
}

TEST(CtrlModes, ANewChannelCountGivesTheModeOfTheTablePerController) {
    const int elbow = K_ELBOW_CONTROLLER, hand = K_HAND_WRIST_CONTROLLER;
    const struct {
        int controller, mode, single, s08, next;
    } cases[] = {
        {elbow, 6, 1, 1, 8},  {elbow, 10, 1, 0, 11}, {elbow, 12, 1, 1, 13}, {elbow, 15, 1, 1, 13},
        {elbow, 14, 1, 1, 7}, {elbow, 9, 1, 1, 9},   {elbow, 7, 0, 1, 14},  {elbow, 9, 0, 1, 14},
        {elbow, 8, 0, 1, 6},  {elbow, 11, 0, 1, 6},  {elbow, 13, 0, 1, 12}, {elbow, 15, 0, 1, 15},
        {elbow, 3, 1, 1, 6},  {hand, 6, 1, 0, 8},    {hand, 10, 1, 0, 8},   {hand, 15, 1, 1, 13},
        {hand, 14, 1, 1, 9},  {hand, 13, 1, 1, 13},  {hand, 8, 0, 1, 6},    {hand, 9, 0, 1, 14},
        {hand, 13, 0, 1, 12}, {hand, 14, 0, 1, 14},  {hand, 7, 1, 1, 6},    {hand, 11, 0, 1, 6},
        {hand, 0, 1, 1, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NewModeForChannels(c.mode, c.single, c.controller, c.s08), c.next)
            << (c.controller == elbow ? "elbow " : "hand ") << c.mode << (c.single ? " single" : " dual");
}

TEST(CtrlModes, NothingIsChangedWhenTheControllerCannotBeMadeActive) {
    GLBL_LinkCalls.SelectActiveController = [](int, int) { return -2; };
    EXPECT_EQ(SetElbowInputType(0), -2);
    EXPECT_EQ(SetHandControlMethod(1), -2);
    EXPECT_EQ(GetControlMode(K_HAND_WRIST_CONTROLLER), -2);
    EXPECT_EQ(SetHandInputType(-2), -2);
}

TEST(CtrlModes, TheMirrorWordIsStoredHighByteFirst) {
    SetMirrorWord(1552, 0x0476);
    EXPECT_EQ(RegisterMirror[1552], 0x04);
    EXPECT_EQ(RegisterMirror[1553], 0x76);
}
