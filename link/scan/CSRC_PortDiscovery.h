// Serial port discovery and probe: lists the machine's serial ports, listens on one for a controller's
// stream, and writes a found port into the user-interface settings file in place.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

constexpr int K_PROBE_BUFFER_SIZE = 512;
constexpr int K_PROBE_SEARCH_LIMIT = 511; // the pattern test looks at the bytes before this one
constexpr int K_PROBE_SETTLE_MS = 1000;   // after opening, before listening
constexpr int K_PROBE_LISTEN_MS = 1000;   // 20 ticks of the scan window's 50-ms timer
constexpr int K_PROBE_READ_CHUNK = 32;
constexpr int K_PROBE_MIN_BYTES = 10;
constexpr int K_PROBE_HITS_NEEDED = 4;
constexpr int K_SCAN_HEADER_PATTERN_COUNT = 17;
constexpr const char* K_UI_PGM_SETTINGS_FILE = "$$uipgm.set";

// The frame-start patterns of every controller family, in the order they are tried.
extern const std::array<std::array<uint8_t, 4>, K_SCAN_HEADER_PATTERN_COUNT> K_SCAN_HEADER_PATTERNS;

// Incremented by the scan window's 50-ms timer (GUI thread); the worker may read it.
extern std::atomic<uint32_t> GLBL_ScanTick;
// The probe's receive buffer and fill count; one probe at a time uses them.
extern std::array<uint8_t, K_PROBE_BUFFER_SIZE> GLBL_ProbeBuffer;
extern int GLBL_ProbeCount;

// The two port listings: 1 done, 0 failed (the failure is logged). The first empties both lists, the
// second appends. Port numbers are COM numbers (index + 1), each with its description.
int ScanRegistry1(std::vector<int>& ports, std::vector<std::string>& names);
int ScanRegistry2(std::vector<int>& ports, std::vector<std::string>& names);
// Ascending by port number, names moved along, duplicates dropped.
void SortUniquePorts(std::vector<int>& ports, std::vector<std::string>& names);

// Opens COM`port`, lets it settle, listens about a second and tests what came: 1 when a controller's
// stream was heard, else 0. `position` of `count` ports drives the progress bar.
int ListenForControllerStream(int port, int position, int count);
// The header-pattern test of the probe buffer: 1 when one pattern occurs 4 times, else 0.
int scanBufferForPacket(int port);
// Overwrites the five digits of "RS232CommPort=%05d;;;" in "$$uipgm.set" with port - 1. 1 done (also
// when the file holds no such entry, which then stays as it was); 0 when the file cannot be opened.
int WriteCommPortToConfig(int port);
