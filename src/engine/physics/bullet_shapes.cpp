// Colliders' Bullet shapes and poses: which shape a collider asks for (its key), building a
// shape for a key and resizing one in place, and the poses of a collider's shape and of an
// object. Bad sizes are reported here, once per collider.
#include <string>

#include "engine/log.h"
#include "engine/physics/bullet_world.h"

namespace pf::bullet {

ShapeKind KindOf(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
    if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
    return ShapeKind::None;
}

ShapeKey KeyOf(ShapeKind kind, Collider& c, const Vec3& scale) {
    ShapeKey k;
    k.kind = kind;
    k.scale = glm::abs(scale);
    if (kind == ShapeKind::Box) {
        k.size = static_cast<BoxCollider&>(c).size;
    } else if (kind == ShapeKind::Capsule) {
        auto& cap = static_cast<CapsuleCollider&>(c);
        k.size = Vec3(cap.radius, cap.height, 0);
    }
    return k;
}

static Vec3 CenterOf(Collider& c) {
    switch (KindOf(c)) {
        case ShapeKind::Box: return static_cast<BoxCollider&>(c).center;
        case ShapeKind::Capsule: return static_cast<CapsuleCollider&>(c).center;
        case ShapeKind::None: break;
    }
    return Vec3(0);
}

namespace {

// A size or radius written as zero or negative is a data fault: reported once per collider and
// replaced by 0.001. A zero object scale is normal (things grow in from nothing and shrink away):
// it quietly gives a tiny shape, resized to full size as the scale grows.
constexpr float kFallbackSize = 0.001f;

}  // namespace

void ReportBadShape(Collider& c, const char* what) {
    if (c.reportedBadShape_) return;
    c.reportedBadShape_ = true;
    Log::Error(std::string(c.TypeName()) + " on '" + c.gameObject().Name() + "' has " + what);
}

namespace {

// Box half extents for a key; margin is the collision margin the box gets.
btVector3 BoxHalfExtents(const ShapeKey& k, Collider& c, float& margin) {
    Vec3 size = k.size;
    for (int axis = 0; axis < 3; ++axis) {
        if (!(size[axis] > 0)) {
            ReportBadShape(c, "a zero or negative size; using 0.001");
            size[axis] = kFallbackSize;
        }
    }
    Vec3 h = glm::max(size * k.scale * 0.5f, Vec3(kFallbackSize * 0.5f));
    float m = std::min({h.x, h.y, h.z});
    margin = m < 0.04f ? m * 0.5f : -1.0f;  // -1: Bullet's own margin
    return B(h);
}

// Capsule radius and length of the straight part for a key.
void CapsuleDims(const ShapeKey& k, Collider& c, float& r, float& cyl) {
    float radius = k.size.x, height = k.size.y;
    if (!(radius > 0)) {
        ReportBadShape(c, "a zero or negative radius; using 0.001");
        radius = kFallbackSize;
    }
    if (!(height >= 0)) {
        ReportBadShape(c, "a negative height; using 0");
        height = 0;
    }
    r = std::max(radius * std::max(k.scale.x, k.scale.z), kFallbackSize * 0.5f);
    cyl = std::max(height * k.scale.y - 2 * r, 0.0f);
}

}  // namespace

std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& k, Collider& c) {
    if (k.kind == ShapeKind::Box) {
        float margin = 0;
        auto s = std::make_unique<btBoxShape>(BoxHalfExtents(k, c, margin));
        if (margin >= 0) s->setMargin(margin);
        return s;
    }
    if (k.kind == ShapeKind::Capsule) {
        float r = 0, cyl = 0;
        CapsuleDims(k, c, r, cyl);
        return std::make_unique<btCapsuleShape>(r, cyl);
    }
    return std::make_unique<btSphereShape>(kFallbackSize);
}

// NOTE: sets the fields exactly as the shape's constructor does, so a resized shape is the very
// shape MakeShape would build for the key, while the Bullet objects (and their contacts) stay.
void ResizeShape(btCollisionShape& shape, const ShapeKey& k, Collider& c) {
    if (k.kind == ShapeKind::Box) {
        auto& box = static_cast<btBoxShape&>(shape);
        float margin = 0;
        btVector3 half = BoxHalfExtents(k, c, margin);
        box.btConvexInternalShape::setMargin(CONVEX_DISTANCE_MARGIN);
        box.setImplicitShapeDimensions(half - btVector3(CONVEX_DISTANCE_MARGIN, CONVEX_DISTANCE_MARGIN,
                                                        CONVEX_DISTANCE_MARGIN));
        box.setSafeMargin(half);
        if (margin >= 0) box.setMargin(margin);
    } else if (k.kind == ShapeKind::Capsule) {
        auto& cap = static_cast<btCapsuleShape&>(shape);
        float r = 0, cyl = 0;
        CapsuleDims(k, c, r, cyl);
        cap.btConvexInternalShape::setMargin(r);
        cap.setImplicitShapeDimensions(btVector3(r, 0.5f * cyl, r));
    }
}

// The world pose of a collider's shape (its object's pose with the centre offset applied).
btTransform ShapePose(Collider& c) {
    Transform& t = c.transform();
    btTransform tr;
    tr.setOrigin(B(t.TransformPoint(CenterOf(c))));
    tr.setRotation(B(t.rotation()));
    return tr;
}

btTransform ObjectPose(const Transform& t) {
    btTransform tr;
    tr.setOrigin(B(t.position()));
    tr.setRotation(B(t.rotation()));
    return tr;
}

}  // namespace pf::bullet
