#include "settings/ui_messages.h"

#include "settings/settings_accessors.h"

namespace ringwell {

const std::array<std::string_view, 51> kUiMessageKeys = {
    "ui_messages:DialTone",
    "ui_messages:Incoming",
    "ui_messages:Dialing",
    "ui_messages:Connecting",
    "ui_messages:Trying",
    "ui_messages:TryingSessionProgress",
    "ui_messages:Ringing",
    "ui_messages:Forwarding",
    "ui_messages:Queued",
    "ui_messages:Answering",
    "ui_messages:Reestablishing",
    "ui_messages:Connected",
    "ui_messages:PlacingOnHold",
    "ui_messages:CallOnHold",
    "ui_messages:SendingToVoiceMail",
    "ui_messages:Busy",
    "ui_messages:Reorder",
    "ui_messages:HangingUp",
    "ui_messages:Registered",
    "ui_messages:NotRegistered",
    "ui_messages:RegisterFailedNoProxy",
    "ui_messages:RegisterFailedError",
    "ui_messages:RegisterFailedTimeout",
    "ui_messages:LogoutRegistered",
    "ui_messages:LogoutNotRegistered",
    "ui_messages:CallTimer",
    "ui_messages:Transfer",
    "ui_messages:ForwardingToVoiceMail",
    "ui_messages:ForwardingIncomingCall",
    "ui_messages:HungUp",
    "ui_messages:BeingForwarded",
    "ui_messages:CallFailed",
    "ui_messages:Forwarded",
    "ui_messages:CallFrom",
    "ui_messages:CallSecureFrom",
    "ui_messages:CallIncomingFrom",
    "ui_messages:PreviouslyDialed",
    "ui_messages:ButtonVoiceMail",
    "ui_messages:ButtonForwardTo",
    "ui_messages:UpdateAvailableTitle",
    "ui_messages:UpdateAvailable",
    "ui_messages:SIPProxy",
    "ui_messages:OutBoundSIPProxy",
    "ui_messages:AccountCreateFailedTitle",
    "ui_messages:Balance",
    "ui_messages:MenuWindowTitle",
    "ui_messages:ReferCallForward",
    "ui_messages:TransferingNow",
    "ui_messages:ConnectingBurrow",
    "ui_messages:ConnectedBurrow",
    "ui_messages:YourPhoneNumberIs",
};

CVsString LookupUiMessage(CSettingsStore& store, std::uint32_t id) {
    CVsSingleLock guard(store.lock());
    auto& cache = store.uiMessageCache();
    if (const auto* cached = cache.Lookup(id)) return cached->value;
    if (id >= kUiMessageKeys.size()) return {};
    auto text = store.GetSetting(kUiMessageKeys[id], "");
    cache.SetAt(id, text);
    return text;
}

CVsString GetUiMessage(std::uint32_t id) {
    auto* store = GetSettingsStore();
    return store != nullptr ? LookupUiMessage(*store, id) : CVsString();
}

}  // namespace ringwell
