// The module's face to the page: the play-test runner for test mode and the play session, through embind.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "web/frame_packer.h"
#include "web/script_session.h"
#include "web/store_name.h"
#include "web/web_session.h"

namespace {

using emscripten::val;

// The page copies the save file into IndexedDB when told a write happened (web/js/save.js).
void tellSaved() {
    // Module.onSaved is looked up again at each call, so the page may set it late or not at all;
    // until it is set, the call does nothing.
    EM_ASM({
        if (Module.onSaved) Module.onSaved();
    });
}

// The result has the same three keys on both ways out, so the page can read them without checking.
// An unusable store name ends here with no lines and exit code 1, before the script runs; an empty
// name is allowed and passes an empty file name on.
val playScriptForPage(const std::string& text, const std::string& storeName) {
    val result = val::object();
    std::string file;
    if (!storeName.empty()) {
        auto chosen = web::storeFile(storeName);
        if (!chosen) {
            result.set("lines", val::array());
            result.set("exitCode", 1);
            result.set("error", std::string("store name \"") + storeName +
                                    "\" is not usable (letters, digits, '-', '_' and '.' only)");
            return result;
        }
        file = *chosen;
    }
    web::ScriptOutcome outcome = web::playScript(text, file);
    // A std::vector would not reach the page as a plain array, so the lines are pushed one by one
    // into a JavaScript one.
    val lines = val::array();
    for (const auto& line : outcome.lines) lines.call<void>("push", line);
    result.set("lines", lines);
    result.set("exitCode", outcome.exitCode);
    result.set("error", outcome.error);
    return result;
}

// Unlike playScriptForPage, a name that storeFile refuses raises no error here: the file name
// stays empty, just as for an empty store name.
std::unique_ptr<web::WebSession> makeSession(const std::string& storeName) {
    std::string file;
    if (!storeName.empty())
        if (auto chosen = web::storeFile(storeName)) file = *chosen;
    return std::make_unique<web::WebSession>(file, tellSaved);
}

// A session that plays a replay script, on a save of its own in memory: watching a replay leaves the
// player's save alone.
std::unique_ptr<web::WebSession> makeReplaySession(const std::string& script) {
    return std::make_unique<web::WebSession>(std::string(), tellSaved, script);
}

std::string storeFileFor(const std::string& storeName) {
    return web::storeFile(storeName).value_or("");
}

// The packed frame in place: a view over the module's memory, no copy (web/js/frame_reader.js reads it).
val frameSlots(const web::WebSession& session) {
    const auto& slots = session.frameSlots();
    return val(emscripten::typed_memory_view(slots.size(), slots.data()));
}

std::string uiOf(const web::WebSession& session) {
    return session.ui();
}

}  // namespace

EMSCRIPTEN_BINDINGS(busgame) {
    emscripten::function("playScript", &playScriptForPage);
    emscripten::function("storeFile", &storeFileFor);
    emscripten::function("frameLayout", &web::FramePacker::layoutJson);
    emscripten::function("replaySession", &makeReplaySession);
    emscripten::class_<web::WebSession>("WebSession")
        .constructor(&makeSession)
        .function("boot", &web::WebSession::boot)
        .function("tick", &web::WebSession::tick)
        .function("press", &web::WebSession::press)
        .function("tap", &web::WebSession::tap)
        .function("drive", &web::WebSession::drive)
        .function("adClose", &web::WebSession::adClose)
        .function("adReward", &web::WebSession::adReward)
        .function("setBackground", &web::WebSession::setBackground)
        .function("setNetwork", &web::WebSession::setNetwork)
        .function("exportFrame", &web::WebSession::exportFrame)
        .function("frameSlots", &frameSlots)
        .function("ui", &uiOf)
        .function("state", &web::WebSession::state)
        .function("takeEvents", &web::WebSession::takeEvents)
        .function("set", &web::WebSession::set)
        .function("storeValues", &web::WebSession::storeValues)
        .function("quitRequested", &web::WebSession::quitRequested)
        .function("storeProblem", &web::WebSession::storeProblem)
        .function("replay", &web::WebSession::replay)
        .function("replayProblem", &web::WebSession::replayProblem)
        .function("replayOver", &web::WebSession::replayOver);
}
