// Parts of body: a head, a body or legs made from a PartOfBodyData's template. Offered on a
// creator platform it grows in, spins and is chosen by a tap (a press that stays put and ends
// within half a second) or by a drag released over the hero or the top of its stand. As a hidden copy inside the hero model it only lends its meshes and materials.
#pragma once
#include <string>
#include <vector>

#include "data/part_of_body_data.h"
#include "data/resistance_data.h"
#include "engine/assets.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/particles.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace pf {

class Mesh;
class Material;
class SkinnedMeshRenderer;
class ParticleSystem;
class Image;

class PartOfBody : public Component {
    PF_TYPE(PartOfBody)
public:
    void Describe(Fields& f) override;

    // Called once, right after the part was made from its template.
    virtual void Init(const PartOfBodyData* partOfBodyData, int numberActiveParts, bool isClickable) = 0;

    void SetIsDragging(bool value) { _isDragging = value; }
    const pf::Mesh* Mesh() const { return _mesh; }
    const std::vector<AssetRef<Material>>& Materials() const { return _materials; }
    // The active limb meshes below the part, parent before children; a new list on every read.
    std::vector<SkinnedMeshRenderer*> ChildMeshes() const { return GetChildMeshes(); }
    const PartOfBodyData* Data() const { return _partOfBodyData; }
    const pf::ResistanceData* Resistance() const { return ResistanceData; }
    // Whether the part lay over the select zone (the hero and the top of its stand as the camera
    // shows them) when last looked at (while dragged and at release). A drag chooses the part
    // only when released there; a tap chooses it wherever it is.
    bool IsInSelectZone() const { return _isInSelectZone; }
    bool IsOverHeroOnScreen() const;
    void UpdateSelectZone();
    bool IsDraggingNow() const { return _isDragging; }
    const Vec3& StartPosition() const { return _startPosition; }
    int NumberActiveParts() const { return _numberActiveParts; }

    void OnPointerDown() override;
    void OnPointerUp() override;
    void OnTriggerEnter(Collider& other) override;

    // The resistance or bonus offered with the part (null for none) and the part's object.
    Event<const pf::ResistanceData*, GameObject*> OnResistanceSelected;
    Event<const PartOfBodyData*, GameObject*> OnPartOfBodySelected;

protected:
    void SetMesh(const PartOfBodyData* partOfBodyData, bool isShow, int numberActiveParts);
    // Turns the offered icon to face the same way whatever the part's spin.
    void OrientIcon(Image* icon);
    void SetColliderEnabled(bool enabled);

    // The bonus (on a body) or resistance (on legs) offered with the part; null for none.
    const pf::ResistanceData* ResistanceData = nullptr;

private:
    std::vector<SkinnedMeshRenderer*> GetChildMeshes() const;
    // Whether the press being let go now is a tap (the creator's dragging measures it).
    bool ReleaseIsTap() const;
    Routine Showing();
    Routine Rotation();

    Ref<ParticleSystem> _draggingParticle;
    // The icon's last turn: the angles asked for, the world rotation above the icon then, and
    // the local rotation they gave.
    bool _iconSet = false;
    Vec3 _iconEuler{0};
    Quat _iconAbove{1, 0, 0, 0}, _iconLocal{1, 0, 0, 0};
    const PartOfBodyData* _partOfBodyData = nullptr;
    const pf::Mesh* _mesh = nullptr;
    std::vector<AssetRef<Material>> _materials;
    Vec3 _startPosition{0};
    int _numberActiveParts = 0;
    bool _isInSelectZone = false;
    bool _isDragging = false;
};

class Head : public PartOfBody {
    PF_TYPE(Head)
public:
    void Init(const PartOfBodyData* partOfBodyData, int numberActiveParts, bool isClickable) override;
};

class Body : public PartOfBody {
    PF_TYPE(Body)
public:
    void Describe(Fields& f) override;
    void Init(const PartOfBodyData* partOfBodyData, int numberActiveParts, bool isClickable) override;
    void EnableArms(int numberActiveParts);
    void SetBonus(const pf::ResistanceData* resistanceData);
    void LateUpdate() override;
    const std::vector<Ref<GameObject>>& ArmsGameObjects() const { return _armsGameObjects; }
    Image* BonusImage() const { return _bonusImage.get(); }

private:
    std::vector<Ref<GameObject>> _armsGameObjects;
    Ref<Image> _bonusImage;
};

class Legs : public PartOfBody {
    PF_TYPE(Legs)
public:
    void Describe(Fields& f) override;
    void Init(const PartOfBodyData* partOfBodyData, int numberActiveParts, bool isClickable) override;
    void EnableLegs(int numberActiveParts);
    void SetResistance(const pf::ResistanceData* resistanceData);
    void LateUpdate() override;
    Image* ResistanceImage() const { return _resistanceImage.get(); }

private:
    std::vector<Ref<GameObject>> _legsGameObjects;
    Ref<Image> _resistanceImage;
};

// Activates the first n slots (all of them for n <= 0), the others off.
void EnableSlots(const std::vector<Ref<GameObject>>& slots, int n);

}  // namespace pf
