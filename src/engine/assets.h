// Assets: shared, read-only things loaded by path under assets/ (data assets, templates,
// meshes, pictures, sounds, fonts). Two loads of one path give the same instance.
//
// Data assets are JSON files with a "type" naming a registered asset class and its fields:
//   { "type": "ResistanceData", "_resistanceName": "IceProtection", "_type": 2 }
// Templates are JSON files holding one scene-object tree ("root") to copy at run time.
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/fields.h"
#include "engine/scene.h"

namespace pf {

class Asset : public Object {
public:
    static constexpr const char* kTypeName = "Asset";
    const char* TypeName() const override { return kTypeName; }
    // Path under assets/, with its extension ("Specifications/Resistance/Damage.json").
    const std::string& path() const { return path_; }
    virtual void Describe(Fields&) {}
    const std::string& Name() const override { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }

private:
    friend class AssetStore;
    std::string path_;
    std::string name_;
};

struct AssetError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The one reader of asset files, which every loader goes through before any decoder or library
// sees a byte: the file must be a regular file (never a folder, a FIFO or a device, which are not
// even opened) and must lie inside one of the asset folders once links are followed. Throws
// AssetError "<label>: <why>" (label names the file in the error line).
std::string ReadAssetFile(const std::string& fullPath, const std::string& label);
// Why the file at fullPath may not be read as an asset (a link leading out of the asset
// folders), or "" when it may; a missing file is not refused here.
std::string AssetPathRefusal(const std::string& fullPath);

// A scene-object tree kept as a hidden prototype; Instantiate copies it.
class Template final : public Asset {
    PF_TYPE(Template)
public:
    ~Template() override;
    const nlohmann::json& json() const { return json_; }
    GameObject& prototype() const;

private:
    friend class AssetStore;
    nlohmann::json json_;
    // Cache: the prototype built from json_ at the first prototype(), never rebuilt. A caller
    // must not change it: every copy starts from it.
    mutable GameObject* prototype_ = nullptr;
};

using AssetLoader = std::function<std::unique_ptr<Asset>(const std::string& fullPath, const std::string& path)>;

class AssetStore {
public:
    static AssetStore& Get();
    // Loads (once) the asset at a path under assets/; throws AssetError naming the file and why.
    Asset& Load(const std::string& path);
    template <class T>
    const T& Load(const std::string& path) {
        Asset& a = Load(path);
        auto* t = dynamic_cast<T*>(&a);
        if (!t) throw AssetError(path + ": is a " + a.TypeName() + ", not a " + T::kTypeName);
        return *t;
    }
    // All assets of type T under a folder, sorted by file name; empty for a missing folder.
    template <class T>
    std::vector<const T*> LoadAll(const std::string& folder) {
        std::vector<const T*> out;
        for (auto& p : ListFolder(folder)) {
            Asset& a = Load(p);
            if (auto* t = dynamic_cast<T*>(&a)) out.push_back(t);
        }
        return out;
    }
    // The asset paths in a folder ("Specifications/Characters/Batman.json"), sorted by file name;
    // listed once per engine boot (valid until it shuts down).
    const std::vector<std::string>& ListFolder(const std::string& folder) const;
    std::string FullPath(const std::string& path) const;
    bool Exists(const std::string& path) const;

    void RegisterLoader(const std::string& extension, AssetLoader loader);
    using DataAssetFactory = Asset* (*)();
    void RegisterDataAsset(const std::string& typeName, DataAssetFactory f);

private:
    // NOTE: the store itself lives for the process because loaders and data-asset types register
    // at static start-up; the assets it loads belong to the booted engine and end with it.
    std::map<std::string, AssetLoader> loaders_;
    std::map<std::string, DataAssetFactory> dataTypes_;
};

namespace Assets {
template <class T>
const T& Load(const std::string& path) { return AssetStore::Get().Load<T>(path); }
template <class T>
std::vector<const T*> LoadAll(const std::string& folder) { return AssetStore::Get().LoadAll<T>(folder); }
}  // namespace Assets

// Registers a data-asset class by name; put it in the class's .cpp file.
#define PF_REGISTER_ASSET(T)                                                             \
    static const bool pf_asset_registered_##T [[maybe_unused]] = [] {                    \
        ::pf::AssetStore::Get().RegisterDataAsset(T::kTypeName, []() -> ::pf::Asset* { return new T(); }); \
        return true;                                                                     \
    }()
#define PF_REGISTER_LOADER(name, ext, fn)                              \
    static const bool pf_loader_registered_##name [[maybe_unused]] = [] { \
        ::pf::AssetStore::Get().RegisterLoader(ext, fn);                 \
        return true;                                                     \
    }()

// Copies of templates, awake before these return.
GameObject* Instantiate(const Template& t, Transform* parent = nullptr);
GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);

}  // namespace pf
