#include "ui/dialogs/provisioning_flow.h"

#include <limits>
#include <string>

#include "core/text/text_utilities.h"
#include "settings/settings_text_loader.h"

namespace ringwell {
namespace {

std::int32_t ToInt32(std::string_view text) {
    const auto value = VsLeadingInteger(text);
    if (value > std::numeric_limits<std::int32_t>::max())
        return static_cast<std::int32_t>(value - (std::int64_t{1} << 32));
    if (value < std::numeric_limits<std::int32_t>::min()) return 0;
    return static_cast<std::int32_t>(value);
}

CVsString Value(const SettingsMap& map, std::string_view key) {
    const auto* found = map.Lookup(key);
    return found ? found->value : CVsString();
}

}  // namespace

CountryList ReadCountryList(const CSettingsStore& store) {
    CountryList list;
    // The stored value is 32 bits; -1 (no default) reads back as its unsigned twin.
    const auto defaultCode =
        static_cast<std::int32_t>(store.GetSettingInt("provisioning:DefaultCountry", 0xFFFFFFFFU));
    for (std::uint32_t n = 1;; ++n) {
        const CVsString name = store.GetSetting("provisioning:CountryName" + std::to_string(n), "");
        const CVsString code = store.GetSetting("provisioning:CountryCode" + std::to_string(n), "");
        if (name.IsEmpty() || code.IsEmpty()) break;
        const std::int32_t value = ToInt32(code.view());
        if (value == defaultCode) list.selected = list.countries.size();
        list.countries.push_back({name, value});
    }
    return list;
}

WebReply ParseWebReply(std::optional<std::string_view> text) {
    WebReply reply;
    if (!text) return reply;
    (void)LoadSettingsText(*text, reply.values, true, true);
    reply.success = VsLeadingInteger(Value(reply.values, "_no_section:Success").view()) != 0;
    reply.failure = Value(reply.values, "_no_section:Failure");
    reply.welcomeUrl = Value(reply.values, "_no_section:WelcomeWebURL");
    return reply;
}

CVsString TrimFormValue(std::string_view value) {
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
    while (!value.empty() && blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && blank(value.back())) value.remove_suffix(1);
    return CVsString(value);
}

ProvisioningForm NormaliseForm(ProvisioningForm form, std::string_view securityHint) {
    for (CVsString* value : {&form.securityId, &form.name, &form.email, &form.password, &form.passwordAgain})
        *value = TrimFormValue(value->view());
    if (EqualsNoCase(form.securityId.view(), securityHint)) form.securityId = CVsString();
    if (!form.password.IsEmpty() && !form.passwordAgain.IsEmpty() &&
        form.password.view() != form.passwordAgain.view()) {
        form.password = CVsString();
        form.passwordAgain = CVsString();
    }
    return form;
}

bool IsFormComplete(const ProvisioningForm& form) {
    return !form.securityId.IsEmpty() && !form.name.IsEmpty() && !form.email.IsEmpty() &&
           !form.password.IsEmpty() && form.password.view() == form.passwordAgain.view();
}

ProvisioningFlow::Requests ProvisioningFlow::TakeMissing(bool pictureMissing) {
    Requests requests;
    if (!infoReceived_ && !infoFailed_ && !info_.IsAwaiting()) {
        info_.Sent();
        requests.info = true;
    }
    if (infoReceived_ && pictureMissing && !picture_.IsAwaiting() && pictureFailures_ < kPictureAttempts) {
        picture_.Sent();
        requests.picture = true;
    }
    return requests;
}

void ProvisioningFlow::OnDialogOpened() {
    if (!infoReceived_) {
        info_.AbandonAll();
        infoFailed_ = false;
    }
    pictureFailures_ = 0;
}

bool ProvisioningFlow::TakeInfoReply(bool success) {
    if (!info_.Take()) return false;
    if (success)
        infoReceived_ = true;
    else
        infoFailed_ = true;
    return true;
}

bool ProvisioningFlow::TakePictureReply(bool present) {
    if (!picture_.Take()) return false;
    pictureFailures_ = present ? 0 : pictureFailures_ + 1;
    return true;
}

bool IsFormReady(const ProvisioningFlow& flow, bool picturePresent, bool haveCountries, bool natKnown) {
    return flow.infoReceived() && picturePresent && haveCountries && !flow.form().IsAwaiting() && natKnown;
}

}  // namespace ringwell
