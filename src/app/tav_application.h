// The phone's application object: the one object that owns the settings store, the network addresses
// found at start, the managers and the start-up switches. Every part of the program reaches it through
// GetApp.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/library_modules.h"
#include "app/manager_startup.h"
#include "app/network_lookups.h"
#include "app/network_settings.h"
#include "core/system/vs_application.h"
#include "core/text/vs_string.h"
#include "net/connection_server.h"
#include "net/inet_address.h"
#include "platform/instance_lock.h"
#include "platform/signals.h"
#include "settings/settings_reader.h"
#include "settings/settings_store.h"
#include "ui/ui_manager.h"
#include "voicemsg/parlo_platform.h"
#include "voicemsg/parlo_thread.h"

namespace ringwell {

inline constexpr std::string_view kErrorSinkKey = "SOFTWARE\\NorvaleNetworksInc\\Tessel\\ErrorSink";
inline constexpr std::string_view kStartTrace = "SIPPhoneBrenwick";

class CTavApplication final : public CVsApplication {
  public:
    CTavApplication();
    ~CTavApplication() override;

    // --- The store and the settings root. ---
    [[nodiscard]] CSettingsStore& GetStore() { return store_; }
    // The store lock: the settings, the network addresses and the pending argument are all read and
    // written under it.
    [[nodiscard]] CVsCriticalSection& GetStoreLock() { return store_.lock(); }
    [[nodiscard]] const std::string& GetSettingsRootPath() const { return settingsRoot_; }

    // --- Network settings. ---
    // Works the addresses out again; the name look-ups run outside the store lock, the results are
    // stored under it. Always true.
    bool LoadNetworkSettings();
    bool LoadNetworkSettings(const ISettingsReader& settings, INetworkLookups& lookups);
    void SetNatFirewallAddress(const CVsInetAddress& address);
    [[nodiscard]] CVsInetAddress GetSipListenAddress();
    [[nodiscard]] CVsInetAddress GetRtpListenAddress();
    [[nodiscard]] CVsInetAddress GetNatFirewallAddress();
    [[nodiscard]] AddressList GetDnsServers();

    // --- Switches and the argument. ---
    [[nodiscard]] bool IsHeadless() const { return headless_.load(); }
    void SetHeadless() { headless_ = true; }
    void ClearHeadless() { headless_ = false; }
    [[nodiscard]] bool ShouldChooseLanguage() const { return chooseLanguage_; }
    // The program's own argument, once: a private copy, and the argument is then empty.
    [[nodiscard]] CVsString TakePendingArgument();
    // Takes the lock that "-m=" named, once, when the phone first needs its user; the starter of the
    // program watches it.
    void CreateNamedMutex();
    [[nodiscard]] bool HoldsNamedMutex() const { return ownedMutex_.has_value(); }

    // --- Managers and the UI thread. ---
    [[nodiscard]] CVsConnectionServer& GetConnectionServer() { return connectionServer_; }
    [[nodiscard]] ManagerSet& GetManagers() { return managers_; }
    [[nodiscard]] VsThreadId GetUiThreadId() const { return uiThreadId_; }
    // Ends the UI thread's loop.
    void QuitUiThread();
    // What the close button and a termination signal do; on the UI thread.
    void RequestClose();
    // A later start: the window comes forward, and the argument, when there is one, is dialled; on the
    // UI thread.
    void DeliverForwardedArgument(const CVsString& argument);

    // Reads the switches into the object; the first step of the run routine.
    void ApplySwitches(std::span<const std::string> arguments);
    // Every manager of the phone as the start-up makes it, in the order of making.
    [[nodiscard]] std::vector<ManagerStartup> StartupList();

  protected:
    int OnMain(std::span<const std::string> arguments) override;
    [[nodiscard]] std::optional<std::string> GetErrorSinkKey() const override {
        return std::string(kErrorSinkKey);
    }
    bool Initialize(bool start) override;

  private:
    // How long the managers may take to stop before the process ends without them, and its exit code then.
    static constexpr auto kEndBound = std::chrono::seconds(10);
    static constexpr int kStuckExitCode = 1;

    // The steps of the run routine; each answers false when the program is to end with -1.
    bool TakeSingleInstance();
    bool LoadSettings();
    bool StartManagers();
    void StopManagers();
    // The voice-message client on its own thread, once the audio and UI managers are published; it stops
    // before them.
    void StartVoiceMessages();
    void StopVoiceMessages();
    // Ends the process a while after the managers begin to stop, should a thread never end.
    static void WatchTheEnd();
    int RunUiLoop();
    void OnForwardedBytes(const std::string& bytes);
    [[nodiscard]] ComponentPtr<CVsThreadComponent> MakeUiManager();
    [[nodiscard]] ComponentPtr<CVsThreadComponent> MakeSipManager();
    [[nodiscard]] ComponentPtr<CVsThreadComponent> MakeNatManager();
    [[nodiscard]] ComponentPtr<CVsThreadComponent> MakeRtpManager();

    CSettingsStore store_;
    std::string settingsRoot_;
    LibraryModules modules_;
    CVsConnectionServer connectionServer_;

    // Under the store lock.
    CVsInetAddress sipListen_;
    CVsInetAddress rtpListen_;
    CVsInetAddress natFirewall_;
    AddressList dnsServers_;
    CVsString pendingArgument_;

    std::atomic<bool> headless_{false};
    bool chooseLanguage_ = false;
    std::string ownedMutexName_;
    std::optional<platform::InstanceLock> ownedMutex_;
    std::optional<std::filesystem::path> userFolder_;
    std::optional<platform::InstanceLock> instance_;
    platform::TerminationSignals signals_;

    ManagerSet managers_;
    ComponentPtr<CUiManager> ui_;
    std::unique_ptr<StoreParloSettings> parloSettings_;
    ComponentPtr<CTavParlo> parlo_;
    // The window module's toolkit; null for a headless phone, which never loads it.
    IWindowToolkit* toolkit_ = nullptr;
    VsThreadId uiThreadId_ = 0;
    bool closeRequested_ = false;
};

// The application object, or null before the entry has made it and after it has gone.
[[nodiscard]] CTavApplication* GetApp();

// The program entry: makes the application, runs it through its sequence and returns the exit code.
int RunProgram(int argc, const char* const* argv);

}  // namespace ringwell
