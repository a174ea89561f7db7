#include "data/game_options.h"

#include "engine/engine.h"

namespace pf {

namespace {
// The options start and end with the engine that booted, like the engine's own state.
struct GameOptionsState : EngineState<GameOptionsState> {
    GameOptions options;
};
PF_ENGINE_STATE(GameOptionsState, 100);
}  // namespace

GameOptions& GameOptions::Current() { return GameOptionsState::Get("the game options").options; }

}  // namespace pf
