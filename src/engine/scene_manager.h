// Scene files, templates and scene loading.
//
// A scene (assets/scenes/<Name>.scene.json) is { "objects": [ ... ] }; a template
// (assets/templates/<name>.json) is { "root": { ... } }. An object:
//   { "id": "hero", "name": "Hero", "active": true, "position": [0,0,0], "rotation": [0,90,0],
//     "scale": [1,1,1], "components": [ { "type": "Character", "enabled": true, "_speed": 10 } ],
//     "children": [ ... ] }
// A template instance: { "template": "templates/hero_model.json", "id": "heroModel",
//     "overrides": { "arm1/CharacterArm": { "_field": 1 }, "arm2": { "active": false } } }
// References: "#id" (object, or the first component of the wanted type on it), "#id/Type";
// objects inside an instance are "#instanceId.innerId". Assets by path under assets/.
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/scene.h"

namespace pf {

class Template;

namespace SceneManager {
// Replaces the current scene at the end of the frame.
void Load(const std::string& name);
void Load(int index);
// The same, for scenes shown behind a loading frame.
void LoadAsync(const std::string& name);
// Builds a scene now (start-up and tests); throws AssetError on a bad file.
void LoadNow(const std::string& name);
const std::string& ActiveSceneName();
bool SceneExists(const std::string& name);
const std::vector<std::string>& SceneList();
// Raised once every object of a newly loaded scene exists and has woken, before any Start.
Event<std::string>& sceneLoaded();
}  // namespace SceneManager

// The game's settings file assets/config.json, checked once when first read (see CheckConfig).
const nlohmann::json& Config();
// Throws AssetError naming config.json and the key (and index) when the settings are not what
// the game reads: an object whose "scenes" is a list of one or more scene names, each with its
// scene file, and whose known settings have their types.
void CheckConfig(const nlohmann::json& config);

// Builds a scene-object tree from JSON (used by scenes and template prototypes).
GameObject* BuildFromJson(const nlohmann::json& obj, const std::string& file, Transform* parent, bool inScene);

}  // namespace pf
