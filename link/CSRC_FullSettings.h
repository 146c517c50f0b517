// Full-settings file transfer: reading a controller's whole configuration into a ".fsgf" file and
// programming it back, one step per scheduler call, so that the screens keep drawing meanwhile.
#pragma once

#include <string>

struct BUTTON;

// Operation codes of the jobs and of their helpers.
constexpr int K_FSOP_START = -24009;
constexpr int K_FSOP_ADVANCE = -24005;
constexpr int K_FSOP_STOP = -24010;
constexpr int K_FSOP_RUNNING = -24011;
constexpr int K_FSJOB_STEP = -24012;
constexpr int K_FSOP_SET_KIND = -24023;
constexpr int K_FSOP_STORE_FILE = -24024;
constexpr int K_FSOP_RECALL_FILE = -24025;
constexpr int K_FSOP_STATUS_BUTTON = -24509;
constexpr int K_FSOP_DONE = -24500;
constexpr int K_FSOP_BUSY = -24501;
constexpr int K_FSOP_STEPPED_BACK = -24502;
constexpr int K_FSOP_NEXT_ENTRY = -24503;
constexpr int K_FSOP_WRITE_ENTRY = -24504;
constexpr int K_FSOP_WRITE_LINE = -24506;
constexpr int K_FSOP_SET_GROUP = -24507;
constexpr int K_FSOP_STILL_WAITING = -24508;
constexpr int K_FSOP_FIND_ADDR = -24511;
constexpr int K_FSOP_REWIND = -24512;
constexpr int K_FSOP_FREE = -26667;
// The writer gives up its file: nothing reaches the disk and the old file stays as it was.
constexpr int K_FSOP_ABANDON = -24513;
// The tries that the last job (or the sub-stepper that failed it) had counted when it ended.
constexpr int K_FSOP_TRIES = -24514;

// Reader results besides 1 (the section search gives -255 when no further title line follows).
constexpr int K_FSGF_END_OF_GROUP = -257;
constexpr int K_FSGF_END_OF_FILE = -256;
constexpr int K_FSGF_FILE_ENDED = -255;

// Status buttons.
constexpr int K_FS_BTN_LINE1 = -13000;
constexpr int K_FS_BTN_LINE2 = -13001;
constexpr int K_FS_BTN_ADDRESS = -13002;
constexpr int K_FS_BTN_VALUE = -13003;

// The marker texts of the file.
constexpr const char* K_FSGF_TITLE_MARK = "<<-FirmwareTitle";
constexpr const char* K_FSGF_DATE_MARK = "<<-FileCreationDate";
constexpr const char* K_FSGF_GROUP_END = "<<-END-OF-GROUP";
constexpr const char* K_FSGF_FILE_END = "<<-END-OF-FILE";

// Pacing of the link (ms).
constexpr int K_FS_PACE_REQUEST = 60;
constexpr int K_FS_PACE_EEPROM_WRITE = 100;
constexpr int K_FS_PACE_SWITCH = 500;
constexpr int K_FS_PACE_STREAM = 200;
constexpr int K_FS_PACE_GUARD = 20;
constexpr int K_FS_PACE_RESET = 3000;
constexpr int K_FS_WAIT_STEPS = 100;

// The calls into the screens that the link cannot make itself; the shell fills them in.
struct FSGF_CALLS {
    int (*SetButtonText)(BUTTON* button, const char* text);
};
extern FSGF_CALLS GLBL_FsgfCalls;

// Controller kind of a program identifier: -23002, -23000, -23001, -23006, or -23007 when unknown.
int ProgramIdToControllerKind(const char* programId);

// The item key of an address table: prefix and the index as eight digits ("!NO_KEY!" when it does not
// fit size - 1 characters).
void FsgfAddrKey(char* buffer, int size, const char* prefix, int index);

// -24009 (group, file name) open; -24507 (group); -24504 (address, value, mask); -24506 (text);
// -24500 end the file and put it in place; -24513 give it up. 1 done, -2 failed.
int FsgfWriter(int op, int a = 0, const char* text = nullptr, int b = 0, int c = 0);
// -24009 (file name, out kind) opens and finds the next section's title and date lines (1; -255 when
// the file holds no further title line; -2 when a section's date line is missing or its kind unknown);
// -24503 (out group, address, value, mask) the next entry to program; -24500 closes.
int FsgfReader(int op, const char* fileName = nullptr, int* kind = nullptr, int* group = nullptr,
               int* address = nullptr, int* value = nullptr, int* mask = nullptr);

// The address lists of the transfer's capability record.
int EEPROMWriteEnabledAddrs(int op, int group = 0, int address = 0);
int EEPROMReadBackAddrs(int op, int group = 0, int* address = nullptr);

// The transfer's capability record (read by the identification).
struct VX_DIVA_DEV_CAPS;
VX_DIVA_DEV_CAPS* FsgfDevCaps();

int GFSGF_GetFirmwareVersion(int op, int kind = 0, std::string* programId = nullptr, int* reg131 = nullptr);
int EEPROMReadBackStepper(int op, int address = 0, int* value = nullptr);

// -24025 (recall) / -24024 (store) with the file name in arg; -24509 with which = -13000 .. -13003 and the
// button in arg; -24009 starts (1 started, 0 not); -24012 one step (1 going on or finished well, 0
// finished with a failure); -24010 stops; -24011 the running flag; -24514 the tries counted when the last
// run ended.
int FullSettingsRecallJob(int op, int which, const void* arg);
int FullSettingsStoreJob(int op, int which, const void* arg, int extra1, int extra2);
// Closes the writer and reader without writing, forgets the address lists, the identity and both jobs.
void FullSettingsResetState();
