#include "core/containers/vs_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/text/guid.h"

namespace ringwell {
namespace {

template <typename Key, typename Value>
std::vector<Key> Keys(const CVsMap<Key, Value>& map) {
    std::vector<Key> keys;
    for (const auto& entry : map) keys.push_back(entry.key);
    return keys;
}

std::vector<std::string> TextKeys(const CVsStringMap<>& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) keys.emplace_back(key.str());
    return keys;
}

using Keys32 = std::vector<std::uint32_t>;

TEST(VsMap, WalksInTheOrderKeysFirstEntered) {
    CVsDwordMap<std::uint32_t> map;
    map[5] = 50;
    map[106] = 1060;  // 106 and 5 fell in one bucket of a 101-bucket table
    map[3] = 30;
    EXPECT_EQ(Keys(map), (Keys32{5, 106, 3}));

    std::uint32_t& value = map[5];
    EXPECT_EQ(value, 50U);
    EXPECT_EQ(&value, &map.Lookup(5)->value) << "an existing key gives its own value";
    map.SetAt(106, 7);
    EXPECT_EQ(Keys(map), (Keys32{5, 106, 3})) << "replacing a value keeps the key's place";
    EXPECT_EQ(map.Lookup(106)->value, 7U);
    EXPECT_EQ(map[42], 0U) << "a new key's value starts at zero";
    EXPECT_EQ(map.GetCount(), 4);
}

TEST(VsMap, PositionalSettersPlaceAndMoveEntries) {
    CVsDwordMap<int> map;
    for (std::uint32_t key : {1U, 2U, 3U, 4U}) map.SetAt(key, 0);
    const auto* two = map.Lookup(2);

    map.SetAfter(nullptr, 1, 10);
    EXPECT_EQ(Keys(map), (Keys32{2, 3, 4, 1})) << "no position: an existing key moves to the tail";
    EXPECT_EQ(map.Lookup(1)->value, 10);

    map.SetAfter(two, 4, 40);
    EXPECT_EQ(Keys(map), (Keys32{2, 4, 3, 1}));

    map.SetBefore(nullptr, 9, 90);
    EXPECT_EQ(Keys(map), (Keys32{9, 2, 4, 3, 1})) << "no position: before means the head";
    map.SetBefore(map.Lookup(3), 1, 11);
    EXPECT_EQ(Keys(map), (Keys32{9, 2, 4, 1, 3}));
    map.SetAfter(map.GetTail(), 5, 50);
    EXPECT_EQ(Keys(map), (Keys32{9, 2, 4, 1, 3, 5}));

    map.SetAfter(two, 2, 20);
    map.SetBefore(two, 2, 21);
    EXPECT_EQ(Keys(map), (Keys32{9, 2, 4, 1, 3, 5})) << "setting a key beside itself leaves it in place";
    EXPECT_EQ(two->value, 21);
    EXPECT_EQ(map.Lookup(2), two) << "entries keep their address when moved";
}

TEST(VsMap, MovesEntriesAroundOthers) {
    CVsDwordMap<int> map;
    for (std::uint32_t key : {1U, 2U, 3U, 4U}) map.SetAt(key, 0);
    EXPECT_TRUE(map.MoveToHead(map.Lookup(3)));
    EXPECT_EQ(Keys(map), (Keys32{3, 1, 2, 4}));
    EXPECT_TRUE(map.MoveToTail(map.Lookup(1)));
    EXPECT_EQ(Keys(map), (Keys32{3, 2, 4, 1}));
    EXPECT_TRUE(map.MoveBefore(map.Lookup(1), map.Lookup(2)));
    EXPECT_EQ(Keys(map), (Keys32{3, 1, 2, 4}));
    EXPECT_TRUE(map.MoveAfter(map.Lookup(3), map.Lookup(4)));
    EXPECT_EQ(Keys(map), (Keys32{1, 2, 4, 3}));
    EXPECT_TRUE(map.MoveAfter(map.Lookup(2), map.Lookup(2)));
    EXPECT_EQ(Keys(map), (Keys32{1, 2, 4, 3}));
}

TEST(VsMap, RefusesPositionsAndEntriesOfAnotherMap) {
    CVsDwordMap<int> map;
    CVsDwordMap<int> other;
    map.SetAt(1, 0);
    map.SetAt(2, 0);
    const auto* foreign = &other.SetAt(1, 0);  // same key, different map

    EXPECT_EQ(map.SetAfter(foreign, 3, 0), nullptr);
    EXPECT_FALSE(map.MoveBefore(map.Lookup(2), foreign));
    EXPECT_FALSE(map.MoveToHead(foreign));
    EXPECT_FALSE(map.RemoveAt(foreign));
    EXPECT_FALSE(map.RemoveAt(nullptr));
    EXPECT_FALSE(map.MoveToTail(nullptr));
    EXPECT_EQ(Keys(map), (Keys32{1, 2}));
    EXPECT_EQ(other.GetCount(), 1);
}

TEST(VsMap, RemovesEntriesAndStartsAfresh) {
    CVsDwordMap<int> map;
    EXPECT_EQ(map.Lookup(7), nullptr) << "a map that never held an entry finds nothing";
    EXPECT_EQ(map.GetHead(), nullptr);
    for (std::uint32_t key = 1; key <= 6; ++key) map.SetAt(key, static_cast<int>(key));

    EXPECT_TRUE(map.RemoveAt(map.GetHead()));
    EXPECT_TRUE(map.RemoveAt(map.Lookup(4)));
    EXPECT_TRUE(map.RemoveAt(map.GetTail()));
    EXPECT_TRUE(map.RemoveKey(3));
    EXPECT_FALSE(map.RemoveKey(3));
    EXPECT_EQ(Keys(map), (Keys32{2, 5}));
    EXPECT_EQ(map.Lookup(4), nullptr);
    EXPECT_EQ(map.RemoveIf([](const auto& entry) { return entry.value == 5; }), 1);
    EXPECT_EQ(Keys(map), (Keys32{2}));

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetHead(), nullptr);
    EXPECT_EQ(map.GetTail(), nullptr);
    EXPECT_EQ(map.Lookup(2), nullptr);
    map[8] = 1;
    EXPECT_EQ(Keys(map), (Keys32{8}));
}

TEST(VsMap, TextKeysIgnoreCaseOnlyWhenTheOwnerSaysSo) {
    CVsStringMap<> headers(KeyCase::Ignore);
    headers["Content-Length"] = "12";
    headers.SetAt("Via", "a");
    EXPECT_EQ(headers["CONTENT-LENGTH"], "12");
    ASSERT_NE(headers.Lookup("via"), nullptr);
    headers.SetAt("VIA", "b");
    EXPECT_EQ(TextKeys(headers), (std::vector<std::string>{"Content-Length", "Via"}))
        << "the key keeps the spelling it entered with";
    EXPECT_EQ(headers.Lookup("Via")->value, "b");
    EXPECT_TRUE(headers.RemoveKey("content-length"));

    CVsStringMap<int> exact;
    exact.SetAt(CVsString("Via"), 1);
    EXPECT_EQ(exact.Lookup("VIA"), nullptr);
    EXPECT_EQ(exact.Lookup("Via")->value, 1);
    exact["VIA"] = 2;
    EXPECT_EQ(exact.GetCount(), 2);
    EXPECT_FALSE(exact.SetKeyCase(KeyCase::Ignore)) << "a map holding entries keeps its rule";
    exact.RemoveAll();
    EXPECT_TRUE(exact.SetKeyCase(KeyCase::Ignore));
    exact["Via"] = 3;
    EXPECT_EQ(exact.Lookup("vIA")->value, 3);
}

TEST(VsMap, IdentifiersSharingTheirFirstWordStayApart) {
    const Guid a =
        Guid::FromFields(0x6870DA88, 0x619D, 0x44C3, {0xA9, 0x87, 0xF8, 0xA6, 0x98, 0x0C, 0x7E, 0xD8});
    const Guid b =
        Guid::FromFields(0x6870DA88, 0x619D, 0x44C3, {0xA9, 0x87, 0xF8, 0xA6, 0x98, 0x0C, 0x7E, 0xD9});
    CVsMap<Guid, int> map;
    map.SetBefore(nullptr, a, 1);
    map.SetBefore(nullptr, b, 2);
    ASSERT_EQ(map.GetCount(), 2);
    EXPECT_EQ(map.Lookup(a)->value, 1);
    EXPECT_EQ(map.Lookup(b)->value, 2);
    EXPECT_EQ(map.GetHead()->key, b);
}

TEST(VsMap, CopiesAreIndependentAndMergeByKey) {
    CVsStringMap<> settings(KeyCase::Ignore);
    settings["general:ProxyServer"] = "sip.example.net";
    settings["settings:PushToTalk"] = "0";

    CVsStringMap<> copy = settings;
    EXPECT_EQ(copy.GetKeyCase(), KeyCase::Ignore);
    copy["SETTINGS:PUSHTOTALK"] = "1";
    copy["dns:PrimaryDNSServer"] = "192.0.2.1";
    EXPECT_EQ(settings["settings:PushToTalk"], "0");
    EXPECT_EQ(settings.GetCount(), 2);

    CVsStringMap<> moved = std::move(copy);
    EXPECT_EQ(moved.Lookup("settings:pushtotalk")->value, "1") << "the index survives a move";

    settings.SetAll(moved);
    settings.SetAll(settings);
    EXPECT_EQ(TextKeys(settings), (std::vector<std::string>{"general:ProxyServer", "settings:PushToTalk",
                                                            "dns:PrimaryDNSServer"}));
    EXPECT_EQ(settings["settings:PushToTalk"], "1");

    settings = moved;
    EXPECT_EQ(settings.GetCount(), 3);
    settings.RemoveAll();
    EXPECT_EQ(moved.GetCount(), 3);
}

// Runs a long random mix of operations against a plain ordered vector and checks, after every step,
// that order, values and lookups agree.
TEST(VsMap, AgreesWithASimpleModelUnderRandomOperations) {
    using Entry = std::pair<std::uint32_t, int>;
    std::vector<Entry> model;
    CVsDwordMap<int> map;
    std::mt19937 random(20260101);
    auto pick = [&](std::uint32_t bound) {
        return std::uniform_int_distribution<std::uint32_t>(0, bound)(random);
    };
    auto modelFind = [&](std::uint32_t key) {
        return std::find_if(model.begin(), model.end(), [key](const Entry& e) { return e.first == key; });
    };

    for (int step = 0; step < 4000; ++step) {
        const std::uint32_t key = pick(40);
        const int value = step;
        const bool anchored = !model.empty() && pick(3) != 0;
        const std::uint32_t anchor =
            anchored ? model[pick(static_cast<std::uint32_t>(model.size() - 1))].first : 0;
        const auto* position = anchored ? map.Lookup(anchor) : nullptr;

        // Places `entry` after (or before) the anchor in the model, or at the tail (head) without one.
        auto place = [&](Entry entry, bool after) {
            if (anchored && entry.first == anchor) {
                modelFind(entry.first)->second = entry.second;
                return;
            }
            if (auto it = modelFind(entry.first); it != model.end()) model.erase(it);
            auto at = anchored ? modelFind(anchor) + (after ? 1 : 0) : (after ? model.end() : model.begin());
            model.insert(at, entry);
        };

        switch (pick(6)) {
            case 0:
                map.SetAt(key, value);
                if (auto it = modelFind(key); it != model.end())
                    it->second = value;
                else
                    model.emplace_back(key, value);
                break;
            case 1:
                if (modelFind(key) == model.end()) model.emplace_back(key, 0);
                map[key] += 1;
                modelFind(key)->second += 1;
                break;
            case 2:
                ASSERT_NE(map.SetAfter(position, key, value), nullptr);
                place({key, value}, true);
                break;
            case 3:
                ASSERT_NE(map.SetBefore(position, key, value), nullptr);
                place({key, value}, false);
                break;
            case 4:
                if (auto it = modelFind(key); it != model.end()) {
                    ASSERT_TRUE(map.MoveAfter(map.Lookup(key), position));
                    place(*it, true);
                }
                break;
            default:
                EXPECT_EQ(map.RemoveKey(key), modelFind(key) != model.end());
                if (auto it = modelFind(key); it != model.end()) model.erase(it);
                break;
        }

        ASSERT_EQ(map.GetCount(), static_cast<int>(model.size())) << "step " << step;
        auto entry = map.begin();
        for (const auto& [k, v] : model) {
            ASSERT_EQ(entry->key, k) << "step " << step;
            ASSERT_EQ(entry->value, v) << "step " << step;
            ASSERT_EQ(map.Lookup(k), &*entry) << "step " << step;
            ++entry;
        }
    }
}

}  // namespace
}  // namespace ringwell
