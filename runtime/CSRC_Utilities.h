// The program's own small library in one header: tracked allocation and text buffers, text routines,
// number routines. Modules include the part they use; the tests of the three include this one.
#pragma once

#include "runtime/CSRC_NumberUtils.h"
#include "runtime/CSRC_TextUtils.h"
#include "runtime/CSRC_TrackedAlloc.h"
