#include "engine/object.h"

#include "engine/check.h"

namespace pf {
namespace {
// NOTE: the slot table lives for the process, not for one engine: handles outlive engines (a
// game singleton's handle kept across a reboot in tests), and a slot's generation must never
// repeat, or a stale handle would read as a new object.
std::vector<uint32_t>& FreeSlots() {
    static std::vector<uint32_t> f;
    return f;
}
uint64_t g_nextId = 1;
size_t g_live = 0;
}  // namespace

std::vector<Object::SlotEntry>& Object::SlotTable() {
    static std::vector<SlotEntry> s(1);  // slot 0 is never used
    return s;
}

Object::Object() : id_(g_nextId++) {
    auto& slots = SlotTable();
    auto& fr = FreeSlots();
    if (!fr.empty()) {
        slot_ = fr.back();
        fr.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(slots.size());
        slots.push_back({});
        s_slots = slots.data();
        s_slotCount = slots.size();
    }
    slots[slot_].obj = this;
    generation_ = slots[slot_].gen;
    ++g_live;
}

Object::~Object() {
    auto& e = SlotTable()[slot_];
    PF_CHECK(e.obj == this, "an object's slot in the handle table holds it");
    e.obj = nullptr;
    if (++e.gen == 0) e.gen = 1;  // generation 0 means "never assigned"
    FreeSlots().push_back(slot_);
    --g_live;
}

const std::string& Object::Name() const {
    static const std::string kNone;
    return kNone;
}

size_t Object::LiveCount() { return g_live; }

void Object::KeepRoom(size_t extra) {
    auto& slots = SlotTable();
    if (slots.capacity() < slots.size() + extra) slots.reserve(slots.size() + extra);
    s_slots = slots.data();  // the table may have moved
    // Every slot can come free at once.
    if (FreeSlots().capacity() < slots.capacity()) FreeSlots().reserve(slots.capacity());
}

}  // namespace pf
