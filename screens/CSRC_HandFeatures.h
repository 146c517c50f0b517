// The settings screens of the electric hand's features: automatic grasp (Clasmo, 1120) and the grip force
// sensor (Tactra, 1110).
#pragma once

constexpr int K_SCREEN_ID_TACTRA = 1110;
constexpr int K_SCREEN_ID_CLASMO = 1120;
constexpr int K_TACTRA_OPTIONS_REG = 323; // bits 0..2: the sensor's options shown on buttons 8..10

int Scrn_ClasmoAdjustments();
int Scrn_TactraAdjustments();
// Hands a return target to a screen, which then starts afresh (-31000).
int Scrn_ClasmoAdjustments(int arg);
int Scrn_TactraAdjustments(int arg);

// Tests: both screens start afresh.
void ResetHandFeatureScreens();
