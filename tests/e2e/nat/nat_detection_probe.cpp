// Runs the phone's NAT manager, on its own thread with the connection server and the timer queue, against
// a STUN server, and prints the firewall type it decides and the address it publishes:
//   nat_detection_probe <server> [seconds [secondary server [page]]]   ->   "type=3 address=198.51.100.254"
// The page is the web page that tells the public address when STUN cannot; "-" leaves a setting out.
// It exits 0 once a type was reported, 1 when none came in time.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "components/manager_names.h"
#include "core/thread/timer_queue.h"
#include "core/thread/work_dispatcher.h"
#include "nat/burrow/nat_manager.h"

namespace {

using namespace ringwell;

class FixedSettings final : public ISettingsReader {
  public:
    void Set(std::string_view key, std::string value) {
        if (value != "-") values_[std::string(key)] = std::move(value);
    }
    CVsString GetSetting(std::string_view key, std::string_view def) const override {
        const auto it = values_.find(std::string(key));
        return it == values_.end() ? CVsString(def) : CVsString(it->second);
    }
    std::int32_t GetSettingInt(std::string_view key, std::int32_t def) const override {
        const auto it = values_.find(std::string(key));
        return it == values_.end() ? def : std::atoi(it->second.c_str());
    }

  private:
    std::map<std::string, std::string> values_;
};

class AwaitedType final : public INatManagerEvents {
  public:
    void SetFirewallType(FirewallType type) override {
        const std::scoped_lock lock(mutex_);
        type_ = type;
        changed_.notify_all();
    }
    void OnBindingLifetime(std::uint32_t) override {}
    void OnPublicAddressChanged() override {}
    void AppendDiagnosticText(const CVsString& text) override { std::fputs(text.c_str(), stderr); }
    void OnFirewallNotTunnelled() override {}
    void OnSipChannelOpened(std::uint16_t) override {}
    void OnRtpChannelOpened(LineId, std::uint16_t) override {}

    void Publish(const CVsInetAddress& address) {
        const std::scoped_lock lock(mutex_);
        address_ = address.ToNumericString(false).str();
    }
    std::optional<std::pair<FirewallType, std::string>> Wait(int seconds) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(seconds), [this] { return type_.has_value(); }))
            return std::nullopt;
        return std::make_pair(*type_, address_);
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<FirewallType> type_;
    std::string address_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <stun server> [seconds [secondary server [page]]]\n", argv[0]);
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
    FixedSettings settings;
    settings.Set(kPrimaryStunServerKey, argv[1]);
    if (argc > 3) settings.Set(kSecondaryStunServerKey, argv[3]);
    if (argc > 4) settings.Set(kBackupDiscoverNatIpServerKey, argv[4]);
    AwaitedType events;

    CVsConnectionServer connections;
    if (!connections.Start()) return 2;
    const ComponentPtr<CVsThread> timerThread = VsGetTimerQueue().Start(10, kNormalPriority);
    CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
    const VsThreadId thread = dispatcher.Start(kNormalPriority, true);

    NatManagerServices services;
    services.settings = &settings;
    services.events = &events;
    services.connectionServer = &connections;
    services.publishNatAddress = [&events](const CVsInetAddress& a) { events.Publish(a); };
    auto manager = MakeComponent<CTavBurrow>(std::move(services));
    manager->RegisterAll(VsWorkTarget::ForThread(thread));
    dispatcher.Notify(1, true);
    dispatcher.Notify(2, true);
    if (auto* tunnel = dispatcher.FindNamedTargetAs<ITunnelManager>(kTunnelManagerName))
        tunnel->RestartNatDetection();

    const auto result = events.Wait(seconds);
    dispatcher.Notify(5, true);
    manager->UnregisterAll();
    dispatcher.StopThread(thread, kVsInfinite);
    VsGetTimerQueue().Stop(timerThread);
    connections.Stop();
    if (!result) {
        std::puts("type=none");
        return 1;
    }
    std::printf("type=%u address=%s\n", ToCode(result->first), result->second.c_str());
    return 0;
}
