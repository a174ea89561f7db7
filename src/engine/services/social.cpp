// A local social-network client: initialisation completes at the start of the next frame.
#include "engine/social.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/engine.h"
#include "engine/scene_manager.h"

namespace pf::Analytics::detail {
// Defined in analytics.cpp; the signature here must stay the same as there, or linking fails.
void SendLine(const std::string& kind, const nlohmann::json& fields);
}

namespace pf::Social {

namespace {

struct State final : EngineModule {
    // Reads the setting once, when the module is built; a value that is not a boolean is ignored.
    State() {
        const auto& cfg = Config();
        if (cfg.is_object() && cfg.contains("socialClientFails") && cfg["socialClientFails"].is_boolean())
            fail = cfg["socialClientFails"].get<bool>();
    }
    int Order() const override { return -50; }  // before input and the game's frame
    void PollInput() override {
        if (pending.empty()) return;
        // The list is taken out first because a callback may call Init again. That request then
        // waits for the next poll and does not grow the vector being looped over.
        auto done = std::move(pending);
        pending.clear();
        if (!fail) initialized = true;
        Analytics::detail::SendLine("social", {{"event", "init"}, {"ok", initialized}});
        // Callbacks run after a failed start too, so they must ask IsInitialized() for the
        // outcome.
        for (auto& cb : done)
            if (cb) cb();
    }
    bool initialized = false;
    bool fail = false;
    int activations = 0;
    std::vector<InitCallback> pending;
};

State& S() { return Engine::Get().Module<State>(); }

}  // namespace

void Init(InitCallback onInitComplete) { S().pending.push_back(std::move(onInitComplete)); }

bool IsInitialized() { return S().initialized; }

void ActivateApp() {
    State& s = S();
    ++s.activations;
    Analytics::detail::SendLine("social", {{"event", "activateApp"}});
}

int ActivationCount() { return S().activations; }

// Also decides requests already queued, as fail is read at the poll.
void SetFailInit(bool fail) { S().fail = fail; }

// Waiting callbacks are dropped without being called, and the fail setting stays.
void Reset() {
    State& s = S();
    s.initialized = false;
    s.pending.clear();
    s.activations = 0;
}

}  // namespace pf::Social
