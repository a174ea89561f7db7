// The checks on assets/config.json, made once when the game first reads it.
#include <nlohmann/json.hpp>

#include "engine/assets.h"
#include "engine/scene_manager.h"
#include "engine/serialize.h"

namespace pf {

// Stops at the first problem by throwing AssetError, so one message names one fault. When it
// returns, 'scenes' is a non-empty list of names that SceneManager::SceneExists accepted; unknown
// keys pass without a word.
void CheckConfig(const nlohmann::json& config) {
    // The checks below lean on this never returning: without the throw, a missing 'scenes' would
    // go on to dereference end().
    auto bad = [](const std::string& what) { throw AssetError("config.json: " + what); };
    if (!config.is_object()) bad("must hold a JSON object, not " + JsonValueText(config));
    auto scenes = config.find("scenes");
    if (scenes == config.end()) bad("'scenes' is missing (the list of the game's scenes, the first one starts)");
    if (!scenes->is_array()) bad("'scenes' must be a list of scene names, found " + JsonValueText(*scenes));
    if (scenes->empty()) bad("'scenes' lists no scenes");
    for (size_t i = 0; i < scenes->size(); ++i) {
        const auto& name = (*scenes)[i];
        std::string where = "'scenes'[" + std::to_string(i) + "]";
        // The type is tested first, since get<std::string>() throws its own error on a non-string
        // and would not name the entry.
        if (!name.is_string() || name.get<std::string>().empty())
            bad(where + " must be a scene name, found " + JsonValueText(name));
        if (!SceneManager::SceneExists(name.get<std::string>()))
            bad(where + ": no scene '" + name.get<std::string>() + "' (no scenes/" + name.get<std::string>() +
                ".scene.json)");
    }
    // Optional: an absent key passes, but one present as null is refused.
    if (auto url = config.find("privacyPolicyUrl"); url != config.end() && !url->is_string())
        bad("'privacyPolicyUrl' must be a text, found " + JsonValueText(*url));
    if (auto fails = config.find("socialClientFails"); fails != config.end() && !fails->is_boolean())
        bad("'socialClientFails' must be true or false, found " + JsonValueText(*fails));
}

}  // namespace pf
