// Fields to JSON and back. The record rules used by the save files:
//  - writing: one compact object, one member per described field in declaration order;
//  - reading: every field starts at false / 0 / empty, members whose key matches a field
//    exactly set it, other members are ignored.
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/fields.h"

namespace pf {

using ojson = nlohmann::ordered_json;

// Nesting deeper than this is refused before parsing: a file of 100 000 nested arrays must not
// take the stack with it. Game files nest a few levels, scenes a few dozen.
constexpr size_t kMaxJsonDepth = 256;
size_t JsonNestingDepth(const std::string& text);
// Parses JSON text; throws std::runtime_error (nested too deep) or nlohmann's parse error.
nlohmann::json ParseJsonBounded(const std::string& text, size_t maxDepth = kMaxJsonDepth);
// For the game's own data files (scenes, templates, data assets, config): as ParseJsonBounded,
// and a key written twice in one object is refused, naming the key. A designer who pastes a list
// twice would otherwise get the last copy without a word.
nlohmann::json ParseAssetJson(const std::string& text);
// A short text for a value in an error line: scalars as written (cut at 60 characters), arrays
// and objects by their kind only.
std::string JsonValueText(const nlohmann::json& j);
// The nearest int to v (0 for NaN).
int SaturatedInt(double v);
// Numbers in the game's files (positions, scales, speeds, sizes, anchors) are finite and lie
// within this much of zero: anything beyond is a broken file, and would break the physics, the
// camera and the screen layout that take it.
constexpr double kMaxFileNumber = 1e6;
inline bool InFileRange(double v) { return v >= -kMaxFileNumber && v <= kMaxFileNumber; }
// "1e+19 is beyond ±1000000" for an error line.
std::string OutOfRangeText(const nlohmann::json& j);

struct FieldError : std::runtime_error {
    std::string field;
    FieldError(std::string f, const std::string& why) : std::runtime_error(why), field(std::move(f)) {}
};

// Writes described fields into a JSON object. Object references go through refOut.
class JsonWriter : public Fields {
public:
    using RefOut = std::function<ojson(Object*)>;
    explicit JsonWriter(ojson& out, RefOut refOut = nullptr) : out_(&out), refOut_(std::move(refOut)) {}
    void Bool(const char* n, bool& v) override { Put(n, v); }
    void Int(const char* n, int& v) override { Put(n, v); }
    void Float(const char* n, float& v) override { Put(n, v); }
    void String(const char* n, std::string& v) override { Put(n, v); }
    void Floats(const char* n, float* v, FloatKind k) override;
    void ObjectRef(const char* n, RefBase& r, TypeCheck, const char*) override;
    void AssetField(const char* n, AssetRefBase& r, TypeCheck, const char*) override;
    void List(const char* n, ListAccess& list) override;
    void Record(const char* n, RecordAccess& rec) override;

private:
    void Put(const char* n, ojson v);
    ojson* out_;
    RefOut refOut_;
    ojson* listOut_ = nullptr;
};

// Reads described fields from a JSON object; fields without a member keep their value.
// Bad values throw FieldError naming the field, unless lenient (then they are skipped).
class JsonReader : public Fields {
public:
    using RefIn = std::function<Object*(const nlohmann::json& value, TypeCheck check, const char* typeName)>;
    JsonReader(const nlohmann::json& in, RefIn refIn, bool lenient = false)
        : in_(&in), refIn_(std::move(refIn)), lenient_(lenient) {}
    void Bool(const char* n, bool& v) override;
    void Int(const char* n, int& v) override;
    void Float(const char* n, float& v) override;
    void String(const char* n, std::string& v) override;
    void Floats(const char* n, float* v, FloatKind k) override;
    void ObjectRef(const char* n, RefBase& r, TypeCheck check, const char* typeName) override;
    void AssetField(const char* n, AssetRefBase& r, TypeCheck check, const char* typeName) override;
    void List(const char* n, ListAccess& list) override;
    void Record(const char* n, RecordAccess& rec) override;
    // Keys of the object that no field took (to report typos in scene files).
    std::vector<std::string> seen;
    // Lenient only: the fields whose values were of the wrong kind and were left as they were.
    std::vector<FieldError> skipped;

private:
    const nlohmann::json* Find(const char* n);
    [[noreturn]] void Fail(const char* n, const std::string& why);
    // Whether the number j lies within the game files' range; when not, Bad says so.
    bool InRange(const char* n, const nlohmann::json& j, const std::string& where = "");
    bool Bad(const char* n, const std::string& why) {
        if (!lenient_) Fail(n, why);
        skipped.emplace_back(prefix_ + n, why);
        return false;
    }
    const nlohmann::json* in_;
    const nlohmann::json* element_ = nullptr;  // inside a list: the element being read
    std::string prefix_;
    RefIn refIn_;
    bool lenient_;
};

// Sets every described field to false / 0 / empty.
class ZeroFields : public Fields {
public:
    void Bool(const char*, bool& v) override { v = false; }
    void Int(const char*, int& v) override { v = 0; }
    void Float(const char*, float& v) override { v = 0; }
    void String(const char*, std::string& v) override { v.clear(); }
    void Floats(const char*, float* v, FloatKind k) override;
    void ObjectRef(const char*, RefBase& r, TypeCheck, const char*) override { r.Reset(); }
    void AssetField(const char*, AssetRefBase& r, TypeCheck, const char*) override { r.SetAsset(nullptr); }
    void List(const char*, ListAccess& l) override { l.Resize(0); }
    void Record(const char*, RecordAccess& r) override { r.Describe(*this); }
};

template <Describable R>
std::string WriteRecord(R& rec) {
    ojson j = ojson::object();
    JsonWriter w(j);
    rec.Describe(w);
    return j.dump();
}

// Parses one JSON object into a fresh record; throws std::runtime_error when the text is not one
// (or nests deeper than save files ever do). A member whose value is of the wrong kind for its
// field ("LevelNumber": "7") gives that field its value in `start` (a whole list or record when
// the wrong value sits inside one) and is listed in *wrong; every other field reads as usual.
constexpr size_t kMaxRecordDepth = 16;
template <Describable R>
R ReadRecord(const std::string& text, const R& start = R(), std::vector<FieldError>* wrong = nullptr) {
    auto j = ParseJsonBounded(text, kMaxRecordDepth);
    if (!j.is_object()) throw std::runtime_error("the text is not a JSON object");
    R rec;
    ZeroFields z;
    rec.Describe(z);
    JsonReader r(j, nullptr, /*lenient=*/true);
    rec.Describe(r);
    if (!r.skipped.empty()) {
        // The start values of the top-level fields that hold a wrong value, read over the record.
        R startCopy = start;
        ojson all = ojson::object();
        JsonWriter w(all);
        startCopy.Describe(w);
        nlohmann::json patch = nlohmann::json::object();
        for (const FieldError& e : r.skipped) {
            std::string top = e.field.substr(0, e.field.find_first_of(".["));
            if (all.contains(top)) patch[top] = all[top];
        }
        JsonReader back(patch, nullptr, /*lenient=*/true);
        rec.Describe(back);
        if (wrong) *wrong = std::move(r.skipped);
    }
    return rec;
}

}  // namespace pf
