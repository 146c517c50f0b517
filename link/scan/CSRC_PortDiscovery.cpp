#include "link/scan/CSRC_PortDiscovery.h"

#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_SerialDriver.h"
#include "link/scan/CSRC_GuiHandOver.h"
#include "link/scan/CSRC_ScanLog.h"
#include "link/scan/ScanProgressForm.h"
#include "platform/CSRC_AtomicFile.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MsgBox.h"
#include "platform/CSRC_PortEnum.h"
#include "platform/CSRC_SerialPort.h"
#include "platform/CSRC_SysClock.h"
#include "runtime/CSRC_TimeAndStop.h"

#include <QProgressBar>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <thread>

const std::array<std::array<uint8_t, 4>, K_SCAN_HEADER_PATTERN_COUNT> K_SCAN_HEADER_PATTERNS{{
    {0xFA, 0x99, 0xDD, 0x33},
    {0xF1, 0x22, 0x77, 0xAA},
    {0x3C, 0x96, 0x55, 0xFF},
    {0xFF, 0x81, 0xAA, 0x55},
    {0xFE, 0x18, 0x99, 0x66},
    {0x7E, 0x81, 0xFF, 0xFF},
    {0xFD, 0x66, 0xEE, 0xCC},
    {0xD9, 0x26, 0xBB, 0x44},
    {0xE7, 0x18, 0x77, 0xFF},
    {0xFF, 0x74, 0xF0, 0x32},
    {0xFF, 0xC3, 0x3C, 0xAA},
    {0x82, 0x56, 0x41, 0xFB},
    {0x0F, 0x64, 0x66, 0x64},
    {0x5A, 0xE1, 0x66, 0x66},
    {0x66, 0x66, 0x66, 0x60},
    // The syncs of the extended map and the custom register stream: a controller keeps whichever stream
    // the program selected last, also after the link was lost, and must be found in it.
    {0xEE, 0x6A, 0xAC, 0xC5},
    {0x77, 0xCC, 0x44, 0xB6},
}};

std::atomic<uint32_t> GLBL_ScanTick{0};
std::array<uint8_t, K_PROBE_BUFFER_SIZE> GLBL_ProbeBuffer{};
int GLBL_ProbeCount = 0;

namespace {

constexpr int K_REPLY_STREAM_PROBE = 2;
constexpr int K_NO_PRESET = -32767;

void AddListedPorts(const std::vector<SERIAL_PORT_INFO>& listed, std::vector<int>& ports,
                    std::vector<std::string>& names) {
    for (const SERIAL_PORT_INFO& info : listed) {
        ports.push_back(info.portIdx + 1);
        names.push_back(info.description);
        LogRegistryPort(info.portIdx + 1, info.description);
    }
}

void SetProgress(int value) {
    PostToGuiThread([value] {
        if (ProgressForm) ProgressForm->ScanProgressBar->setValue(value);
    });
}

} // namespace

namespace {

// A listing's end as the scan logs it: true when it listed the ports, false (logged under `routine`'s
// name) when it failed.
bool ListingDone(int result, const char* routine) {
    if (result == K_PORTENUM_NO_SYSFS) {
        AppendScanLog(
            std::string("SerialPortRegistryAPI: ") + routine + " error. Unable to load library setupapi.", 0);
        return false;
    }
    if (result != K_PORTENUM_DONE) {
        AppendScanLog(
            std::string("SerialPortRegsitryAPI: ") + routine + " error. Invalid handle for hDevInoSet.", 0);
        return false;
    }
    return true;
}

} // namespace

int ScanRegistry1(std::vector<int>& ports, std::vector<std::string>& names) {
    ports.clear();
    names.clear();
    std::vector<SERIAL_PORT_INFO> listed;
    if (!ListingDone(ListHardwareSerialPorts(listed), "ScanRegistry1")) return 0;
    AddListedPorts(listed, ports, names);
    return 1;
}

int ScanRegistry2(std::vector<int>& ports, std::vector<std::string>& names) {
    std::vector<SERIAL_PORT_INFO> listed;
    if (!ListingDone(ListMappedSerialPorts(listed), "ScanRegistry2")) return 0;
    AddListedPorts(listed, ports, names);
    return 1;
}

void SortUniquePorts(std::vector<int>& ports, std::vector<std::string>& names) {
    names.resize(ports.size());
    bool changed = true;
    while (changed) {
        changed = false;
        for (size_t i = 0; i + 1 < ports.size();) {
            if (ports[i] > ports[i + 1]) {
                std::swap(ports[i], ports[i + 1]);
                std::swap(names[i], names[i + 1]);
                changed = true;
                ++i;
            } else if (ports[i] == ports[i + 1]) {
                ports.erase(ports.begin() + std::ptrdiff_t(i + 1));
                names.erase(names.begin() + std::ptrdiff_t(i + 1));
                changed = true;
            } else {
                ++i;
            }
        }
    }
}

int ListenForControllerStream(int port, int position, int count) {
    SerialPortOs* os = GetSerialPortOs();
    const int handle = os->Open(port - 1, false, false);
    if (handle < 0) {
        AppendScanLog("Unable to open comm port.", port);
        return 0;
    }
    SERIAL_TIMEOUTS timeouts;
    timeouts.readTotalConstant = 2;
    os->SetTimeouts(handle, timeouts);
    SERIAL_LINE_SETTINGS line; // 19200,N,8,1
    line.dtrControl = K_SERIAL_LINE_DISABLE;
    line.rtsControl = K_SERIAL_LINE_DISABLE;
    os->SetLineSettings(handle, line);
    os->LineFunction(handle, K_SERIAL_SET_DTR);
    os->LineFunction(handle, K_SERIAL_CLEAR_RTS);

    // The request goes out through the link's own port (closed during a scan, the simulated controller
    // in demo mode): the probed port is only listened to.
    RunOnGuiThread([] { SelectReplyStream(K_REPLY_STREAM_PROBE, K_NO_PRESET); });

    GLBL_ProbeBuffer.fill(0);
    GLBL_ProbeCount = 0;
    SysSleepMs(K_PROBE_SETTLE_MS);

    // Listening time comes from the monotonic clock: the window's timer ticks stretch while the GUI
    // thread sleeps between its message pumps.
    const uint32_t start = SysTickCount();
    int shown = -1;
    std::array<uint8_t, K_PROBE_READ_CHUNK> chunk{};
    for (;;) {
        const uint32_t elapsed = SysTickCount() - start;
        if (GLBL_ProbeCount >= K_PROBE_BUFFER_SIZE || elapsed >= uint32_t(K_PROBE_LISTEN_MS)) break;
        if (count > 0) {
            const int value = int((position + elapsed / 1000.0) * 100.0 / count);
            if (value != shown) {
                shown = value;
                SetProgress(value);
            }
        }
        const int got = os->Read(handle, chunk.data(), K_PROBE_READ_CHUNK);
        if (got > 0) {
            const int take = std::min(got, K_PROBE_BUFFER_SIZE - GLBL_ProbeCount);
            std::copy_n(chunk.begin(), take, GLBL_ProbeBuffer.begin() + GLBL_ProbeCount);
            GLBL_ProbeCount += take;
            std::this_thread::yield();
        }
    }
    os->Close(handle);
    return scanBufferForPacket(port);
}

int scanBufferForPacket(int port) {
    if (GLBL_ProbeCount < K_PROBE_MIN_BYTES) {
        AppendScanLog(" <10 characters in buffer in scanBufferForPacket.", port);
        return 0;
    }
    // Zero bytes would have ended the search text; they become 'f', so no pattern holds a zero byte.
    for (int i = 0; i < K_PROBE_SEARCH_LIMIT; ++i)
        if (GLBL_ProbeBuffer[size_t(i)] == 0) GLBL_ProbeBuffer[size_t(i)] = 'f';
    GLBL_ProbeBuffer[K_PROBE_SEARCH_LIMIT] = 0;
    const auto first = GLBL_ProbeBuffer.begin();
    const auto last = GLBL_ProbeBuffer.begin() + K_PROBE_SEARCH_LIMIT;
    for (const auto& pattern : K_SCAN_HEADER_PATTERNS) {
        int hits = 0;
        auto from = first;
        while (hits < K_PROBE_HITS_NEEDED) {
            const auto hit = std::search(from, last, pattern.begin(), pattern.end());
            if (hit == last) break;
            ++hits;
            from = hit + 4;
        }
        if (hits >= K_PROBE_HITS_NEEDED) {
            AppendScanLog("Packet header found in buffer in scanBufferForPacket", port);
            return 1;
        }
        AppendScanLog(hits > 0 ? " <4 packet headers found in buffer in scanBufferForPacket."
                               : "Packet header not found in buffer in scanBufferForPacket.",
                      port);
    }
    return 0;
}

int WriteCommPortToConfig(int port) {
    const std::string path = ResolveDataFilePath(K_UI_PGM_SETTINGS_FILE);
    // Binary: the offsets below are byte offsets, whatever line ends the file has.
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (!file) {
        RunOnGuiThread([] { AppMessageBox("Unable to open Configuration File!", "Error!!", MB_OK); });
        return 0;
    }
    std::string bytes;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, n);
    std::fclose(file);
    static const std::string K_KEY = "RS232CommPort=";
    std::string word;
    size_t wordStart = 0;
    bool found = false;
    for (size_t offset = 0; offset <= bytes.size(); ++offset) {
        const int c = offset < bytes.size() ? static_cast<unsigned char>(bytes[offset]) : EOF;
        if (c == EOF || std::isspace(c)) {
            if (!word.empty() && word.rfind(K_KEY, 0) == 0) {
                found = true;
                break;
            }
            word.clear();
        } else {
            if (word.empty()) wordStart = offset;
            word += char(c);
        }
    }
    // Only the fixed-width form the settings writer gives the entry is rewritten; anything else would
    // move or cut the rest of the file.
    const auto digits = [&] {
        for (size_t i = K_KEY.size(); i < K_KEY.size() + 5; ++i)
            if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
        return true;
    };
    if (found && word.size() >= K_KEY.size() + 8 && digits() &&
        word.compare(K_KEY.size() + 5, 3, ";;;") == 0 && port >= 1 && port <= K_COMM_PORT_COUNT) {
        char value[16];
        std::snprintf(value, sizeof value, "%05d", port - 1);
        // The whole file is replaced, so a crash leaves the old port or the new one, never a torn line.
        bytes.replace(wordStart + K_KEY.size(), 5, value, 5);
        ReplaceFileWhole(path, bytes);
    }
    return 1;
}
