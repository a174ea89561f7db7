#include "data/game_options.h"

#include "platform/engine.h"

namespace pf {

namespace {
// NOTE: kept by the engine as a module so that the options start and end with the engine that
// booted; it takes no part in the frame.
struct GameOptionsModule : EngineModule {
    GameOptions options;
};
}  // namespace

GameOptions& GameOptions::Current() { return Engine::Get().Module<GameOptionsModule>().options; }

}  // namespace pf
