/*
 * Storage for the shared navigation request and mouse press, initially none.
 */
#include "screenkit/CSRC_ScreenStates.h"

#include "runtime/CSRC_TimeAndStop.h"

int GLBL_NavRequest = K_NO_VALUE;
int GLBL_MouseClickBtn = K_NO_VALUE;
int GLBL_MouseClickX = K_NO_VALUE;
int GLBL_MouseClickY = K_NO_VALUE;
