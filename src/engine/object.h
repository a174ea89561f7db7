// The base of scene objects, components and assets, and Ref<T>: a weak handle that reads as
// null once its object is gone. Ref is a slot index plus a generation, never a raw pointer, so a
// stale handle can never reach freed memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/pool.h"

namespace pf {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // Objects live in recycled storage: an object made where another of its size ended costs
    // no heap allocation.
    static void* operator new(size_t n) { return pool::Allocate(n); }
    static void operator delete(void* p, size_t n) noexcept { pool::Free(p, n); }

    uint64_t Id() const { return id_; }
    // A scene object's or an asset's name; a component has none of its own (empty).
    virtual const std::string& Name() const;
    uint32_t Slot() const { return slot_; }
    uint32_t Generation() const { return generation_; }
    // Marked by Destroy; still reachable until the end of the frame.
    bool IsDestroying() const { return destroying_; }
    // The registered type name ("Character"), for messages and reports.
    virtual const char* TypeName() const { return "Object"; }

    // The live object in a slot with that generation, or nullptr. Inline: every Ref read comes here.
    static Object* FromHandle(uint32_t slot, uint32_t generation) {
        if (slot >= s_slotCount) return nullptr;
        const SlotEntry& e = s_slots[slot];
        return e.gen == generation ? e.obj : nullptr;
    }
    static size_t LiveCount();
    // Room in the handle table for `extra` more objects.
    static void KeepRoom(size_t extra);

private:
    friend class Scene;
    friend class Engine;
    // The process's slot table (see object.cpp): where each handle's object lives, if it does.
    struct SlotEntry {
        Object* obj = nullptr;
        uint32_t gen = 1;
    };
    static std::vector<SlotEntry>& SlotTable();
    // NOTE: no name here: components, the most numerous objects, have none, and each of them is
    // 32 bytes smaller for it (scene objects and assets keep theirs).
    inline static SlotEntry* s_slots = nullptr;
    inline static size_t s_slotCount = 0;
    uint64_t id_;
    uint32_t slot_;
    uint32_t generation_;
    bool destroying_ = false;
};

// dynamic_cast<T*>(o), remembered per dynamic type: whether an object of a given class is a T,
// and where its T part sits, never changes, so lookups that test many components against a type
// (GetComponent, FindAll) pay for the real cast once per class. Main thread only.
template <class T>
T* CastTo(const Object* o) {
    if (!o) return nullptr;
    constexpr ptrdiff_t kNotA = PTRDIFF_MIN;
    struct Slot {
        const std::type_info* type;
        ptrdiff_t offset;
    };
    static Slot table[64];  // open addressing on the type; a full table falls back to the cast
    auto* obj = const_cast<Object*>(o);
    const std::type_info* type = &typeid(*obj);
    size_t h = (reinterpret_cast<uintptr_t>(type) >> 4) & 63;
    for (size_t k = 0; k < 64; ++k) {
        Slot& s = table[(h + k) & 63];
        if (s.type == type) {
            return s.offset == kNotA ? nullptr
                                     : reinterpret_cast<T*>(reinterpret_cast<char*>(obj) + s.offset);
        }
        if (!s.type) {
            T* t = dynamic_cast<T*>(obj);
            s.offset = t ? reinterpret_cast<char*>(const_cast<std::remove_const_t<T>*>(t)) - reinterpret_cast<char*>(obj)
                         : kNotA;
            s.type = type;
            return t;
        }
    }
    return dynamic_cast<T*>(obj);
}

class RefBase {
public:
    RefBase() = default;
    explicit RefBase(const Object* o) {
        if (o) { slot_ = o->Slot(); gen_ = o->Generation(); }
    }
    Object* GetObject() const { return gen_ ? Object::FromHandle(slot_, gen_) : nullptr; }
    void Reset() { slot_ = 0; gen_ = 0; }
    bool SameAs(const RefBase& o) const { return slot_ == o.slot_ && gen_ == o.gen_; }
    uint32_t slot() const { return slot_; }
    uint32_t gen() const { return gen_; }

protected:
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;  // 0 = never assigned
};

template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* p) : RefBase(static_cast<const Object*>(p)) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) : RefBase(o) {}

    // The object, or nullptr when it was never assigned or has been destroyed.
    T* get() const { return static_cast<T*>(GetObject()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator!=(std::nullptr_t) const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    Ref& operator=(std::nullptr_t) { Reset(); return *this; }
    void Set(const T* p) { *this = Ref(p); }
};

}  // namespace pf
