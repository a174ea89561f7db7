// The panel stack of one scene: the panel on top is the one the player sees and touches.
#pragma once
#include <vector>

#include "engine/object.h"
#include "panels/base_ui.h"

namespace pf {

class StackUI {
public:
    // Hides the panel on top (if any), puts `panel` on top and calls its Push.
    void Push(IPanelUI* panel);
    // Takes the top panel off, calls its Pop and Show on the new top, and returns it. With fewer
    // than two panels nothing happens and null is returned: the first panel is never popped.
    IPanelUI* Pop();
    // The top panel, or null on an empty stack.
    IPanelUI* Peek() const;
    int Count() const { return static_cast<int>(_stack.size()); }

private:
    struct Entry {
        IPanelUI* panel = nullptr;
        RefBase alive;    // the panel's component; a destroyed panel is skipped, never called
        bool isObject = false;
        IPanelUI* get() const;
    };
    std::vector<Entry> _stack;
};

}  // namespace pf
