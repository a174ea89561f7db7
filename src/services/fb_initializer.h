// Starts the social-network client when its scene starts, and reports the app activation once the
// client is up.
#pragma once
#include "engine/scene.h"

namespace pf {

class FBInitializer : public Component {
    PF_TYPE(FBInitializer)
public:
    static constexpr const char* kInitFailedLine = "Failed to initialize the social network client";
    void Awake() override;

private:
    // Runs when initialisation completes, even if this scene object is gone by then.
    static void InitCallback();
};

}  // namespace pf
