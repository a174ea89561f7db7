// Bombs, walls and breakable props of the arenas: bombs explode when touched, walls bounce the
// hero and the enemies back, breakable props burst or break into loose pieces, and loose pieces
// vanish when bumped (after a short grace time) or when no camera sees them.
#pragma once
#include "engine/assets.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace pf {

class AudioClip;

class Bomb : public Component {
    PF_TYPE(Bomb)
public:
    enum class BombType { Fire = 0, Poison = 1, Ice = 2 };
    void Describe(Fields& f) override;
    BombType CurrentBombType() const { return _bombType; }
    // Explodes: sound, a 0.75 s explosion copy, the bomb's object removed.
    void Destroy();

private:
    AssetRef<Template> _explosion;
    BombType _bombType = BombType::Fire;
    AssetRef<AudioClip> _destroyClip;
};

// Marks fire bombs for designers; no behaviour.
class FireBomb : public Component {
    PF_TYPE(FireBomb)
};

class ArenaWall : public Component {
    PF_TYPE(ArenaWall)
public:
    void Describe(Fields& f) override;
    void OnCollisionEnter(const Collision& collision) override;

private:
    AssetRef<Template> _collisionParticle;
};

// A breakable prop; a level-up bonus breaks its prop through Destruct.
class DestroyableObject : public Component {
    PF_TYPE(DestroyableObject)
public:
    void Describe(Fields& f) override;
    virtual void Destruct() = 0;

protected:
    AssetRef<Template> CollisionParticle;
};

// Bursts and is gone at once.
class Barrel : public DestroyableObject {
    PF_TYPE(Barrel)
public:
    void Describe(Fields& f) override;
    void Destruct() override;

private:
    Vec3 _offset{0};
};

// Is replaced by its broken version at once and removed 0.15 s later.
class DestructibleObject : public DestroyableObject {
    PF_TYPE(DestructibleObject)
public:
    void Describe(Fields& f) override;
    void Destruct() override;

private:
    AssetRef<Template> _brokenVersionPrefab;
};

// A loose piece of debris.
class DestructedObject : public Component {
    PF_TYPE(DestructedObject)
public:
    void Describe(Fields& f) override;
    void Start() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnBecameInvisible() override;

private:
    Routine EnableDestruction();
    void Vanish();

    AssetRef<Template> _collisionParticle;
    AssetRef<AudioClip> _destroyClip;
    bool _isDestructible = false;
    bool _vanished = false;
};

}  // namespace pf
