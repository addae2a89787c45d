#include "ui/ui_manager.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "components/manager_names.h"
#include "components/registration_status.h"
#include "components/settings_reload.h"
#include "core/diagnostics/vs_trace.h"
#include "core/thread/work_dispatcher.h"
#include "platform/free_memory.h"
#include "settings/enciphered_settings.h"
#include "settings/settings_accessors.h"
#include "settings/settings_commands.h"
#include "settings/ui_messages.h"
#include "ui/dial_address.h"
#include "ui/dialogs/call_history.h"
#include "ui/dialogs/message_window.h"
#include "ui/dialogs/provisioning_controller.h"
#include "ui/dialogs/provisioning_link.h"
#include "ui/skin/level_slider.h"
#include "ui/virtual_key.h"
#include "web/web_link.h"

namespace ringwell {
namespace {

// Message ids of the registration states, while running and once closing has begun.
constexpr std::uint32_t kMessageRegistered = 18;
constexpr std::uint32_t kMessageNotRegistered = 19;
constexpr std::uint32_t kMessageRegisterFailedNoProxy = 20;
constexpr std::uint32_t kMessageRegisterFailed = 21;
constexpr std::uint32_t kMessageRegisterTimedOut = 22;
constexpr std::uint32_t kMessageLogoutRegistered = 23;
constexpr std::uint32_t kMessageLogoutNotRegistered = 24;
constexpr std::uint32_t kMessageConnectingTunnel = 48;
constexpr std::uint32_t kMessageTunnelConnected = 49;
constexpr std::uint32_t kSettingsGateMs = 5000;
constexpr std::string_view kBalanceUrlKey = "balance_text:href";
constexpr std::string_view kBalanceReplyKey = "_no_section:Balance";

// The message shown for each call state code.
constexpr std::array<std::uint32_t, kCallStateCount> kStateMessages = {
    0,  0,  0,                                        // idle, chosen: dial tone
    1,  1,  1,                                        // incoming
    2,  2,  3,  4,  5,  6,  7, 8, 9, 10, 11, 12, 13,  // the call's progress
    14, 15, 16, 17, 17, 17,                           // forwarding, busy, failed, ending
};

constexpr std::array<std::string_view, 7> kAudioErrorKeys = {
    "ui_messages:AudioNoProblem",   "ui_messages:AudioDeviceInUse", "ui_messages:AudioBadDevice",
    "ui_messages:AudioNoDriver",    "ui_messages:AudioNoMemory",    "ui_messages:AudioBadFormat",
    "ui_messages:AudioUnsupported",
};

constexpr std::array<std::string_view, 15> kFirewallKeys = {
    "ui_messages:FirewallOpenIP",
    "ui_messages:FirewallFullConeNAT",
    "ui_messages:FirewallRestrictedConeNAT",
    "ui_messages:FirewallPortRestrictedConeNAT",
    "ui_messages:FirewallSymmetricNAT",
    "ui_messages:FirewallRestrictedFirewall",
    "ui_messages:FirewallSymmetricFirewall",
    "ui_messages:FirewallBlockedNAT",
    "ui_messages:FirewallBurrowWithoutRTP",
    "ui_messages:FirewallBurrowWithRTP",
    "ui_messages:FirewallSingleMappedPortSymmetricNAT",
    "ui_messages:FirewallPortRestrictedSingleMappedPortSymmetricNAT",
    "ui_messages:FirewallSingleMappedPortSymmetricFirewall",
    "ui_messages:FirewallPortRestrictedSingleMappedPortSymmetricFirewall",
    "ui_messages:FirewallNotDiscoveredNAT",
};

constexpr std::array<std::string_view, kUiToggleCount> kToggleKeys = {
    "",  // a call is never muted at start
    "settings:DNDEnabled",
    "settings:AutoAnswerEnabled",
    "settings:AutoConferenceEnabled",
    "settings:LettersToDigitMode",
};

std::string CodecName(PayloadType type) {
    switch (type) {
        case PayloadType::G711uLaw:
            return "G.711u";
        case PayloadType::Gsm:
            return "GSM";
        case PayloadType::G711aLaw:
            return "G.711a";
        case PayloadType::G729:
            return "G.729";
        case PayloadType::Speex:
            return "Speex";
        case PayloadType::Ilbc:
            return "iLBC";
        default:
            return "#" + std::to_string(ToCode(type));
    }
}

// The DTMF event code of a dial-pad key.
std::optional<std::uint32_t> DtmfCode(char key) {
    if (key >= '0' && key <= '9') return static_cast<std::uint32_t>(key - '0');
    if (key == '*') return 10;
    if (key == '#') return 11;
    return std::nullopt;
}

}  // namespace

CUiManager::CUiManager(UiManagerHost host)
    : host_(std::move(host)),
      proxy_(static_cast<IUiManager&>(*this)),
      diagnostics_(host_.diagnostics),
      headless_(host_.headless) {
    AddProxy<IUiManager>(proxy_, *this, kUiManagerName);
    // A headless phone shows its diagnostics text as it grows, beginning with its header.
    if (host_.headless && host_.writeHeadlessText) host_.writeHeadlessText(diagnostics_.Text());
}

CUiManager::~CUiManager() = default;

std::int32_t CUiManager::OnStart(std::uint32_t phase) {
    if (phase == 1) {
        VsTrace("UI thread starting...");
        CVsWorkDispatcher& dispatcher = VsGetWorkDispatcher();
        if (auto* sip = dispatcher.FindNamedTargetAs<ISipManager>(kSipManagerName))
            sip_ = ComponentPtr<ISipManager>(sip);
        if (auto* http = dispatcher.FindNamedTargetAs<IHttpManager>(kHttpManagerName))
            http_ = ComponentPtr<IHttpManager>(http);
    } else if (phase == 2) {
        // Read once: from here on the list in memory is the newer one, and every dial stores it.
        lastDialed_.Load();
        LoadUiSettings();
        if (!host_.headless) {
            startMinimized_ = GetSettingBool("settings:StartMinimized", false);
            if (host_.makeView)
                view_ = host_.makeView(*this);
            else if (host_.toolkit)
                view_ = host_.toolkit->MakeMainWindow(*this);
            windowReady_ = view_ != nullptr;
            CreateMessageWindow();
            CreateProvisioningController();
        }
        if (host_.windowMade) host_.windowMade();
        if (view_ && host_.windowUp) host_.windowUp();
        // Until this the SIP manager only listens; nothing registers before the UI is up.
        if (sip_) {
            sip_->AllowStartup();
            // The window's sliders report their levels as they are made; without them, this does.
            if (!view_) {
                sip_->SetMicrophoneVolume(microphoneLevel_);
                sip_->SetSpeakerVolume(speakerLevel_);
            }
        }
        if (host_.takePendingArgument) {
            if (CVsString argument = host_.takePendingArgument(); !argument.IsEmpty()) OnArgument(argument);
        }
    }
    return CVsThreadComponent::OnStart(phase);
}

std::int32_t CUiManager::OnStop(std::uint32_t phase) {
    if (!stopping_) {
        stopping_ = true;
        CancelTimers();
        SaveUiSettings();
        sip_.reset();
        messageWindow_.reset();
        provisioning_.reset();
        http_.reset();
        // The window goes on this thread, before the toolkit does.
        view_.reset();
        lines_.clear();
    }
    return CVsThreadComponent::OnStop(phase);
}

std::int32_t CUiManager::Notify(std::uint32_t id, std::uint32_t reason) {
    if (reason != kTimerFired || id == 0) return 0;
    if (id == quitTimer_ || id == deadlineTimer_) {
        if (id == deadlineTimer_ && !quitPermitted_) VsTrace("Closing without the SIP manager's answer");
        Quit();
    }
    return 0;
}

void CUiManager::BeginClose() {
    if (closing_ || stopping_) return;
    closing_ = true;
    if (!sip_) {
        // Nobody is registered, so nobody needs to unregister.
        quitPermitted_ = true;
        ScheduleQuit();
        return;
    }
    sip_->BeginClosing();
    deadlineTimer_ = Timers().Add(&GetNotifyProxy(), host_.closeDeadlineMs, false);
    if (quitPermitted_) ScheduleQuit();
}

void CUiManager::PermitQuit() {
    quitPermitted_ = true;
    if (closing_) ScheduleQuit();
}

void CUiManager::OnArgument(const CVsString& argument) {
    if (argument.IsEmpty()) return;
    lastArgument_ = argument;
    CVsString line(kArgumentLine);
    line += argument;
    line += "\r\n";
    AppendDiagnosticText(line);
    if (!Dial(argument.view())) VsTrace("The argument gives no address to call");
}

void CUiManager::OnLaterStart(const CVsString& argument) {
    if (stopping_) return;
    if (view_) {
        VsTrace("A later start brings the window forward");
        BringWindowToFront();
    } else {
        VsTrace("A later start finds no window to bring forward");
    }
    OnArgument(argument);
}

void CUiManager::AppendDiagnosticText(const CVsString& text) {
    if (stopping_) return;
    if (!diagnostics_.Append(text.view())) return;
    if (host_.headless && host_.writeHeadlessText) host_.writeHeadlessText(text.view());
    if (view_) view_->ShowDiagnosticsText();
}

void CUiManager::ScheduleQuit() {
    if (quitTimer_ != 0 || quitPosted_) return;
    quitTimer_ = Timers().Add(&GetNotifyProxy(), kQuitDelayMs, false);
    if (quitTimer_ == 0) Quit();
}

void CUiManager::Quit() {
    if (quitPosted_) return;
    quitPosted_ = true;
    CancelTimers();
    if (host_.quit) host_.quit();
}

void CUiManager::CancelTimers() {
    for (std::uint32_t* timer : {&quitTimer_, &deadlineTimer_}) {
        if (*timer != 0) Timers().Remove(*timer);
        *timer = 0;
    }
}

// --- Settings ---

void CUiManager::LoadUiSettings() {
    lineCount_ =
        std::max<std::uint32_t>(1, std::min<std::uint32_t>(GetSettingInt("settings:LineCount", 2), 4));
    flashIntervalMs_ =
        std::max<std::uint32_t>(1, GetSettingInt("settings:FlashIncomingCallDisplayInMilliseconds", 1000));
    microphoneLevel_ = std::max<std::uint32_t>(
        1, std::min<std::uint32_t>(GetSettingInt("settings:MicrophoneLevel", 100), 200));
    speakerLevel_ =
        std::max<std::uint32_t>(1, std::min<std::uint32_t>(GetSettingInt("settings:SpeakerLevel", 100), 200));
    for (std::size_t i = 0; i < kUiToggleCount; ++i)
        toggles_[i] = !kToggleKeys[i].empty() && GetSettingBool(kToggleKeys[i], false);
    displayAfterAt_ = GetSettingBool("caller_id_text:DisplayAfterAt", true);
    paintSettings_.inactiveGreyness = GetSettingInt("settings:InactiveGreyness", 0);
    paintSettings_.activeIntervalMs =
        GetSettingInt("settings:DoNotRepaintActiveMoreFrequentlyThanInMilliseconds", 100);
    paintSettings_.greyIntervalMs =
        GetSettingInt("settings:DoNotRepaintGreyMoreFrequentlyThanInMilliseconds", 1500);
    allowIgnore_ = GetSettingBool("settings:AllowIgnore", true);
    allowSendToVoiceMail_ = GetSettingBool("settings:AllowSendToVoiceMail", true);
    allowDialUri_ = GetSettingBool("settings:AllowDialURI", true);
    minimizeButtonHides_ = GetSettingBool("settings:minimize_button_hides", false);
    hideButtonExits_ = GetSettingBool("settings:hide_button_exits", false);
    offHookPopsToTop_ = GetSettingBool("settings:USBOffHookPopToTop", true);
    pushToTalk_ = GetSettingBool("settings:PushToTalk", false);
    talkKey_ = GetSettingInt("settings:PushToTalkVirtualScanCode", kDefaultTalkKey);
    // With a key that no keyboard here sends, the microphone would never send at all.
    if (pushToTalk_ && !KeyOfVirtualKey(talkKey_)) {
        VsTrace("The push-to-talk key " + std::to_string(talkKey_) + " is not known; F12 is the talk key");
        talkKey_ = kDefaultTalkKey;
    }
    // Turned off while held, the key has nothing left to release: the audio manager forgets it as well.
    if (!pushToTalk_) talkKeyHeld_ = false;
}

void CUiManager::SaveUiSettings() {
    SetSettingInt("settings:MicrophoneLevel", microphoneLevel_, false);
    SetSettingInt("settings:SpeakerLevel", speakerLevel_, false);
    lastDialed_.Save();
}

void CUiManager::Refresh() {
    if (view_) view_->Refresh();
}

void CUiManager::ShowAlternativeBackground(bool shown) {
    if (alternativeBackground_ == shown) return;
    alternativeBackground_ = shown;
    Refresh();
}

void CUiManager::SetStatus(std::string text) {
    statusText_ = std::move(text);
    Refresh();
}

// --- Line records ---

CUiLineRecord* CUiManager::FindOrCreateLineRecord(LineId line, bool findOnly, bool select) {
    if (line.IsNone()) return nullptr;
    if (auto found = lines_.find(line); found != lines_.end()) {
        if (select) currentLine_ = line;
        return found->second.get();
    }
    if (findOnly) return nullptr;
    if (http_) http_->OnNewLineRecord(0);
    auto& slot = lines_[line];
    slot = std::make_unique<CUiLineRecord>(line);
    if (select) currentLine_ = line;
    // A call that appears while the phone closes is not kept.
    if (closing_ && sip_) sip_->HangUp(line);
    return slot.get();
}

const CUiLineRecord* CUiManager::FindLine(LineId line) const {
    const auto found = lines_.find(line);
    return found == lines_.end() ? nullptr : found->second.get();
}

bool CUiManager::HasCall(const CUiLineRecord* record) {
    return record != nullptr && !IsLineIdle(record->state) && record->state != CallState::Ended &&
           record->state != CallState::HangingUp && record->state != CallState::Ending;
}

LineId CUiManager::FreeLine() const {
    for (std::uint32_t n = 1; n <= lineCount_; ++n) {
        if (!HasCall(FindLine(LineId(n)))) return LineId(n);
    }
    return LineId::None();
}

LineId CUiManager::RingingLine() const {
    for (const auto& [id, record] : lines_) {
        if (record->state == CallState::IncomingRinging || IsLineStateIn3To4(record->state)) return id;
    }
    return LineId::None();
}

LineId CUiManager::FlashedIncomingLine() const {
    std::vector<LineId> ringing;
    for (const auto& [id, record] : lines_) {
        if (IsLineStateIn3To4(record->state) || IsLineState5(record->state)) ringing.push_back(id);
    }
    if (ringing.empty()) return LineId::None();
    const std::uint64_t turn = Now() % (flashIntervalMs_ * ringing.size()) / flashIntervalMs_;
    return ringing[static_cast<std::size_t>(turn)];
}

std::string CUiManager::LineStateText(const CUiLineRecord& record) const {
    if (!record.status.empty()) return record.status;
    const auto code = static_cast<std::size_t>(ToCode(record.state));
    if (code >= kStateMessages.size()) return {};
    return GetUiMessage(kStateMessages[code]).str();
}

std::string CUiManager::CallTimeText(const CUiLineRecord& record) const {
    if (record.startTick == 0) return record.duration;
    // The call's duration as the call lists show it.
    return FormatElapsedCallTime(record.startTick, record.endTick != 0 ? record.endTick : Now());
}

std::string CUiManager::AccountDomain() const { return GetSetting("general:Domain", "").str(); }

// --- IUiManager ---

void CUiManager::UpdateLineState(LineId line, std::int32_t value, CallState state, bool ringing) {
    if (stopping_) return;
    CUiLineRecord* record = FindOrCreateLineRecord(line, false, false);
    if (!record) return;
    const bool startsRinging = IsLineState5(state) && record->state != state;
    if (record->state != state) record->status.clear();
    record->state = state;
    if (value != -1) record->value = value;
    if (ringing) record->rang = true;
    if (state == CallState::Connected && record->startTick == 0) record->startTick = Now();
    // A new call on the line no longer shows the length of the one before.
    if (record->startTick == 0 && state >= CallState::IncomingOffered &&
        state <= CallState::DiallingBeforeInvite)
        record->duration.clear();
    // A call that rings becomes the line shown, unless the user is in a call.
    if (IsLineState5(state) && !HasCall(FindLine(currentLine_))) currentLine_ = line;
    // Nobody sees a window that is away: the call brings it forward on its own line, as a later start
    // brings it.
    if (startsRinging && view_ && !closing_ && (!view_->IsShown() || view_->IsMinimized())) {
        currentLine_ = line;
        BringWindowToFront();
    }
    Refresh();
}

void CUiManager::SetLineText(LineId line, std::int32_t value, const CVsString& text) {
    if (stopping_) return;
    if (CUiLineRecord* record = Line(line)) {
        record->status = text.str();
        if (value != -1) record->value = value;
        Refresh();
    }
}

void CUiManager::EndLineCall(LineId line) {
    if (stopping_) return;
    CUiLineRecord* record = Line(line);
    if (!record) return;
    if (record->startTick != 0) {
        record->endTick = Now();
        record->duration = CallTimeText(*record);
        // A call that was talked on may have cost something.
        RequestBalance();
    }
    record->startTick = 0;
    record->endTick = 0;
    record->codec.clear();
    record->state = CallState::Idle;
    record->status.clear();
    record->remoteName.clear();
    record->remoteUri.clear();
    record->callId.clear();
    record->conferenceMember = false;
    record->marked = false;
    Refresh();
}

void CUiManager::ShowLine(LineId line, bool) {
    if (stopping_ || line.IsNone()) return;
    currentLine_ = line;
    Refresh();
}

void CUiManager::SetLineCaller(LineId line, const CVsString& name, const CVsString& uri,
                               const CVsString& callId) {
    if (stopping_) return;
    if (CUiLineRecord* record = FindOrCreateLineRecord(line, false, false)) {
        // Every provisional answer repeats the party; the history is written when something is new.
        const bool changed = record->remoteName != name.view() || record->remoteUri != uri.view() ||
                             record->callId != callId.view();
        record->remoteName = name.str();
        record->remoteUri = uri.str();
        record->callId = callId.str();
        // A new call goes into the received calls; the party of a known one, dialled or received,
        // updates the record that already holds its call identifier.
        if (changed && !record->callId.empty()) {
            RecordCall({.received = true,
                        .name = record->RemoteParty(),
                        .sipUrl = record->remoteUri,
                        .startTime = "",
                        .duration = "",
                        .proxyIndex = std::max(record->value, 0),
                        .callId = record->callId});
        }
        Refresh();
    }
}

void CUiManager::SetLineCodec(LineId line, PayloadType payloadType) {
    if (stopping_) return;
    if (CUiLineRecord* record = Line(line)) {
        record->codec = CodecName(payloadType);
        Refresh();
    }
}

void CUiManager::ShowSettingsDialog() {
    // The SIP manager asks at every step while no account exists; the user is asked once in a run.
    if (settingsRequestAnswered_) return;
    if (PassSettingsGate()) settingsRequestAnswered_ = true;
}

void CUiManager::ShowSettingsDialogNow() {
    // The user asked: neither the wait nor an earlier answer to the SIP manager holds this back.
    settingsGateTick_ = 0;
    PassSettingsGate();
}

bool CUiManager::PassSettingsGate() {
    if (stopping_) return false;
    if (!GetSettingBool("settings:AllowSettingsDialog", true) || headless_ || dialogShowing_ || !windowReady_)
        return false;
    const std::uint64_t now = Now();
    if (settingsGateTick_ != 0 && now - settingsGateTick_ < kSettingsGateMs) return false;
    settingsGateTick_ = now;
    if (!view_ || !view_->IsShown()) return false;
    view_->OpenSettingsDialog();
    return true;
}

void CUiManager::OpenSettingsDialogOnRequest() {
    if (stopping_ || dialogShowing_ || !view_) return;
    if (!GetSettingBool("settings:AllowSettingsDialog", true)) return;
    settingsGateTick_ = Now();
    view_->OpenSettingsDialog();
}

void CUiManager::OfferStartMinimized() {
    CSettingsStore* store = GetSettingsStore();
    if (stopping_ || host_.headless || dialogShowing_ || runMinimizedShownTick_ != 0 || !view_ ||
        store == nullptr || !ToolkitRunning())
        return;
    if (store->GetSettingInt("settings:ShowRunMinimizedDialog", 0) == 0) return;
    dialogShowing_ = true;
    const bool yes = host_.toolkit->AskRunMinimized(*store, runMinimizedRemember_, *view_);
    if (yes && view_) view_->Minimize();
    // A tick of 0 reads as never shown.
    runMinimizedShownTick_ = std::max<std::uint64_t>(Now(), 1);
    dialogShowing_ = false;
}

std::optional<std::uint32_t> CUiManager::RegistrationMessage(std::uint32_t state) const {
    switch (static_cast<RegistrationStatus>(state)) {
        case RegistrationStatus::Pending:
            return closing_ ? kMessageLogoutNotRegistered : kMessageNotRegistered;
        case RegistrationStatus::Registered:
            return closing_ ? kMessageLogoutRegistered : kMessageRegistered;
        case RegistrationStatus::NotStarted:
            return kMessageRegisterFailedNoProxy;
        case RegistrationStatus::Failed:
            return kMessageRegisterFailed;
        case RegistrationStatus::TimedOut:
            return kMessageRegisterTimedOut;
        default:
            return std::nullopt;
    }
}

void CUiManager::ShowRegistrationState(std::uint32_t state) {
    if (stopping_) return;
    if (!RegistrationMessage(state)) return;
    overallState_ = state;
    const bool wasRegistered = registered_;
    registered_ = state == ToCode(RegistrationStatus::Registered) && !closing_;
    if (registered_ && !wasRegistered) RequestBalance();
    ShowRegistration();
}

void CUiManager::ShowAccountState(std::uint32_t slot, std::uint32_t state) {
    if (stopping_) return;
    if (RegistrationMessage(state))
        accountStates_[slot] = state;
    else
        accountStates_.erase(slot);
    ShowRegistration();
}

std::string CUiManager::AccountLabel(std::uint32_t slot) {
    // The keys of account n are those of the first account with n after them.
    const std::string suffix = slot == 0 ? std::string() : std::to_string(slot);
    const std::string user = GetSetting("general:Username" + suffix, "").str();
    const std::string domain = GetSetting("general:Domain" + suffix, "").str();
    if (!user.empty()) return domain.empty() ? user : user + "@" + domain;
    const std::string proxy = GetSetting("general:ProxyServer" + suffix, "").str();
    return proxy.empty() ? "#" + std::to_string(slot + 1) : proxy;
}

std::vector<std::string> CUiManager::AccountStatusLines() const {
    std::vector<std::string> lines;
    for (const auto& [slot, state] : accountStates_) {
        if (const auto message = RegistrationMessage(state))
            lines.push_back(AccountLabel(slot) + ": " + GetUiMessage(*message).str());
    }
    return lines;
}

std::string CUiManager::RegistrationText() const {
    // Accounts that agree read as one; where they differ, each tells its own.
    const bool agree = std::ranges::all_of(
        accountStates_, [this](const auto& entry) { return entry.second == accountStates_.begin()->second; });
    std::optional<std::uint32_t> state = overallState_;
    if (!accountStates_.empty() && agree) state = accountStates_.begin()->second;
    if (agree || accountStates_.size() < 2) {
        const auto message = state ? RegistrationMessage(*state) : std::nullopt;
        return message ? GetUiMessage(*message).str() : std::string();
    }
    std::string text;
    for (const std::string& line : AccountStatusLines()) text += (text.empty() ? "" : " · ") + line;
    return text;
}

void CUiManager::ShowRegistration() {
    // An audio device that cannot be used stays in view: no call can be made until it is mended.
    if (lastAudioError_.value_or(0) != 0) {
        Refresh();
        return;
    }
    SetStatus(RegistrationText());
}

void CUiManager::SetLineMark(LineId line, std::uint32_t state) {
    if (stopping_) return;
    CUiLineRecord* record = Line(line);
    if (!record) return;
    if (state == 2 && !closing_)
        record->marked = true;
    else if (state == 1 || state == 2 || state == 4 || state == 5)
        record->marked = false;
    Refresh();
}

void CUiManager::ShowConnectionState(std::uint32_t state) {
    if (stopping_) return;
    if (state == 1) {
        SetStatus(GetUiMessage(kMessageConnectingTunnel).str());
    } else if (state == 2) {
        SetStatus(GetUiMessage(kMessageTunnelConnected).str());
    } else if (state == 0 && (statusText_ == GetUiMessage(kMessageConnectingTunnel).str() ||
                              statusText_ == GetUiMessage(kMessageTunnelConnected).str())) {
        SetStatus({});
    }
}

void CUiManager::SetConferenceMode(bool on) {
    if (stopping_) return;
    conferenceMode_ = on;
    for (auto& [id, record] : lines_) record->conferenceMember = false;
    Refresh();
}

void CUiManager::SetConferenceMember(LineId line, bool member) {
    if (stopping_ || !conferenceMode_) return;
    if (CUiLineRecord* record = Line(line)) {
        record->conferenceMember = member;
        Refresh();
    }
}

void CUiManager::SetLineStatus(LineId line, std::int32_t value, const CVsString& text1, const CVsString&) {
    if (stopping_) return;
    if (CUiLineRecord* record = Line(line)) {
        record->value = value;
        record->status = text1.str();
        Refresh();
    }
}

void CUiManager::ShowAudioError(std::uint32_t code) {
    if (stopping_ || code >= kAudioErrorKeys.size()) return;
    const bool changed = lastAudioError_ != code;
    const bool hadError = lastAudioError_.value_or(0) != 0;
    lastAudioError_ = code;
    if (!changed) return;
    const std::string text = GetSetting(kAudioErrorKeys[code], "").str();
    AppendDiagnosticText(CVsString(text + "\r\n\r\n"));
    // Audio that works is told in the diagnostics; the status strip goes on telling the registration,
    // and takes it up again when a problem of the device is over.
    if (code != 0)
        SetStatus(text);
    else if (hadError)
        ShowRegistration();
}

void CUiManager::ShowNatDiscovery(bool discovering, FirewallType type) {
    if (stopping_ || closing_) return;
    if (discovering) {
        SetStatus(GetSetting("ui_messages:DiscoveringNAT", "").str());
        return;
    }
    const auto code = static_cast<std::size_t>(static_cast<std::int32_t>(type));
    natType_ = static_cast<std::uint32_t>(code);
    if (provisioning_) provisioning_->DownloadAccountInfo(natType_);
    if (code < kFirewallKeys.size()) SetStatus(GetSetting(kFirewallKeys[code], "").str());
}

void CUiManager::SetButtonState(std::uint32_t index, std::uint32_t state) {
    const bool slider = index == CSkinSlider::kMicrophoneId || index == CSkinSlider::kSpeakerId;
    if (!view_ || (index >= kSkinButtonCount && !slider)) return;
    view_->SetButtonPressed(index, state == kButtonPressed);
}

void CUiManager::RefreshCurrentLine(bool repaint) {
    // A line chosen without a call shows in the dial field what was dialled on it.
    const CUiLineRecord* record = FindLine(currentLine_);
    if (record && (record->state == CallState::LineChosen || record->state == CallState::LineChosenIdle)) {
        if (view_) view_->ShowDialText(record->dialed);
    } else if (repaint) {
        Refresh();
    }
}

void CUiManager::PressKey(std::uint32_t key, std::uint32_t, bool toPageView) {
    OfferKey(key, true, toPageView);
}

void CUiManager::ReleaseKey(std::uint32_t key, std::uint32_t, bool toPageView) {
    OfferKey(key, false, toPageView);
}

void CUiManager::OfferKey(std::uint32_t key, bool down, bool toPageView) {
    if (toPageView || closing_ || !view_) return;
    view_->OfferKey(key, down);
}

void CUiManager::OnHandsetOffHook() {
    if (stopping_ || closing_) return;
    if (offHookPopsToTop_ && view_) BringWindowToFront();
    if (view_)
        view_->PressCallKey();
    else
        Answer();
}

void CUiManager::OnHandsetOnHook() {
    if (stopping_ || closing_) return;
    HangUp();
}

void CUiManager::BringWindowToFront() {
    if (!view_) return;
    headless_ = false;
    view_->BringToFront();
}

void CUiManager::AddHistoryRecord(LineId line, std::int32_t value, const CVsString& text1,
                                  const CVsString& text2) {
    // A call placed: the dialled address is both the name and the SIP URL of its record.
    RecordCall({.received = false,
                .name = text1.view(),
                .sipUrl = text1.view(),
                .startTime = "",
                .duration = "",
                .proxyIndex = std::max(value, 0),
                .callId = text2.view()});
    if (CUiLineRecord* record = Line(line)) {
        record->dialed = text1.str();
        record->callId = text2.str();
    }
}

void CUiManager::RecordCall(const CallReport& report) {
    if (const std::error_code error = AddCallHistoryRecord(report))
        VsTrace("The call history could not be saved: " + error.message());
    // Reading the whole history for the call's record is a burst of small blocks, which would otherwise
    // stay resident beside the history itself.
    platform::ReleaseFreeMemory();
}

void CUiManager::ApplySettingsChange(std::uint32_t mode) {
    if (mode == 0) {
        LoadUiSettings();
        ReloadManagersSettings();
        Refresh();
    } else if (mode == 1) {
        ApplyAccountChange();
    } else if (mode == 2) {
        ReloadManagersSettings();
        Refresh();
    } else if (mode == 3) {
        Refresh();
    }
}

void CUiManager::SetWindowHidden(bool hidden) {
    // A phone that runs without a window stays headless: it has no window to show.
    if (!view_) return;
    headless_ = hidden;
    view_->SetHidden(hidden);
}

void CUiManager::OnHideButton() {
    if (hideButtonExits_)
        BeginClose();
    else if (view_)
        view_->SetHidden(true);
}

void CUiManager::ShowMeters(std::uint32_t speakerLevel, std::uint32_t microphoneLevel) {
    if (speakerMeter_ == speakerLevel && microphoneMeter_ == microphoneLevel) return;
    speakerMeter_ = speakerLevel;
    microphoneMeter_ = microphoneLevel;
    Refresh();
}

// --- The user's actions ---

bool CUiManager::Dial(std::string_view typed) {
    if (closing_ || stopping_) return false;
    const std::optional<std::string> address = FormDialAddress(typed, AccountDomain());
    if (!address || !sip_) return false;
    LineId line = currentLine_;
    if (HasCall(FindLine(line))) line = FreeLine();
    if (line.IsNone()) return false;
    CUiLineRecord* record = FindOrCreateLineRecord(line, false, true);
    if (record) record->dialed = std::string(typed);
    // Choosing the line first makes the SIP manager hold the call on the other line, not this one.
    sip_->SelectLine(line);
    selectedAtSip_ = line;
    sip_->PlaceCall(line, CVsString(*address), 0, CVsString(typed));
    lastDialed_.Add(typed);
    lastDialed_.Save();
    Refresh();
    return true;
}

bool CUiManager::DialTyped(std::string_view typed) {
    if (!allowDialUri_ && typed.find('@') != std::string_view::npos) return false;
    return Dial(typed);
}

bool CUiManager::Answer() {
    if (!sip_) return false;
    LineId line = FlashedIncomingLine();
    if (line.IsNone()) line = RingingLine();
    if (line.IsNone()) return false;
    currentLine_ = line;
    // Taking a ringing line up answers it.
    sip_->SelectLine(line);
    selectedAtSip_ = line;
    Refresh();
    return true;
}

bool CUiManager::HangUp() {
    const CUiLineRecord* record = FindLine(currentLine_);
    // A call that only rings is not hung up but refused, which the provider may not allow.
    if (!sip_ || !record || IsLineIdle(record->state) || IsLineIncoming(record->state) ||
        record->state == CallState::Ended)
        return false;
    sip_->HangUp(currentLine_);
    return true;
}

void CUiManager::ChooseLine(LineId line) {
    if (line.IsNone() || line.value() < 1 || line.value() > lineCount_) return;
    currentLine_ = line;
    if (sip_ && selectedAtSip_ != line) {
        sip_->SelectLine(line);
        selectedAtSip_ = line;
    }
    Refresh();
}

bool CUiManager::TransferTo(std::string_view typed) {
    const std::optional<std::string> address = FormDialAddress(typed, AccountDomain());
    if (!sip_ || !address || !HasCall(FindLine(currentLine_))) return false;
    sip_->TransferCall(currentLine_, CVsString(*address));
    return true;
}

bool CUiManager::TransferToOtherLine() {
    if (!sip_ || !HasCall(FindLine(currentLine_))) return false;
    for (std::uint32_t n = 1; n <= lineCount_; ++n) {
        const LineId other(n);
        if (other != currentLine_ && HasCall(FindLine(other))) {
            sip_->TransferToLine(currentLine_, other);
            return true;
        }
    }
    return false;
}

void CUiManager::ToggleConference() {
    if (sip_) sip_->EvaluateConference(!conferenceMode_);
}

bool CUiManager::RefuseRinging() {
    const LineId line = RingingLine();
    if (!sip_ || !allowIgnore_ || line.IsNone()) return false;
    sip_->RejectLine(line);
    return true;
}

bool CUiManager::ForwardRinging() {
    const LineId line = RingingLine();
    if (!sip_ || !allowSendToVoiceMail_ || line.IsNone()) return false;
    sip_->SendLineToVoiceMail(line);
    return true;
}

bool CUiManager::SendDtmf(char key) {
    const std::optional<std::uint32_t> code = DtmfCode(key);
    const CUiLineRecord* record = FindLine(currentLine_);
    if (!sip_ || !code || !record || !IsLineStateIn15To18(record->state)) return false;
    sip_->SendDtmf(currentLine_, *code, true, false);
    return true;
}

void CUiManager::SetToggle(UiToggle toggle, bool on) {
    const auto index = static_cast<std::size_t>(toggle);
    toggles_[index] = on;
    if (!kToggleKeys[index].empty()) SetSettingBool(kToggleKeys[index], on, false);
    if (sip_) {
        switch (toggle) {
            case UiToggle::Mute:
                sip_->SetMute(on);
                break;
            case UiToggle::DoNotDisturb:
                sip_->SetDoNotDisturb(on);
                break;
            case UiToggle::AutoAnswer:
                sip_->SetAutoAnswer(on);
                break;
            case UiToggle::AutoConference:
                sip_->SetAutoConference(on);
                break;
            case UiToggle::LettersToDigits:
                // The window's own: the SIP manager dials what the field holds.
                break;
        }
    }
    Refresh();
}

std::optional<std::uint32_t> CUiManager::GetTalkKey() const {
    if (!pushToTalk_) return std::nullopt;
    return talkKey_;
}

void CUiManager::SetTalkKeyHeld(bool held) {
    if (!pushToTalk_ || held == talkKeyHeld_) return;
    talkKeyHeld_ = held;
    if (sip_) sip_->SetTalkKey(held);
}

void CUiManager::SetMicrophoneLevel(std::uint32_t level) {
    microphoneLevel_ = level;
    if (sip_) sip_->SetMicrophoneVolume(level);
}

void CUiManager::SetSpeakerLevel(std::uint32_t level) {
    speakerLevel_ = level;
    if (sip_) sip_->SetSpeakerVolume(level);
}

void CUiManager::ApplyAccountChange() {
    // The SIP manager reads the accounts again and registers with what changed; the sheet also holds the
    // tunnel's use, and the other managers read what they keep of the settings again too.
    if (sip_) sip_->OnCustomLoginDone();
    ReloadManagersSettings();
    Refresh();
}

std::size_t CUiManager::RunProviderCommands(const SettingsMap& commands) {
    CSettingsStore* store = GetSettingsStore();
    if (store == nullptr) return 0;
    const SettingsMenuTarget menu = [this](const CVsString& request) { OpenSettingsMenu(request); };
    return ExecuteSettingsCommand(*store, "", commands, &menu, true);
}

void CUiManager::OpenSettingsMenu(const CVsString& request) {
    // The phone keeps its settings in one window, so whichever menu the provider names, that window opens:
    // once the reply that asked for it has been dealt with, and only where a window may show.
    VsTrace("The provider asks for the settings menu \"" + request.str() + "\"");
    if (host_.headless || !view_) return;
    CVsWorkDispatcher::PostWork(VsWorkTarget::ForQueue(CVsMessageQueue::ForCurrentThread()),
                                VsWork([self = ComponentPtr<CUiManager>(this)] {
                                    if (!self->stopping_ && !self->closing_)
                                        self->OpenSettingsDialogOnRequest();
                                }));
}

void CUiManager::CreateMessageWindow() {
    // The window needs the toolkit; a phone without a window has no message window either.
    if (host_.headless || !view_ || !ToolkitRunning() || GetSettingsStore() == nullptr) return;
    MessageWindowServices services;
    services.checkForMessages = [this] {
        if (http_ && !stopping_) http_->CheckForMessages();
    };
    services.openLink = [this](const CVsString& link) {
        if (!stopping_) OpenProviderLink(link.view(), true);
    };
    services.isDialogShowing = [this] { return dialogShowing_; };
    services.setDialogShowing = [this](bool showing) { dialogShowing_ = showing; };
    services.now = [this] { return Now(); };
    services.isStopping = [this] { return stopping_; };
    messageWindow_ =
        host_.toolkit->MakeMessageWindow(*GetSettingsStore(), host_.skinIni, std::move(services));
}

void CUiManager::RequestBalance() {
    if (!http_ || stopping_ || closing_ || GetSetting(kBalanceUrlKey, "").IsEmpty()) return;
    http_->RequestBalance(GetSetting("general:Username", ""), GetEncipheredSetting("general:Password", ""));
}

void CUiManager::ShowBalance(const CVsString& reply) {
    CSettingsStore* store = GetSettingsStore();
    if (host_.headless || stopping_ || !view_ || store == nullptr) return;
    // Like every reply of the provider's services, it may also carry settings, and unpin them.
    const WebReply parsed = ParseWebReply(reply.view());
    if (RunProviderCommands(parsed.values) > 0) ApplySettingsChange(0);
    const auto* balance = parsed.values.Lookup(kBalanceReplyKey);
    balanceText_ = balance ? balance->value.str() : std::string();
    Refresh();
}

void CUiManager::ShowServerMessages(const CVsString& reply, bool toFront) {
    if (headless_ || stopping_ || !messageWindow_) return;
    messageWindow_->ReadList(reply.view(), toFront);
}

void CUiManager::OpenProviderLink(std::string_view link, bool fromReply) {
    CSettingsStore* store = GetSettingsStore();
    if (store == nullptr) return;
    const auto prepared =
        PrepareLink(*store, link, fromReply ? LinkSource::Reply : LinkSource::Settings, natType_);
    if (!prepared) {
        VsTrace("A link that is not a web page was not opened");
        return;
    }
    if (prepared->needsSessionId) {
        if (http_)
            http_->ObtainSessionId(GetSetting("general:Username", ""),
                                   GetEncipheredSetting("general:Password", ""), prepared->url);
        return;
    }
    (void)OpenWithDesktop(prepared->url);
}

void CUiManager::CreateProvisioningController() {
    if (host_.headless || host_.toolkit == nullptr || GetSettingsStore() == nullptr) return;
    ProviderDialogServices services;
    services.http = [this] { return http_.get(); };
    services.mayShow = [this] { return !headless_ && !stopping_ && !closing_ && ToolkitRunning(); };
    services.isDialogShowing = [this] { return dialogShowing_; };
    services.setDialogShowing = [this](bool showing) { dialogShowing_ = showing; };
    services.now = [this] { return Now(); };
    services.openLink = [this](std::string_view link, bool fromReply) { OpenProviderLink(link, fromReply); };
    services.applySettingsChange = [this](std::uint32_t code) { ApplySettingsChange(code); };
    services.applyAccountChange = [this] { ApplyAccountChange(); };
    services.runProviderCommands = [this](const SettingsMap& commands) {
        return RunProviderCommands(commands);
    };
    services.loginDialogClosed = [this] {
        if (sip_) sip_->OnCustomLoginDone();
    };
    services.closeApplication = [this] { BeginClose(); };
    services.loginSucceeded = [this] { OfferStartMinimized(); };
    services.readMessageList = [this](const CVsString& reply, bool toFront) {
        ShowServerMessages(reply, toFront);
    };
    services.openSettingsDialog = [this] { ShowSettingsDialogNow(); };
    services.accountUsable = [] {
        return GetSettingBool("general:ProxyServerEnabled", false) &&
               !GetSetting("general:Username", "").IsEmpty() &&
               !GetSetting("general:ProxyServer", "").IsEmpty();
    };
    provisioning_ = host_.toolkit->MakeProviderDialogs(*GetSettingsStore(), std::move(services), view_.get());
}

void CUiManager::ShowCustomLoginDialog() {
    if (provisioning_) provisioning_->ShowCustomLoginDialog();
}

void CUiManager::ShowProvisioningDialog() {
    if (provisioning_) provisioning_->ShowProvisioningDialog();
}

void CUiManager::SetProvisioningCountries(const CVsString& reply) {
    if (!provisioning_) return;
    // An empty reply is a failed fetch.
    provisioning_->OnProvisioningReply(reply.IsEmpty() ? std::nullopt
                                                       : std::optional<std::string_view>(reply.view()));
}

void CUiManager::SetProvisioningImage(std::optional<Picture> picture) {
    if (provisioning_) provisioning_->OnSecurityImage(std::move(picture));
}

void CUiManager::SetProvisioningResult(const CVsString& reply, bool) {
    if (!provisioning_) return;
    provisioning_->OnWebFormReply(reply.IsEmpty() ? std::nullopt
                                                  : std::optional<std::string_view>(reply.view()));
}

void CUiManager::TryCustomLoginServer(std::uint32_t server) {
    if (provisioning_) provisioning_->OnCustomLoginFailed(server);
}

}  // namespace ringwell
