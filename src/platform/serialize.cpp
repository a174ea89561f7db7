/*
 * Turns described fields into JSON and back, and resets float fields to neutral values. Writer
 * methods pass their value to Put, which sends it to the current list or object; reader methods
 * fetch theirs through Find, which takes it from the pending list element or the current object.
 * List and Record redirect those targets while nested content is visited and then restore them, so
 * lists and records can nest. A name missing from the input leaves its field as it was, and the
 * reader's path prefix locates a failing field in the error.
 */
#include "platform/serialize.h"

#include "platform/assets.h"

namespace pf {

static int FloatCount(FloatKind k) {
    switch (k) {
        case FloatKind::Vec2: return 2;
        case FloatKind::Vec3: return 3;
        case FloatKind::Quat: return 4;
        case FloatKind::Color: return 4;
    }
    return 0;
}

// ---- writer --------------------------------------------------------------------------------

void JsonWriter::Put(const char* n, ojson v) {
    // Inside a list the name is dropped and the value appended, so element order is the only key.
    if (listOut_) listOut_->push_back(std::move(v));
    else (*out_)[n] = std::move(v);
}

void JsonWriter::Floats(const char* n, float* v, FloatKind k) {
    ojson a = ojson::array();
    if (k == FloatKind::Quat) {
        Quat q(v[3], v[0], v[1], v[2]);
        // glm stores x, y, z, w in memory; v points at x.
        q = Quat(v[3], v[0], v[1], v[2]);
        // Rotations are stored as three Euler angles rather than four components; the reader's
        // three-number branch turns them back into a quaternion.
        Vec3 e = ToEuler(q);
        a = ojson::array({e.x, e.y, e.z});
    } else {
        for (int i = 0; i < FloatCount(k); ++i) a.push_back(v[i]);
    }
    Put(n, std::move(a));
}

void JsonWriter::ObjectRef(const char* n, RefBase& r, TypeCheck, const char*) {
    Object* o = r.GetObject();
    if (!o) Put(n, nullptr);
    else if (refOut_) Put(n, refOut_(o));
    else Put(n, ojson::array({o->Slot(), o->Generation()}));
}

void JsonWriter::AssetField(const char* n, AssetRefBase& r, TypeCheck, const char*) {
    Asset* a = r.GetAsset();
    if (!a) Put(n, nullptr);
    else Put(n, a->path());
}

void JsonWriter::List(const char* n, ListAccess& list) {
    ojson arr = ojson::array();
    ojson* saved = listOut_;
    listOut_ = &arr;
    for (size_t i = 0; i < list.Size(); ++i) list.Element(i, *this);
    // The outer target must be back before Put, or the finished array would be appended to itself
    // instead of its parent.
    listOut_ = saved;
    Put(n, std::move(arr));
}

void JsonWriter::Record(const char* n, RecordAccess& rec) {
    ojson obj = ojson::object();
    ojson* savedOut = out_;
    ojson* savedList = listOut_;
    out_ = &obj;
    // Clearing listOut_ makes the record's fields land in obj under their names even when the
    // record is itself a list element.
    listOut_ = nullptr;
    rec.Describe(*this);
    out_ = savedOut;
    listOut_ = savedList;
    Put(n, std::move(obj));
}

// ---- reader --------------------------------------------------------------------------------

const nlohmann::json* JsonReader::Find(const char* n) {
    // A pending element wins over the name lookup. It is cleared before returning because a record
    // held in a list goes on to look up its own fields, which must come from in_ and not from the
    // element again.
    if (element_) {
        const nlohmann::json* e = element_;
        element_ = nullptr;  // one element per visit
        return e;
    }
    auto it = in_->find(n);
    if (it == in_->end()) return nullptr;
    seen.emplace_back(n);
    return &*it;
}

void JsonReader::Fail(const char* n, const std::string& why) { throw FieldError(prefix_ + n, why); }

void JsonReader::Bool(const char* n, bool& v) {
    auto* j = Find(n);
    if (!j) return;
    if (j->is_boolean()) v = j->get<bool>();
    else Bad(n, "expected true or false, found " + j->dump());
}

void JsonReader::Int(const char* n, int& v) {
    auto* j = Find(n);
    if (!j) return;
    // Numbers with a fraction part are accepted too and truncated toward zero, so 2.7 reads as 2
    // and -2.7 as -2.
    if (j->is_number_integer()) v = j->get<int>();
    else if (j->is_number()) v = static_cast<int>(j->get<double>());
    else Bad(n, "expected an integer, found " + j->dump());
}

void JsonReader::Float(const char* n, float& v) {
    auto* j = Find(n);
    if (!j) return;
    if (j->is_number()) v = j->get<float>();
    else Bad(n, "expected a number, found " + j->dump());
}

void JsonReader::String(const char* n, std::string& v) {
    auto* j = Find(n);
    if (!j) return;
    if (j->is_string()) v = j->get<std::string>();
    else Bad(n, "expected a string, found " + j->dump());
}

void JsonReader::Floats(const char* n, float* v, FloatKind k) {
    auto* j = Find(n);
    if (!j) return;
    int count = FloatCount(k);
    if (!j->is_array()) {
        Bad(n, "expected an array of numbers, found " + j->dump());
        return;
    }
    // All entries are checked before v is touched, so a bad entry cannot leave the value half
    // written.
    for (auto& x : *j)
        if (!x.is_number()) {
            Bad(n, "expected an array of numbers, found " + j->dump());
            return;
        }
    if (k == FloatKind::Quat) {
        // The length picks the form: three numbers are Euler angles in degrees, four are raw
        // quaternion components.
        if (j->size() == 3) {
            Quat q = Euler(Vec3((*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>()));
            v[0] = q.x; v[1] = q.y; v[2] = q.z; v[3] = q.w;
            return;
        }
        if (j->size() == 4) {
            for (int i = 0; i < 4; ++i) v[i] = (*j)[i].get<float>();  // x, y, z, w
            return;
        }
        Bad(n, "expected Euler angles [x, y, z] in degrees");
        return;
    }
    // Alpha may be left out: [1, 0.5, 0] reads as 1, 0.5, 0, 1.
    if (k == FloatKind::Color && j->size() == 3) {
        for (int i = 0; i < 3; ++i) v[i] = (*j)[i].get<float>();
        v[3] = 1;
        return;
    }
    if (static_cast<int>(j->size()) != count) {
        Bad(n, "expected " + std::to_string(count) + " numbers, found " + j->dump());
        return;
    }
    for (int i = 0; i < count; ++i) v[i] = (*j)[i].get<float>();
}

void JsonReader::ObjectRef(const char* n, RefBase& r, TypeCheck check, const char* typeName) {
    auto* j = Find(n);
    if (!j) return;
    // An explicit null clears the reference, unlike a missing name, which keeps the old one.
    if (j->is_null()) {
        r.Reset();
        return;
    }
    if (!refIn_) {
        Bad(n, "object references are not allowed here");
        return;
    }
    Object* o = nullptr;
    try {
        o = refIn_(*j, check, typeName);
    } catch (const FieldError& e) {
        // Rethrown through Fail so that the message carries the full path of this field.
        Fail(n, e.what());
    }
    r = RefBase(o);
}

void JsonReader::AssetField(const char* n, AssetRefBase& r, TypeCheck check, const char* typeName) {
    auto* j = Find(n);
    if (!j) return;
    if (j->is_null()) {
        r.SetAsset(nullptr);
        return;
    }
    if (!j->is_string()) {
        Bad(n, "expected an asset path, found " + j->dump());
        return;
    }
    std::string path = j->get<std::string>();
    Asset* a = nullptr;
    try {
        a = &AssetStore::Get().Load(path);
    } catch (const AssetError& e) {
        Fail(n, e.what());
    }
    // The type is checked before the assignment, so a mismatch throws with the old asset still in
    // place.
    if (!check(a)) Fail(n, path + " is a " + a->TypeName() + ", not a " + typeName);
    r.SetAsset(a);
}

void JsonReader::List(const char* n, ListAccess& list) {
    auto* j = Find(n);
    if (!j) return;
    if (!j->is_array()) {
        Bad(n, "expected a list, found " + j->dump());
        return;
    }
    // Resized first so that each index passed to Element exists; existing contents beyond the JSON
    // length are dropped.
    list.Resize(j->size());
    std::string savedPrefix = prefix_;
    for (size_t i = 0; i < j->size(); ++i) {
        // Built from savedPrefix each time so indices don't pile up: the third entry of "items" is
        // "items[2]".
        prefix_ = savedPrefix + n + "[" + std::to_string(i) + "]";
        element_ = &(*j)[i];
        list.Element(i, *this);
        element_ = nullptr;
    }
    prefix_ = savedPrefix;
}

void JsonReader::Record(const char* n, RecordAccess& rec) {
    auto* j = Find(n);
    if (!j) return;
    if (!j->is_object()) {
        Bad(n, "expected an object, found " + j->dump());
        return;
    }
    const nlohmann::json* saved = in_;
    std::string savedPrefix = prefix_;
    prefix_ += std::string(n) + ".";
    in_ = j;
    rec.Describe(*this);
    in_ = saved;
    prefix_ = savedPrefix;
}

void ZeroFields::Floats(const char*, float* v, FloatKind k) {
    for (int i = 0; i < FloatCount(k); ++i) v[i] = 0;
    // All zeros is not a rotation; w = 1 gives the identity.
    if (k == FloatKind::Quat) v[3] = 1;
}

}  // namespace pf
