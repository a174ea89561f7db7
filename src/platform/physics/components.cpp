// Physics components' registration for scene files, collider bounds, and the Physics queries
// (which forward to the world).
#include "platform/camera.h"
#include "platform/physics.h"

namespace pf {

PF_REGISTER_COMPONENT(BoxCollider);
PF_REGISTER_COMPONENT(CapsuleCollider);
PF_REGISTER_COMPONENT(Rigidbody);

Transform* Collision::transform() const { return gameObject ? &gameObject->transform() : nullptr; }

// The box is built in the collider's own space and then carried through localToWorld. A collider
// of neither type keeps zero centre and extents, a point at its origin.
Bounds Collider::bounds() const {
    Vec3 c{0}, e{0};
    if (auto* b = dynamic_cast<const BoxCollider*>(this)) {
        c = b->center;
        e = glm::abs(b->size) * 0.5f;
    } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(this)) {
        c = cap->center;
        float r = std::abs(cap->radius);
        // Half the height counts the round ends, so it never goes below the radius: radius 0.5
        // with height 2 gives 1 upwards, with height 0.6 it gives 0.5, a sphere's box.
        e = Vec3(r, std::max(std::abs(cap->height) * 0.5f, r), r);
    }
    return Bounds::FromCenterExtents(c, e).Transformed(transform().localToWorld());
}

namespace Physics {
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, bool hitTriggers) {
    return PhysicsWorld::Get().Raycast(ray, hit, maxDistance, hitTriggers);
}
Vec3 gravity() { return PhysicsWorld::Get().gravity(); }
void SetGravity(const Vec3& g) { PhysicsWorld::Get().SetGravity(g); }
}  // namespace Physics

}  // namespace pf
