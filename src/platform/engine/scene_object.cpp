#include "platform/engine/scene_object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <bit>
#include <cmath>
#include <cstdint>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/euler_angles.hpp>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"

namespace engine {

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}
SceneObject::~SceneObject() {
    for (auto& c : children_) {
        c->parent_ = nullptr;
        c->turned();
    }
}

Ref<SceneObject> SceneObject::parent() const {
    return parent_ ? Ref<SceneObject>(parent_->shared_from_this()) : Ref<SceneObject>();
}

Ref<SceneObject> SceneObject::addChild(std::string name) {
    auto child = makeInScene<SceneObject>(std::move(name));
    child->parent_ = this;
    child->activeInHierarchy_ = activeInHierarchy_ && child->activeSelf_;
    // A new object has no components yet: the engine's lists stay as they are.
    if (live_) child->live_ = true;
    // The handle first, then the list takes the pointer over: the count moves once, not three times.
    Ref<SceneObject> handle(child);
    children_.push_back(std::move(child));
    return handle;
}

void SceneObject::attach(std::shared_ptr<Component> c) {
    // The handle comes from the object's own weak pointer: no strong count taken and dropped for it.
    c->setObject(Ref<SceneObject>(weak_from_this(), this));
    if (!live_) {
        components_.push_back(std::move(c));
        return;
    }
    components_.push_back(c);
    Engine::current().componentAdded(c, *this);
    Engine::current().markStartsPending(c->listIndex);
    if (activeInHierarchy_) {
        Dispatcher& d = Engine::current().dispatcher();
        c->awoken = true;
        d.run(*c, "awake", [&] { c->awake(); });
        if (activeInHierarchy_ && !c->enabledNotified) {
            c->enabledNotified = true;
            d.run(*c, "onEnable", [&] { c->onEnable(); });
        }
    }
}

void SceneObject::setLive(bool live) {
    live_ = live;
    for (auto& c : children_) c->setLive(live);
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    SceneObject* p = parent_;
    bool parentActive = p ? p->activeInHierarchy_ : true;
    bool was = activeInHierarchy_;
    if (live_ && was && !active) notifyDisable();
    if (live_) Engine::current().bumpActivity();
    activeSelf_ = active;
    refreshActive(parentActive);
    if (live_ && !was && activeInHierarchy_) wake();
}

void SceneObject::refreshActive(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (auto& child : children_) child->refreshActive(activeInHierarchy_);
}

void SceneObject::notifyDisable() {
    Dispatcher& d = Engine::current().dispatcher();
    for (size_t i = 0; i < components_.size(); ++i) {
        auto c = components_[i];
        if (c->awoken && c->enabledNotified) {
            c->enabledNotified = false;
            d.run(*c, "onDisable", [&] { c->onDisable(); });
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) {
        auto child = children_[i];
        if (child->activeInHierarchy_) child->notifyDisable();
    }
}

void SceneObject::wake() {
    // Parent before children, components in the order they were added. A hook may switch objects off
    // again, so every step re-checks the flag.
    Engine& e = Engine::current();
    Dispatcher& d = e.dispatcher();
    // An object's components sit together in the engine's list, the first one foremost.
    if (!components_.empty()) e.markStartsPending(components_.front()->listIndex);
    for (size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
        auto c = components_[i];
        if (!c->awoken) {
            c->awoken = true;
            d.run(*c, "awake", [&] { c->awake(); });
        }
        if (activeInHierarchy_ && !c->enabledNotified) {
            c->enabledNotified = true;
            d.run(*c, "onEnable", [&] { c->onEnable(); });
        }
    }
    for (size_t i = 0; i < children_.size() && activeInHierarchy_; ++i) {
        auto child = children_[i];
        if (child->activeInHierarchy_) child->wake();
    }
}

void SceneObject::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    if (live_) Engine::current().markDestroyPending();
}

void SceneObject::detachChildMarked() {
    std::erase_if(children_, [](const std::shared_ptr<SceneObject>& c) {
        if (c->destroyed_) {
            c->parent_ = nullptr;
            c->turned();
        }
        return c->destroyed_;
    });
    for (auto& c : children_) c->detachChildMarked();
}

// Rotations use z, then x, then y (roll, pitch, yaw): the usual order for a y-up game world.
namespace {
// Most parents are not rotated. Turning a value by the identity quaternion (or by its inverse) adds and
// subtracts only zeros to each of its parts, which leaves every finite part other than -0 bit for bit as
// it is: for such values the sums can be skipped and the result is the same to the bit. -0 (which +0
// added to it would turn into +0), infinities and NaN take the full sums.
uint32_t bitsOf(float f) {
    return std::bit_cast<uint32_t>(f);
}
bool isIdentity(const glm::quat& q) {
    return bitsOf(q.w) == 0x3f800000u && (bitsOf(q.x) | bitsOf(q.y) | bitsOf(q.z)) == 0u;
}
template <class V>
bool plain(const V& v) {
    bool ok = true;
    for (int i = 0; i < V::length(); ++i) {
        const uint32_t b = bitsOf(v[i]);
        ok &= (b & 0x7f800000u) != 0x7f800000u && b != 0x80000000u;
    }
    return ok;
}
// q * v, and q * r for quaternions, and the same by q's inverse; `identity` is isIdentity(q), known.
glm::vec3 turn(const glm::quat& q, bool identity, glm::vec3 v) {
    return identity && plain(v) ? v : q * v;
}
glm::quat turn(const glm::quat& q, bool identity, glm::quat r) {
    return identity && plain(r) ? r : q * r;
}
glm::vec3 unturn(const glm::quat& q, bool identity, glm::vec3 v) {
    return identity && plain(v) ? v : glm::inverse(q) * v;
}
glm::quat unturn(const glm::quat& q, bool identity, glm::quat r) {
    return identity && plain(r) ? r : glm::inverse(q) * r;
}

// glm::angleAxis, without the sine and cosine of a zero angle (most turns are about one axis): sin(±0) is
// ±0 and cos(±0) is 1, so the quaternion is the same to the bit.
glm::quat axisTurn(float angle, glm::vec3 axis) {
    if (angle == 0.0f) return glm::quat(1.0f, axis * angle);
    return glm::angleAxis(angle, axis);
}
}  // namespace

glm::quat SceneObject::eulerToQuat(glm::vec3 d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = axisTurn(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = axisTurn(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = axisTurn(r.z, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

glm::vec3 SceneObject::quatToEuler(glm::quat q) {
    glm::mat4 m = glm::mat4_cast(glm::normalize(q));
    float x = 0, y = 0, z = 0;
    glm::extractEulerAngleYXZ(m, y, x, z);
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        float v = std::fmod(deg[i], 360.0f);
        if (v < 0) v += 360.0f;
        if (v > 359.9995f) v = 0.0f;
        deg[i] = v;
    }
    return deg;
}

void SceneObject::moved() {
    if (worldStale_) return;
    worldStale_ = true;
    if (boxSlot_ != kNoBox) tellPhysicsMoved();
    for (auto& c : children_) c->moved();
}

void SceneObject::tellPhysicsMoved() const {
    if (live_ && Engine::exists()) Engine::current().physics().boxMoved(boxSlot_);
}

void SceneObject::turned() {
    // A stale rotation is stale for the whole subtree, positions and all; below a position-only change it
    // is not, so the walk goes on through objects that are only position-stale.
    if (rotationStale_) return;
    rotationStale_ = true;
    if (!worldStale_ && boxSlot_ != kNoBox) tellPhysicsMoved();
    worldStale_ = true;
    for (auto& c : children_) c->turned();
}

void SceneObject::turnedSelf() {
    const bool wasCurrent = !worldStale_;
    turned();
    // The position does not depend on the object's own rotation, and under an unturned parent (or none) the
    // next question would take the local rotation as it is: the subtree below is marked, the object is not.
    if (!wasCurrent || (parent_ && (!parent_->worldIdentity_ || !plain(localRotation_)))) return;
    worldRotation_ = localRotation_;
    worldIdentity_ = isIdentity(worldRotation_);
    rotationStale_ = false;
    worldStale_ = false;
    ++worldVersion_;
}

void SceneObject::computeWorld() const {
    // Parents first, the same sums as walking up each time, so a cached value equals a fresh one bit for bit.
    // The rotation does not depend on any position: after a move it is still the one worked out last.
    if (!parent_) {
        worldPosition_ = localPosition_;
        if (rotationStale_) worldRotation_ = localRotation_;
    } else {
        if (parent_->worldStale_) parent_->computeWorld();
        const glm::quat& q = parent_->worldRotation_;
        worldPosition_ = parent_->worldPosition_ + turn(q, parent_->worldIdentity_, localPosition_);
        if (rotationStale_) worldRotation_ = turn(q, parent_->worldIdentity_, localRotation_);
    }
    if (rotationStale_) worldIdentity_ = isIdentity(worldRotation_);
    rotationStale_ = false;
    worldStale_ = false;
    ++worldVersion_;
}

void SceneObject::worldTransform(glm::vec3& position, glm::quat& rotation) const {
    if (worldStale_) computeWorld();
    position = worldPosition_;
    rotation = worldRotation_;
}

glm::vec3 SceneObject::position() const {
    glm::vec3 p;
    glm::quat q;
    worldTransform(p, q);
    return p;
}

void SceneObject::setPosition(glm::vec3 world) {
    if (!parent_) {
        setLocalPosition(world);
        return;
    }
    glm::vec3 pp;
    glm::quat pq;
    parent_->worldTransform(pp, pq);
    const glm::vec3 local = world - pp;
    if (!parent_->worldIdentity_ || !plain(local)) {
        setLocalPosition(unturn(pq, parent_->worldIdentity_, local));
        return;
    }
    // Under an unturned parent the next question would work out pp + local, nothing more: an object whose
    // transform was current stays so, with that sum done now (a walker asks for its position every frame).
    const bool wasCurrent = !worldStale_;
    setLocalPosition(local);
    if (!wasCurrent || !worldStale_) return;  // stale before, or the same bits: nothing moved
    worldPosition_ = pp + local;
    worldStale_ = false;
    ++worldVersion_;
}

glm::quat SceneObject::rotation() const {
    glm::vec3 p;
    glm::quat q;
    worldTransform(p, q);
    return q;
}

void SceneObject::setRotation(glm::quat world) {
    if (!parent_) {
        setLocalRotation(world);
        return;
    }
    const glm::quat pq = parent_->rotation();
    setLocalRotation(unturn(pq, parent_->worldIdentity_, world));
}

glm::vec3 SceneObject::eulerAngles() const { return quatToEuler(rotation()); }
void SceneObject::setEulerAngles(glm::vec3 degrees) { setRotation(eulerToQuat(degrees)); }

glm::vec3 SceneObject::forward() const { return rotation() * glm::vec3(0, 0, 1); }

void SceneObject::lookAt(glm::vec3 point) {
    glm::vec3 dir = point - position();
    if (glm::dot(dir, dir) < 1e-12f) return;
    dir = glm::normalize(dir);
    glm::vec3 up(0, 1, 0);
    if (std::abs(glm::dot(dir, up)) > 0.9999f) up = glm::vec3(0, 0, 1);
    setRotation(glm::quatLookAtLH(dir, up));
}

void SceneObject::rotateAround(glm::vec3 point, glm::vec3 axis, float degrees) {
    if (glm::dot(axis, axis) < 1e-12f) return;
    glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void SceneObject::rotateSelf(glm::vec3 degrees) {
    rotateSelf(eulerToQuat(degrees));
}

}  // namespace engine
