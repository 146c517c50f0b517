/*
 * Keeps the scanner's log as a ring of text slots in memory and rewrites the file from it for each
 * new entry. StartScanLog fills the ring from the file, AppendScanLog goes through PutLocked to
 * build the line, store it and save, and CopyScanLogNewestFirst reads the ring backwards from the
 * next slot. The lock is not recursive, so a function that holds it must not call one that takes
 * it; the helpers ending in Locked rely on their caller's hold.
 */
#include "link/scan/CSRC_ScanLog.h"

#include "link/scan/CSRC_GuiHandOver.h"
#include "platform/CSRC_AtomicFile.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace {

struct ScanLogRing {
    ScanLogEntries slots;
    int next = 0;
    bool loaded = false;
    std::string path;
};

std::mutex& LogLock() {
    static std::mutex lock;
    return lock;
}

ScanLogRing& Ring() {
    static ScanLogRing ring;
    return ring;
}

std::string WorkingFolderLogPath() {
    std::string folder;
    if (char* cwd = getcwd(nullptr, 0)) {
        folder = cwd;
        std::free(cwd);
    }
    return folder + "/" + K_SCAN_LOG_FILE;
}

// Caller holds the lock.
void LoadLocked() {
    ScanLogRing& ring = Ring();
    ring.path = WorkingFolderLogPath();
    std::ifstream in(ring.path, std::ios::binary);
    // Without a file the ring keeps its contents and loaded stays false, as StartScanLog set it,
    // which tells that caller to add no entry.
    if (!in) return;
    ring.slots = {};
    ring.next = 0;
    // Whole lines: an entry can be longer than any fixed line buffer, and a split would shift the ring.
    std::string line;
    for (int n = 0; n <= K_SCAN_LOG_SLOTS && std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (n == 0) {
            char* end = nullptr;
            const long next = std::strtol(line.c_str(), &end, 10);
            // Text without a number, or a number outside 0 to 49, counts as slot 0, so the index
            // stays in range: "7" gives 7, "50" gives 0.
            ring.next = (end == line.c_str() || next < 0 || next >= K_SCAN_LOG_SLOTS) ? 0 : int(next);
        } else {
            ring.slots[size_t(n - 1)] = line;
        }
    }
    ring.loaded = true;
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);
    return when;
}

// Caller holds the lock. False when the file cannot be created.
bool PutLocked(const std::string& text, int port) {
    ScanLogRing& ring = Ring();
    // Only a successful read sets loaded; until then the path follows the current working folder.
    if (!ring.loaded || ring.path.empty()) ring.path = WorkingFolderLogPath();
    ring.slots[size_t(ring.next)] = BuildScanLogEntry(text, port, LocalNow());
    ring.next = (ring.next + 1) % K_SCAN_LOG_SLOTS;
    // Replaced whole: a crash in the middle of a rewrite must not leave the log empty.
    std::string bytes = std::to_string(ring.next) + '\n';
    for (const std::string& slot : ring.slots)
        bytes += slot + '\n';
    return ReplaceFileWhole(ring.path, bytes);
}

void TellLogUnwritable() {
    RunOnGuiThread([] { AppMessageBox("Unable to open scannerLogFile.txt", "", 0); });
}

} // namespace

std::string BuildScanLogEntry(const std::string& text, int port, const std::tm& when) {
    std::string entry;
    if (port > 0) entry = "COM" + std::to_string(port) + ": ";
    for (char c : text)
        entry += (c == '\n' || c == '\r') ? ' ' : c;
    entry.append(84, ' ');
    // Twelve-hour clock: hour 0 becomes 12 AM, 12 stays 12 PM and 15 becomes 3 PM.
    const int hour12 = when.tm_hour % 12 == 0 ? 12 : when.tm_hour % 12;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%d/%d/%02d %02d:%02d:%02d %s", when.tm_mon + 1, when.tm_mday,
                  when.tm_year % 100, hour12, when.tm_min, when.tm_sec, when.tm_hour < 12 ? "AM" : "PM");
    return entry + stamp;
}

void ScanLogResetState() {
    std::lock_guard<std::mutex> hold(LogLock());
    Ring() = ScanLogRing{};
}

void StartScanLog() {
    bool written = true;
    {
        std::lock_guard<std::mutex> hold(LogLock());
        Ring().loaded = false;
        LoadLocked();
        if (Ring().loaded) written = PutLocked("New com port scan.", 0);
    }
    // Told outside the lock: the GUI thread may be waiting for the log itself.
    if (!written) TellLogUnwritable();
}

int AppendScanLog(const std::string& text, int port) {
    bool written = false;
    {
        std::lock_guard<std::mutex> hold(LogLock());
        written = PutLocked(text, port);
    }
    if (!written) {
        TellLogUnwritable();
        return 0;
    }
    return 1;
}

void CopyScanLogNewestFirst(ScanLogEntries& out) {
    bool loaded = false;
    {
        std::lock_guard<std::mutex> hold(LogLock());
        loaded = Ring().loaded;
    }
    // StartScanLog takes the lock itself, so it has to run between the two holds.
    if (!loaded) StartScanLog();
    std::lock_guard<std::mutex> hold(LogLock());
    const ScanLogRing& ring = Ring();
    out = {};
    size_t k = 0;
    // With next at 3 this copies slots 2, 1, 0 and the loop below copies 49 down to 4: 49 entries,
    // with slot 3, the one to be overwritten next, left out.
    for (int slot = ring.next - 1; slot >= 0; --slot)
        out[k++] = ring.slots[size_t(slot)];
    for (int slot = K_SCAN_LOG_SLOTS - 1; slot > ring.next; --slot)
        out[k++] = ring.slots[size_t(slot)];
}

// The port is written into the text and 0 is passed as the port, so BuildScanLogEntry puts no
// second "COM" prefix in front.
void LogRegistryPort(int port, const std::string& description) {
    AppendScanLog("Scanning Registry: COM" + std::to_string(port) + ", " + description + ".", 0);
}

void LogProbeResult(int port, bool detected) {
    AppendScanLog(
        "COM" + std::to_string(port) +
            (detected ? std::string(": Listening for packets") + "... detected." : ": Arm not detected."),
        0);
}

int ScanLogNextSlot() {
    std::lock_guard<std::mutex> hold(LogLock());
    return Ring().next;
}

std::string ScanLogSlot(int slot) {
    std::lock_guard<std::mutex> hold(LogLock());
    if (slot < 0 || slot >= K_SCAN_LOG_SLOTS) return {};
    return Ring().slots[size_t(slot)];
}
