// The run routine: the switches, the single instance, the settings, the managers and the UI thread's
// loop, and on every way out the clean-up of what was started.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/forwarded_argument.h"
#include "app/tav_application.h"
#include "app/window_module.h"
#include "core/diagnostics/vs_trace.h"
#include "core/thread/timer_queue.h"
#include "core/thread/work_dispatcher.h"
#include "media/audio/audio_manager.h"
#include "media/codec/codec_manager.h"
#include "media/rtp/rtp_manager.h"
#include "nat/burrow/nat_manager.h"
#include "platform/http_request.h"
#include "platform/user_folders.h"
#include "resources/embedded_ini.h"
#include "settings/settings_accessors.h"
#include "settings/settings_commands.h"
#include "settings/settings_sources.h"
#include "sip/manager/sip_manager_component.h"
#include "web/http_manager.h"

namespace ringwell {
namespace {

void WriteStandardError(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

int CTavApplication::OnMain(std::span<const std::string> arguments) {
    VsTrace(kStartTrace);
    uiThreadId_ = CVsMessageQueue::ForCurrentThread()->GetThreadId();
    ApplySwitches(arguments);

    // The windows of the start need a display; a headless phone shows none, and never loads the toolkit.
    if (!IsHeadless()) toolkit_ = LoadWindowToolkit();
    const bool windows = toolkit_ != nullptr && toolkit_->Start();
    if (windows) toolkit_->ShowSplash();

    // The language question reads and writes the persisted settings, which are found by their root.
    store_.SetRootPath(settingsRoot_);
    if (windows) {
        // Where the settings load a language file from: the user's folder first, then beside the program.
        std::vector<std::filesystem::path> languageFolders;
        if (auto user = platform::UserFolder()) languageFolders.push_back(std::move(*user));
        languageFolders.push_back(std::filesystem::path(GetModulePath()).parent_path().lexically_normal());
        toolkit_->ChooseLanguage(languageFolders, chooseLanguage_);
    } else if (chooseLanguage_) {
        VsTrace("-language: no language can be chosen without a window");
    }

    int code = -1;
    // A start that asked for the language only asks, and ends.
    if (!chooseLanguage_ && TakeSingleInstance() && LoadSettings() && LoadNetworkSettings() &&
        StartManagers()) {
        code = RunUiLoop();
    }

    if (windows) toolkit_->CloseSplash();
    StopManagers();
    if (toolkit_) toolkit_->Stop();
    signals_.Stop();
    if (instance_) instance_->StopListening();
    ownedMutex_.reset();
    return code;
}

void CTavApplication::CreateNamedMutex() {
    if (ownedMutexName_.empty() || ownedMutex_ || !userFolder_) return;
    const std::string name = ownedMutexName_ + ".lock";
    // Whoever started the phone waits for the lock, so a lock that cannot be taken is said plainly.
    const auto refuse = [this](std::string_view why) {
        WriteStandardError("ringwell: -m=" + ownedMutexName_ +
                           ": the lock is not taken: " + std::string(why) + "\n");
        ownedMutexName_.clear();
    };
    if (!platform::InstanceLock::IsBareFileName(name)) return refuse("the name must be a bare file name");
    // The locks that a starter names live in a folder of their own: no name can be that of the lock of
    // the settings file or of the single instance, which this phone takes as well.
    const auto folder = platform::StarterLockFolder(*userFolder_);
    if (!folder) return refuse("its folder cannot be made");
    std::error_code error;
    ownedMutex_ = platform::InstanceLock::Acquire(*folder, name, &error);
    if (!ownedMutex_)
        refuse(error == std::errc::operation_would_block ? "another program holds it" : error.message());
}

bool CTavApplication::TakeSingleInstance() {
    userFolder_ = platform::UserFolder();
    if (!userFolder_) {
        WriteStandardError(
            "ringwell: the user's folder cannot be found or made; set HOME or XDG_CONFIG_HOME\n");
        return false;
    }
    instance_ = platform::InstanceLock::Acquire(*userFolder_);
    if (!instance_) {
        // Another phone runs for this folder: its window comes forward and it gets the argument, and this
        // start ends.
        const CVsString argument = TakePendingArgument();
        std::string text = FormForwardedText(argument.view());
        if (text.empty()) {
            VsTrace("The argument is not handed to the running phone: too long or not text");
            text = FormForwardedText({});
        }
        if (!platform::InstanceLock::SendToRunning(*userFolder_, text))
            VsTrace("The running phone did not answer");
        return false;
    }
    if (!instance_->Listen([this](const std::string& bytes) { OnForwardedBytes(bytes); }))
        VsTrace("The phone cannot listen for later starts; their arguments are lost");

    // Closing on a signal runs on the UI thread, as the close button's does.
    const VsThreadId ui = uiThreadId_;
    signals_.Start([this, ui](int) {
        CVsWorkDispatcher::PostWork(VsWorkTarget::ForThread(ui), VsWork([this] { RequestClose(); }));
    });
    return true;
}

void CTavApplication::OnForwardedBytes(const std::string& bytes) {
    std::optional<std::string> argument = ParseForwardedCommandLine(bytes);
    if (!argument) return;
    CVsWorkDispatcher::PostWork(
        VsWorkTarget::ForThread(uiThreadId_),
        VsWork([this, text = CVsString(*argument)] { DeliverForwardedArgument(text); }));
}

bool CTavApplication::LoadSettings() {
    store_.SetRootPath(settingsRoot_);
    SettingsSources sources;
    sources.builtInIni = resources::DefaultSettingsIni();
    sources.programFolder = std::filesystem::path(GetModulePath()).parent_path();
    sources.userFolder = userFolder_;
    sources.fetch = [](const CVsString& url) {
        return platform::HttpPostForm(url.view(), std::nullopt, 0, true);
    };
    // The toolkit of the start's windows asks the question and shows the error; a headless phone, or one
    // without a display, never asks: the answer is no, and an error is told on standard error.
    if (!IsHeadless() && toolkit_ != nullptr && toolkit_->Start()) {
        sources.ask = [toolkit = toolkit_](std::string_view title, std::string_view text) {
            return toolkit->AskYesNo(title, text);
        };
        sources.showError = [toolkit = toolkit_](std::string_view title, std::string_view text) {
            toolkit->ShowErrorBox(title, text);
        };
    } else {
        sources.showError = [](std::string_view title, std::string_view text) {
            WriteStandardError(
                std::string("ringwell: ").append(title).append(": ").append(text).append("\n"));
        };
    }
    sources.beforeQuestion = [this] { CreateNamedMutex(); };
    CSettingsLoader loader(store_, std::move(sources));
    if (loader.LoadIniFile()) {
        // The skin's commands for the phone's connection, before any manager reads what they set.
        ApplySettingsCommands(store_, kBroadbandSettingsPrefix, nullptr);
        return true;
    }
    WriteStandardError("ringwell: the settings could not be loaded; the phone does not start\n");
    return false;
}

std::vector<ManagerStartup> CTavApplication::StartupList() {
    // Every manager of the phone, in the order of making; each later manager is one more line here.
    return {
        {ManagerThread::SipAndTunnel, [this] { return MakeSipManager(); }},
        {ManagerThread::SipAndTunnel, [this] { return MakeNatManager(); }},
        {ManagerThread::Ui, [this] { return MakeUiManager(); }},
        {ManagerThread::AudioAndCodec,
         [] { return ComponentPtr<CVsThreadComponent>(MakeComponent<CCodecManager>()); }},
        {ManagerThread::AudioAndCodec,
         [] { return ComponentPtr<CVsThreadComponent>(MakeComponent<CAudioManager>()); }},
        {ManagerThread::Rtp, [this] { return MakeRtpManager(); }},
        {ManagerThread::Http, [] { return ComponentPtr<CVsThreadComponent>(MakeComponent<CHttpManager>()); }},
    };
}

ComponentPtr<CVsThreadComponent> CTavApplication::MakeUiManager() {
    UiManagerHost host;
    host.headless = IsHeadless();
    host.diagnostics.allowed = GetSettingBool("settings:AllowDiagnosticWindow", true);
    host.diagnostics.trimThreshold =
        GetSettingInt("diagnostics_window:TrimDiagnosticWindowWhenLengthTooBigInChars", 50000);
    host.diagnostics.lengthAfterTrim =
        GetSettingInt("diagnostics_window:DiagnosticWindowLengthInCharsAfterTrim", 10000);
    host.quit = [this] { QuitUiThread(); };
    host.writeHeadlessText = &WriteStandardError;
    host.takePendingArgument = [this] { return TakePendingArgument(); };
    host.toolkit = toolkit_;
    host.windowMade = [toolkit = toolkit_] {
        if (toolkit != nullptr) toolkit->CloseSplash();
    };
    host.windowUp = [this] { CreateNamedMutex(); };
    host.skinIni = std::string(resources::FindEmbeddedIni("skin.ini").value_or(std::string_view()));
    ui_ = MakeComponent<CUiManager>(std::move(host));
    return ComponentPtr<CVsThreadComponent>(ui_.get());
}

ComponentPtr<CVsThreadComponent> CTavApplication::MakeSipManager() {
    SipManagerServices services;
    services.connectionServer = &connectionServer_;
    services.localAddress = [this] { return GetSipListenAddress(); };
    services.natAddress = [this] { return GetNatFirewallAddress(); };
    services.rtpAddress = [this] { return GetRtpListenAddress(); };
    services.nameServers = [this] { return GetDnsServers(); };
    services.reloadNetworkSettings = [this] { LoadNetworkSettings(); };
    return ComponentPtr<CVsThreadComponent>(MakeComponent<CSipManagerComponent>(std::move(services)));
}

ComponentPtr<CVsThreadComponent> CTavApplication::MakeNatManager() {
    NatManagerServices services;
    services.connectionServer = &connectionServer_;
    services.localAddress = [this] { return GetSipListenAddress(); };
    services.publishNatAddress = [this](const CVsInetAddress& address) { SetNatFirewallAddress(address); };
    return ComponentPtr<CVsThreadComponent>(MakeComponent<CTavBurrow>(std::move(services)));
}

ComponentPtr<CVsThreadComponent> CTavApplication::MakeRtpManager() {
    RtpManagerServices services;
    services.connectionServer = &connectionServer_;
    services.localAddress = [this] { return GetRtpListenAddress(); };
    return ComponentPtr<CVsThreadComponent>(MakeComponent<CTavRTPManager>(std::move(services)));
}

bool CTavApplication::StartManagers() {
    const std::vector<ManagerStartup> list = StartupList();
    if (!managers_.Start(list, &connectionServer_)) {
        ui_.reset();
        return false;
    }
    StartVoiceMessages();
    if (closeRequested_) RequestClose();
    return true;
}

void CTavApplication::StopManagers() {
    if (!managers_.IsRunning()) return;
    WatchTheEnd();
    StopVoiceMessages();
    // The UI manager ends on the UI thread during the stop; this object's hold goes first.
    ui_.reset();
    managers_.Stop();
}

void CTavApplication::StartVoiceMessages() {
    // The client reads "parlo:UseParlo" and "parlo:ParloHost" itself: disabled, or without a host, it
    // connects nowhere, and still hands the audio manager what its cache already holds.
    const auto cacheFolder = ParloCacheFolder();
    if (!cacheFolder) {
        VsTrace("The voice-message client does not start: the cache folder cannot be found or made");
        return;
    }
    parloSettings_ = std::make_unique<StoreParloSettings>(store_);
    ParloThreadServices services;
    services.connectionServer = &connectionServer_;
    services.timers = &VsGetTimerQueue();
    services.settings = parloSettings_.get();
    services.cacheFolder = *cacheFolder;
    parlo_ = MakeComponent<CTavParlo>(std::move(services));
    if (!parlo_->Start()) {
        VsTrace("The voice-message client's thread could not be started");
        parlo_.reset();
        parloSettings_.reset();
    }
}

void CTavApplication::StopVoiceMessages() {
    // Its goodbye goes out while the connection server still runs, and its last events still find the
    // audio and UI managers.
    if (parlo_) parlo_->Stop();
    parlo_.reset();
    parloSettings_.reset();
}

void CTavApplication::WatchTheEnd() {
    // A thread that a system library holds for ever must not keep the phone from ending: a sound server
    // that vanished in mid-call can leave ALSA's plugin for it waiting on itself inside the audio thread.
    // The calls are ended and the accounts unbound before the threads are joined, so past the bound the
    // process ends without the thread that is stuck.
    std::thread([] {
        std::this_thread::sleep_for(kEndBound);
        constexpr std::string_view kText = "A thread did not end in time; the phone ends without it.\n";
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, kText.data(), kText.size());
        std::_Exit(kStuckExitCode);
    }).detach();
}

int CTavApplication::RunUiLoop() {
    const auto& queue = CVsMessageQueue::ForCurrentThread();
    ThreadMessage message;
    while (queue->Get(message)) {
        // Without a window every message of this thread is work; anything else has no one to take it.
        CVsWorkDispatcher::ExecuteWork(message);
        message = ThreadMessage{};
    }
    return 0;
}

}  // namespace ringwell
