// The binding of the soft-mouse library. The library is an optional add-on that is not delivered with the
// program; nothing loads it, so its entry points stay unbound and every caller finds them null.
#pragma once

#include <cstdint>

constexpr int K_SOFTMOUSE_BIND = -24514;
constexpr int K_SOFTMOUSE_RELEASE = -24513;

using SoftMouseResetFn = void (*)();
using SoftMouseEMGDataFn = uint16_t (*)(unsigned char a, unsigned char b, unsigned char c);
using SoftMouseVersionFn = const char* (*)();

extern void* GLBL_SoftMouseLibrary; // the library's handle, null while not loaded
extern SoftMouseResetFn vxSoftMouse_Reset;
extern SoftMouseEMGDataFn vxSoftMouse_EMG_Data;
extern SoftMouseVersionFn vxSoftMouse_cVersionString;

// Whatever the code (-24514 bind, -24513 release), releases: a loaded library is freed and the three
// entry points are cleared. 1.
int BindSoftMouseLibrary(int code);
