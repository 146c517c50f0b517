// The port scanner's log: the last 50 entries in a ring, kept in "scannerLogFile.txt" in the working
// folder. Line 1 of the file is the next slot to write, lines 2 to 51 are the slots in order. The worker
// thread writes it during a scan and "Help" reads it on the GUI thread; one lock serialises both.
#pragma once

#include <array>
#include <ctime>
#include <string>

constexpr int K_SCAN_LOG_SLOTS = 50;
constexpr const char* K_SCAN_LOG_FILE = "scannerLogFile.txt";

using ScanLogEntries = std::array<std::string, K_SCAN_LOG_SLOTS>;

// Loads the ring from the file of the working folder and adds "New com port scan."; when there is no
// file yet nothing happens (the first entry creates it).
void StartScanLog();
// Forgets the ring read from the log file, as at program start.
void ScanLogResetState();
// Puts an entry in place of the oldest and rewrites the file. 1 done; 0 when the file cannot be written
// (the user is told; the ring keeps the entry and the next one tries again).
int AppendScanLog(const std::string& text, int port);
// The ring newest first; the oldest entry is left out, so the last element is always empty.
void CopyScanLogNewestFirst(ScanLogEntries& out);

// "COM<port>: " (for a port above 0), the text, 84 blanks and the time as "m/d/yy hh:mm:ss AM".
// A line feed in the text (the scan's separator entry) becomes a blank: one entry, one line of the file.
std::string BuildScanLogEntry(const std::string& text, int port, const std::tm& when);

// The registry listing's line for one port and the probe's verdict on one port.
void LogRegistryPort(int port, const std::string& description);
void LogProbeResult(int port, bool detected);

// The ring's next slot and an entry, for tests.
int ScanLogNextSlot();
std::string ScanLogSlot(int slot);
