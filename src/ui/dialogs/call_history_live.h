// The live call lists of the skinned menu, "received_calls" and "dialed_calls": finding a call's item
// and refreshing the duration it shows. The menu's nodes are the skin's; a node type offers
//   Node* FindByName(std::string_view)  depth first, children first to last; null when absent
//   Children()                          its items in order: nodes, or pointers to them
//   Node* Child(std::string_view)       a direct child by name; null when absent
//   std::string_view Value()            the node's value
//   void SetText(std::string_view)      the text the menu shows
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/text/ascii.h"
#include "ui/dialogs/call_history.h"

namespace ringwell {

inline constexpr std::string_view kReceivedCallsNode = "received_calls";
inline constexpr std::string_view kDialedCallsNode = "dialed_calls";
inline constexpr std::string_view kCallerSipUrlNode = "caller_id_sip_url";
inline constexpr std::string_view kCallDurationNode = "call_duration";

namespace live_calls {

// A child as the list holds it: the node itself, or a pointer of any kind to it.
template <typename Node, typename T>
Node& AsNode(T& item) {
    if constexpr (std::is_same_v<std::remove_cvref_t<T>, Node>) {
        return item;
    } else {
        return *item;
    }
}

// A tick stored as decimal digits; 0 when the value is not one.
inline std::uint64_t ParseTick(std::string_view value) {
    std::uint64_t tick = 0;
    for (const char c : value) {
        if (!IsDigitAscii(c)) return 0;
        tick = tick * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return tick;
}

}  // namespace live_calls

// The first item under "received_calls", then under "dialed_calls", whose "caller_id_sip_url" child
// has the given value, without regard to case.
template <typename Node>
Node* FindLiveCallItem(Node& menuRoot, std::string_view callId) {
    for (const std::string_view list : {kReceivedCallsNode, kDialedCallsNode}) {
        Node* calls = menuRoot.FindByName(list);
        if (calls == nullptr) continue;
        for (auto&& child : calls->Children()) {
            Node& item = live_calls::AsNode<Node>(child);
            const Node* id = item.Child(kCallerSipUrlNode);
            if (id != nullptr && EqualsNoCase(id->Value(), callId)) return &item;
        }
    }
    return nullptr;
}

// Writes "hh:mm:ss" since the start tick that the call's item holds as its value into the text of its
// "call_duration" child. True when the item is to be redrawn: also when its start tick is 0, but not
// when it has a start tick and no duration child.
template <typename Node>
bool RefreshLiveCallDuration(Node& menuRoot, std::string_view callId, std::uint64_t nowTickMs) {
    Node* item = FindLiveCallItem(menuRoot, callId);
    if (item == nullptr) return false;
    const std::uint64_t start = live_calls::ParseTick(item->Value());
    if (start != 0) {
        Node* duration = item->Child(kCallDurationNode);
        if (duration == nullptr) return false;
        duration->SetText(FormatElapsedCallTime(start, nowTickMs));
    }
    return true;
}

}  // namespace ringwell
