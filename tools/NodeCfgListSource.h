// The readable source of the node-configuration lists (tools/node_cfg_lists.txt) and of the capability
// records: read by the data-file generator and by the test that checks the shipped files against it.
#pragma once

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace nodecfgsrc {

// Turns the node-configuration text into named entry lists and button file records, and holds the
// capability records as a table in code. LoadSource walks the text line by line: Trim and Split
// cut up a line, ParseEntry makes an entry from its fields, and the most recent LIST line decides
// which list receives it. Lists can start as copies of earlier ones and then be edited, so the
// order of lines in the source matters. DisplayLocations then works on one finished list.
struct ENTRY {
    std::string full, shortName, target, shown;
    // -32767 stands for a default written as "-" in the source.
    int defaultValue = -32767;
};

struct BUTTON_FILE {
    std::string name, factory;
    // Filled in source order; when a FILE line has fewer than sixteen mode words, the remaining
    // places stay empty.
    std::array<std::string, 16> listOfMode;
};

struct SOURCE {
    std::map<std::string, std::vector<ENTRY>> lists;
    std::vector<BUTTON_FILE> files;
};

// Strips carriage returns too, so a source with CRLF line ends parses the same.
inline std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Empty parts in the middle are kept, but std::getline yields none after a final separator: "a||b"
// gives three parts, "a|" only one.
inline std::vector<std::string> Split(const std::string& s, char c) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, c))
        out.push_back(Trim(part));
    return out;
}

// Needs five fields: full name, short name, default, target, shown. With fewer, at() throws
// std::out_of_range, which also happens when the last field is blank; a default that is neither
// "-" nor a number makes std::stoi throw.
inline ENTRY ParseEntry(const std::vector<std::string>& f) {
    ENTRY e;
    e.full = f.at(0);
    e.shortName = f.at(1);
    e.defaultValue = f.at(2) == "-" ? -32767 : std::stoi(f.at(2));
    e.target = f.at(3);
    e.shown = f.at(4);
    return e;
}

// The source, or an empty one when the file cannot be read.
inline SOURCE LoadSource(const std::string& path) {
    SOURCE src;
    std::ifstream in(path);
    std::string line;
    // Null while no list is open, and entry lines are then skipped. The pointer survives later
    // insertions because std::map does not move its elements.
    std::vector<ENTRY>* list = nullptr;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "LIST") {
            std::string name, eq, base;
            words >> name >> eq >> base;
            list = &src.lists[name];
            // Copies the base as it stands here, so later edits to either list do not reach the
            // other. The base must come earlier, or at() throws. Without "=", a name seen before
            // is reopened and its entries are kept.
            if (eq == "=") *list = src.lists.at(base);
        } else if (first == "FILE") {
            BUTTON_FILE f;
            words >> f.name >> f.factory;
            for (auto& m : f.listOfMode)
                words >> m;
            src.files.push_back(f);
            // Closes the open list, so entry lines after a FILE line are ignored until the next
            // LIST.
            list = nullptr;
        } else if (list && line.find("->") != std::string::npos) {
            // Edits entries in place, keeping their position: "A -> B" changes just the full name,
            // while a right side containing "|" replaces the whole entry. Each entry with that
            // full name is changed.
            const std::string from = Trim(line.substr(0, line.find("->")));
            const std::string to = Trim(line.substr(line.find("->") + 2));
            for (auto& e : *list)
                if (e.full == from) {
                    if (to.find('|') != std::string::npos)
                        e = ParseEntry(Split(to, '|'));
                    else
                        e.full = to;
                }
        } else if (list) {
            list->push_back(ParseEntry(Split(line, '|')));
        }
    }
    return src;
}

// The display location of each entry for a display-location number: its place among the shown entries,
// or 130 when it is not shown.
inline std::vector<unsigned char> DisplayLocations(const std::vector<ENTRY>& list, int number) {
    std::vector<unsigned char> out;
    int place = 0;
    for (const auto& e : list) {
        // The number is a set of bits: 5 (1 + 4) shows "autocal" and "tactra" entries besides the
        // "always" ones. Any other word leaves the entry hidden.
        const bool shown = e.shown == "always" || (e.shown == "autocal" && (number & 1)) ||
                           (e.shown == "internal" && (number & 2)) || (e.shown == "tactra" && (number & 4)) ||
                           (e.shown == "wrist" && (number & 8));
        // The place advances for shown entries only: "always", "wrist", "tactra" with number 4
        // give 0, 130, 1. Places must stay below 130 to remain distinct from the hidden mark.
        out.push_back(shown ? static_cast<unsigned char>(place++) : 130);
    }
    return out;
}

// Capability records: one per firmware, keys as in "DEVCAPS.STG".
struct CAPS {
    // The records are filled by position, so the order of these members must match the rows below;
    // two swapped flags or numbers would still compile.
    const char* id;
    std::vector<int> modes; // supported control modes
    bool asymPwrSave, mbl, varBuzz, handSwAutoCal;
    unsigned sscmt, tactra, clasmo, tdif, commSys, fastWrist;
    const char* buttonNames;
    const char* addresses;
};

inline const std::vector<CAPS>& CapabilityRecords() {
    // The mode lists come before the records because each record copies one when the table is
    // built, on the first call.
    static const std::vector<int> K_HAND_MODES = {6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    static const std::vector<int> K_OLD_MODES = {6, 7, 9, 11, 14};
    static const std::vector<int> K_ELBOW_MODES_1_1_1 = {6, 7, 8, 9, 11, 14};
    static const std::vector<CAPS> K_RECORDS = {
        {"CORLAN2_X.85", K_OLD_MODES, false, false, false, false, 20030311u, 0u, 0u, 20040120u, 20031120u, 0u,
         "CL2BTNS.STG", "CL2EEADR.INI"},
        {"CORLAN2_X.86", K_HAND_MODES, true, false, false, true, 20040429u, 20050927u, 0u, 20050127u,
         20050301u, 20041108u, "CL2BTNS.STG", "CL2EEADR.INI"},
        {"CORLAN2_X.87", K_HAND_MODES, true, true, true, true, 20090606u, 20050927u, 20050928u, 20050127u,
         20051117u, 20051013u, "CL2BTNS.STG", "CL2EEADR.INI"},
        {"CORLAN2_X.88", K_HAND_MODES, true, true, true, true, 20100415u, 20050927u, 20050928u, 20050127u,
         20100415u, 20051013u, "CL2BTNS.STG", "CL2EEADR.INI"},
        {"K9HANDWRIST_V1.0.9", K_OLD_MODES, false, false, false, false, 20030506u, 0u, 0u, 20040120u,
         20040115u, 0u, "K9HWBTNS.STG", "K9HWEEAD.INI"},
        {"K9HANDWRIST_V1.1.0", K_HAND_MODES, true, true, false, true, 20040429u, 20050927u, 20050928u,
         20050127u, 20050301u, 20051013u, "K9HWBTNS.STG", "K9HWEEAD.INI"},
        {"K9HANDWRIST_V1.2.0", K_HAND_MODES, true, true, true, true, 20090606u, 20050927u, 20050928u,
         20050127u, 20051117u, 20051013u, "K9HWBTNS.STG", "K9HWEEAD.INI"},
        {"K9ELBOWCONTROL_V1.1.0", K_OLD_MODES, false, false, false, false, 20030311u, 0u, 0u, 20020515u,
         20031201u, 0u, "K9LBWBTN.STG", "K9LBEEAD.INI"},
        {"K9ELBOWCONTROL_V1.1.1", K_ELBOW_MODES_1_1_1, false, false, false, false, 20030506u, 0u, 0u,
         20020515u, 20040601u, 0u, "K9LBWBTN.STG", "K9LBEEAD.INI"},
        {"K9ELBOWCONTROL_V1.2.0", K_HAND_MODES, false, true, true, false, 20040429u, 0u, 0u, 20020515u,
         20051117u, 0u, "K9LBWBTN.STG", "K9LBEEAD.INI"},
        {"K9ELBOWCONTROL_V1.3.0", K_HAND_MODES, false, true, true, false, 20090606u, 0u, 0u, 20020515u,
         20100415u, 0u, "K9LBWBTN.STG", "K9LBEEAD.INI"},
        {"VANTORARM_X1.0.0", K_HAND_MODES, true, true, true, true, 20040429u, 20050927u, 20050928u, 20050127u,
         20050301u, 20051013u, "VANARMBT.STG", "VANAREEA.INI"},
        {"VANTORARM_X1.0.1", K_HAND_MODES, true, true, true, true, 20090606u, 20050927u, 20050928u, 20050127u,
         20051117u, 20051013u, "VANARMBT.STG", "VANAREEA.INI"},
        {"VANTORARM_X1.1.0", K_HAND_MODES, true, true, true, true, 20100415u, 20050927u, 20050928u, 20050127u,
         20100415u, 20051013u, "VANARMBT.STG", "VANAREEA.INI"},
    };
    // The table is static, so the reference stays valid after the call.
    return K_RECORDS;
}

} // namespace nodecfgsrc
