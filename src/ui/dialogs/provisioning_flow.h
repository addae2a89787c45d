// What the provisioning dialog decides, apart from its widgets: which request to send next, which reply
// answers which request, the country list of the provider's reply, the form values as typed, and what a
// web form reply means.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "core/text/vs_string.h"
#include "settings/settings_map.h"
#include "settings/settings_store.h"

namespace ringwell {

// Pairs the replies of one kind of request with the requests, which the HTTP manager serves in order. A
// request given up (a Cancel, a dialog closed) still gets its reply; that reply is then dropped instead of
// answering a later request.
class ReplyMatcher {
  public:
    void Sent() { live_.push_back(true); }
    void AbandonAll() {
        for (auto&& live : live_) live = false;
    }
    // True when the reply that came answers a request still wanted.
    bool Take() {
        if (live_.empty()) return false;
        const bool live = live_.front();
        live_.pop_front();
        return live;
    }
    [[nodiscard]] bool IsAwaiting() const {
        for (const bool live : live_)
            if (live) return true;
        return false;
    }

  private:
    std::deque<bool> live_;
};

struct Country {
    CVsString name;
    std::int32_t code = 0;
};

struct CountryList {
    std::vector<Country> countries;
    std::size_t selected = 0;
};

// The list "provisioning:CountryName<n>" and "provisioning:CountryCode<n>" from 1 up to the first n that
// lacks either; the selection is the country whose code is "provisioning:DefaultCountry", else the first.
[[nodiscard]] CountryList ReadCountryList(const CSettingsStore& store);

// A settings-style reply: its keys, and the three that the dialogs read. An absent reply has no keys.
struct WebReply {
    SettingsMap values = MakeSettingsMap();
    bool success = false;
    CVsString failure;
    CVsString welcomeUrl;
};
[[nodiscard]] WebReply ParseWebReply(std::optional<std::string_view> text);

// The form as typed.
struct ProvisioningForm {
    CVsString securityId;
    CVsString name;
    CVsString email;
    CVsString password;
    CVsString passwordAgain;
};

// Trims the values; a security id equal to the hint counts as empty; unequal passwords are both emptied.
[[nodiscard]] ProvisioningForm NormaliseForm(ProvisioningForm form, std::string_view securityHint);
[[nodiscard]] bool IsFormComplete(const ProvisioningForm& form);

// Trims blanks, line feeds and tabs from both ends.
[[nodiscard]] CVsString TrimFormValue(std::string_view value);

// The requests and replies of the dialog.
class ProvisioningFlow {
  public:
    // A failed picture is asked for again this often before the dialog gives up on it until it next opens.
    static constexpr std::uint32_t kPictureAttempts = 3;

    struct Requests {
        bool info = false;
        bool picture = false;
    };

    // What the dialog should ask for now; marks those requests sent.
    Requests TakeMissing(bool pictureMissing);
    // The dialog opens: a failed information request may be asked again, a failed picture too.
    void OnDialogOpened();

    // The information reply. True when it answers a live request; then success tells what it said.
    bool TakeInfoReply(bool success);
    // The picture reply; true when it answers a live request.
    bool TakePictureReply(bool present);

    [[nodiscard]] bool infoReceived() const { return infoReceived_; }
    [[nodiscard]] bool infoFailed() const { return infoFailed_; }
    [[nodiscard]] bool pictureAwaited() const { return picture_.IsAwaiting(); }
    // The account form, the account download and the custom login share this one.
    [[nodiscard]] ReplyMatcher& form() { return form_; }
    [[nodiscard]] const ReplyMatcher& form() const { return form_; }

  private:
    ReplyMatcher info_;
    ReplyMatcher picture_;
    ReplyMatcher form_;
    bool infoReceived_ = false;
    // The last information reply said no; the dialog asks again only when it next opens.
    bool infoFailed_ = false;
    std::uint32_t pictureFailures_ = 0;
};

// Whether the form can be filled: information, a picture, countries, the NAT type, nothing pending.
[[nodiscard]] bool IsFormReady(const ProvisioningFlow& flow, bool picturePresent, bool haveCountries,
                               bool natKnown);

}  // namespace ringwell
