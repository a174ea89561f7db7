// The notice that tells the player their progress cannot be saved: a dark band with one line of
// large text at the top of the screen, over every other panel, for a few seconds. It lets
// touches through and stays across scene changes until its time is up.
#pragma once
#include "engine/scene.h"

namespace pf {

class SaveFailureNotice : public Component {
    PF_TYPE(SaveFailureNotice)
public:
    static constexpr const char* kText = "Progress cannot be saved";
    static constexpr float kSeconds = 6.0f;
    static constexpr int kSortOrder = 1000;  // above every panel of the scenes

    // Puts the notice on screen (again from the start when it is already showing).
    static void Show();
    // The notice on screen, or null.
    static SaveFailureNotice* Shown();

    void Update() override;

private:
    float _left = kSeconds;
};

}  // namespace pf
