// The elbow's input-sum display with its freeswing level, as the elbow's sleep timer screen embeds it.
#pragma once

struct BUTTON;

// -2013 builds (1); -2000 reads the freeswing level, shows it on displayField and returns it; any other
// code returns the level last read. labelKind 2 labels the box "A + B", any other "Raw Input". A null
// button: -2.
int Manage_ElbowCtrlSigSumDisplay(int code, int labelKind, BUTTON* threshAdjust, BUTTON* displayField);
