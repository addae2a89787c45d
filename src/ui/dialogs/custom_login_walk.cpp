#include "ui/dialogs/custom_login_walk.h"

namespace ringwell {

void StartLoginWalk(CustomLoginState& state, ReplyMatcher& form) {
    state.waiting = true;
    form.Sent();
}

void CancelLoginWalk(CustomLoginState& state, ReplyMatcher& form) {
    state.waiting = false;
    form.AbandonAll();
}

LoginFailureStep OnLoginServerFailed(const CSettingsStore& store, CustomLoginState& state, ReplyMatcher& form,
                                     std::uint32_t failed) {
    if (!form.Take()) return {};
    if (const auto next = NextLoginServer(store, failed)) {
        form.Sent();
        return {LoginFailureStep::Kind::TryServer, *next};
    }
    state.waiting = false;
    return {LoginFailureStep::Kind::Final, 0};
}

}  // namespace ringwell
