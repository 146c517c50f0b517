// The user-interface settings file "$$UIPGM.SET" as the program's settings writer keeps it, for tests
// that start from a given control system, controller and serial port.
#pragma once

#include <cstdio>
#include <string>

// A stored integer: five digits (a sign before them when negative) padded with ';' to eight characters.
inline std::string UIPgmSettingsField(int value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, value < 0 ? "-%05d" : "%05d", value < 0 ? -value : value);
    std::string field = digits;
    while (field.size() < 8)
        field += ';';
    return field;
}

inline std::string UIPgmSettingsText(int controller = -23001, int system = -33001, int port = 0) {
    return "\r\nUI_PROGRAM_CONFIG_SETTINGS~MEMBLK\r\n"
           "ReverseAnimatedHandPolarity=00000;;;\r\n"
           "ReverseAnimatedWristPolarity=00000;;;\r\n"
           "MotorControllerType=" +
           UIPgmSettingsField(controller) +
           "\r\n"
           "ControlSystemType=" +
           UIPgmSettingsField(system) +
           "\r\n"
           "ReverseAnimatedElbowPolarity=00000;;;\r\n"
           "RS232CommPort=" +
           UIPgmSettingsField(port) + "\r\n";
}
