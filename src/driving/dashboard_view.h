#pragma once
// Switches between the normal picture and the dashboard picture.
#include <vector>

#include "platform/engine/component.h"

namespace game {

/// Hides a set of meshes and shows a set of dashboard objects, and back.
class DashboardView : public engine::Component {
public:
    /// The level's DashboardView, set when the component is created.
    static engine::Ref<DashboardView> instance;

    /// Objects whose mesh renderer is off in the dashboard view; each carries a MeshRenderer.
    std::vector<engine::Ref<engine::SceneObject>> mesh;
    /// Objects shown only in the dashboard view.
    std::vector<engine::Ref<engine::SceneObject>> dashboard;

    /// Registers the instance.
    void awake() override;

    /// Mesh renderers off, dashboard objects on.
    void openDashboard();
    /// Mesh renderers on, dashboard objects off.
    void closeDashboard();

private:
    void show(bool dashboardOn);
};

}  // namespace game
