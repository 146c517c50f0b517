// Window controls laid out at fixed positions for the fonts of another system: grown here to what their
// texts need in the fonts this program uses, so no text is cut or runs into its neighbour.
#pragma once

#include <initializer_list>

class QWidget;

// A label or button grows to its text; it never shrinks and keeps its position.
void FitControlToText(QWidget* control);

// Controls side by side, left to right: each grows to its text, and where one would then run into the
// next, that one and those after it move right by as much, keeping their own spacing.
void FitRowToText(std::initializer_list<QWidget*> row);

// A window or panel grows until its controls lie inside it with the margin to its right and bottom
// edges; a fixed size stays fixed at the new size.
void GrowToHoldControls(QWidget* container, int margin);
