// Particle systems: emission (bursts per cycle plus a steady rate), world-space simulation with
// gravity, colour and size over life, and camera-facing quads handed to the renderer.
#include "engine/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace pf {

// Estimates how many particles may be alive at once, for sizing storage. With lifetime 2.5, a
// looping duration of 1, burst 10 and rate 4, that is ceil(2.5) + 1 = 4 bursts, so 40 + 10 + 1 =
// 51, tripled to 153 unless maxParticles is lower.
size_t ParticleSystem::TypicalCapacity() const {
    float life = std::max(lifetime, 1e-3f);
    // Bursts overlap when particles outlive a looping cycle.
    float bursts = loop && duration > 0 ? std::ceil(life / duration) + 1 : 1;
    float n = float(std::max(burst, 0)) * bursts + std::ceil(std::max(rate, 0.0f) * life) + 1;
    n *= 3;  // played again, twice, while earlier cycles still live
    return static_cast<size_t>(std::clamp(n, 1.0f, float(std::max(maxParticles, 1))));
}

void ParticleSystem::AddWakeStorage(pool::Demand& d) const { d.Add(TypicalCapacity() * sizeof(Particle)); }

void ParticleSystem::Awake() {
    rng_ = Rng(Random::NewSeed());
    particles_.reserve(TypicalCapacity());
    // A picture the UI let go of is read again now, as the scene comes in, rather than when the
    // first particle of it is drawn.
    if (const Texture* t = texture.get(); t && !t->tookPixels(Texture::kParticleAtlas)) t->pixels();
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnEnable() {}
void ParticleSystem::OnDisable() {}

void ParticleSystem::Play(bool withChildren) {
    playing_ = true;
    emitting_ = true;
    // Restarting resets the cycle and the fraction owed, but leaves live particles in place; the
    // new burst joins them.
    cycleTime_ = 0;
    emitCarry_ = 0;
    Emit(burst);
    if (withChildren)
        ForEachInChildren<ParticleSystem>([this](ParticleSystem* c) {
            if (c != this) c->Play(false);
        });
}

// Ends emission only: particles already out keep moving and ageing in Simulate until they expire.
// Clear removes them at once.
void ParticleSystem::Stop(bool withChildren) {
    playing_ = false;
    emitting_ = false;
    if (withChildren)
        ForEachInChildren<ParticleSystem>(
            [this](ParticleSystem* c) {
                if (c != this) c->Stop(false);
            },
            true);
}

void ParticleSystem::Clear() {
    Stop(false);
    particles_.clear();
}

void ParticleSystem::Emit(int n) {
    if (n <= 0) return;
    const Transform& t = transform();
    Vec3 origin = t.position();
    Vec3 axis = Normalized(t.up());
    if (IsZero(axis)) axis = kUp;
    // The helper vector switches when the axis leans close to X, since a cross product of
    // near-parallel vectors has almost no length to normalise.
    Vec3 side = Normalized(glm::cross(axis, std::fabs(axis.x) < 0.9f ? kRight : kForward));
    Vec3 side2 = glm::cross(axis, side);
    float cosMax = std::cos(std::clamp(spread, 0.0f, 180.0f) * kDeg2Rad);
    for (int i = 0; i < n && int(particles_.size()) < maxParticles; ++i) {
        // A direction uniformly spread over the cone's cap.
        float cz = 1.0f - rng_.NextFloat01() * (1.0f - cosMax);
        // Rounding could push 1 - cz * cz just below zero, and the square root would then be NaN.
        float sz = std::sqrt(std::max(0.0f, 1.0f - cz * cz));
        float phi = rng_.NextFloat01() * 2.0f * kPi;
        Vec3 dir = axis * cz + side * (sz * std::cos(phi)) + side2 * (sz * std::sin(phi));
        float sp = speed * (0.6f + 0.4f * rng_.NextFloat01());
        // The floor on life keeps the age / life division in Update away from zero.
        particles_.push_back({origin, dir * sp, 0.0f, std::max(lifetime, 1e-3f)});
    }
}

void ParticleSystem::Simulate(float dt) {
    if (emitting_) {
        cycleTime_ += dt;
        // Counts only the part of the step before the cycle's end: with duration 1, going from
        // 0.95 to 1.05 gives 0.05.
        float inCycle = std::min(dt, std::max(0.0f, dt - std::max(0.0f, cycleTime_ - duration)));
        emitCarry_ += rate * inCycle;
        int n = int(emitCarry_);
        // The fraction carries over, so low rates still emit: 0.16 per frame yields a first
        // particle on the seventh frame, with 0.12 left.
        emitCarry_ -= float(n);
        Emit(n);
        if (cycleTime_ >= duration) {
            if (loop && duration > 0) {
                // Keeping the overshoot stops cycles from drifting against real time.
                cycleTime_ = std::fmod(cycleTime_, duration);
                Emit(burst);
            } else {
                emitting_ = false;
            }
        }
    }
    Vec3 g(0, -9.81f * gravity, 0);
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    // A finished system counts as playing until its last particle dies.
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Update() {
    // Simulation comes before the drawing checks, so systems age and finish even when nothing is
    // drawn.
    Simulate(Time::deltaTime());
    if (particles_.empty()) return;
    RenderModule* rm = Engine::Get().FindModule<RenderModule>();
    if (!rm || !rm->drawing()) return;
    // A negative endSize means the size stays constant.
    float es = endSize < 0 ? size : endSize;
    const Texture* tex = texture.get();
    for (const auto& p : particles_) {
        float k = std::clamp(p.age / p.life, 0.0f, 1.0f);
        Color c(Lerp(startColor.r, endColor.r, k), Lerp(startColor.g, endColor.g, k), Lerp(startColor.b, endColor.b, k),
                Lerp(startColor.a, endColor.a, k));
        rm->AddBillboard({p.position, Lerp(size, es, k), c, tex});
    }
}

PF_REGISTER_COMPONENT(ParticleSystem);

}  // namespace pf
