// The walk over the login servers: a request to the first, the next one after each failure, and the end
// of the walk when the user cancels or the last server fails.
#pragma once

#include <cstdint>

#include "settings/settings_store.h"
#include "ui/dialogs/custom_login_fields.h"
#include "ui/dialogs/provisioning_flow.h"

namespace ringwell {

struct LoginFailureStep {
    enum class Kind {
        // The failure answers a request the user gave up: nothing happens, no server is asked.
        Ignore,
        // Ask this server with the same values.
        TryServer,
        // No server is left: report the failure (unless the account works anyway) and close the dialog.
        Final,
    };
    Kind kind = Kind::Ignore;
    std::uint32_t server = 0;
};

// OK with a login server: the request to the first server goes out.
void StartLoginWalk(CustomLoginState& state, ReplyMatcher& form);
// Cancel while waiting: the walk ends, and no later failure or reply of it counts.
void CancelLoginWalk(CustomLoginState& state, ReplyMatcher& form);
// Server number `failed` found no server or gave no reply.
[[nodiscard]] LoginFailureStep OnLoginServerFailed(const CSettingsStore& store, CustomLoginState& state,
                                                   ReplyMatcher& form, std::uint32_t failed);

}  // namespace ringwell
