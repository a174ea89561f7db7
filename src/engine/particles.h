// Particle effects: camera-facing quads emitted from the object's position, simulated in world
// space every frame (also headless, so isPlaying and particle counts behave the same in tests).
#pragma once
#include <cstdint>
#include <vector>

#include "engine/random.h"
#include "engine/render.h"

namespace pf {

class ParticleSystem : public Component {
    PF_TYPE(ParticleSystem)
public:
    void Describe(Fields& f) override {
        f("playOnAwake", playOnAwake);
        f("loop", loop);
        f("duration", duration);
        f("rate", rate);
        f("burst", burst);
        f("lifetime", lifetime);
        f("speed", speed);
        f("size", size);
        f("endSize", endSize);
        f("startColor", startColor);
        f("endColor", endColor);
        f("gravity", gravity);
        f("spread", spread);
        f("texture", texture);
        f("maxParticles", maxParticles);
    }
    void Awake() override;
    // A copy takes a particle buffer as it wakes.
    void AddWakeStorage(pool::Demand& d) const override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    bool playOnAwake = true;
    bool loop = false;
    float duration = 1.0f;   // seconds of emission per cycle
    float rate = 0.0f;       // particles per second while emitting
    int burst = 10;          // particles emitted at the start of each cycle
    float lifetime = 0.6f;   // seconds
    float speed = 3.0f;      // metres per second at birth
    float size = 0.25f;      // edge length at birth, metres
    float endSize = -1.0f;   // edge length at death; < 0 = same as size
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};  // colour at death (faded out by default)
    float gravity = 0.0f;    // multiple of 9.81 m/s^2 pulling down
    float spread = 180.0f;   // half-angle of the emission cone around the object's up axis, degrees
    AssetRef<Texture> texture;  // null = a soft round dot
    int maxParticles = 500;

    // Starts a new cycle (burst now, then rate over duration). Plays child systems too.
    void Play(bool withChildren = true);
    // Stops emitting; particles already out live on. isPlaying reads false at once.
    void Stop(bool withChildren = true);
    // Stops and removes every particle.
    void Clear();
    // True from Play until Stop, or until a non-looping cycle ended and its last particle died.
    bool isPlaying() const { return playing_; }
    // Emits n particles now, whether playing or not.
    void Emit(int n);
    int particleCount() const { return static_cast<int>(particles_.size()); }

    struct Particle {
        Vec3 position, velocity;
        float age, life;
    };
    using ParticleList = std::vector<Particle, PoolAllocator<Particle>>;
    const ParticleList& particles() const { return particles_; }

private:
    void Simulate(float dt);
    // Room for the particles of three cycles of these settings at once (within maxParticles).
    size_t TypicalCapacity() const;
    // The buffer is taken from the pool at wake-up with room for a typical cycle, and goes back
    // to it with the system, so an effect copied during play allocates nothing for it.
    ParticleList particles_;
    bool playing_ = false;
    bool emitting_ = false;
    float cycleTime_ = 0;
    float emitCarry_ = 0;
    Rng rng_{1};
};

}  // namespace pf
