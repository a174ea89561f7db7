/*
 * Finds asset files in the asset folders, decodes them on first use and keeps the results for the
 * booted engine. Load looks in the cache, then resolves the path with FullPath and chooses by
 * extension: JSON becomes a data asset or a Template, anything else goes to a registered loader.
 * Failures it detects leave as AssetError with the path in front. Loaders and data types must be
 * registered before the first Load that needs them.
 */
#include "engine/assets.h"

#include <algorithm>
#include <filesystem>

#include "engine/engine.h"
#include "engine/files.h"
#include "engine/serialize.h"

namespace fs = std::filesystem;

namespace pf {

AssetStore& AssetStore::Get() {
    // Built at the first call, so registrations during static start-up work in whatever order the
    // .cpp files are initialised.
    static AssetStore s;
    return s;
}

namespace {
// The assets the booted engine has loaded, by path, and the paths being loaded right now.
// NOTE: folder listings are kept for the life of the engine too: the asset folders are the
// game's own files and do not change while it runs (a new boot lists them afresh).
struct LoadedAssets : EngineState<LoadedAssets> {
    // Load hands out references to these assets; holding them by pointer keeps the references
    // valid as the map grows.
    std::map<std::string, std::unique_ptr<Asset>> cache;
    // Used as a stack: an asset that loads another while being read puts the inner path on top of
    // its own.
    std::vector<std::string> loading;
    std::map<std::string, std::vector<std::string>, std::less<>> folders;
};
PF_ENGINE_STATE(LoadedAssets, 50);
LoadedAssets& L() { return LoadedAssets::Get("loaded assets"); }
}  // namespace

// The main folder comes before the extra one, and that order decides which copy of a file wins. A
// folder given in the options replaces the built-in default; with neither, the list can be empty.
static std::vector<std::string> Roots() {
    std::vector<std::string> r;
    const auto& o = Engine::Get().options();
    if (!o.assetsDir.empty()) r.push_back(o.assetsDir);
#ifdef PARTFORGE_DEFAULT_ASSETS
    else r.push_back(PARTFORGE_DEFAULT_ASSETS);
#endif
    if (!o.extraAssetsDir.empty()) r.push_back(o.extraAssetsDir);
#ifdef PARTFORGE_DEFAULT_EXTRA_ASSETS
    else r.push_back(PARTFORGE_DEFAULT_EXTRA_ASSETS);
#endif
    return r;
}

namespace {
// Whether `path` is `root` or lies below it (both canonical).
bool IsInside(const fs::path& path, const fs::path& root) {
    // Compares whole path elements, so /data/assets2 is not taken to lie inside /data/assets as a
    // test on the text's beginning would have it.
    auto p = path.begin(), r = root.begin();
    for (; r != root.end(); ++p, ++r)
        if (p == path.end() || *p != *r) return false;
    return true;
}
}  // namespace

std::string AssetPathRefusal(const std::string& fullPath) {
    std::error_code ec;
    fs::path real = fs::canonical(fullPath, ec);
    if (ec) return "";  // missing, or a dangling link: the read reports it
    // Any of the folders will do: a link in the main folder that leads into the extra one is
    // accepted. A folder that cannot be resolved is passed over.
    for (const std::string& r : Roots()) {
        fs::path root = fs::canonical(r, ec);
        if (!ec && IsInside(real, root)) return "";
    }
    return "leads out of the asset folder (to " + real.string() + ")";
}

std::string ReadAssetFile(const std::string& fullPath, const std::string& label) {
    // Checked before the file is opened, so nothing outside the asset folders is read.
    if (std::string why = AssetPathRefusal(fullPath); !why.empty()) throw AssetError(label + ": " + why);
    Files::ReadResult r = Files::ReadRegular(fullPath);
    if (r.status == Files::ReadStatus::Missing) throw AssetError(label + ": no such file");
    if (!r.ok()) throw AssetError(label + ": " + (r.error.empty() ? "cannot be read" : r.error));
    // The text is a member of r, not a local of its own, so without the move it would be copied.
    return std::move(r.text);
}

std::string AssetStore::FullPath(const std::string& path) const {
    auto roots = Roots();
    for (auto& r : roots) {
        std::string p = r + "/" + path;
        std::error_code ec;
        if (fs::exists(p, ec)) return p;
    }
    // With no match the path in the first folder is returned, giving the caller something to test
    // or name in an error. The result is therefore no proof that the file exists.
    return roots.empty() ? path : roots[0] + "/" + path;
}

bool AssetStore::Exists(const std::string& path) const {
    std::error_code ec;
    return fs::exists(FullPath(path), ec);
}

const std::vector<std::string>& AssetStore::ListFolder(const std::string& folder) const {
    auto& folders = L().folders;
    if (auto it = folders.find(folder); it != folders.end()) return it->second;
    // The entry is made before the folder is looked at, so a missing folder is remembered as
    // empty. Map entries stay where they are when others are added, which keeps the returned
    // reference valid.
    std::vector<std::string>& out = folders[folder];
    std::error_code ec;
    // One folder is listed, the first that FullPath finds; listings from the main and extra
    // folders are not merged.
    std::string full = FullPath(folder);
    if (!fs::is_directory(full, ec)) return out;
    std::vector<std::pair<std::string, std::string>> files;  // file name, path
    for (auto& e : fs::directory_iterator(full, ec)) {
        if (!e.is_regular_file()) continue;
        std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        files.emplace_back(name, folder + "/" + name);
    }
    // Plain character order, in which "B.json" comes before "a.json".
    std::sort(files.begin(), files.end());
    for (auto& f : files) out.push_back(f.second);
    return out;
}

// The key must be lower case with its dot, such as ".png", because Load lowers the extension
// before looking it up. A second registration replaces the first.
void AssetStore::RegisterLoader(const std::string& extension, AssetLoader loader) {
    loaders_[extension] = std::move(loader);
}

void AssetStore::RegisterDataAsset(const std::string& typeName, DataAssetFactory f) { dataTypes_[typeName] = f; }

Asset& AssetStore::Load(const std::string& path) {
    auto& cache_ = L().cache;
    auto& loading_ = L().loading;
    // The key is the path as written, so two spellings of one file would give two instances.
    auto it = cache_.find(path);
    if (it != cache_.end()) return *it->second;
    // If A loads B and B asks for A, the list holds A and B and the second A stops here instead of
    // recursing without end.
    if (std::find(loading_.begin(), loading_.end(), path) != loading_.end())
        throw AssetError(path + ": refers to itself while loading");
    std::string full = FullPath(path);
    std::error_code ec;
    if (!fs::exists(full, ec)) throw AssetError(path + ": no such asset");
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    loading_.push_back(path);
    // Takes the path off again on return and on a throw. Otherwise a load that failed once would
    // be reported as referring to itself the next time.
    struct Pop {
        std::vector<std::string>& v;
        ~Pop() { v.pop_back(); }
    } pop{loading_};

    std::unique_ptr<Asset> asset;
    if (ext == ".json") {
        std::string text = ReadAssetFile(full, path);
        nlohmann::json j;
        try {
            j = ParseAssetJson(text);
        } catch (const std::exception& e) {
            throw AssetError(path + ": not valid JSON: " + e.what());
        }
        if (!j.is_object()) throw AssetError(path + ": must hold a JSON object");
        if (j.contains("type")) {
            std::string type = j["type"].is_string() ? j["type"].get<std::string>() : "";
            auto f = dataTypes_.find(type);
            if (f == dataTypes_.end()) throw AssetError(path + ": unknown data asset type '" + type + "'");
            asset.reset(f->second());
            // Set before Describe, so the asset knows its path while its fields are read; the
            // assignment after the branches covers the other kinds.
            asset->path_ = path;
            JsonReader r(j, nullptr);
            try {
                asset->Describe(r);
            } catch (const FieldError& e) {
                throw AssetError(path + ": field '" + e.field + "': " + e.what());
            }
            for (auto& [k, v] : j.items()) {
                if (k == "type") continue;
                // r.seen holds the names Describe asked for. A key outside it, such as a misspelt
                // one, fails the load instead of being quietly ignored.
                if (std::find(r.seen.begin(), r.seen.end(), k) == r.seen.end())
                    throw AssetError(path + ": unknown field '" + k + "'");
            }
        } else {
            // JSON without a "type" is kept as it stands; its contents are not checked here.
            auto t = std::make_unique<Template>();
            t->json_ = std::move(j);
            asset = std::move(t);
        }
    } else {
        auto l = loaders_.find(ext);
        if (l == loaders_.end()) throw AssetError(path + ": no loader for '" + ext + "' files");
        asset = l->second(full, path);
        if (!asset) throw AssetError(path + ": could not be loaded");
    }
    asset->path_ = path;
    // Taken before the move empties the pointer. Storing comes last, so a failed load leaves
    // nothing in the cache and can be tried again.
    Asset& ref = *asset;
    cache_[path] = std::move(asset);
    return ref;
}

}  // namespace pf
