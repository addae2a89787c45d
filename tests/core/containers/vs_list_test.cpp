#include "core/containers/vs_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/vs_string.h"

namespace ringwell {
namespace {

template <typename T>
std::vector<T> Items(const CVsList<T>& list) {
    return {list.begin(), list.end()};
}

TEST(VsList, AddsAtBothEndsAndInsertsBeforeAPosition) {
    CVsList<int> list;
    list.AddTail(2);
    const auto three = list.AddTail(3);
    list.AddHead(1);
    list.InsertBefore(three, 25);
    EXPECT_EQ(Items(list), (std::vector{1, 2, 25, 3}));
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(*list.GetHead(), 1);
    EXPECT_EQ(*list.GetTail(), 3);
}

TEST(VsList, InsertBeforeNoPositionOrTheHeadGoesToTheHead) {
    CVsList<int> list;
    list.InsertBefore(list.end(), 2);  // into an empty list
    list.AddTail(3);
    list.InsertBefore(list.end(), 1);
    EXPECT_EQ(Items(list), (std::vector{1, 2, 3})) << "no position means the head, not the tail";

    CVsList<int> viaHead = list;
    viaHead.InsertBefore(viaHead.begin(), 0);
    CVsList<int> viaAddHead = list;
    viaAddHead.AddHead(0);
    EXPECT_EQ(viaHead, viaAddHead);
}

TEST(VsList, RemovesAtPositionsAndKeepsOtherPositionsValid) {
    CVsList<CVsString> list;
    const auto a = list.AddTail("a");
    const auto b = list.AddTail("b");
    const auto c = list.AddTail("c");
    EXPECT_EQ(list.RemoveAt(b), c);
    EXPECT_EQ(*a, "a");
    EXPECT_EQ(*c, "c");
    EXPECT_EQ(list.RemoveAt(list.end()), list.end()) << "no position is ignored";
    EXPECT_EQ(list.GetCount(), 2);

    list.RemoveAt(a);
    list.RemoveAt(c);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.begin(), list.end());
}

TEST(VsList, RemoveHeadTakesTheFirstAndRefusesAnEmptyList) {
    CVsList<std::string> queue;
    EXPECT_EQ(queue.RemoveHead(), std::nullopt);
    queue.AddTail("first");
    queue.AddTail("second");
    EXPECT_EQ(queue.RemoveHead(), "first");
    EXPECT_EQ(queue.RemoveHead(), "second");
    EXPECT_EQ(queue.RemoveHead(), std::nullopt);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(VsList, GetNextWalksAndGivesAnEmptyElementAtTheEnd) {
    CVsList<CVsString> list;
    list.AddTail("x");
    list.AddTail("y");
    std::vector<std::string> seen;
    CVsString out;
    for (auto position = list.begin(); position != list.end();)
        seen.emplace_back(list.GetNext(position, out).str());
    EXPECT_EQ(seen, (std::vector<std::string>{"x", "y"}));

    auto end = CVsList<CVsString>::const_iterator(list.end());
    out = "stale";
    EXPECT_EQ(list.GetNext(end, out), "");
    EXPECT_EQ(end, list.end()) << "the position stays where it was";
}

TEST(VsList, CopiesAppendsAndAssigns) {
    CVsList<int> list;
    list.AddTail(1);
    list.AddTail(2);

    list.AppendList(list);
    EXPECT_EQ(Items(list), (std::vector{1, 2})) << "appending a list to itself does nothing";

    CVsList<int> other;
    other.AddTail(3);
    list.AppendList(other);
    EXPECT_EQ(Items(list), (std::vector{1, 2, 3}));

    auto& self = list;
    list = self;
    EXPECT_EQ(Items(list), (std::vector{1, 2, 3}));

    CVsList<int> copy = list;
    copy.RemoveAll();
    EXPECT_EQ(list.GetCount(), 3) << "a copy owns its own elements";
    list = copy;
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(4);
    EXPECT_EQ(Items(list), (std::vector{4}));
}

}  // namespace
}  // namespace ringwell
