// Bar-graph boxes: framed graphs with ticks and labels that show live signals and settings of the
// controller as one bar or two bars side by side, stored records (type -20000) read by name from the
// screen objects file, redrawn incrementally so screens can feed values on every step.
#pragma once

#include "storage/CSRC_SettingsStorage.h"

#include <cstdint>
#include <string>

constexpr int K_BGB_KEY_COUNT = 29;
constexpr uint32_t K_BGB_KEY_MASK = 0x183fff0f;
constexpr int K_BGB_ORIENT_VERTICAL = 'V';
constexpr int K_BGB_ORIENT_HORIZONTAL = 'H';
constexpr int K_BGB_FRAME_MARK = 1000; // carried by the frame colour that is not on screen
constexpr int K_GLBL_BGBS_COUNT = 8;
constexpr int K_BGB_TICK_LABEL_MAX_DECIMALS = 6;
constexpr const char* K_BGB_ERROR_ID = "19941222";

struct BAR_GRAPH_BOX {
    OBJ_ID* id;
    int TLXploc;
    int TLYploc;
    int TBhigh;
    int LRwide;
    int TLXgs;
    int TLYgs;
    int BRXgs;
    int BRYgs;
    int FrameWidth;
    int FrameNormColor;
    int FrameHighColor;
    int TickColor;
    int TickLblColor;
    int TickLength;
    int TickLeftPlaces;
    int TickRightPlaces;
    int Orient;
    int SigColor;
    int SigColor2;
    int BackColor;
    int FullScale;
    int ZeroScale;
    double PixPerInput;
    double InpVal1;
    double InpVal2;
    int PixDeflection;
    int PixDeflection2;
    int TickSpansCount;
    int TickLblDivisor;
};

extern const OBJ_CFG GLBL_BarGraphBoxObjCfg;
extern BAR_GRAPH_BOX* GLBL_BGBS[K_GLBL_BGBS_COUNT];
// Back to the state at program start: no boxes, unnamed boxes numbered from 0 again.
void BarGraphBoxesResetState();

int ConstructBarGraphBox(BAR_GRAPH_BOX** holder, const char* name);
int InitBarGraphBoxObject(BAR_GRAPH_BOX* box, const char* name, int x, int y, int height, int width,
                          int frameWidth);
// The record's reader and writer, which the settings storage engine calls for type -20000.
int RememberBarGraphBoxObj(BAR_GRAPH_BOX* box, TEXT_FILE_PACK* pack);
// Reads a box from its paragraph of a screen objects file; the box takes the paragraph's name. The result
// of RememberObjSettings.
int RecallBarGraphBox(BAR_GRAPH_BOX* box, const char* paragraphName, const char* fileName);

int DrawBarGraphBox(BAR_GRAPH_BOX* box);
int DrawBgbSingleBar(BAR_GRAPH_BOX* box, double value);
int DrawBgbDualBars(BAR_GRAPH_BOX* box, double valueA, double valueB);
int SetBgbFrameColors(BAR_GRAPH_BOX* box, int normColour, int highColour, int highlight);
int DrawBgbFrame(BAR_GRAPH_BOX* box, int highlight);
// The label of a tick value with at least leftPlaces integer digits, starting from rightPlaces decimals
// and adding as many as the value needs (at most K_BGB_TICK_LABEL_MAX_DECIMALS).
std::string FormatBgbTickLabel(double value, int leftPlaces, int rightPlaces);

// Controller values converted through the register's attribute record: "Reg" values are in user units
// (x display reference / user maximum), "OfMax" and the M channels raw (x display reference / raw
// maximum).
int ShowBgbRegValue(BAR_GRAPH_BOX* box, int value, int reg);
int ShowBgbRegValueOfMax(BAR_GRAPH_BOX* box, int value, int reg);
int ShowBgbDualValuesOneReg(BAR_GRAPH_BOX* box, int valueA, int valueB, int reg);
int ShowBgbDualRegValues_MS(BAR_GRAPH_BOX* box, int valueA, int regA, int valueB, int regB);
int ShowBgbDualRegValues_SM(BAR_GRAPH_BOX* box, int valueA, int regA, int valueB, int regB);
int ShowBgbDualRegValues_MM(BAR_GRAPH_BOX* box, int valueA, int regA, int valueB, int regB);
int ShowBgbDualRegValues_SS(BAR_GRAPH_BOX* box, int valueA, int regA, int valueB, int regB);
