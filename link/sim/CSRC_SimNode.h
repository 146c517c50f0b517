// The simulated controller of demo mode: a 3072-byte node map laid out like a controller's address
// space, the command interpreter that applies command packets to it, the reply it composes for the
// receive pump, its identity per product, its signal and timer models and the files in which it keeps
// its settings between runs.
#pragma once

#include "link/CSRC_SimCalls.h"
#include "link/sim/CSRC_SimStreams.h"

#include <array>
#include <cstdint>
#include <random>
#include <vector>

struct MEMBLK;
struct TEXT_FILE_PACK;

constexpr int K_SIM_MAP_SIZE = 3072;
constexpr int K_SIM_REPLY_BUFFER_SIZE = 264; // the longest reply is a custom stream frame of L = 255

// SimNodePower operations.
constexpr int K_SIM_STOP = -1000;
constexpr int K_SIM_START_WITH_HOLD = -1001;
constexpr int K_SIM_START = -1002;
constexpr int K_SIM_START_HOLD_TICKS = 50; // 2.5 s of 50-ms ticks after a reset command

// SimNodeTick operations.
constexpr int K_SIM_TICK_RESET = -2013;
constexpr int K_SIM_TICK_STEP = -2021;

// SimNodeExecutePacket results besides 0 and a reply length.
constexpr int K_SIM_NO_PACKET = -2;
constexpr int K_SIM_REPLY_PENDING = -4;
constexpr int K_SIM_HOLD_RUNNING = -6;
constexpr int K_SIM_PSEUDO_PACKET = -7;
constexpr int K_SIM_CFG_REPLY_FAILED = -8;

// The two pseudo-packets (keyboard shortcuts send them) and SimNodePseudoPacket's results.
constexpr const char* K_SIM_REPLIES_OFF_TEXT = "~YDHNFGV****";
constexpr const char* K_SIM_REPLIES_ON_TEXT = "~OGMJRB*****";
constexpr int K_SIM_REPLIES_OFF = -24014;
constexpr int K_SIM_REPLIES_ON = -24015;

// The node-configuration list is kept by the node-configuration module; it hands the simulator its
// entries (SIM_CALLS::UseNodeCfgRegs) when the program first uses the list. Null until then.
extern SimNodeCfgRegsFn GLBL_SimNodeCfgRegs;

// A command packet the simulator executed: the family header it carried, its command and data bytes.
struct SIM_REQUEST {
    std::array<unsigned char, 3> header{};
    int command = 0;
    std::array<int, 6> d{};
};
constexpr size_t K_SIM_REQUEST_LOG_SIZE = 512;
constexpr int K_SIM_EXT_EEPROM_SIZE = 65536; // the external EEPROM is addressed by two bytes

// How a simulated controller misbehaves, for trying what the program does then (all off: -1).
struct SIM_FAULTS {
    // A node-map address whose writes are acknowledged but never kept, whatever command writes it.
    int stuckCell = -1;
    // An external EEPROM address whose writes are acknowledged but never kept.
    int stuckExtCell = -1;
    // An external EEPROM address whose read command is never carried out (registers 162 to 164 keep
    // what they held).
    int unansweredExtCell = -1;
    // The controller falls silent (replies off) after executing this many more command packets.
    int silentAfterPackets = -1;
};

// The whole simulator. SimNodeResetState gives a fresh one (tests start from it).
struct SIM_NODE {
    // Node map and the one pending reply.
    std::array<unsigned char, K_SIM_MAP_SIZE> map{};
    unsigned char reply[K_SIM_REPLY_BUFFER_SIZE] = {};
    int replyLength = 0;

    // Interpreter.
    bool powered = false; // SimNodePower has run once
    unsigned char repliesDisabled = 0;
    int running = 0;
    int hold = 0;
    int rovingAddr = 0;
    int command = 0;
    std::array<int, 6> d{};
    bool fatal = false;         // the fatal path ran during this step
    int eepromWriteValueHi = 0; // the value half of 56 'E', held and written nowhere
    int eepromWriteValueLo = 0;
    std::vector<unsigned char> extEEPROM = std::vector<unsigned char>(K_SIM_EXT_EEPROM_SIZE); // 69 / 73
    SIM_FAULTS faults;
    // In the arm system the hand/wrist and the elbow controllers each keep a map and an external EEPROM
    // of their own when this is set: `map` and `extEEPROM` are then the active controller's, the other
    // controller's wait here until it becomes active.
    bool separateMaps = false;
    int mapOwner = -32767;
    std::array<unsigned char, K_SIM_MAP_SIZE> otherMap{};
    std::vector<unsigned char> otherExtEEPROM = std::vector<unsigned char>(K_SIM_EXT_EEPROM_SIZE);
    int pendingPreset = -32767;
    // The last K_SIM_REQUEST_LOG_SIZE packets executed, oldest first: which controller each addressed.
    std::vector<SIM_REQUEST> requests;

    // Custom streams.
    STREAM_LIST workingList;
    STREAM_LIST currentList;
    STREAM_PRESET_QUEUE presetQueue;
    bool presetUsed = false;

    // Clock and models.
    bool tickSet = false;
    uint32_t lastTickMs = 0; // program clock at the last counted 50-ms tick
    int t = 0;               // tick total since the last clock reset
    int identityDone = 0;
    int identSystem = -32767;
    int identController = -32767;
    int forcedMode = 0;
    int autoCalMaxA = 0, autoCalMaxB = 0, autoCalMinA = 255, autoCalMinB = 255, autoCalCounter = 0;
    double relaxT0 = 0;
    int switchBackTicks = 0;
    int lockLastRequest = -32767;
    int lockCountdown = 0;
    int elbowPos = 0;
    int elbowPeriod = 1;
    int elbowStep = 0;
    int elbowLastStep = -10;
    std::minstd_rand rng{1};

    // Files.
    TEXT_FILE_PACK* jumperFile = nullptr;
    TEXT_FILE_PACK* eepromFile = nullptr;
    MEMBLK* jumperBlock = nullptr;
    MEMBLK* auxBlock = nullptr;
    MEMBLK* cfgBlock = nullptr;
    std::array<const char*, 48> cfgNames{};
    bool forcedModeFileOpen = false;
};
extern SIM_NODE GLBL_SimNode;
// The node map, and the one composed reply under the names the receive pump reads: it takes
// SimReplyBuffer[0 .. SimReplyLength - 1] as if from the port and sets the length back to 0.
extern std::array<unsigned char, K_SIM_MAP_SIZE>& SimNodeMap;
extern unsigned char (&SimReplyBuffer)[K_SIM_REPLY_BUFFER_SIZE];
extern int& SimReplyLength;

void SimNodeResetState();
void SimNodeSeedRandom(unsigned seed);

// The simulator's calls as the link takes them: the shell installs them into GLBL_SimCalls at start.
SIM_CALLS SimNodeLinkCalls();
// Byte `position` of the composed reply, -1 past its end; and the reply forgotten.
int SimNodeReplyByte(int position);
void SimNodeDropReply();

// One step of the simulated controller: a 12-byte command packet, a 12-character pseudo-packet, or null
// (a poll that only lets it stream). 0 executed; a reply's length for a packet that did not unpack; -2
// null packet (or an unpacked packet with replies off); -4 a reply is pending; -6 start-up hold; -7
// pseudo-packet; -8 the configuration-block reply could not be composed.
int SimNodeExecutePacket(const unsigned char* packet);
// The tester's switch: silent 1 makes the simulated controller fall silent, as on a lost link; 0 makes it
// answer again.
void SimNodeSilence(int silent);
// From now on each controller of the arm system keeps its own map and external EEPROM; the ones in use
// belong to the active controller.
void SimNodeUseSeparateMaps();
// The map and the external EEPROM of one controller (with separate maps in the arm system; otherwise
// both controllers share the active ones).
std::array<unsigned char, K_SIM_MAP_SIZE>& SimNodeControllerMap(int controller);
std::vector<unsigned char>& SimNodeControllerExtEEPROM(int controller);
int SimNodePower(int op);
int SimNodeIdentify();
void SimNodeUpdateControlMode();
int SimNodePseudoPacket(const char* text);
int SimNodeLockConfig(int command, const int* data);
int SimNodeExtendedCommand(const int* data);
// The byte the simulated hand holds at a hand address (sub-operation 'G' fetches it into register 1554).
int SimHandByte(int handAddress);
void SimNodeStreamSwitch();
void SimNodeStoreWord(int address, int value);

// Clock and models.
constexpr uint32_t K_SIM_TICK_MS = 50;
constexpr uint32_t K_SIM_CATCH_UP_TICKS = 1200; // ticks run one by one after an absence: a minute
int SimNodeTick(int op);
// A controller runs on whether the program looks or not, and its models sample their inputs at every
// tick (auto-calibration keeps the extremes it saw, the relax timer the last tick with an input): when
// the program comes back to a simulator it stepped at every scheduler call before, the clock steps of
// the ticks that passed meanwhile are taken one by one, up to the tick before now, which is
// the caller's own step. The count of ticks run.
int SimNodeCatchUp();
int SimNodeAutoCal(int elapsedTicks);
void SimNodeEmgA(double t, int calibrating);
void SimNodeEmgB(double t, int calibrating);
void SimNodeHandSignal(double t);
// The hand's grip force sensor and automatic grasp: the settings as a new controller holds them, and the
// forces that follow the closing input.
void SimNodeSeedGripSettings();
void SimNodeGripForces();
void SimNodeSignal612(double t);
void SimNodeSignal613(double t);
void SimNodeMotorModel(double t);
void SimNodeElbowPosition();
void SimNodeAutoSwitchBack(int elapsedTicks);
void SimNodeElbowLock(int elapsedTicks);

// Files.
int SimNodeLoadCfgJumpers(unsigned char* map);
int SimNodeRememberAuxEEPROM(unsigned char* map, int op);
int SimNodeRememberCfgBlock(unsigned char* map, int op);
int RememberSimForcedControlMode(int op, const char* name);
// Index to name (index >= 0), or name to index (*index < 0 on entry; -32767 when unknown).
const char* SimNodeAuxItemName(int* index, const char* name);
const char* SimNodeJumperName(int* index, const char* name);
// File names for the current control system and active controller (empty: no such file for it).
const char* SimJumperFileName();
const char* SimEEPROMFileName();
const char* SimForcedModeFileName();
