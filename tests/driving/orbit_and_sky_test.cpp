/*
 * Checks the orbiting camera and the sky preset against values worked out by hand. OrbitScene
 * places a camera ten units from a target, and the tests compare its offset from the centre before
 * and after a second of frames, using yawBetween for the angle and gazeError for the aim. They
 * first run one frame of zero length, which starts the component without moving it. SkyScene sets
 * known ambient and light values before the preset is applied, so a test can tell what was changed
 * from what was left alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <vector>

#include "driving/camera_rotate.h"
#include "driving/change_skybox.h"
#include "driving_world.h"
#include "platform/engine/light.h"
#include "platform/engine/time.h"

using engine::Ref;
using engine::SceneObject;

namespace {

// Signed angle in degrees about +y from a to b, seen from above.
float yawBetween(glm::vec3 a, glm::vec3 b) {
    // Height is dropped so that only the turn about y counts. From (0,0,1) to (1,0,0) the cross
    // product has y = 1 and the dot product is 0, which gives +90. Results lie between -180 and
    // 180, so larger turns would wrap; the largest used here is 50.
    a.y = 0.0f;
    b.y = 0.0f;
    return glm::degrees(std::atan2(glm::cross(a, b).y, glm::dot(a, b)));
}

struct OrbitScene {
    drivingtest::World w;
    Ref<SceneObject> cam, target;
    Ref<game::CameraRotate> orbit;

    explicit OrbitScene(float speedMod, bool withTarget = true) {
        w.load([&](engine::Scene& s) {
            target = s.root("target");
            target->setPosition({3.0f, 1.0f, 4.0f});
            cam = s.root("GarageCam");
            cam->setPosition({3.0f, 1.0f, -6.0f});
            cam->setEulerAngles({0.0f, 90.0f, 0.0f});  // looking away: the start must turn it
            orbit = cam->addComponent<game::CameraRotate>();
            orbit->speedMod = speedMod;
            // The target object exists in either case; without withTarget just the component's
            // reference to it stays unset.
            if (withTarget) orbit->target = target;
        });
    }
    // How far the camera's gaze misses the point, as the angle between its forward axis and the point.
    [[nodiscard]] float gazeError(glm::vec3 point) const {
        // Rounding can push the dot product slightly past 1, where acos gives NaN and the
        // comparison in the tests would fail, hence the clamp. The point must not be the camera's
        // own position, since a zero vector cannot be normalized.
        return glm::degrees(std::acos(
            glm::clamp(glm::dot(cam->forward(), glm::normalize(point - cam->position())), -1.0f, 1.0f)));
    }
};

TEST(CameraRotate, TurnsTwentyDegreesPerSecondTimesSpeedModKeepingItsGaze) {
    struct Case {
        float speedMod, degrees;
    };
    const glm::vec3 centre{3.0f, 1.0f, 4.0f};
    for (const Case& c : std::vector<Case>{{1.0f, 20.0f}, {0.0f, 0.0f}, {-1.0f, -20.0f}, {2.5f, 50.0f}}) {
        SCOPED_TRACE(c.speedMod);
        OrbitScene os(c.speedMod);
        os.w.frames(1, 0.0);  // scene start: the centre is taken and the camera turned toward it
        const glm::vec3 from = os.cam->position() - centre;
        // Sixty frames of 1/60 s are one second, so speedMod 2.5 gives 20 * 2.5 = 50 degrees.
        os.w.frames(60);
        const glm::vec3 to = os.cam->position() - centre;
        EXPECT_NEAR(yawBetween(from, to), c.degrees, 0.01f);
        EXPECT_NEAR(glm::length(to), glm::length(from), 1e-3f);
        EXPECT_NEAR(to.y, 0.0f, 1e-4f);
        // acos is coarse near 1: a dot product off by 6e-8 already reads as about 0.02 degrees, so
        // this limit is wider than the one for the turn.
        EXPECT_LT(os.gazeError(centre), 0.05f);
    }
}

TEST(CameraRotate, StandsStillAtTimeScaleZeroAndKeepsTheStartCentre) {
    OrbitScene os(1.0f);
    os.w.frames(1, 0.0);
    // Copied before the target moves, because the camera is expected to go on circling this old
    // place.
    const glm::vec3 centre = os.target->position();
    os.target->setPosition({40.0f, 0.0f, 40.0f});  // moving the target later does not move the centre
    engine::Time::setTimeScale(0.0f);
    const glm::vec3 still = os.cam->position();
    os.w.frames(60);
    EXPECT_EQ(os.cam->position(), still);
    engine::Time::setTimeScale(1.0f);
    os.w.frames(60);
    // The radius is still the starting distance, from z = -6 to z = 4. The aim is checked against
    // the old centre too.
    EXPECT_NEAR(glm::length(os.cam->position() - centre), 10.0f, 1e-3f);
    EXPECT_LT(os.gazeError(centre), 0.05f);
}

TEST(CameraRotate, WithoutTargetItCirclesTheOriginUnturned) {
    OrbitScene os(1.0f, /*withTarget=*/false);
    os.w.frames(1, 0.0);
    EXPECT_NEAR(os.cam->eulerAngles().y, 90.0f, 1e-3f) << "not turned toward anything";
    const glm::vec3 from = os.cam->position();
    os.w.frames(60);
    // The orbit is about the origin, so the camera's positions serve directly as offsets from the
    // centre.
    EXPECT_NEAR(yawBetween(from, os.cam->position()), 20.0f, 0.01f);
    EXPECT_NEAR(glm::length(os.cam->position()), glm::length(from), 1e-3f);
    EXPECT_EQ(os.w.failures(), 0u) << "the missing target is dropped silently";
}

struct SkyScene {
    drivingtest::World w;
    Ref<game::ChangeSkybox> sky;
    Ref<SceneObject> rain, light;

    // lightKind: 0 a light, 1 an object without a light, 2 no object at all.
    SkyScene(bool evening, bool raining, int lightKind = 0) {
        // This has to come before load(), where the preset is applied; set later, it would
        // overwrite the preset's ambient.
        w.engine.render().setAmbient(glm::vec4(0.5f));
        w.load([&](engine::Scene& s) {
            rain = s.root("rain");
            rain->setActive(false);
            light = s.root("directionLight");
            auto l = light->addComponent<engine::Light>();
            l->color = glm::vec4(0.25f);
            // The fields are filled in after addComponent but still inside the build, which ends
            // before the component's creation hook runs.
            sky = s.root("preset")->addComponent<game::ChangeSkybox>();
            sky->skybox1 = "EveningSky";
            sky->evening = evening;
            sky->raining = raining;
            sky->rain = rain;
            if (lightKind == 0) sky->directionLight = light;
            // The rain object serves as the one without a light. The real light is made for every
            // lightKind, so its colour can be checked for staying as it was.
            if (lightKind == 1) sky->directionLight = rain;
        });
    }
    [[nodiscard]] glm::vec4 lightColour() const { return light->getComponent<engine::Light>()->color; }
};

TEST(ChangeSkybox, AppliesThePresetOnceAtCreation) {
    struct Case {
        bool evening, raining;
        glm::vec4 ambient, light;
    };
    const glm::vec4 white{1.0f};
    const std::vector<Case> cases = {
        {false, false, white, white},
        {true, true, glm::vec4(253, 233, 228, 0) / 255.0f, glm::vec4(116, 116, 112, 255) / 255.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.evening);
        // No frame is ticked before the checks below, so the preset must already have been applied
        // during the load.
        SkyScene ss(c.evening, c.raining);
        EXPECT_EQ(game::ChangeSkybox::instance, ss.sky);
        EXPECT_EQ(ss.w.engine.render().sky(), "EveningSky");
        EXPECT_EQ(ss.w.engine.render().ambient(), c.ambient);
        EXPECT_EQ(ss.lightColour(), c.light);
        EXPECT_EQ(ss.rain->activeSelf(), c.raining);
        // Not applied again: later changes stay.
        ss.w.engine.render().setSky("Other");
        // Several frames give start and update a chance to set the sky again if they did so.
        ss.w.frames(3);
        EXPECT_EQ(ss.w.engine.render().sky(), "Other");
    }
}

TEST(ChangeSkybox, WithoutALightSkyAndAmbientAreSetButNotTheRain) {
    for (int lightKind : {1, 2}) {
        SCOPED_TRACE(lightKind);
        // Both flags are on, so a full run would dim the light and show the rain. An untouched
        // light and hidden rain show that the preset ends at the missing light, after sky and
        // ambient.
        SkyScene ss(/*evening=*/true, /*raining=*/true, lightKind);
        EXPECT_EQ(ss.w.engine.render().sky(), "EveningSky");
        EXPECT_EQ(ss.w.engine.render().ambient(), glm::vec4(253, 233, 228, 0) / 255.0f);
        EXPECT_EQ(ss.lightColour(), glm::vec4(0.25f));
        EXPECT_FALSE(ss.rain->activeSelf());
        EXPECT_EQ(ss.w.failures(), 0u);
    }
}

}  // namespace
