#pragma once
#include <functional>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Error };

/// The engine's debug log: fixed lines to whatever sinks the app installs. Thread-safe.
class Debug {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    /// Writes an informational line.
    static void log(std::string_view text);
    /// Writes an error line.
    static void logError(std::string_view text);
    /// Adds a sink; returns its id for removeSink.
    static int addSink(Sink sink);
    /// Removes a sink added before.
    static void removeSink(int id);
};

/// Installs a sink for its lifetime (tests, the runner, the front-end's log view).
class ScopedLogSink {
public:
    explicit ScopedLogSink(Debug::Sink sink) : id_(Debug::addSink(std::move(sink))) {}
    ~ScopedLogSink() { Debug::removeSink(id_); }
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    int id_;
};

}  // namespace engine
