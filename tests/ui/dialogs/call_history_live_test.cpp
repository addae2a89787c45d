#include "ui/dialogs/call_history_live.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ringwell {
namespace {

// A menu tree as small as the lookup needs.
struct Node {
    std::string name;
    std::string value;
    std::string text;
    std::vector<std::unique_ptr<Node>> children;

    Node& Add(std::string childName, std::string childValue = "") {
        children.push_back(std::make_unique<Node>(Node{std::move(childName), std::move(childValue), "", {}}));
        return *children.back();
    }
    Node* FindByName(std::string_view wanted) {
        if (name == wanted) return this;
        for (auto& child : children) {
            if (Node* found = child->FindByName(wanted)) return found;
        }
        return nullptr;
    }
    std::vector<std::unique_ptr<Node>>& Children() { return children; }
    Node* Child(std::string_view wanted) {
        for (auto& child : children) {
            if (child->name == wanted) return child.get();
        }
        return nullptr;
    }
    [[nodiscard]] std::string_view Value() const { return value; }
    void SetText(std::string_view shown) { text = shown; }
};

Node& AddCall(Node& list, std::string startTick, std::string callId, bool withDuration = true) {
    Node& item = list.Add("call", std::move(startTick));
    item.Add("caller_id_sip_url", std::move(callId));
    if (withDuration) item.Add("call_duration");
    return item;
}

std::string DurationText(Node& item) {
    const Node* duration = item.Child("call_duration");
    return duration != nullptr ? duration->text + "|" + duration->value : "no duration";
}

TEST(LiveCalls, TheReceivedListIsSearchedFirstWithoutRegardToCase) {
    Node root{"menu", "", "", {}};
    Node& dialed = root.Add("page").Add("dialed_calls");
    Node& fromDialed = AddCall(dialed, "1000", "call-1");
    Node& received = root.Add("received_calls");
    AddCall(received, "1000", "other");
    Node& fromReceived = AddCall(received, "2000", "CALL-1");
    EXPECT_EQ(FindLiveCallItem(root, "call-1"), &fromReceived);
    EXPECT_EQ(FindLiveCallItem(dialed, "Call-1"), &fromDialed);
    EXPECT_EQ(FindLiveCallItem(root, "none"), nullptr);
    Node empty{"menu", "", "", {}};
    EXPECT_EQ(FindLiveCallItem(empty, "call-1"), nullptr);
}

TEST(LiveCalls, TheDurationGoesIntoTheTextOfTheDurationChild) {
    Node root{"menu", "", "", {}};
    Node& calls = root.Add("received_calls");
    Node& running = AddCall(calls, "5000", "a");
    Node& unstarted = AddCall(calls, "0", "b");
    AddCall(calls, "5000", "c", false);

    EXPECT_TRUE(RefreshLiveCallDuration(root, "a", 5000 + 3725 * 1000));
    EXPECT_EQ(DurationText(running), "01:02:05|");
    // Not started: nothing written, but redrawn.
    EXPECT_TRUE(RefreshLiveCallDuration(root, "b", 99999));
    EXPECT_EQ(DurationText(unstarted), "|");
    // No duration child: neither written nor redrawn.
    EXPECT_FALSE(RefreshLiveCallDuration(root, "c", 99999));
    EXPECT_FALSE(RefreshLiveCallDuration(root, "none", 99999));
}

}  // namespace
}  // namespace ringwell
