#include "platform/engine/debug.h"

#include <mutex>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct Sinks {
    std::mutex mutex;
    std::vector<std::pair<int, Debug::Sink>> list;
    int nextId = 1;
};

Sinks& sinks() {
    static Sinks s;
    return s;
}

void write(LogLevel level, std::string_view text) {
    auto& s = sinks();
    // One lock for the whole fan-out keeps lines from two threads whole and in one order for every sink.
    std::lock_guard lock(s.mutex);
    for (auto& [id, sink] : s.list) sink(level, text);
}

}  // namespace

void Debug::log(std::string_view text) { write(LogLevel::Info, text); }
void Debug::logError(std::string_view text) { write(LogLevel::Error, text); }

int Debug::addSink(Sink sink) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.list.emplace_back(id, std::move(sink));
    return id;
}

void Debug::removeSink(int id) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.list, [id](const auto& p) { return p.first == id; });
}

}  // namespace engine
