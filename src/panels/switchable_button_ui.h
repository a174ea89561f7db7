// A button whose picture shows an on or off state (the settings switches).
#pragma once
#include "engine/assets.h"
#include "engine/scene.h"

namespace pf {

class Image;
class Texture;

class SwitchableButtonUI : public Component {
    PF_TYPE(SwitchableButtonUI)
public:
    void Describe(Fields& f) override;
    void Start() override;
    // The enable picture when isEnable, else the disable picture.
    void SetState(bool isEnable);

private:
    AssetRef<Texture> _enableSprite;
    AssetRef<Texture> _disableSprite;
    Ref<Image> _image;
};

}  // namespace pf
