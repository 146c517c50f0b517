// The readable source of the screen objects file "OBJECTS.STG" (tools/screen_objects.txt): read by the
// data-file generator, which writes each paragraph with the program's own record writers, and by the test
// that checks the shipped file against it.
//
// Source format: '#' starts a comment line. A paragraph begins with "[TYPE NAME]" or "[TYPE NAME : BASE]"
// (TYPE is BUTTON or BAR_GRAPH_BOX; BASE an earlier paragraph of the same type whose keys are taken
// first); its lines are "Key = value" with an integer or a text in double quotes. Keys that a paragraph
// does not give keep the defaults of a newly constructed record.
#pragma once

#include "screenkit/CSRC_BarGraphBoxes.h"
#include "screenkit/CSRC_DrawnButtons.h"

#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace screenobjsrc {

struct PARAGRAPH {
    std::string type; // "BUTTON" or "BAR_GRAPH_BOX"
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys; // in source order, bases first
    int line = 0;
};

struct SOURCE {
    std::vector<PARAGRAPH> paragraphs;
    std::string error; // the first problem found, with its line; empty when the source is sound
};

inline std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

inline SOURCE LoadSource(const std::string& path) {
    SOURCE src;
    std::ifstream in(path);
    if (!in) {
        src.error = "cannot read " + path;
        return src;
    }
    std::map<std::string, size_t> byName;
    std::string line;
    int number = 0;
    PARAGRAPH* current = nullptr;
    auto fail = [&](const std::string& what) {
        if (src.error.empty()) src.error = "line " + std::to_string(number) + ": " + what;
    };
    while (std::getline(in, line)) {
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') {
                fail("unclosed paragraph header");
                continue;
            }
            std::string head = Trim(line.substr(1, line.size() - 2));
            std::string base;
            if (const size_t colon = head.find(':'); colon != std::string::npos) {
                base = Trim(head.substr(colon + 1));
                head = Trim(head.substr(0, colon));
            }
            const size_t space = head.find_first_of(" \t");
            PARAGRAPH p;
            p.line = number;
            p.type = Trim(head.substr(0, space));
            p.name = space == std::string::npos ? "" : Trim(head.substr(space));
            if ((p.type != "BUTTON" && p.type != "BAR_GRAPH_BOX") || p.name.empty())
                fail("bad header " + line);
            if (byName.count(p.name)) fail("second paragraph " + p.name);
            if (!base.empty()) {
                const auto it = byName.find(base);
                if (it == byName.end() || src.paragraphs[it->second].type != p.type)
                    fail("unknown base " + base);
                else
                    p.keys = src.paragraphs[it->second].keys;
            }
            byName[p.name] = src.paragraphs.size();
            src.paragraphs.push_back(p);
            current = &src.paragraphs.back();
            continue;
        }
        const size_t eq = line.find('=');
        if (current == nullptr || eq == std::string::npos) {
            fail("key outside a paragraph or without '='");
            continue;
        }
        current->keys.emplace_back(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
    return src;
}

// Member tables: the stored keys of each record type and the field each one sets.
inline const std::map<std::string, int BUTTON::*>& ButtonIntKeys() {
    static const std::map<std::string, int BUTTON::*> keys = {
        {"BT_LineCount", &BUTTON::BT_LineCount},
        {"bval", &BUTTON::bval},
        {"btext_color", &BUTTON::btext_color},
        {"btext_color2", &BUTTON::btext_color2},
        {"btext_font", &BUTTON::btext_font},
        {"btext_dir", &BUTTON::btext_dir},
        {"btext_size", &BUTTON::btext_size},
        {"TLXploc", &BUTTON::TLXploc},
        {"TLYploc", &BUTTON::TLYploc},
        {"TBhigh", &BUTTON::TBhigh},
        {"LRwide", &BUTTON::LRwide},
        {"CornerRadius", &BUTTON::CornerRadius},
        {"BackColor", &BUTTON::BackColor},
        {"BackColor0", &BUTTON::BackColor0},
        {"BackColor1", &BUTTON::BackColor1},
        {"FrameNormColor", &BUTTON::FrameNormColor},
        {"FrameHighColor", &BUTTON::FrameHighColor},
        {"FrameWidth", &BUTTON::FrameWidth},
        {"Shape", &BUTTON::Shape},
        {"PressCode", &BUTTON::PressCode},
        {"Tag", &BUTTON::Tag},
        {"Visible", &BUTTON::Visible},
        {"CanClick", &BUTTON::CanClick},
    };
    return keys;
}

inline const std::map<std::string, int BAR_GRAPH_BOX::*>& BoxIntKeys() {
    static const std::map<std::string, int BAR_GRAPH_BOX::*> keys = {
        {"TLXploc", &BAR_GRAPH_BOX::TLXploc},
        {"TLYploc", &BAR_GRAPH_BOX::TLYploc},
        {"TBhigh", &BAR_GRAPH_BOX::TBhigh},
        {"LRwide", &BAR_GRAPH_BOX::LRwide},
        {"FrameWidth", &BAR_GRAPH_BOX::FrameWidth},
        {"FrameNormColor", &BAR_GRAPH_BOX::FrameNormColor},
        {"FrameHighColor", &BAR_GRAPH_BOX::FrameHighColor},
        {"TickColor", &BAR_GRAPH_BOX::TickColor},
        {"TickLblColor", &BAR_GRAPH_BOX::TickLblColor},
        {"TickLength", &BAR_GRAPH_BOX::TickLength},
        {"TickLeftPlaces", &BAR_GRAPH_BOX::TickLeftPlaces},
        {"TickRightPlaces", &BAR_GRAPH_BOX::TickRightPlaces},
        {"Orient", &BAR_GRAPH_BOX::Orient},
        {"SigColor", &BAR_GRAPH_BOX::SigColor},
        {"SigColor2", &BAR_GRAPH_BOX::SigColor2},
        {"BackColor", &BAR_GRAPH_BOX::BackColor},
        {"FullScale", &BAR_GRAPH_BOX::FullScale},
        {"ZeroScale", &BAR_GRAPH_BOX::ZeroScale},
        {"TickSpansCount", &BAR_GRAPH_BOX::TickSpansCount},
        {"TickLblDivisor", &BAR_GRAPH_BOX::TickLblDivisor},
    };
    return keys;
}

inline bool ParseInt(const std::string& text, int* value) {
    try {
        size_t used = 0;
        const int v = std::stoi(text, &used, 0);
        if (used != text.size()) return false;
        *value = v;
        return true;
    } catch (...) {
        return false;
    }
}

// Applies the paragraph's keys to a record built with its type's defaults; the first bad key, or empty.
inline std::string ApplyKeys(const PARAGRAPH& p, BUTTON* b) {
    for (const auto& [key, value] : p.keys) {
        if (key == "btext" || key == "btext2") {
            if (value.size() < 2 || value.front() != '"' || value.back() != '"') return p.name + ": " + key;
            ReplaceButtonTextSlot(key == "btext" ? &b->btext : &b->btext2,
                                  value.substr(1, value.size() - 2).c_str());
            continue;
        }
        const auto it = ButtonIntKeys().find(key);
        int v = 0;
        if (it == ButtonIntKeys().end() || !ParseInt(value, &v)) return p.name + ": " + key;
        b->*(it->second) = v;
    }
    return {};
}

inline std::string ApplyKeys(const PARAGRAPH& p, BAR_GRAPH_BOX* box) {
    for (const auto& [key, value] : p.keys) {
        const auto it = BoxIntKeys().find(key);
        int v = 0;
        if (it == BoxIntKeys().end() || !ParseInt(value, &v)) return p.name + ": " + key;
        box->*(it->second) = v;
    }
    return {};
}

} // namespace screenobjsrc
