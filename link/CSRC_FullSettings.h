// Full-settings file transfer: reading a controller's whole configuration into a file and programming
// it back, one step per scheduler call.
#pragma once

constexpr int K_FSJOB_STEP = -24012;

int FullSettingsRecallJob(int op, int which, const void* arg);
int FullSettingsStoreJob(int op, int which, const void* arg, int extra1, int extra2);
