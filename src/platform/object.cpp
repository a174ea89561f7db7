#include "platform/object.h"

#include <cassert>

namespace pf {
namespace {
// NOTE: the slot table lives for the process, not for one engine: handles outlive engines (a
// game singleton's handle kept across a reboot in tests), and a slot's generation must never
// repeat, or a stale handle would read as a new object.
struct SlotEntry {
    Object* obj = nullptr;
    uint32_t gen = 1;
};
std::vector<SlotEntry>& Slots() {
    static std::vector<SlotEntry> s(1);  // slot 0 is never used
    return s;
}
std::vector<uint32_t>& FreeSlots() {
    static std::vector<uint32_t> f;
    return f;
}
uint64_t g_nextId = 1;
size_t g_live = 0;
}  // namespace

Object::Object() : id_(g_nextId++) {
    auto& slots = Slots();
    auto& fr = FreeSlots();
    if (!fr.empty()) {
        slot_ = fr.back();
        fr.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(slots.size());
        slots.push_back({});
    }
    slots[slot_].obj = this;
    generation_ = slots[slot_].gen;
    ++g_live;
}

Object::~Object() {
    auto& e = Slots()[slot_];
    assert(e.obj == this && "object slot table corrupted");
    e.obj = nullptr;
    if (++e.gen == 0) e.gen = 1;  // generation 0 means "never assigned"
    FreeSlots().push_back(slot_);
    --g_live;
}

Object* Object::FromHandle(uint32_t slot, uint32_t generation) {
    auto& slots = Slots();
    if (slot >= slots.size()) return nullptr;
    const auto& e = slots[slot];
    return e.gen == generation ? e.obj : nullptr;
}

size_t Object::LiveCount() { return g_live; }

void Object::KeepRoom(size_t extra) {
    auto& slots = Slots();
    if (slots.capacity() < slots.size() + extra) slots.reserve(slots.size() + extra);
    // Every slot can come free at once.
    if (FreeSlots().capacity() < slots.capacity()) FreeSlots().reserve(slots.capacity());
}

}  // namespace pf
