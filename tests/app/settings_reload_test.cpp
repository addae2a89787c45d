// A change of the settings in a running phone reaches the managers that keep them: the audio, RTP and
// tunnel managers, running on their own threads as in the phone, read them again, and the SIP manager is
// asked to.
#include "components/settings_reload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/manager_startup.h"
#include "components/recording_managers.h"
#include "media/audio/audio_manager.h"
#include "media/audio/audio_settings.h"
#include "media/rtp/rtp_manager.h"
#include "nat/burrow/nat_manager.h"
#include "settings/settings_reader.h"

namespace ringwell::testing {
namespace {

// Settings that the test changes while the managers run, noting how often each key was read.
class ChangingSettings final : public ISettingsReader, public AudioSettings {
  public:
    void Set(const std::string& key, const std::string& value) {
        std::scoped_lock lock(mutex_);
        values_[key] = value;
    }
    [[nodiscard]] int Reads(const std::string& key) const {
        std::scoped_lock lock(mutex_);
        const auto found = reads_.find(key);
        return found == reads_.end() ? 0 : found->second;
    }
    // Waits until the key was read more than `before` times; false when it was not within a bound that
    // only a lost reload reaches.
    bool WaitForReadAfter(const std::string& key, int before) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
            const auto found = reads_.find(key);
            return found != reads_.end() && found->second > before;
        });
    }

    CVsString GetSetting(std::string_view key, std::string_view defaultValue) const override {
        return CVsString(Read(key).value_or(std::string(defaultValue)));
    }
    std::int32_t GetSettingInt(std::string_view key, std::int32_t defaultValue) const override {
        const auto value = Read(key);
        return value ? std::stoi(*value) : defaultValue;
    }
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const override {
        return GetSettingInt(key, defaultValue);
    }
    CVsString GetText(std::string_view key, std::string_view defaultValue) const override {
        return GetSetting(key, defaultValue);
    }
    void SetTemporary(std::string_view, std::int32_t) override {}
    void Restore(std::string_view) override {}

  private:
    std::optional<std::string> Read(std::string_view key) const {
        std::optional<std::string> value;
        {
            std::scoped_lock lock(mutex_);
            ++reads_[std::string(key)];
            if (const auto found = values_.find(std::string(key)); found != values_.end())
                value = found->second;
        }
        changed_.notify_all();
        return value;
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, std::string> values_;
    mutable std::map<std::string, int> reads_;
};

// The tunnel's servers as the manager asks for them, by host.
class TunnelHosts {
  public:
    void Asked(const CVsString& host) {
        {
            std::scoped_lock lock(mutex_);
            hosts_.push_back(host.str());
        }
        changed_.notify_all();
    }
    bool WaitFor(const std::string& host) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
            return std::find(hosts_.begin(), hosts_.end(), host) != hosts_.end();
        });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> hosts_;
};

TEST(SettingsReloadTest, AChangedSettingReachesEveryManagerThatKeepsIt) {
    ChangingSettings settings;
    settings.Set("burrow:BurrowHost", "old-tunnel.example");
    TunnelHosts tunnelHosts;
    ComponentPtr<RecordingSipManager> sip;
    const std::vector<ManagerStartup> list = {
        {ManagerThread::SipAndTunnel,
         [&] {
             sip = MakeComponent<RecordingSipManager>();
             return ComponentPtr<CVsThreadComponent>(sip.get());
         }},
        {ManagerThread::SipAndTunnel,
         [&] {
             NatManagerServices services;
             services.settings = &settings;
             services.lookupTunnelServers = [&](const CVsString& host) {
                 tunnelHosts.Asked(host);
                 return AddressList();
             };
             return ComponentPtr<CVsThreadComponent>(MakeComponent<CTavBurrow>(std::move(services)));
         }},
        {ManagerThread::AudioAndCodec,
         [&] {
             AudioManagerHost host;
             host.settings = &settings;
             return ComponentPtr<CVsThreadComponent>(MakeComponent<CAudioManager>(std::move(host)));
         }},
        {ManagerThread::Rtp,
         [&] {
             RtpManagerServices services;
             services.settings = &settings;
             return ComponentPtr<CVsThreadComponent>(MakeComponent<CTavRTPManager>(std::move(services)));
         }},
    };
    ManagerSet managers;
    ASSERT_TRUE(managers.Start(list, nullptr));
    // Each read its settings once at the start.
    ASSERT_TRUE(settings.WaitForReadAfter("settings:PushToTalk", 0));
    ASSERT_TRUE(settings.WaitForReadAfter("settings:SendRTCPMessages", 0));
    ASSERT_TRUE(tunnelHosts.WaitFor("old-tunnel.example"));
    const int audioBefore = settings.Reads("settings:PushToTalk");
    const int rtpBefore = settings.Reads("settings:SendRTCPMessages");

    settings.Set("burrow:BurrowHost", "new-tunnel.example");
    settings.Set("settings:PushToTalk", "1");
    settings.Set("settings:SendRTCPMessages", "0");
    ReloadManagersSettings();

    EXPECT_TRUE(settings.WaitForReadAfter("settings:PushToTalk", audioBefore)) << "the audio manager";
    EXPECT_TRUE(settings.WaitForReadAfter("settings:SendRTCPMessages", rtpBefore)) << "the RTP manager";
    EXPECT_TRUE(tunnelHosts.WaitFor("new-tunnel.example")) << "the tunnel kept its old server";
    // The tunnel tells the SIP manager of its own state too; the reload is among the calls.
    bool sipAsked = false;
    for (std::size_t calls = 1; !sipAsked && sip->WaitForCalls(calls); ++calls) {
        const auto texts = sip->Texts();
        sipAsked = std::find(texts.begin(), texts.end(), "ReloadSettings") != texts.end();
    }
    EXPECT_TRUE(sipAsked) << "the SIP manager";

    sip.reset();
    managers.Stop();
    // A phone that has stopped has nobody to tell.
    ReloadManagersSettings();
}

}  // namespace
}  // namespace ringwell::testing
