// Least forms of routines that other screens will provide; the store-and-recall screens link against them.
#include "screenkit/CSRC_StoreRecallStubs.h"

#include "runtime/CSRC_KeyQueue.h"

int RunAuxOptionChooser(int op, int x, int y, const std::vector<std::pair<std::string, int>>& options) {
    // Until the chooser is drawn: Enter takes the first option, any other key the second, nothing waits.
    static std::vector<std::pair<std::string, int>> held;
    if (op == -2013) {
        held = options;
        return 180;
    }
    const int key = GetKeyFromQueue();
    if (key == 0 || key == -32767 || held.empty()) return 180;
    if (key == 0x1C0D) return held[0].second;
    return held.size() > 1 ? held[1].second : held[0].second;
}

int SnglSiteScreenFirstFlagSet() {
    return 0;
}
