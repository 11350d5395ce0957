#pragma once
#include <functional>
#include <memory>

#include "platform/engine/settings_store.h"

namespace web {

/// A store that tells the page after each write, so the page can copy its save file (kept in memory by
/// the browser build's file system) into IndexedDB. Reads and writes go to the wrapped store unchanged.
class SyncingStore : public engine::SettingsStore {
public:
    SyncingStore(std::unique_ptr<engine::SettingsStore> inner, std::function<void()> written)
        : inner_(std::move(inner)), written_(std::move(written)) {}

    [[nodiscard]] int32_t getInt(std::string_view key) const override { return inner_->getInt(key); }
    bool setInt(std::string_view key, int32_t value) override {
        const bool saved = inner_->setInt(key, value);
        if (written_) written_();
        return saved;
    }
    [[nodiscard]] bool hasKey(std::string_view key) const override { return inner_->hasKey(key); }
    [[nodiscard]] std::vector<std::pair<std::string, int32_t>> all() const override { return inner_->all(); }

private:
    std::unique_ptr<engine::SettingsStore> inner_;
    std::function<void()> written_;
};

}  // namespace web
