/*
 * Keeps the list of configuration registers for the current mode and moves whole sets of their
 * values between controller, EEPROM packets, register mirror and settings files.
 * NameTbl_NodeCfgRegs loads the list from a button-names file; list entries, names and the values
 * in a MEMBLK then share one index. The Acquire functions and ProgramNodeCfgSet retry
 * ConnectNodeCfgToMemBlk, which does the register transfers in both directions. The list depends
 * on active controller, control system and mode, so it must be loaded before a set is filled, and
 * indexes must not be kept across a reload.
 */
#include "link/CSRC_NodeCfgSets.h"

#include "link/CSRC_CtrlModes.h"
#include "link/CSRC_DevCaps.h"
#include "link/CSRC_LinkMgmt.h"
#include "link/CSRC_CmdSet.h"
#include "link/CSRC_fpktcomm.h"
#include "link/CSRC_RegModel.h"
#include "link/CSRC_SerialDriver.h"
#include "link/CSRC_SimCalls.h"
#include "platform/CSRC_DataFiles.h"
#include "platform/CSRC_MsgBox.h"
#include "runtime/CSRC_TimeAndStop.h"
#include "storage/CSRC_TaggedValues.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// Entries below GLBL_NodeCfgCount are valid; the rest hold K_NO_VALUE. The same index selects the
// name in StoreRecallBtnNamesAndTags and the value in a set's mem.
NODE_CFG_REG GLBL_NodeCfgRegs[K_NODE_CFG_MAX];
int GLBL_NodeCfgCount = 0;
CFGBTNS_SET* StoreRecallBtnNamesAndTags = nullptr;
TEXT_FILE_PACK* GLBL_K9HWBtnNamesAndTags = nullptr;
TEXT_FILE_PACK* GLBL_K9ElbowBtnNamesAndTags = nullptr;
TEXT_FILE_PACK* GLBL_CL2BtnNamesAndTags = nullptr;
TEXT_FILE_PACK* GLBL_VantorArmBtnNamesAndTags = nullptr;
MEMBLK* GLBL_ScrNodeCfgSet = nullptr;
MEMBLK* GLBL_EEPROMNodeCfgSet = nullptr;
MEMBLK* GLBL_CurNodeCfgSet = nullptr;
MEMBLK* GLBL_RefNodeCfgSet = nullptr;
MEMBLK* GLBL_UIPgmSettings = nullptr;
TEXT_FILE_PACK* GLBL_UIPgmSettingsFile = nullptr;
// The single-site threshold variant of the shared screen widgets (1 = relax-rate threshold instead of
// midpoint); the widgets set it, the display-location number reads it.
int GLBL_SnglSiteVariant = 0;

namespace {

// The most bytes one stream entry carries.
constexpr int K_STREAM_RANGE_MAX_BYTES = 8;

constexpr int K_VK_ESCAPE = 0x1B;
// Handshake value in a set's Flag: the EEPROM packet copy writes it last, and
// AcquireEEPROMNodeCfgSet clears Flag before asking and then waits for it.
constexpr unsigned char K_EEPROM_SET_FILLED = 255;

// Button-names files used when a capability record names none (a record not read yet).
constexpr const char* K_DEFAULT_K9_HW_FILE = "K9HWBTNS.STG";
constexpr const char* K_DEFAULT_K9_ELBOW_FILE = "K9LBWBTN.STG";
constexpr const char* K_DEFAULT_CL2_FILE = "CL2BTNS.STG";
constexpr const char* K_DEFAULT_VANTOR_ARM_FILE = "VANARMBT.STG";

// Records that a load was attempted, not that it succeeded; GLBL_NodeCfgCount tells how many
// entries are usable.
bool gListLoadedOnce = false;
TEXT_FILE_PACK* gVantorArmFactoryFile = nullptr;
TEXT_FILE_PACK* gHandWristFactoryFile = nullptr;
TEXT_FILE_PACK* gElbowFactoryFile = nullptr;
MEMBLK* gFactorySet = nullptr;
const char* gUIPgmNames[K_UIPGM_SETTING_COUNT];
const int K_UI_PGM_DEFAULTS[K_UIPGM_SETTING_COUNT] = {0, 0, -23001, -33001, 0, 0};

void ResetNodeCfgList() {
    for (auto& r : GLBL_NodeCfgRegs)
        r = {K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE, K_NO_VALUE};
}

// The register list starts empty: every entry "no value" until a list is loaded.
const bool K_NODE_CFG_LIST_RESET = [] {
    ResetNodeCfgList();
    return true;
}();

// The simulated controller keeps its configuration blocks by the entries of the list in use.
int NodeCfgRegForSim(int index, SIM_NODE_CFG_REG* out) {
    // The count is returned whatever the index or out pointer, so a caller can pass null to learn
    // the length. For an index outside the list *out stays untouched.
    if (out && index >= 0 && index < GLBL_NodeCfgCount) {
        const NODE_CFG_REG& r = GLBL_NodeCfgRegs[index];
        const char* const* names =
            StoreRecallBtnNamesAndTags ? StoreRecallBtnNamesAndTags->FullTitles : nullptr;
        *out = {names ? names[index] : "", r.address, r.hiBit, r.dataType};
    }
    return GLBL_NodeCfgCount;
}

// Lets a caller report and leave in one return statement; the result matters whenever
// FatalShutDown comes back to its caller.
int Fatal(const std::string& text, int result) {
    FatalShutDown(text.c_str());
    return result;
}

const char* const* ListNames() {
    return StoreRecallBtnNamesAndTags ? StoreRecallBtnNamesAndTags->FullTitles : nullptr;
}

// An existing pack is initialised again in place rather than replaced, so the global pointer to it
// stays the same when the capability record names another file.
void BindPack(TEXT_FILE_PACK** pack, const char* title, const std::string& fileId, const char* fallback) {
    const std::string name = fileId.empty() ? std::string(fallback) : fileId;
    if (!*pack)
        ConstructTextFilePack(pack, title, name.c_str(), "rb");
    else
        InitTextFilePack(*pack, title, name.c_str(), "rb");
}

// The button-names files follow the capability records, which change when another firmware is identified.
void BindButtonNameFiles() {
    if (!StoreRecallBtnNamesAndTags)
        ConstructCfgBtnsSetObj(&StoreRecallBtnNamesAndTags, "StoreRecallBtnNamesAndTags", 0, 0, 0, -1);
    BindPack(&GLBL_K9HWBtnNamesAndTags, "K9 hand/wrist button names",
             GLBL_HandDevCaps.ConfigBlockDefinitionFileID, K_DEFAULT_K9_HW_FILE);
    BindPack(&GLBL_K9ElbowBtnNamesAndTags, "K9 elbow button names",
             GLBL_ElbowDevCaps.ConfigBlockDefinitionFileID, K_DEFAULT_K9_ELBOW_FILE);
    BindPack(&GLBL_CL2BtnNamesAndTags, "Corlan 2 button names", GLBL_HandDevCaps.ConfigBlockDefinitionFileID,
             K_DEFAULT_CL2_FILE);
    BindPack(&GLBL_VantorArmBtnNamesAndTags, "Vantor Arm button names",
             GLBL_HandDevCaps.ConfigBlockDefinitionFileID, K_DEFAULT_VANTOR_ARM_FILE);
}

// Within the Ostrel Arm 3 system the active controller decides between elbow and hand file. A
// system that is neither this one nor the Vantor Arm uses the Corlan 2 file.
TEXT_FILE_PACK* ButtonNamesFile() {
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_OSTREL_ARM_3)
        return GLBL_ActiveController == K_ELBOW_CONTROLLER ? GLBL_K9ElbowBtnNamesAndTags
                                                           : GLBL_K9HWBtnNamesAndTags;
    if (GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM) return GLBL_VantorArmBtnNamesAndTags;
    return GLBL_CL2BtnNamesAndTags;
}

// A target the controller cannot take as listed is refused here, so that no write reaches a routine
// that cannot carry it out: bit entries go through the byte-bit routine (bits 0..7 only).
bool TargetUsable(const NODE_CFG_REG& r) {
    // Bit numbers are not checked for byte and word entries because their transfers use the
    // address alone.
    if (r.dataType == K_NODE_CFG_DATA_BYTE || r.dataType == K_NODE_CFG_DATA_WORD) return true;
    return r.hiBit >= 0 && r.hiBit <= 7 && r.loBit >= 0 && r.loBit <= 7;
}

// Turns a mode into a register list in three stages: the mode gives a paragraph name, the
// paragraph fills the names and target texts of StoreRecallBtnNamesAndTags, and each target text
// is parsed into a NODE_CFG_REG. Returns 1 on success and -2 otherwise.
int LoadNodeCfgList(int mode) {
    std::string paragraph;
    if (CfgBtnsSetParagraphName(&paragraph, mode) != 1) return -2;
    TEXT_FILE_PACK* file = ButtonNamesFile();
    CFGBTNS_SET* set = StoreRecallBtnNamesAndTags;
    ClearCfgBtnsSet(set);
    ConstructObjIdPack(&set->id, nullptr, paragraph.c_str());
    set->id->Mode = 'R';
    const int found = RememberObjSettings(set, file);
    if (found != 1) {
        const std::string text = "Unable to find a paragraph named\n\n\"" + paragraph +
                                 "\"\n\nwithin the file named \"" + TFPfileName(file) + "\"";
        AppMessageBox(text.c_str(), "NameTbl_NodeCfgRegs():", MB_OK);
        return -2;
    }
    // Cleared before parsing so that a shorter new list leaves no entries of the previous one
    // behind its end.
    ResetNodeCfgList();
    int count = 0;
    for (; count < K_NODE_CFG_MAX && count < set->NumberOfButtons; ++count) {
        NODE_CFG_REG r{};
        // Parsing stops at the first bad target instead of skipping it, because a gap would shift
        // the later registers against their names. If target 20 is unusable, entries 0 to 19 stay
        // and the count is 20, even if target 21 is good.
        if (ParseCfgBtnTarget(set->Targets[count], &r.address, &r.hiBit, &r.loBit, &r.dataType, &r.dspMode) !=
                1 ||
            !TargetUsable(r))
            break;
        GLBL_NodeCfgRegs[count] = r;
    }
    GLBL_NodeCfgCount = count;
    if (count < K_NODE_CFG_MIN) {
        // A file cut short or damaged shows here: the user must learn which file it is.
        const std::string text =
            "Unable to re-load the node configuration map index\n\nfrom the paragraph \"" + paragraph +
            "\"\n\nof the file named \"" + TFPfileName(file) + "\"";
        AppMessageBox(text.c_str(), "NameTbl_NodeCfgRegs():", MB_OK);
        return -2;
    }
    return 1;
}

int ReadModeRegister() {
    return ReadRegisterWith(K_CTRL_MODE_REG, K_READ_RECENT_CANCELLABLE);
}

// Reads a set as flags: a missing set, an index outside it (such as the negative result of a
// failed name lookup) and a value never filled in all count as 0, which means off.
int ValueAt(const MEMBLK* set, int index) {
    if (!set || !set->mem || index < 0 || index >= set->size) return 0;
    const int v = set->mem[index];
    return v == K_NO_VALUE ? 0 : v;
}

// Gives the inclusive index range to work on, falling back where the stored range does not fit the
// current list. With 30 entries, a stored 35..40 becomes 0..29 and a stored 5..3 becomes 5..29. An
// empty list gives 0..-1, so the callers' loops do not run.
void FirstLast(const MEMBLK* set, int* first, int* last) {
    const int count = GLBL_NodeCfgCount;
    *first = set->sridx >= 0 && set->sridx < count && set->sridx <= 47 ? set->sridx : 0;
    *last = set->srjdx >= 0 && set->srjdx < count && set->srjdx <= 47 && set->srjdx >= *first ? set->srjdx
                                                                                              : count - 1;
}

// Creates the set, or rebinds it (with the names of the current list) when the active controller or
// control system is not the one it was read for.
void CreateOrRebind(MEMBLK** set, const char* name) {
    // Worked out before ConstructMemBlock, because the answer is needed again afterwards to decide
    // whether the context fields must be stamped. The index range is reset even for a set that is
    // kept, since the list may have changed length.
    const bool differs = MemBlkContextDiffers(*set);
    if (!*set || differs) ConstructMemBlock(set, K_NODE_CFG_MAX, ListNames(), *set ? "" : name);
    if (differs) {
        (*set)->ControllerContext = GLBL_ActiveController;
        (*set)->SystemContext = GLBL_ControlSystem;
    }
    (*set)->sridx = 0;
    (*set)->srjdx = std::min(GLBL_NodeCfgCount - 1, K_NODE_CFG_MAX - 1);
}

void ShowTimed(const std::string& text, int ms) {
    ShowTimedErrorMessage(text.c_str(), GLBL_RptErrX, GLBL_RptErrY, ms);
}

// The starting value -1 asks NameTbl_NodeCfgRegs for a search by name; a negative result means the
// name is not in the list. The first call may load the list, which reads the mode register.
int ListIndexOf(const char* name) {
    int index = -1;
    NameTbl_NodeCfgRegs(&index, name);
    return index;
}

// A custom-stream controller keeps streaming every range it is asked for. Asked for the set's registers
// in a few ranges before the reads, it delivers them together, and each read then finds its value
// already fresh; asked one register at a time, each read would first sit out the re-request pause.
// A range the stream list cannot hold is simply read the usual way.
void RequestSetRanges(int first, int last) {
    if (GetCommunicationSystemType() < K_COMMSYS_STREAM_165) return;
    std::vector<int> addresses;
    for (int i = std::max(first, 0); i <= last && i < K_NODE_CFG_MAX; ++i) {
        const NODE_CFG_REG& r = GLBL_NodeCfgRegs[i];
        if (!IsNodeAddr(r.address)) continue;
        addresses.push_back(r.address);
        // A word occupies two consecutive addresses, and both must be streamed for the read to
        // find it fresh. The bound keeps a word at the end of the mirror from asking beyond it.
        if (r.dataType == K_NODE_CFG_DATA_WORD && r.address + 1 < K_REG_MIRROR_SIZE)
            addresses.push_back(r.address + 1);
    }
    if (addresses.empty()) return;
    // The grouping below needs ascending addresses without repeats; several bit entries can share
    // one register and would otherwise list it more than once.
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    if (SelectReplyStream(K_REPLY_STREAM_CUSTOM, K_NO_VALUE) != 1) return;
    // Each range starts at the lowest address left and takes in what lies within 8 bytes of it.
    // Addresses 100, 101, 103 and 109 give a request for 4 bytes at 100, including the unlisted
    // 102, and then one for 1 byte at 109.
    for (size_t i = 0; i < addresses.size();) {
        const int start = addresses[i];
        int end = start;
        while (i < addresses.size() && addresses[i] < start + K_STREAM_RANGE_MAX_BYTES)
            end = addresses[i++];
        CmdRequestRegisters(start, end - start + 1);
    }
}

// The fresh bits are packed sixteen to a word: address 37 is bit 5 of word 2.
bool FreshNow(int address) {
    return (RegFreshBits[address >> 4] >> (address & 15)) & 1u;
}

// A controller without custom streams reports one asked-for address per packet, in its roving slot.
// Asked for at once, a register comes with the next packet, where the read's own wait would first sit
// out its re-request pause. Of a word the second byte is asked for and taken first, so that asking for
// the first byte last leaves both fresh for the read.
void AskAheadOnRovingStream(int address, int bytes) {
    if (GetCommunicationSystemType() >= K_COMMSYS_STREAM_165) return;
    // For a word at address 40 this asks for 41 and waits for it, then asks for 40. For a single
    // byte just the k == 0 pass runs. Bytes that are already fresh are not asked for.
    for (int k = bytes - 1; k >= 0; --k) {
        const int a = address + k;
        if (a >= K_REG_MIRROR_SIZE || FreshNow(a)) continue;
        if (CmdRequestRegisters(a, 1) != 1) return;
        // The first byte gets one pump and no wait here, since the read that follows does its own
        // waiting.
        if (k == 0) {
            ReceivePump();
            return;
        }
        // Bounded by the pause the read would have waited anyway; what does not come, it asks for again.
        const uint32_t start = GetMsTickCount();
        // On a timeout the loop simply ends and the next byte is still asked for. An exit request
        // or an abort leaves the whole routine, and the caller's read then meets that condition
        // itself.
        while (!FreshNow(a) && MsElapsed(start, GetMsTickCount()) < K_REREQUEST_MS) {
            if (GLBL_ExitRequested) return;
            if (ReceivePump() == RC_ESC_ABORT) return;
            if (FreshNow(a)) break;
            SimStep();
            if (DelayMs(1) == RC_ESC_ABORT) return;
        }
    }
}

} // namespace

void NodeCfgSetsResetState() {
    // The files and sets of the previous state are dropped, not freed: callers may still hold them.
    GLBL_NodeCfgCount = 0;
    StoreRecallBtnNamesAndTags = nullptr;
    GLBL_K9HWBtnNamesAndTags = nullptr;
    GLBL_K9ElbowBtnNamesAndTags = nullptr;
    GLBL_CL2BtnNamesAndTags = nullptr;
    GLBL_VantorArmBtnNamesAndTags = nullptr;
    GLBL_ScrNodeCfgSet = nullptr;
    GLBL_EEPROMNodeCfgSet = nullptr;
    GLBL_CurNodeCfgSet = nullptr;
    GLBL_RefNodeCfgSet = nullptr;
    GLBL_UIPgmSettings = nullptr;
    GLBL_UIPgmSettingsFile = nullptr;
    GLBL_SnglSiteVariant = 0;
    // Makes the next lookup with an index load the list again; until then NodeCfgIdxForPackets
    // answers K_NO_VALUE.
    gListLoadedOnce = false;
    gVantorArmFactoryFile = nullptr;
    gHandWristFactoryFile = nullptr;
    gElbowFactoryFile = nullptr;
    gFactorySet = nullptr;
    for (auto& name : gUIPgmNames)
        name = nullptr;
    ResetNodeCfgList();
}

// One entry point for several jobs, chosen by *index. A null index just binds the button-names
// files; a reload code loads the list and returns "FILE_LOADED"; an index in the list returns the
// full name, and one shifted by K_SHORT_NAME_OFFSET the short name. Any other negative value
// searches for name without regard to case and stores the position found in *index. A null return
// means failure or not found.
const char* NameTbl_NodeCfgRegs(int* index, const char* name) {
    // Handed over here rather than at start: every use of the list comes through this routine, and the
    // simulator must see the list from its first load on.
    if (GLBL_SimCalls.UseNodeCfgRegs) GLBL_SimCalls.UseNodeCfgRegs(NodeCfgRegForSim);
    BindButtonNameFiles();
    if (!index) return nullptr;
    const int code = *index;
    const bool reload = code <= K_NAMETBL_RELOAD_FROM_MODE && code >= K_NAMETBL_RELOAD_MODE_BASE - 15;
    if (!gListLoadedOnce || reload) {
        // A code of K_NAMETBL_RELOAD_MODE_BASE minus a mode carries that mode, so base - 3 loads
        // the list for mode 3 without asking the controller. The first load and
        // K_NAMETBL_RELOAD_FROM_MODE read the mode register instead.
        int mode = K_NAMETBL_RELOAD_MODE_BASE - code;
        if (!reload || code == K_NAMETBL_RELOAD_FROM_MODE) {
            mode = ReadModeRegister();
            // Leaving here keeps gListLoadedOnce clear if it was clear, so the next lookup asks
            // the controller again.
            if (mode < 0 || mode > 255) {
                ShowLostCommMessage(4090, K_CTRL_MODE_REG, -400);
                return nullptr;
            }
        }
        // Set before the load, so that a failing file is not read, and its message not shown, on
        // each later lookup. A reload code or a state reset is needed to try again.
        gListLoadedOnce = true;
        if (LoadNodeCfgList(mode) != 1) return nullptr;
        if (reload) return "FILE_LOADED";
    }
    const char* const* full = StoreRecallBtnNamesAndTags->FullTitles;
    if (code >= 0 && code < GLBL_NodeCfgCount) return full[code];
    if (code >= K_SHORT_NAME_OFFSET && code < K_SHORT_NAME_OFFSET + GLBL_NodeCfgCount)
        return StoreRecallBtnNamesAndTags->ShortTitles[code - K_SHORT_NAME_OFFSET];
    // An index beyond the list returns null with *index unchanged; the name search below is for
    // negative values.
    if (code >= 0) return nullptr;
    *index = K_NO_VALUE;
    if (!name) return nullptr;
    for (int i = 0; i < GLBL_NodeCfgCount; ++i)
        if (strcasecmp(name, full[i]) == 0) {
            *index = i;
            return full[i];
        }
    return nullptr;
}

// For names the program itself relies on: one missing from the list is treated as a fatal error.
// Use NodeCfgIdxForPackets where a missing name must be tolerated.
int GetNodeCfgIdxByName(const char* name) {
    const int index = ListIndexOf(name);
    if (index >= 0) return index;
    return Fatal(std::string("Unknown register name\n\"") + (name ? name : "") + "\"...", K_NO_VALUE);
}

// Builds the number of a display-location array from independent bits. A hand controller that is
// not external, with auto-cal on, gives 1 + 2 = 3; a Tactra-capable mode raises it to 7 and wrist
// availability 1 to 15. For an elbow controller the bits 2, 4 and 8 stay clear. The mode byte
// comes from the mirror, so it is as recent as the last packet that brought it.
int GetNodeCfgDspLocIdx(int autoCal) {
    const int modeByte = RegisterMirror[K_CTRL_MODE_REG];
    int number = 0;
    int autoCalOn = autoCal;
    // K_FRESH_READ asks for the current auto-cal state; another value is taken as the flag itself,
    // which lets a caller use the setting held in a set. The failure result -2 can arise just on
    // the first path.
    if (autoCal == K_FRESH_READ) {
        autoCalOn = GetAutoCalEnabled(K_FRESH_READ);
        if (autoCalOn == -2) return -2;
    }
    if (autoCalOn) number |= 1;
    const bool hand = GLBL_ActiveController != K_ELBOW_CONTROLLER;
    if (hand && GLBL_ControllerIsExternal == 0) number |= 2;
    if (hand && ModeIsTactraCapable(modeByte)) number |= 4;
    if (hand && GetWristAvailability(modeByte) == 1) number |= 8;
    const uint32_t sscmt = GetActiveDevCaps()->SingleSiteControlModeType;
    // Bit 16 marks a half-open span of control-mode types: K_SSCM_20021212 is inside it and
    // K_SSCM_20030311 is not.
    if (sscmt >= K_SSCM_20021212 && sscmt < K_SSCM_20030311) number |= 16;
    if (sscmt < K_SSCM_20090606) {
        // Below K_SSCM_20090606 bit 32 depends on the hand record; from that type on it follows
        // GLBL_SnglSiteVariant and can also be set for an elbow controller.
        if (hand && GLBL_HandDevCaps.SingleSiteControlModeType < K_SSCM_20030311) number |= 32;
    } else if (GLBL_SnglSiteVariant) {
        number |= 32;
    }
    return number;
}

// A number beyond the arrays the file supplied uses the last one: with 32 arrays, 40 becomes 31.
// The result points into the shared set and is no copy, so a write through it is seen by later
// users.
unsigned char* NodeCfgDspLocArray(int number) {
    if (!StoreRecallBtnNamesAndTags || !StoreRecallBtnNamesAndTags->DispLocArrays) return nullptr;
    const int n = std::clamp(number, 0, StoreRecallBtnNamesAndTags->NmbrOfDspLocArys - 1);
    return StoreRecallBtnNamesAndTags->DispLocArrays[n];
}

// Makes the set fit the current list and fills it from the controller. Returns 1 when the whole
// range was read and -2 when three attempts failed, in which case the set may hold a mixture of
// new and older values.
int AcquireNodeCfgSet(MEMBLK** set, const char* name, const char* message) {
    if (!set) return Fatal("AcquireNodeCfgSet: NULL POINTER!", -2);
    // Called without an index this binds the files and creates the names object that ListNames
    // reads, but loads no list.
    NameTbl_NodeCfgRegs(nullptr, nullptr);
    if (!ListNames()) return -2;
    if (!gListLoadedOnce) {
        // An ordinary index is enough to trigger the first load; the name returned is not needed.
        // It has to happen before CreateOrRebind, which takes the range from the list's length.
        int probe = 0;
        NameTbl_NodeCfgRegs(&probe, nullptr);
    }
    CreateOrRebind(set, name);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (ConnectNodeCfgToMemBlk(*set, K_CFG_FILL_FROM_CONTROLLER) == 1) return 1;
        // The first failure is retried silently. The second shows the message and re-establishes
        // the link, leaving one last attempt.
        if (attempt == 1 && message) {
            DelayMs(10);
            ShowTimed(message, 1000);
            ReestablishLink();
        }
    }
    return -2;
}

int AcquireScrNodeCfgSet() {
    return AcquireNodeCfgSet(&GLBL_ScrNodeCfgSet, "MEMBLK_SCR_NODE_CONFIG",
                             "(1) Cannot access the control system!");
}

int AcquireCurNodeCfgSet() {
    return AcquireNodeCfgSet(&GLBL_CurNodeCfgSet, "MEMBLK_CUR_NODE_CONFIG",
                             "(2) Cannot access the control system!");
}

int AcquireRefNodeCfgSet() {
    // A reference set already held for this controller and system is kept as it was read, so later
    // changes in the controller do not alter it. The screen and current sets are read again on
    // each call.
    if (GLBL_RefNodeCfgSet && !MemBlkContextDiffers(GLBL_RefNodeCfgSet)) return 1;
    return AcquireNodeCfgSet(&GLBL_RefNodeCfgSet, "MEMBLK_REF_NODE_CONFIG",
                             "(3) Cannot access the control system!");
}

// Waits for the set to arrive by packet instead of reading registers. It clears Flag, requests the
// block and pumps the receiver; the packet copy fills the set and raises Flag. Returns 1 once that
// is seen, and -2 on Escape, an exit request or when the attempts run out.
int AcquireEEPROMNodeCfgSet() {
    NameTbl_NodeCfgRegs(nullptr, nullptr);
    if (!gListLoadedOnce) {
        int probe = 0;
        NameTbl_NodeCfgRegs(&probe, nullptr);
    }
    if (!ListNames()) return -2;
    CreateOrRebind(&GLBL_EEPROMNodeCfgSet, "MEMBLK_EEPROM_NODE_CONFIG");
    GLBL_EEPROMNodeCfgSet->Flag = 0;
    for (int attempt = 1; attempt <= 32000; ++attempt) {
        if (PollFormKey(K_VK_ESCAPE, GLBL_KeyPollForm)) return -2;
        RequestEEPROMCfgBlock();
        ReceivePump();
        if (GLBL_ExitRequested) return -2;
        // One request is given up to 300 polls with a 1 ms pause each, so roughly a third of a
        // second, before the link is re-established and the block is requested again.
        for (int poll = 0; poll < 300; ++poll) {
            ReceivePump();
            if (GLBL_ExitRequested) return -2;
            if (GLBL_EEPROMNodeCfgSet->Flag == K_EEPROM_SET_FILLED) {
                // Zero switches the countdown below off, so after one success a later call is
                // limited by its attempts, Escape or an exit request.
                GLBL_CommLostCountdown = 0;
                return 1;
            }
            DelayMs(1);
        }
        DelayMs(10);
        ShowTimed(LostCommMessageText(60, -1, 0), 1000);
        ReestablishLink();
        // Starting from 20, the nineteenth failed round brings the counter to 1 and gives up. A
        // counter that is already 0 is not decremented and never reaches that exit.
        if (GLBL_CommLostCountdown > 0) --GLBL_CommLostCountdown;
        if (GLBL_CommLostCountdown == 1) {
            ShowLostCommMessage(4000, -1, 0);
            return -2;
        }
        if (attempt % 16 == 0) {
            DelayMs(10);
            ShowTimed(LostCommMessageText(70, -1, 0), 1000);
            ReestablishLink();
        }
    }
    return -2;
}

// Copies the configuration part of a received packet into a set, creating or rebinding the set
// first if needed. Bytes 37 to 54 hold the first 18 values in both forms; a framed packet adds the
// expansion's length in byte 55, its kind in byte 56 and its data from byte 57. No length is
// passed, so the caller must hand over a complete packet. Returns 1 when copied and 0 when
// refused.
int CopyEEPROM_FastPktDataToCfgBlk(const unsigned char* data, int code, MEMBLK** set) {
    if (!set) return Fatal("CopyEEPROM_FastPktDataToCfgBlk: NULL POINTER!", 0);
    if (!data || (code != K_EEPROM_COPY_LEGACY && code != K_EEPROM_COPY_FRAMED)) return 0;
    if (!ListNames()) NameTbl_NodeCfgRegs(nullptr, nullptr);
    if (!*set || MemBlkContextDiffers(*set)) {
        ConstructMemBlock(set, K_NODE_CFG_MAX, ListNames(), *set ? "" : "MEMBLK_EEPROM_NODE_CONFIG");
        (*set)->ControllerContext = GLBL_ActiveController;
        (*set)->SystemContext = GLBL_ControlSystem;
    }
    MEMBLK* s = *set;
    const int size = std::min(s->size, K_NODE_CFG_MAX);
    if (code == K_EEPROM_COPY_LEGACY) {
        // The legacy form has no values past the first 18, nor past the end of the list. Those
        // become K_NO_VALUE, which a later write to the controller skips.
        for (int i = 0; i < size; ++i)
            s->mem[i] = i < 18 && i < GLBL_NodeCfgCount ? data[37 + i] : K_NO_VALUE;
        s->Flag = K_EEPROM_SET_FILLED;
        return 1;
    }
    // A frame whose expansion cannot be read is refused whole, before it changes the set.
    const int count = data[55];
    const int kind = data[56];
    // The kind is checked here as well as in the expansion routine because the loop below already
    // overwrites the set.
    if (kind != 0 && kind != 1) return 0;
    for (int i = 0; i < size; ++i)
        s->mem[i] = i < 18 ? data[37 + i] : K_NO_VALUE;
    if (CopyEEPROM_ExpFastPktDataToCfgBlk(data + 57, kind, count, s) != 1) return 0;
    // Raised after the values are in place, since a waiting reader takes Flag as the sign that the
    // set is complete.
    s->Flag = K_EEPROM_SET_FILLED;
    return 1;
}

int CopyEEPROM_ExpFastPktDataToCfgBlk(const unsigned char* expansion, int kind, int count, MEMBLK* set) {
    if (!expansion || !set || !set->mem) return 0;
    // The expansion continues at index 18. The smallest of list length, array limit and set size
    // bounds it, so surplus data is ignored however large the count is.
    const int end = std::min({GLBL_NodeCfgCount, K_NODE_CFG_MAX, set->size});
    if (kind == 0) {
        for (int j = 0; j < count && 18 + j < end; ++j)
            set->mem[18 + j] = expansion[j];
        return 1;
    }
    if (kind == 1) {
        // Here count is in bytes, two to a value with the high byte first: bytes 1 and 44 give
        // 300. With an odd count the last byte is dropped, so 5 bytes give two values.
        for (int j = 0; j < count / 2 && 18 + j < end; ++j)
            set->mem[18 + j] = expansion[2 * j] * 256 + expansion[2 * j + 1];
        return 1;
    }
    // The frame came from outside: an expansion of an unknown kind is refused rather than ending the program.
    return 0;
}

int GetAutoCalFlagsFromCfgBlk(const MEMBLK* set) {
    if (!set) return 0;
    // Looked up on every call: the list (and so the indexes) changes with the active controller.
    const int pwrUp = ListIndexOf("PwrUpAutoCalEnabled");
    const int other = ListIndexOf(GLBL_ActiveController == K_ELBOW_CONTROLLER ? "LockBtnAutoCalEnabled"
                                                                              : "HandSwAutoCalEnabled");
    return ValueAt(set, pwrUp) != 0 || ValueAt(set, other) != 0 ? 1 : 0;
}

// Transfers the set's index range one register at a time, in the direction given. Returns 1 when
// the whole range was transferred, -2 on a communication failure and K_END_PROGRAM after a fatal
// error. A failure part way is not undone: a fill leaves the entries already read in the set, and
// a write leaves the registers already written in the controller.
int ConnectNodeCfgToMemBlk(MEMBLK* set, int direction) {
    if (!set || !set->mem) return -2;
    // Old bytes in the port and old fresh bits must both go, or a value that arrived before this
    // transfer could pass for a current one. The port is left alone when the simulator answers.
    if (!SimulatorAnswers()) CommPortFlushRx(GLBL_CommPortIdx);
    ClearAllFreshBits();
    int first = 0, last = 0;
    FirstLast(set, &first, &last);
    // The auto-cal flags are taken from the set itself, not from the controller, so the values
    // about to be written help decide which entries the write skips.
    const int number = GetNodeCfgDspLocIdx(GetAutoCalFlagsFromCfgBlk(set));
    if (number == -2) return -2;
    unsigned char* locations = NodeCfgDspLocArray(number);
    if (direction == K_CFG_FILL_FROM_CONTROLLER) {
        RequestSetRanges(first, last);
        for (int i = first; i <= last; ++i) {
            if (i >= set->size) return Fatal("C4X2J8 ConnectNodeCfgToMemBlk: Size mis-match!", K_END_PROGRAM);
            const NODE_CFG_REG& r = GLBL_NodeCfgRegs[i];
            // An entry without a node address has nothing to read; 0 keeps it from looking like a
            // value never filled in.
            if (!IsNodeAddr(r.address)) {
                set->mem[i] = 0;
                continue;
            }
            int value = 0;
            AskAheadOnRovingStream(r.address, r.dataType == K_NODE_CFG_DATA_WORD ? 2 : 1);
            if (r.dataType == K_NODE_CFG_DATA_BYTE || r.dataType == K_NODE_CFG_DATA_WORD) {
                // A negative width makes the transaction a read of one or two bytes; the write
                // branch below passes 1 or 2.
                const int width = r.dataType == K_NODE_CFG_DATA_BYTE ? -1 : -2;
                if (WriteRegisterVerified(&value, 0, width, r.address, K_TXN_POLLS, K_TXN_TRIES) != 1)
                    return -2;
            } else {
                // Operation -1 reads the bit, while 0 and 1 write it. A set bit is stored as 255,
                // the same form TestCfgBlkSync gives it, so the two compare equal.
                const int bit = SetOrGetRegBit(-1, r.hiBit, r.address, K_TXN_POLLS, K_TXN_TRIES);
                if (bit < 0) return -2;
                value = bit ? 255 : 0;
            }
            set->mem[i] = value;
        }
        return 1;
    }
    if (direction != K_CFG_WRITE_TO_CONTROLLER) return -2;
    for (int i = last; i >= first; --i) {
        if (i >= set->size) return Fatal("B3W2A7 ConnectNodeCfgToMemBlk: Size mis-match!", K_END_PROGRAM);
        // Entry 7 has its display location decided late, from the live mode and direction flags.
        // This must come before the K_DSPLOC_NONE test below, which reads the location it may
        // change.
        if (i == 7 && GLBL_HandDevCaps.SingleSiteControlModeType >= K_SSCM_20090606 && locations) {
            const int modeByte = ReadModeRegister();
            if (modeByte < 0 || modeByte > 255)
                return Fatal(LostCommMessageText(430, K_CTRL_MODE_REG, -400), K_END_PROGRAM);
            // The low four bits carry the mode: a mode byte of 40 gives 8.
            const int mode = modeByte & 15;
            if (mode == 8 || mode == 9) {
                const int flags = ReadRegisterWith(K_ALT_DIR_FLAGS_REG, K_READ_RECENT_CANCELLABLE);
                if (flags < 0 || flags > 255) return -2;
                if (flags == 1 || flags == 254) locations[7] = 18;
            }
        }
        // An entry with no place on the display for this configuration is not written, so the
        // controller keeps its present value.
        if (locations && locations[i] == K_DSPLOC_NONE) continue;
        const NODE_CFG_REG& r = GLBL_NodeCfgRegs[i];
        if (!IsNodeAddr(r.address)) continue;
        const int value = set->mem[i];
        // A value the set never held is not a setting: writing it would put 0 into the controller.
        if (value == K_NO_VALUE) continue;
        int readBack = 0;
        if (r.dataType == K_NODE_CFG_DATA_BYTE) {
            int result = -2;
            // A byte gets up to 8 rounds of 5 tries each before the transfer fails; words and bits
            // get a single call.
            for (int attempt = 0; attempt < 8 && result != 1; ++attempt)
                result = WriteRegisterVerified(&readBack, value, 1, r.address, 500, 5);
            if (result != 1) return -2;
        } else if (r.dataType == K_NODE_CFG_DATA_WORD) {
            if (WriteRegisterVerified(&readBack, value, 2, r.address, K_TXN_POLLS, K_TXN_TRIES) != 1)
                return -2;
        } else if (SetOrGetRegBit(value ? 1 : 0, r.hiBit, r.address, K_TXN_POLLS, K_TXN_TRIES) < 0) {
            return -2;
        }
    }
    return 1;
}

// Writes a set to the controller and retries for a long time. Each attempt starts the range again,
// so registers that were already accepted are written once more. Returns 1 when one attempt went
// through whole, otherwise -2.
int ProgramNodeCfgSet(MEMBLK** set, const char* name, const char* message) {
    if (!set) return -2;
    if (!*set) {
        NameTbl_NodeCfgRegs(nullptr, nullptr);
        ConstructMemBlock(set, K_NODE_CFG_MAX, ListNames(), name);
    }
    for (int attempt = 0; attempt < 300; ++attempt) {
        const int r = ConnectNodeCfgToMemBlk(*set, K_CFG_WRITE_TO_CONTROLLER);
        if (r == 1) return 1;
        // A fatal error or an exit request ends the retries at once, before a message is shown or
        // the link is touched.
        if (r == K_END_PROGRAM || GLBL_ExitRequested) return -2;
        if (message) {
            ShowTimed(message, 1500);
            ShowTimed(LostCommMessageText(100, -1, 0), 1500);
        }
        ReestablishLink();
        // Over 300 failed attempts these pauses alone add up to 57 seconds.
        DelayMs(190);
    }
    return -2;
}

int NullifyNodeCfgSet(MEMBLK** set) {
    if (!set) return Fatal("NullifyNodeCfgSet: NULL POINTER!", -2);
    if (!*set) {
        NameTbl_NodeCfgRegs(nullptr, nullptr);
        ConstructMemBlock(set, K_NODE_CFG_MAX, ListNames(), "NULLIFIED_CONFIG_GROUP");
    }
    NullifyMemBlockValues(*set);
    return 1;
}

// Selects which entries later transfers and comparisons cover, and returns how many that is. With
// 30 entries loaded, K_CFG_RANGE_WHOLE_LIST gives 0..29 and returns 30, while 12 gives 12..12 and
// returns 1. A null set returns -2 and a value outside the range is fatal.
int SetCfgMemBlkIdxRange(MEMBLK* set, int rangeSpec) {
    if (!set) {
        NullArgumentError("SetCfgMemBlkIdxRange", "CfgMemBlk");
        return -2;
    }
    if (rangeSpec == K_CFG_RANGE_WHOLE_LIST) {
        if (GLBL_NodeCfgCount > K_NODE_CFG_MAX) {
            set->sridx = 0;
            set->srjdx = K_NODE_CFG_MAX - 1;
            return Fatal("SetCfgMemBlkIdxRange: MEMBLK not large enough!", 0);
        }
        set->sridx = 0;
        set->srjdx = GLBL_NodeCfgCount - 1;
        return GLBL_NodeCfgCount;
    }
    if (rangeSpec >= 1 && rangeSpec < GLBL_NodeCfgCount) {
        set->sridx = rangeSpec;
        set->srjdx = rangeSpec;
        return 1;
    }
    set->sridx = K_NODE_CFG_MAX - 1;
    set->srjdx = K_NODE_CFG_MAX - 1;
    return Fatal("SetCfgMemBlkIdxRange: RangeSpec value is outside legal range!", 0);
}

// Compares the set with the register mirror without asking the controller, so the answer is as
// current as the mirror. Returns 1 if any entry differs; with K_CFG_SYNC_COPY the set is updated
// on the way, yet the result still reports the difference found before the copy.
int TestCfgBlkSync(MEMBLK* set, int mode) {
    if (!set || !set->mem) return 0;
    int first = 0, last = 0;
    FirstLast(set, &first, &last);
    if (last > 47) return Fatal("J7Y5R3 TestCfgBlkSync: Size mis-match!", 0);
    int differs = 0;
    for (int i = first; i <= last; ++i) {
        if (i >= set->size) return Fatal("C4F7H9 TestCfgBlkSync: Size mis-match!", 0);
        const NODE_CFG_REG& r = GLBL_NodeCfgRegs[i];
        if (!IsNodeAddr(r.address)) continue;
        int value = 0;
        unsigned char bytes[2] = {0, 0};
        if (r.dataType == K_NODE_CFG_DATA_BYTE) {
            GetMirrorBytes(r.address, RegisterMirror, 1, bytes);
            value = bytes[0];
        } else if (r.dataType == K_NODE_CFG_DATA_WORD) {
            GetMirrorBytes(r.address, RegisterMirror, 2, bytes);
            // The high byte comes first, as in the EEPROM expansion: 1 and 44 make 300.
            value = bytes[0] * 256 + bytes[1];
        } else {
            value = TestMirrorBit(r.address, r.hiBit, RegisterMirror) ? 255 : 0;
        }
        if (set->mem[i] != value) {
            differs = 1;
            if (mode == K_CFG_SYNC_COPY) set->mem[i] = value;
        }
    }
    return differs;
}

// The mode in the set's id picks the direction. 'W' fills the set from the controller and saves it
// to the file; any other mode reads the file, writes the set to the controller and stores it in
// EEPROM. Returns 1 on success; a failing step ends the sequence, so a file that cannot be read
// changes nothing in the controller.
int StoreOrRecallNodeCfgSet(MEMBLK* set, TEXT_FILE_PACK* file) {
    if (!set || !set->id || !file) return -2;
    char serialText[64];
    const int serial = ReadSettingsFileSerialNumber(file->FileName.c_str(), serialText, sizeof serialText);
    // The file's serial number chooses the format for reading and writing alike, so a file keeps
    // the format it already has.
    const bool tagged = serial >= K_TAGGED_VALUES_SERIAL;
    if (set->id->Mode == 'W') {
        const int filled = ConnectNodeCfgToMemBlk(set, K_CFG_FILL_FROM_CONTROLLER);
        if (filled != 1) return filled;
        if (tagged) return WriteCfgBlkToTaggedValuesFile(set, file->FileName.c_str());
        return RememberObjSettings(set, file);
    }
    const int read =
        tagged ? ReadCfgBlkFromTaggedValuesFile(set, file->FileName.c_str()) : RememberObjSettings(set, file);
    if (read != 1) return read;
    // Only a set that reached the controller whole may be made permanent there.
    if (ConnectNodeCfgToMemBlk(set, K_CFG_WRITE_TO_CONTROLLER) != 1) return -2;
    if (CmdStoreCfgToEEPROM() != 1) return -2;
    return 1;
}

// Reads the program settings for mode 'R' and writes them for any other mode. The first call
// creates the file pack and a block holding the defaults; a missing file is first written with the
// defaults, so a read that follows finds something.
int RememberUIPgmConfigSettings(int mode) {
    if (!GLBL_UIPgmSettingsFile)
        ConstructTextFilePack(&GLBL_UIPgmSettingsFile, "UIPGMConfigSettingsFile", K_UIPGM_SETTINGS_FILE,
                              "rb+");
    if (!GLBL_UIPgmSettings) {
        for (int i = 0; i < K_UIPGM_SETTING_COUNT; ++i) {
            int index = i;
            gUIPgmNames[i] = NameTbl_UIPgmSettings(&index, nullptr);
        }
        ConstructMemBlock(&GLBL_UIPgmSettings, K_UIPGM_SETTING_COUNT, gUIPgmNames,
                          "UI_PROGRAM_CONFIG_SETTINGS");
        std::copy(std::begin(K_UI_PGM_DEFAULTS), std::end(K_UI_PGM_DEFAULTS), GLBL_UIPgmSettings->mem);
        GLBL_UIPgmSettings->sridx = 0;
        GLBL_UIPgmSettings->srjdx = K_UIPGM_SETTING_COUNT - 1;
    }
    if (!TFPfileExists(GLBL_UIPgmSettingsFile)) {
        // The defaults pass through the live block to reach the new file. Without saving and
        // restoring the current values, a write request on a missing file would save the defaults
        // in place of what the caller had set.
        int current[K_UIPGM_SETTING_COUNT];
        std::copy_n(GLBL_UIPgmSettings->mem, K_UIPGM_SETTING_COUNT, current);
        std::copy(std::begin(K_UI_PGM_DEFAULTS), std::end(K_UI_PGM_DEFAULTS), GLBL_UIPgmSettings->mem);
        GLBL_UIPgmSettings->id->Mode = 'W';
        const int written = RememberObjSettings(GLBL_UIPgmSettings, GLBL_UIPgmSettingsFile);
        std::copy_n(current, K_UIPGM_SETTING_COUNT, GLBL_UIPgmSettings->mem);
        if (written != 1) return written;
    }
    GLBL_UIPgmSettings->id->Mode = mode == 'R' ? 'R' : 'W';
    return RememberObjSettings(GLBL_UIPgmSettings, GLBL_UIPgmSettingsFile);
}

namespace {

// stat follows symbolic links, so a link to a regular file counts as one.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first of "<name>.damaged", "<name>.damaged2", ... that is not taken.
std::string FreeAsideName(const std::string& path) {
    std::string aside = path + ".damaged";
    for (int n = 2; n < 1000 && ::access(aside.c_str(), F_OK) == 0; ++n)
        aside = path + ".damaged" + std::to_string(n);
    return aside;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Returns 1 when the settings were read whole and K_UIPGM_FILE_RECOVERED when an unreadable file
// was set aside and a new one written. Otherwise it returns the failure. The two strings are
// filled just on recovery, with file names that have no folder part.
int LoadUIPgmConfigSettingsAtStart(std::string* damagedName, std::string* keptAs) {
    const int read = RememberUIPgmConfigSettings('R');
    bool whole = read == 1;
    // A read can succeed and still leave a setting without a value; such a file counts as not
    // whole.
    for (int i = 0; whole && i < K_UIPGM_SETTING_COUNT; ++i)
        whole = GLBL_UIPgmSettings->mem[i] != K_NO_VALUE;
    if (whole) return 1;
    // Only a file that opened and read as something else is damaged; a folder in its place or a file
    // the program may not read is a failure to access it.
    const std::string path = ResolveDataFilePath(K_UIPGM_SETTINGS_FILE);
    // A read that returned 1 but lacked a setting is reported as K_NO_VALUE here, so that 1 keeps
    // meaning a complete set.
    if ((read != 1 && read != K_NO_VALUE) || !IsRegularFile(path) || ::access(path.c_str(), R_OK) != 0)
        return read == 1 ? K_NO_VALUE : read;
    const std::string aside = FreeAsideName(path);
    // Renaming keeps the old contents and also makes the file missing, which is what leads the
    // next call to write the defaults. If the rename fails, the file is left as it is.
    if (::rename(path.c_str(), aside.c_str()) != 0) return read == 1 ? K_NO_VALUE : read;
    // Written as for a missing file: the defaults, then read back.
    if (RememberUIPgmConfigSettings('R') != 1) return -2;
    if (damagedName) *damagedName = BaseName(path);
    if (keptAs) *keptAs = BaseName(aside);
    return K_UIPGM_FILE_RECOVERED;
}

// Also answers K_NO_VALUE before the settings have been loaded for the first time.
int UIPgmSetting(int index) {
    if (!GLBL_UIPgmSettings || index < 0 || index >= K_UIPGM_SETTING_COUNT) return K_NO_VALUE;
    return GLBL_UIPgmSettings->mem[index];
}

// Loads the factory set for the current mode from its file, writes it to the controller and makes
// it permanent there. The register list is reloaded first, because the set's names and range must
// match the mode in force. Returns 1 on success, else -2.
int RestoreFactoryDefaultSettings() {
    // The three packs are created together and cleared together, so testing one of them covers all
    // three.
    if (!gHandWristFactoryFile) {
        ConstructTextFilePack(&gVantorArmFactoryFile, "VantorArmFactoryDefaultSettingsFile", "VANARM00.INF",
                              "rb");
        ConstructTextFilePack(&gHandWristFactoryFile, "HandWristFactoryDefaultSettingsFile", "CFGSET00.INF",
                              "rb");
        ConstructTextFilePack(&gElbowFactoryFile, "ElbowFactoryDefaultSettingsFile", "LBWSET00.INF", "rb");
    }
    ResetAfterModeChange();
    DisableAutoCal();
    int reload = K_NAMETBL_RELOAD_FROM_MODE;
    NameTbl_NodeCfgRegs(&reload, nullptr);
    if (!ListNames()) return -2;
    if (!gFactorySet) ConstructMemBlock(&gFactorySet, K_NODE_CFG_MAX, ListNames(), "");
    // The set is kept between calls while the list may change length, so its range is renewed each
    // time.
    gFactorySet->sridx = 0;
    gFactorySet->srjdx = GLBL_NodeCfgCount - 1;
    unsigned char modeByte = 0;
    const int mode = GetMirrorBytes(K_CTRL_MODE_REG, RegisterMirror, 1, &modeByte);
    if (mode < 0 || mode > 255) {
        ShowLostCommMessage(130, K_CTRL_MODE_REG, -400);
        return -2;
    }
    std::string paragraph;
    if (ConfigSetParagraphName(&paragraph, mode & 15) != 1) return -2;
    ConstructObjIdPack(&gFactorySet->id, nullptr, paragraph.c_str());
    // Reading mode sends StoreOrRecallNodeCfgSet from the file to the controller and on to EEPROM.
    gFactorySet->id->Mode = 'R';
    // The elbow test comes first, so an elbow controller gets the elbow file whichever control
    // system is in use.
    TEXT_FILE_PACK* file = GLBL_ActiveController == K_ELBOW_CONTROLLER      ? gElbowFactoryFile
                           : GLBL_ControlSystem == K_CTRL_SYSTEM_VANTOR_ARM ? gVantorArmFactoryFile
                                                                            : gHandWristFactoryFile;
    if (StoreOrRecallNodeCfgSet(gFactorySet, file) != 1) {
        ShowLostCommMessage(4160, -1, 0);
        return -2;
    }
    return 1;
}

// With an alternate text, a nonzero flag shows it and a zero flag shows text; an index outside the
// list uses flag 0. Without flags or an alternate text the caption comes from CfgListFlag2Str.
const char* CfgFlagBtnCaption(const int* flags, int index, const char* text, const char* alternateText) {
    if (!flags) return CfgListFlag2Str(flags, index);
    if (alternateText && *alternateText) {
        const int i = IsNodeCfgIdx(index) ? index : 0;
        return flags[i] ? alternateText : (text ? text : "");
    }
    return CfgListFlag2Str(flags, index);
}

// The link to AcquireEEPROMNodeCfgSet, which polls the Flag of this same global set.
int CopyEEPROMPacketToEEPROMSet(const unsigned char* data, int code) {
    return CopyEEPROM_FastPktDataToCfgBlk(data, code, &GLBL_EEPROMNodeCfgSet);
}

int NodeCfgIdxForPackets(const char* name) {
    // The packet builders and decoders look names up in the list in use; they must not make the
    // first load (which asks the controller for its mode) from inside the receive path.
    if (!gListLoadedOnce) return K_NO_VALUE;
    int index = -1;
    NameTbl_NodeCfgRegs(&index, name);
    return index;
}

// A copy taken at the moment of the call; comparing it with a later one shows whether the
// controller, the system or the list length has changed.
NODE_CFG_CONTEXT CurrentNodeCfgContext() {
    return NODE_CFG_CONTEXT{GLBL_ActiveController, GLBL_ControlSystem, GLBL_NodeCfgCount};
}
