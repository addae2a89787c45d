// Map operations at 100 to 100,000 entries. Each figure is the cost of one operation: it should stay
// flat as the map grows, apart from what cache misses add once the entries no longer fit in the caches.
// std::unordered_map runs beside ours as the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/containers/vs_map.h"
#include "core/text/ascii.h"

namespace ringwell {
namespace {

std::vector<std::uint32_t> ShuffledKeys(std::size_t count) {
    std::vector<std::uint32_t> keys(count);
    std::mt19937 random(7);
    for (auto& key : keys) key = static_cast<std::uint32_t>(random());
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    while (keys.size() < count) keys.push_back(keys.back() + 1);
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

std::vector<CVsString> TextKeys(std::size_t count) {
    std::vector<CVsString> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) keys.emplace_back("section:Key" + std::to_string(i * 7919));
    std::shuffle(keys.begin(), keys.end(), std::mt19937(11));
    return keys;
}

CVsDwordMap<std::uint32_t> Filled(const std::vector<std::uint32_t>& keys) {
    CVsDwordMap<std::uint32_t> map;
    for (auto key : keys) map.SetAt(key, key);
    return map;
}

std::size_t Size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

// Filling an empty map, then emptying it: per entry, one insertion and one removal.
void MapInsert(benchmark::State& state) {
    const auto keys = ShuffledKeys(Size(state));
    CVsDwordMap<std::uint32_t> map;
    for (auto _ : state) {
        for (auto key : keys) map.SetAt(key, key);
        benchmark::DoNotOptimize(map.GetHead());
        map.RemoveAll();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same with keys 0, 1, 2, ... taken in order, so that consecutive operations touch neighbouring
// memory: what remains is the map's own work, without the cache misses of random keys.
void MapInsertInOrder(benchmark::State& state) {
    std::vector<std::uint32_t> keys(Size(state));
    std::iota(keys.begin(), keys.end(), 0U);
    CVsDwordMap<std::uint32_t> map;
    for (auto _ : state) {
        for (auto key : keys) map.SetAt(key, key);
        benchmark::DoNotOptimize(map.GetHead());
        map.RemoveAll();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void MapLookupInOrder(benchmark::State& state) {
    std::vector<std::uint32_t> keys(Size(state));
    std::iota(keys.begin(), keys.end(), 0U);
    auto map = Filled(keys);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Lookup(keys[i]));
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void ReferenceUnorderedMapInsert(benchmark::State& state) {
    const auto keys = ShuffledKeys(Size(state));
    std::unordered_map<std::uint32_t, std::uint32_t> map;
    for (auto _ : state) {
        for (auto key : keys) map.emplace(key, key);
        benchmark::DoNotOptimize(map.begin());
        map.clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void MapLookup(benchmark::State& state) {
    const auto keys = ShuffledKeys(Size(state));
    auto map = Filled(keys);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Lookup(keys[i]));
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void ReferenceUnorderedMapLookup(benchmark::State& state) {
    const auto keys = ShuffledKeys(Size(state));
    std::unordered_map<std::uint32_t, std::uint32_t> map;
    for (auto key : keys) map.emplace(key, key);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[i]));
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void MapLookupTextNoCase(benchmark::State& state) {
    const auto keys = TextKeys(Size(state));
    CVsStringMap<> map(KeyCase::Ignore);
    for (const auto& key : keys) map.SetAt(key, key);
    std::vector<CVsString> upper = keys;
    for (auto& key : upper)
        for (char& c : key.str()) c = ToUpperAscii(c);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.Lookup(upper[i]));
        if (++i == upper.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void ReferenceUnorderedMapLookupText(benchmark::State& state) {
    const auto keys = TextKeys(Size(state));
    std::unordered_map<std::string, std::string> map;
    for (const auto& key : keys) map.emplace(key.str(), key.str());
    std::vector<std::string> copies;
    copies.reserve(keys.size());
    for (const auto& key : keys) copies.push_back(key.str());
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(copies[i]));
        if (++i == copies.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// One removal and one insertion of a present key; the map keeps its size.
void MapRemoveAndReinsert(benchmark::State& state) {
    const auto keys = ShuffledKeys(Size(state));
    auto map = Filled(keys);
    std::size_t i = 0;
    for (auto _ : state) {
        map.RemoveKey(keys[i]);
        map.SetAt(keys[i], 1);
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void MapWalk(benchmark::State& state) {
    auto map = Filled(ShuffledKeys(Size(state)));
    for (auto _ : state) {
        std::uint32_t sum = 0;
        for (const auto& entry : map) sum += entry.value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Moves a random entry right after another random one.
void MapMoveAfter(benchmark::State& state) {
    const auto keys = ShuffledKeys(Size(state));
    auto map = Filled(keys);
    std::vector<const CVsDwordMap<std::uint32_t>::Association*> entries;
    entries.reserve(keys.size());
    for (auto key : keys) entries.push_back(map.Lookup(key));
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.MoveAfter(entries[i], entries[order[i]]));
        if (++i == entries.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// Sets a present key after another entry: a lookup, a value store and a move.
void MapSetAfter(benchmark::State& state) {
    const auto keys = ShuffledKeys(Size(state));
    auto map = Filled(keys);
    std::vector<const CVsDwordMap<std::uint32_t>::Association*> entries;
    entries.reserve(keys.size());
    for (auto key : keys) entries.push_back(map.Lookup(key));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.SetAfter(entries[(i * 7 + 1) % entries.size()], keys[i], 2));
        if (++i == keys.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

#define RINGWELL_SIZES RangeMultiplier(10)->Range(100, 100000)
BENCHMARK(MapInsert)->RINGWELL_SIZES;
BENCHMARK(MapInsertInOrder)->RINGWELL_SIZES;
BENCHMARK(ReferenceUnorderedMapInsert)->RINGWELL_SIZES;
BENCHMARK(MapLookup)->RINGWELL_SIZES;
BENCHMARK(MapLookupInOrder)->RINGWELL_SIZES;
BENCHMARK(ReferenceUnorderedMapLookup)->RINGWELL_SIZES;
BENCHMARK(MapLookupTextNoCase)->RINGWELL_SIZES;
BENCHMARK(ReferenceUnorderedMapLookupText)->RINGWELL_SIZES;
BENCHMARK(MapRemoveAndReinsert)->RINGWELL_SIZES;
BENCHMARK(MapWalk)->RINGWELL_SIZES;
BENCHMARK(MapMoveAfter)->RINGWELL_SIZES;
BENCHMARK(MapSetAfter)->RINGWELL_SIZES;

}  // namespace
}  // namespace ringwell

BENCHMARK_MAIN();
