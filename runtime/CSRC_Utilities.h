// The program's own small library: tracked allocation and text buffers, text routines, number
// routines. Most modules include this one header.
#pragma once

#include "runtime/CSRC_NumberUtils.h"
#include "runtime/CSRC_TextUtils.h"
#include "runtime/CSRC_TrackedAlloc.h"
