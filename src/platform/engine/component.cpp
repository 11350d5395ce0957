#include "platform/engine/component.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <typeinfo>

#include "platform/engine/engine.h"

namespace engine {

ComponentType detail::nextComponentType() {
    // Game and engine classes together stay far below 65,535; the number is given out once per class.
    static std::atomic<ComponentType> last{0};
    return ++last;
}

Component::~Component() {
    if (lifeTable_) lifeTable_->retire(life_.slot);
}

std::string Component::typeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // The game's own names read best without their namespace ("game::MainManager" -> "MainManager").
    if (auto pos = name.rfind("::"); pos != std::string::npos) name.erase(0, pos + 2);
    return name;
}

void Component::scheduleCall(void (Component::*op)(), float seconds, std::string_view name) {
    Engine& e = Engine::current();
    e.scheduler().schedule(*this, op, e.time() + seconds, e.frame(), name);
}

void Component::startSequence(Sequence sequence, std::string_view name) {
    Engine& e = Engine::current();
    auto h = sequence.release();
    if (!h) return;
    // The first segment runs now, as part of the operation that started it; the rest on later frames.
    if (Scheduler::resume(*this, h, name, e.dispatcher())) {
        e.scheduler().adopt(*this, h, e.frame(), name);
    } else {
        h.destroy();
    }
}

}  // namespace engine
