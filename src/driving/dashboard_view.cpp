#include "driving/dashboard_view.h"

#include <memory>

#include "platform/engine/mesh_renderer.h"

namespace game {

engine::Ref<DashboardView> DashboardView::instance;

void DashboardView::awake() {
    instance = engine::Ref<DashboardView>(std::static_pointer_cast<DashboardView>(shared_from_this()));
}

void DashboardView::openDashboard() {
    show(true);
}
void DashboardView::closeDashboard() {
    show(false);
}

void DashboardView::show(bool dashboardOn) {
    // Nothing is caught: an entry without a renderer ends the operation there, earlier ones stay switched.
    for (const auto& m : mesh) m->getComponent<engine::MeshRenderer>()->enabled = !dashboardOn;
    for (const auto& d : dashboard) d->setActive(dashboardOn);
}

}  // namespace game
