/*
 * Turns described fields into JSON and back, and parses JSON text under a depth limit. A record's
 * Describe visits its fields on a JsonWriter, JsonReader or ZeroFields, and lists and records call
 * back into the same visitor. The writer and the reader therefore keep a current position (the
 * open object, list or element, and the name prefix for errors) that is set before each nested
 * visit and put back after it. Wrong values throw a FieldError or, in lenient reading, are mostly
 * noted and skipped.
 */
#include "engine/serialize.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets.h"

namespace pf {

// Scans the text once without parsing it, counting open brackets of both kinds. [{"a":"]]"}] gives
// 2, because brackets inside strings do not count.
size_t JsonNestingDepth(const std::string& text) {
    size_t depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Steps over the escaped character, so that \" does not end the string.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket with nothing open is ignored, as depth is unsigned and would wrap
            // to a huge value. Badly paired brackets are left for the parser to report.
            --depth;
        }
    }
    return deepest;
}

nlohmann::json ParseJsonBounded(const std::string& text, size_t maxDepth) {
    if (JsonNestingDepth(text) > maxDepth)
        throw std::runtime_error("values are nested deeper than " + std::to_string(maxDepth) + " levels");
    return nlohmann::json::parse(text);
}

nlohmann::json ParseAssetJson(const std::string& text) {
    if (JsonNestingDepth(text) > kMaxJsonDepth)
        throw std::runtime_error("values are nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    // One pass: the parse itself watches for a key that its object already has, and stops at the
    // first one, as it stops at the first syntax error (whichever comes first in the text).
    std::vector<std::vector<std::string>> keys;  // keys seen in each open object
    // The parser calls this as it goes. The last entry of keys belongs to the innermost open
    // object, so {"a":1,"b":{"a":2}} passes and {"a":1,"a":2} throws at the second "a".
    auto watch = [&keys](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        if (event == E::object_start) {
            keys.emplace_back();
        } else if (event == E::object_end) {
            keys.pop_back();
        } else if (event == E::key) {
            auto& seen = keys.back();
            const auto& k = parsed.get_ref<const std::string&>();
            if (std::find(seen.begin(), seen.end(), k) != seen.end())
                throw std::runtime_error("the key \"" + k + "\" appears twice in one object");
            seen.push_back(k);
        }
        // True keeps the value just parsed; false would drop it from the result.
        return true;
    };
    return nlohmann::json::parse(text, watch);
}

std::string JsonValueText(const nlohmann::json& j) {
    constexpr size_t kMax = 60;
    if (j.is_array()) return j.empty() ? "[]" : "an array of " + std::to_string(j.size());
    if (j.is_object()) return j.empty() ? "{}" : "an object";
    // A string keeps its quotes in the dump, so an error line tells "7" from 7.
    std::string s = j.dump();
    if (s.size() > kMax) s = s.substr(0, kMax) + "...";
    return s;
}

// A JSON number as a float; beyond the float range it is the largest float of its sign.
static float AsFloat(const nlohmann::json& j) {
    double d = j.get<double>();
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(d, -kMax, kMax));
}

std::string OutOfRangeText(const nlohmann::json& j) {
    // The cast to long prints the limit as 1000000; std::to_string on the double would add six
    // decimals.
    return JsonValueText(j) + " is beyond \u00b1" + std::to_string(static_cast<long>(kMaxFileNumber));
}

int SaturatedInt(double v) {
    // NaN must go first: it fails both comparisons below and would reach the cast, which is
    // undefined for values an int cannot hold. Fractions are cut towards zero: 2.9 gives 2, -2.9
    // gives -2, and 3e9 gives 2147483647.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The number of floats in memory, which for a Quat differs from the three angles the writer puts
// in the file.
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
    // Inside a list the value is appended and the name goes unused; otherwise it becomes a member
    // of the current object.
    if (listOut_) listOut_->push_back(std::move(v));
    else (*out_)[n] = std::move(v);
}

void JsonWriter::Floats(const char* n, float* v, FloatKind k) {
    ojson a = ojson::array();
    if (k == FloatKind::Quat) {
        Quat q(v[3], v[0], v[1], v[2]);
        // glm stores x, y, z, w in memory; v points at x.
        q = Quat(v[3], v[0], v[1], v[2]);
        // A rotation is written as three Euler angles, the short form that JsonReader::Floats
        // turns back into a quaternion.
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
    // Restored before Put, so that the finished array goes to the enclosing list or object and not
    // into itself. Saving the old pointer is what lets lists nest.
    listOut_ = saved;
    Put(n, std::move(arr));
}

void JsonWriter::Record(const char* n, RecordAccess& rec) {
    ojson obj = ojson::object();
    ojson* savedOut = out_;
    ojson* savedList = listOut_;
    out_ = &obj;
    // The members of a record are stored by name even when the record is itself a list element, so
    // list mode is switched off while it is described.
    listOut_ = nullptr;
    rec.Describe(*this);
    out_ = savedOut;
    listOut_ = savedList;
    Put(n, std::move(obj));
}

// ---- reader --------------------------------------------------------------------------------

const nlohmann::json* JsonReader::Find(const char* n) {
    // Inside a list the waiting element is the answer, whatever the name. It is handed out once:
    // when the element is a record, its fields must then be looked up by name in that record.
    if (element_) {
        const nlohmann::json* e = element_;
        element_ = nullptr;  // one element per visit
        return e;
    }
    auto it = in_->find(n);
    if (it == in_->end()) return nullptr;
    // Notes the name of a member that was found, including those in nested records; list elements
    // are not noted.
    seen.emplace_back(n);
    return &*it;
}

void JsonReader::Fail(const char* n, const std::string& why) { throw FieldError(prefix_ + n, why); }

void JsonReader::Bool(const char* n, bool& v) {
    auto* j = Find(n);
    if (!j) return;
    if (j->is_boolean()) v = j->get<bool>();
    else Bad(n, "expected true or false, found " + JsonValueText(*j));
}

void JsonReader::Int(const char* n, int& v) {
    auto* j = Find(n);
    if (!j) return;
    // NOTE: numbers beyond the int range load as the nearest int, never wrapped; a game file
    // (not a save, which is read leniently) holds none beyond the range of its other numbers.
    if (j->is_number() && !lenient_ && !InRange(n, *j)) return;
    // Must come before the next test, since is_number_integer is also true for unsigned numbers. A
    // save holding 3000000000 arrives here and loads as 2147483647.
    if (j->is_number_unsigned()) {
        auto u = j->get<uint64_t>();
        v = u > uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : static_cast<int>(u);
    } else if (j->is_number_integer()) {
        auto i = j->get<int64_t>();
        v = static_cast<int>(std::clamp<int64_t>(i, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    } else if (j->is_number()) {
        v = SaturatedInt(j->get<double>());
    } else {
        Bad(n, "expected an integer, found " + JsonValueText(*j));
    }
}

bool JsonReader::InRange(const char* n, const nlohmann::json& j, const std::string& where) {
    // Bad either throws or returns false, so the caller gets false only in lenient reading, with
    // the value already listed as skipped.
    return InFileRange(j.get<double>()) || Bad(n, where + OutOfRangeText(j));
}

void JsonReader::Float(const char* n, float& v) {
    auto* j = Find(n);
    if (!j) return;
    if (!j->is_number()) Bad(n, "expected a number, found " + JsonValueText(*j));
    else if (InRange(n, *j)) v = AsFloat(*j);
}

void JsonReader::String(const char* n, std::string& v) {
    auto* j = Find(n);
    if (!j) return;
    if (j->is_string()) v = j->get<std::string>();
    else Bad(n, "expected a string, found " + JsonValueText(*j));
}

void JsonReader::Floats(const char* n, float* v, FloatKind k) {
    auto* j = Find(n);
    if (!j) return;
    int count = FloatCount(k);
    if (!j->is_array()) {
        Bad(n, "expected an array of numbers, found " + JsonValueText(*j));
        return;
    }
    // All elements are checked for kind and then for range before v is touched, so a skipped array
    // leaves the field whole.
    for (auto& x : *j)
        if (!x.is_number()) {
            Bad(n, "expected an array of numbers, found " + JsonValueText(*j));
            return;
        }
    for (size_t i = 0; i < j->size(); ++i)
        if (!InRange(n, (*j)[i], "element " + std::to_string(i) + ": ")) return;
    if (k == FloatKind::Quat) {
        if (j->size() == 3) {
            Quat q = Euler(Vec3(AsFloat((*j)[0]), AsFloat((*j)[1]), AsFloat((*j)[2])));
            v[0] = q.x; v[1] = q.y; v[2] = q.z; v[3] = q.w;
            return;
        }
        if (j->size() == 4) {
            for (int i = 0; i < 4; ++i) v[i] = AsFloat((*j)[i]);  // x, y, z, w
            return;
        }
        Bad(n, "expected Euler angles [x, y, z] in degrees");
        return;
    }
    // A colour may leave out its alpha, which is then 1: [1, 0, 0] reads as 1, 0, 0, 1.
    if (k == FloatKind::Color && j->size() == 3) {
        for (int i = 0; i < 3; ++i) v[i] = AsFloat((*j)[i]);
        v[3] = 1;
        return;
    }
    // A Vec3 given [1, 2] is refused with "expected 3 numbers, found an array of 2".
    if (static_cast<int>(j->size()) != count) {
        Bad(n, "expected " + std::to_string(count) + " numbers, found " + JsonValueText(*j));
        return;
    }
    for (int i = 0; i < count; ++i) v[i] = AsFloat((*j)[i]);
}

void JsonReader::ObjectRef(const char* n, RefBase& r, TypeCheck check, const char* typeName) {
    auto* j = Find(n);
    if (!j) return;
    if (j->is_null()) {
        r.Reset();
        return;
    }
    // Checked after null, so a reader without a refIn_ function can still clear a reference but
    // not set one.
    if (!refIn_) {
        Bad(n, "object references are not allowed here");
        return;
    }
    Object* o = nullptr;
    try {
        o = refIn_(*j, check, typeName);
    } catch (const FieldError& e) {
        // Throws the resolver's message again under this field's own name and prefix. It goes
        // through Fail, so it throws in lenient reading too.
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
        Bad(n, "expected an asset path, found " + JsonValueText(*j));
        return;
    }
    std::string path = j->get<std::string>();
    Asset* a = nullptr;
    try {
        a = &AssetStore::Get().Load(path);
    } catch (const AssetError& e) {
        Fail(n, e.what());
    }
    // The asset is loaded before its type can be tested; r changes only once both steps succeed.
    if (!check(a)) Fail(n, path + " is a " + a->TypeName() + ", not a " + typeName);
    r.SetAsset(a);
}

void JsonReader::List(const char* n, ListAccess& list) {
    auto* j = Find(n);
    if (!j) return;
    if (!j->is_array()) {
        Bad(n, "expected a list, found " + JsonValueText(*j));
        return;
    }
    // Sized only after the kind check, so a value that is no list leaves the old contents alone.
    // An empty array empties the list.
    list.Resize(j->size());
    std::string savedPrefix = prefix_;
    for (size_t i = 0; i < j->size(); ++i) {
        // Errors in the third element of "waves" are named from "waves[2]" on. ReadRecord cuts
        // such a name at the first "." or "[" to find the top-level field, so keep this form.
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
        Bad(n, "expected an object, found " + JsonValueText(*j));
        return;
    }
    const nlohmann::json* saved = in_;
    std::string savedPrefix = prefix_;
    // Gives nested names such as "outer.inner"; the saved prefix and object are put back once the
    // record has been described.
    prefix_ += std::string(n) + ".";
    in_ = j;
    rec.Describe(*this);
    in_ = saved;
    prefix_ = savedPrefix;
}

void ZeroFields::Floats(const char*, float* v, FloatKind k) {
    for (int i = 0; i < FloatCount(k); ++i) v[i] = 0;
    // The zero of a rotation is the identity, with w = 1 in the last place; four zeros are not a
    // rotation.
    if (k == FloatKind::Quat) v[3] = 1;
}

}  // namespace pf
