// Two node-configuration sets side by side: one drawn button per value in a left and a right column, a
// caption column between them, and every value that differs between the sets shown inverted.
#pragma once

struct BUTTON;
struct MEMBLK;

constexpr int K_MEMBLK_DRAW = -2003;       // lay out and draw
constexpr int K_ROWS_FROM_DSPLOCS = -5001; // rows from the display locations, else the value index
constexpr int K_DRAW_NO_RIGHT = 1;
constexpr int K_DRAW_NO_CAPTIONS = 2;
constexpr int K_DRAW_NO_LEFT = 4;
constexpr int K_MEMBLK_COLUMN_ROWS = 48;
constexpr int K_MEASURE_ONLY = -32767;
constexpr const char* K_UNSET_VALUE_TEXT = "---------";

// The number of values that differ; -2 on failure (a null set, or the display page cannot be read).
int DispCompCfgBlkSettings(int x, int y, MEMBLK* left, MEMBLK* right, int headingOffset,
                           const char* leftHeading, const char* rightHeading, int op, int rows, int flags);
// Draws the caption column of a set (width -32767: measures only); the column width used.
int DispMemBlkNames(MEMBLK* set, int x, int y, int rowHeight, int width);
// The caption of a value name: its entry of the caption table, or the name itself.
const char* MemBlkItemCaption(const char* name);
// Each button's Tag becomes its value's display row; the number of values, or -2.
int SetButtonTagsFromDspLocs(BUTTON** buttons);
int SetButtonTagsToIndex(BUTTON** buttons);
// The value text that a column shows for value index i of the node-configuration list.
const char* MemBlkValueText(int index, int value);
// The two column arrays (built on first use).
BUTTON** MemBlkLeftButtons();
BUTTON** MemBlkRightButtons();
// Forgets the column arrays and the drawing state (the buttons go with the tracked objects).
void MemBlkDisplaysResetState();
