// The soft-mouse library panel and its library binding.
#pragma once

constexpr int K_SOFTMOUSE_BIND = -24514;
constexpr int K_SOFTMOUSE_RELEASE = -24513;

int BindSoftMouseLibrary(int code);
