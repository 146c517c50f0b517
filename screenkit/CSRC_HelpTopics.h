// Context help of the controller screens and the set-up wizard: one topic table per control system maps
// a screen's topic name to the context number its help file is opened at.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct HelpTopicEntry {
    const char* topic; // compared byte for byte, letter case included
    int32_t context;
};

// The context number of a topic name in one system's table; 1 (the technical-support topic) for a name
// the table does not hold, the empty name and no name included.
int32_t VantorHelpTopicContext(const char* topic);
int32_t CorlanHelpTopicContext(const char* topic);
int32_t K9HelpTopicContext(const char* topic);

// The rows of a control system's table (the arm system's for any other value), in table order.
std::span<const HelpTopicEntry> HelpTopicTableOfSystem(int controlSystem);

// The help file of a control system (the combined arm's, the hand/wrist system's, the arm system's for
// any other value) and the context of the topic in that system's table.
const std::string& HelpFilePathOfSystem(int controlSystem);
int32_t HelpTopicContextOfSystem(int controlSystem, const char* topic);

// Makes the control system's help file the application's and opens it at the topic; the result of the
// help viewer, which the screens do not check.
int OpenScreenHelpTopic(int controlSystem, const char* topic);
