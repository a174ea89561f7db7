// Social-network client. Init completes on a later frame and then calls its callback; whether it
// worked is read with IsInitialized. App activations are recorded as "social" lines in the
// analytics log (analytics.jsonl). Initialisation fails when "socialClientFails" is true in
// assets/config.json or after SetFailInit(true) (tests of the failure path).
#pragma once
#include <functional>

namespace pf::Social {

using InitCallback = std::function<void()>;

// Starts initialising; onInitComplete runs at the start of the next frame, success or not.
void Init(InitCallback onInitComplete);
bool IsInitialized();
// Reports that the app has been activated (recorded in the log).
void ActivateApp();
// Number of app activations reported in this run.
int ActivationCount();

void SetFailInit(bool fail);
// Forgets initialisation (a fresh run; tests).
void Reset();

}  // namespace pf::Social
