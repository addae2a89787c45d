// The one queued call: the work of running one operation of an interface later, on the thread that owns
// its target. The call holds a reference on the target, so the target outlives it, and a copy of every
// argument, so the caller may change or free its own at once.
#pragma once

#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/thread/component.h"
#include "core/thread/work.h"

namespace ringwell {

namespace queued_call_detail {

template <class T>
struct IsView : std::false_type {};
template <class C, class Traits>
struct IsView<std::basic_string_view<C, Traits>> : std::true_type {};
template <class T, std::size_t N>
struct IsView<std::span<T, N>> : std::true_type {};

// A parameter whose stored copy owns what it stands for. A pointer, a view or a reference that the callee
// could write through would leave the call holding the caller's memory after the caller returned.
template <class P>
inline constexpr bool kIsOwnedParameter =
    !std::is_pointer_v<std::decay_t<P>> && !std::is_member_pointer_v<std::decay_t<P>> &&
    !IsView<std::decay_t<P>>::value &&
    (!std::is_lvalue_reference_v<P> || std::is_const_v<std::remove_reference_t<P>>);

}  // namespace queued_call_detail

// The work of calling (target->*operation)(args...) once, while `owner` keeps the target alive. Each
// argument is stored as the decayed type of the operation's parameter: a text passed by const reference is
// stored as a text of its own, a buffer passed by value is moved in. The operation's result is not looked at.
template <class Owner, class I, class R, class... Params, class... Args>
[[nodiscard]] VsWork MakeQueuedCallOn(Owner owner, I* target, R (I::*operation)(Params...), Args&&... args) {
    static_assert(sizeof...(Params) == sizeof...(Args),
                  "a queued call takes every argument of its operation");
    static_assert(
        (queued_call_detail::kIsOwnedParameter<Params> && ...),
        "a queued operation takes values that own what they hold, never pointers, views or out-values");
    return VsWork([owner = std::move(owner), target, operation,
                   stored = std::tuple<std::decay_t<Params>...>(std::forward<Args>(args)...)]() mutable {
        std::apply([&](auto&... values) { static_cast<void>((target->*operation)(std::move(values)...)); },
                   stored);
    });
}

// The same for a counted target, which keeps itself alive.
template <class I, class R, class... Params, class... Args>
[[nodiscard]] VsWork MakeQueuedCall(ComponentPtr<I> target, R (I::*operation)(Params...), Args&&... args) {
    I* const raw = target.get();
    return MakeQueuedCallOn(std::move(target), raw, operation, std::forward<Args>(args)...);
}

}  // namespace ringwell
