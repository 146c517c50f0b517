/*
 * Finds serial ports in two ways under one rule: a port counts only when SerialDevicePath gives
 * its device path for some COM index. The hardware listing walks the terminal class directory,
 * filters each terminal by the attribute files beside it and describes what is left. The mapped
 * listing splits an environment variable and keeps the entries that name a character device. Both
 * append without looking at what the vector already holds, and the sysfs root is the state they
 * keep between calls.
 */
#include "platform/CSRC_PortEnum.h"

#include "platform/CSRC_TextTrim.h"
#include "platform/CSRC_SerialPort.h"

#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Built on first use, so a call made while other globals are still being constructed finds it
// ready.
std::string& SysfsRoot() {
    static std::string root;
    return root;
}

std::string Root() {
    return SysfsRoot().empty() ? std::string("/sys") : SysfsRoot();
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool IsCharDevice(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

std::string Trim(const std::string& s) {
    return TrimChars(s);
}

// A missing file, an unreadable one and a blank first line all give an empty text, so callers
// cannot tell them apart.
std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    return Trim(line);
}

std::string LinkTarget(const std::string& path) {
    char buffer[PATH_MAX];
    // readlink writes no closing NUL, so the text's length comes from n.
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, size_t(n));
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The COM index whose device is `devicePath`, or -1.
int PortIdxOfDevice(const std::string& devicePath) {
    for (int idx = 0; idx < K_COMM_PORT_COUNT; ++idx)
        if (SerialDevicePath(idx) == devicePath) return idx;
    return -1;
}

// The port number of a "COMn" name, or 0.
int ComNumber(const std::string& name) {
    // The shortest name, "COM1", has four characters.
    if (name.size() < 4) return 0;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[size_t(i)])) != "COM"[i]) return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
        n = n * 10 + (name[i] - '0');
        // Checked after each digit, so a long run of digits is refused before n can overflow.
        // Leading zeros pass: "COM007" gives 7.
        if (n > K_COMM_PORT_COUNT) return 0;
    }
    return n;
}

// The system follows the device link before it applies "..", so the product file is sought above
// the link's target, not in ttyDir.
std::string Describe(const std::string& ttyDir, const std::string& devicePath) {
    // A USB adapter's tty hangs below the interface; the product name sits on the USB device above it.
    std::string product = FirstLine(ttyDir + "/device/../product");
    if (product.empty()) product = FirstLine(ttyDir + "/device/interface");
    const std::string driver = BaseName(LinkTarget(ttyDir + "/device/driver"));
    std::string kind;
    if (devicePath.rfind("/dev/ttyUSB", 0) == 0 || devicePath.rfind("/dev/ttyACM", 0) == 0)
        kind = "USB serial port";
    else
        kind = "Communications port";
    if (!product.empty())
        kind += " " + product;
    else if (!driver.empty())
        kind += " " + driver;
    return kind + " (" + devicePath + ")";
}

} // namespace

void SetPortEnumSysfsRoot(const std::string& root) {
    SysfsRoot() = root;
}

int ListHardwareSerialPorts(std::vector<SERIAL_PORT_INFO>& ports) {
    const std::string root = Root();
    if (!Exists(root + "/class")) return K_PORTENUM_NO_SYSFS;
    const std::string classDir = root + "/class/tty";
    DIR* dir = opendir(classDir.c_str());
    if (!dir) return K_PORTENUM_NO_TTY_CLASS;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string ttyDir = classDir + "/" + name;
        // Virtual consoles, pseudo-terminals and the console have no device behind them.
        if (!Exists(ttyDir + "/device")) continue;
        // The 8250 driver registers its ports whether or not a UART answers; type 0 means none did.
        const std::string type = FirstLine(ttyDir + "/type");
        // A terminal without a type file stays in; one whose type reads as 0 is dropped.
        if (!type.empty() && std::atoi(type.c_str()) == 0) continue;
        const std::string devicePath = "/dev/" + name;
        const int idx = PortIdxOfDevice(devicePath);
        if (idx < 0) continue;
        ports.push_back({idx, devicePath, Describe(ttyDir, devicePath)});
    }
    // The loop above leaves no way out but its end, so the directory is closed on every path.
    closedir(dir);
    return K_PORTENUM_DONE;
}

int ListMappedSerialPorts(std::vector<SERIAL_PORT_INFO>& ports) {
    const char* env = std::getenv("KELVANE_SERIAL_PORTS");
    if (!env) return K_PORTENUM_DONE;
    const std::string all(env);
    size_t pos = 0;
    // The last entry sets pos to size + 1, which ends the loop: "COM1=/dev/ttyS0" has 15
    // characters and leaves pos at 16. An empty variable or a closing ';' gives one empty entry,
    // skipped for want of '='.
    while (pos <= all.size()) {
        size_t end = all.find(';', pos);
        if (end == std::string::npos) end = all.size();
        const std::string entry = all.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        const int com = ComNumber(Trim(entry.substr(0, eq)));
        if (com < 1) continue;
        // The driver opens what SerialDevicePath names; an entry overridden by a later one is not it.
        const std::string devicePath = SerialDevicePath(com - 1);
        if (devicePath != Trim(entry.substr(eq + 1)) || !IsCharDevice(devicePath)) continue;
        ports.push_back({com - 1, devicePath, "Mapped serial port (" + devicePath + ")"});
    }
    return K_PORTENUM_DONE;
}
