// Events with listener lists. Listeners run in subscription order; a listener whose object has
// been destroyed is skipped and dropped, never called; listeners may add or remove listeners
// (or destroy objects) while the event is being raised.
//
//   Event<int> OnLevelUp;
//   OnLevelUp.Add(this, &CharacterUI::SetLevel);
//   OnLevelUp.Raise(3);
#pragma once
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/object.h"
#include "engine/pool.h"

namespace pf {

template <class... Args>
class Event {
public:
    template <class T>
    void Add(T* obj, void (T::*method)(Args...)) {
        Listener l;
        l.owner = RefBase(static_cast<const Object*>(obj));
        l.hasOwner = true;
        std::memcpy(l.key, &method, sizeof(method));
        l.keySize = sizeof(method);
        l.fn = MakePooled<std::function<void(Object*, Args...)>>(
            [method](Object* o, Args... a) { (static_cast<T*>(o)->*method)(a...); });
        listeners_.push_back(std::move(l));
    }
    // Removes one registration of this object's method; nothing happens when there is none.
    template <class T>
    void Remove(T* obj, void (T::*method)(Args...)) {
        RefBase who(static_cast<const Object*>(obj));
        for (auto& l : listeners_) {
            if (l.dead || !l.hasOwner || !l.owner.SameAs(who) || l.keySize != sizeof(method)) continue;
            if (std::memcmp(l.key, &method, sizeof(method)) != 0) continue;
            Drop(l);
            return;
        }
    }
    // A listener with no owning object; returns an id for RemoveById.
    int Add(std::function<void(Args...)> fn) {
        Listener l;
        l.id = ++nextId_;
        l.plain = MakePooled<std::function<void(Args...)>>(std::move(fn));
        listeners_.push_back(std::move(l));
        return nextId_;
    }
    void RemoveById(int id) {
        for (auto& l : listeners_)
            if (!l.dead && l.id == id) {
                Drop(l);
                return;
            }
    }
    void Raise(Args... args) {
        ++raising_;
        size_t n = listeners_.size();  // listeners added during the raise wait for the next one
        for (size_t i = 0; i < n; ++i) {
            if (listeners_[i].dead) continue;
            if (listeners_[i].hasOwner) {
                Object* o = listeners_[i].owner.GetObject();
                if (!o) {
                    Drop(listeners_[i]);
                    continue;
                }
                // The function lives apart from the list, which may grow while it runs, and
                // dropped listeners are only removed once no raise is running.
                auto* fn = listeners_[i].fn.get();
                (*fn)(o, args...);
            } else {
                auto* fn = listeners_[i].plain.get();
                if (*fn) (*fn)(args...);
            }
        }
        --raising_;
        if (raising_ == 0 && holes_) Compact();
    }
    size_t ListenerCount() const {
        size_t c = 0;
        for (auto& l : listeners_)
            if (!l.dead && (!l.hasOwner || l.owner.GetObject())) ++c;
        return c;
    }
    void Clear() {
        for (auto& l : listeners_) Drop(l);
        if (raising_ == 0) Compact();
    }

private:
    struct Listener {
        RefBase owner;
        bool hasOwner = false;
        bool dead = false;
        int id = 0;
        unsigned char key[2 * sizeof(void*)] = {};
        size_t keySize = 0;
        // Kept apart from the list, in recycled storage: a raise calls them in place.
        PoolPtr<std::function<void(Object*, Args...)>> fn;
        PoolPtr<std::function<void(Args...)>> plain;
    };
    void Drop(Listener& l) {
        l.dead = true;
        holes_ = true;
        if (raising_ == 0) Compact();
    }
    void Compact() {
        std::erase_if(listeners_, [](const Listener& l) { return l.dead; });
        holes_ = false;
    }
    std::vector<Listener, PoolAllocator<Listener>> listeners_;  // in recycled storage, as listeners come and go
    int raising_ = 0;
    bool holes_ = false;
    int nextId_ = 0;
};

}  // namespace pf
