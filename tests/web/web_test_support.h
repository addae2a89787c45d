// What the web tests share: a settings store of their own in a temporary user folder, and a recorder in
// place of the user interface.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_accessors.h"
#include "settings/settings_store.h"
#include "web/web_reply_events.h"

namespace ringwell::test {

// Names a fresh store as the program's for the life of the object; its user folder is temporary.
class ScopedSettings {
  public:
    ScopedSettings()
        : folder_(std::filesystem::temp_directory_path() / ("web_settings_" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder_);
        ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", folder_.c_str(), 1);
        store_ = std::make_unique<CSettingsStore>();
        SetSettingsStore(store_.get());
    }
    ~ScopedSettings() {
        SetSettingsStore(nullptr);
        store_.reset();
        std::filesystem::remove_all(folder_);
    }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

    void Set(std::string_view key, std::string_view value) { store_->SetSetting(key, value, true); }

  private:
    std::filesystem::path folder_;
    std::unique_ptr<CSettingsStore> store_;
};

class RecordingReplies final : public IWebReplyEvents {
  public:
    [[nodiscard]] bool IsConnected() const override { return connected; }
    void ShowServerMessages(const CVsString& reply) override { messages.push_back(reply.str()); }
    void OnProvisioningReply(const CVsString& reply) override { countries.push_back(reply.str()); }
    void SetProvisioningImage(std::optional<Picture> picture) override {
        images.push_back(std::move(picture));
    }
    void OnWebFormReply(const CVsString& reply) override { results.push_back(reply.str()); }
    void OnCustomLoginFailed(std::uint32_t server) override { failedServers.push_back(server); }
    void ShowBalance(const CVsString& reply) override { balances.push_back(reply.str()); }

    bool connected = true;
    std::vector<std::string> messages;
    std::vector<std::string> countries;
    std::vector<std::optional<Picture>> images;
    std::vector<std::string> results;
    std::vector<std::uint32_t> failedServers;
    std::vector<std::string> balances;
};

}  // namespace ringwell::test
