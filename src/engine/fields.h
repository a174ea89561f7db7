// Designer-set fields of components, data assets and plain records, described once per type:
//
//   void Character::Describe(Fields& f) { f("_speed", _speed); f("_arms", _arms); }
//
// One description serves scene loading, copying live objects, save files and any inspector.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/pool.h"
#include "engine/math.h"
#include "engine/object.h"

namespace pf {

class Asset;
class GameObject;
class Component;
class Transform;

using TypeCheck = bool (*)(const Object*);
template <class T>
bool IsA(const Object* o) { return CastTo<const T>(o) != nullptr; }

// A reference to a shared, read-only asset loaded by path (meshes, pictures, data assets...).
class AssetRefBase {
public:
    Asset* GetAsset() const { return asset_; }
    void SetAsset(Asset* a) { asset_ = a; }
protected:
    Asset* asset_ = nullptr;
};

template <class T>
class AssetRef : public AssetRefBase {
public:
    AssetRef() = default;
    AssetRef(std::nullptr_t) {}
    AssetRef(const T* a) { asset_ = const_cast<Asset*>(static_cast<const Asset*>(a)); }
    const T* get() const { return static_cast<const T*>(asset_); }
    const T* operator->() const { return get(); }
    const T& operator*() const { return *get(); }
    explicit operator bool() const { return asset_ != nullptr; }
    bool operator==(std::nullptr_t) const { return asset_ == nullptr; }
    bool operator==(const AssetRef& o) const { return asset_ == o.asset_; }
    bool operator==(const T* p) const { return get() == p; }
};

enum class FloatKind { Vec2, Vec3, Quat, Color };

class Fields;

struct ListAccess {
    virtual ~ListAccess() = default;
    virtual size_t Size() const = 0;
    virtual void Resize(size_t n) = 0;
    // Visit element i as one unnamed field.
    virtual void Element(size_t i, Fields& f) = 0;
    // What a copy of the list takes from the pool (lists kept in recycled storage).
    virtual size_t PooledBytes() const { return 0; }
};

struct RecordAccess {
    virtual ~RecordAccess() = default;
    virtual void Describe(Fields& f) = 0;
};

template <class T>
concept Describable = requires(T& t, Fields& f) { t.Describe(f); };

class Fields {
public:
    virtual ~Fields() = default;
    virtual void Bool(const char* name, bool& v) = 0;
    virtual void Int(const char* name, int& v) = 0;
    virtual void Float(const char* name, float& v) = 0;
    virtual void String(const char* name, std::string& v) = 0;
    virtual void Floats(const char* name, float* v, FloatKind kind) = 0;
    virtual void ObjectRef(const char* name, RefBase& r, TypeCheck check, const char* typeName) = 0;
    virtual void AssetField(const char* name, AssetRefBase& r, TypeCheck check, const char* typeName) = 0;
    virtual void List(const char* name, ListAccess& list) = 0;
    virtual void Record(const char* name, RecordAccess& rec) = 0;
    // A reference the component cannot do without. Loading and copying treat it as any other
    // reference; a scene whose objects leave one unset fails to load (see Required below).
    virtual void RequiredRef(const char* name, RefBase& r, TypeCheck check, const char* typeName) {
        ObjectRef(name, r, check, typeName);
    }
    // A component on the same object that this one cannot do without (see Sibling below). Not a
    // field of the files: readers and writers of files pass over it.
    virtual void SiblingRef(RefBase&, TypeCheck, const char* /*typeName*/) {}

    void operator()(const char* n, bool& v) { Bool(n, v); }
    void operator()(const char* n, int& v) { Int(n, v); }
    void operator()(const char* n, float& v) { Float(n, v); }
    void operator()(const char* n, std::string& v) { String(n, v); }
    void operator()(const char* n, Vec2& v) { Floats(n, &v.x, FloatKind::Vec2); }
    void operator()(const char* n, Vec3& v) { Floats(n, &v.x, FloatKind::Vec3); }
    void operator()(const char* n, Quat& v) { Floats(n, &v.x, FloatKind::Quat); }
    void operator()(const char* n, Color& v) { Floats(n, &v.r, FloatKind::Color); }
    template <class E>
        requires std::is_enum_v<E>
    void operator()(const char* n, E& v) {
        int i = static_cast<int>(v);
        Int(n, i);
        v = static_cast<E>(i);
    }
    template <class T>
    void operator()(const char* n, Ref<T>& r) { ObjectRef(n, r, &IsA<T>, TypeNameOf<T>()); }
    template <class T>
    void operator()(const char* n, AssetRef<T>& r) { AssetField(n, r, &IsA<T>, TypeNameOf<T>()); }
    // Declares a reference required: a scene or template instance that leaves it out (or sets it
    // to null) fails to load with the file, the object and the field. Code that adds the
    // component at run time sets it itself.
    template <class T>
    void Required(const char* n, Ref<T>& r) { RequiredRef(n, r, &IsA<T>, TypeNameOf<T>()); }
    // Declares a component of the same object required and keeps it in r: building an object
    // from a scene or template file finds it there, and an object without one fails to load with
    // the file, the object and the component; a copy's r points at the copy's own. Code that adds
    // the component at run time sets it itself.
    template <class T>
    void Sibling(Ref<T>& r) { SiblingRef(r, &IsA<T>, TypeNameOf<T>()); }
    template <Describable R>
    void operator()(const char* n, R& rec) {
        struct Acc : RecordAccess {
            R& r;
            explicit Acc(R& x) : r(x) {}
            void Describe(Fields& f) override { r.Describe(f); }
        } acc(rec);
        Record(n, acc);
    }
    template <class T, class A>
    void operator()(const char* n, std::vector<T, A>& vec) {
        struct Acc : ListAccess {
            std::vector<T, A>& v;
            explicit Acc(std::vector<T, A>& x) : v(x) {}
            size_t Size() const override { return v.size(); }
            void Resize(size_t k) override { v.resize(k); }
            void Element(size_t i, Fields& f) override { f("", v[i]); }
            size_t PooledBytes() const override {
                if constexpr (std::is_same_v<A, PoolAllocator<T>>) return v.size() * sizeof(T);
                else return 0;
            }
        } acc(vec);
        List(n, acc);
    }

    template <class T>
    static const char* TypeNameOf() {
        if constexpr (requires { T::kTypeName; }) return T::kTypeName;
        else return "Object";
    }
};

// Button handlers and other methods that scene files bind by name.
class Methods {
public:
    virtual ~Methods() = default;
    virtual void Method(const char* name, std::function<void()> fn) = 0;
    template <class T>
    void operator()(const char* name, T* self, void (T::*fn)()) {
        Method(name, [self, fn] { (self->*fn)(); });
    }
};

}  // namespace pf
