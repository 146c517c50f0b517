// The machine's serial ports as the port scan sees them. Linux lists its terminals under /sys/class/tty;
// most of them (virtual consoles, the 8250 driver's placeholder ports) have no hardware behind them and
// are left out. Each port listed carries the COM index under which the serial driver opens it.
#pragma once

#include <string>
#include <vector>

struct SERIAL_PORT_INFO {
    int portIdx = -1;        // 0 = COM1
    std::string devicePath;  // "/dev/ttyUSB0"
    std::string description; // names the device path, e.g. "USB serial port FT232R (/dev/ttyUSB0)"
};

constexpr int K_PORTENUM_DONE = 1;
constexpr int K_PORTENUM_NO_SYSFS = -1;     // the device tree is not mounted at all
constexpr int K_PORTENUM_NO_TTY_CLASS = -2; // the terminal class cannot be read

// Terminals in <sysfs>/class/tty with a device behind them (a serial-core port only when its UART type
// is known), each at the COM index whose device path (SerialDevicePath) is the terminal's /dev node;
// terminals that no COM index reaches are left out. Appends to `ports`; K_PORTENUM_* result.
int ListHardwareSerialPorts(std::vector<SERIAL_PORT_INFO>& ports);
// The ports named in KELVANE_SERIAL_PORTS whose device node exists. Appends to `ports`; always done.
int ListMappedSerialPorts(std::vector<SERIAL_PORT_INFO>& ports);

// Tests list a fake device tree; an empty text returns to "/sys".
void SetPortEnumSysfsRoot(const std::string& root);
