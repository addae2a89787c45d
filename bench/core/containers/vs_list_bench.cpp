// List operations at 100 to 100,000 elements, per operation; std::list's walk runs beside ours as the
// reference.
#include <benchmark/benchmark.h>

#include <list>
#include <random>
#include <vector>

#include "core/containers/vs_list.h"

namespace ringwell {
namespace {

std::size_t Size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

// A queue at steady length: one element in at the tail, one out at the head.
void ListQueue(benchmark::State& state) {
    CVsList<int> list;
    for (std::size_t i = 0; i < Size(state); ++i) list.AddTail(static_cast<int>(i));
    for (auto _ : state) {
        list.AddTail(1);
        benchmark::DoNotOptimize(list.RemoveHead());
    }
    state.SetItemsProcessed(state.iterations());
}

// Removes the element at a kept position and inserts a new one before a random other kept position.
void ListRemoveAndInsertBefore(benchmark::State& state) {
    CVsList<int> list;
    std::vector<CVsList<int>::iterator> positions;
    for (std::size_t i = 0; i < Size(state); ++i) positions.push_back(list.AddTail(static_cast<int>(i)));
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> pick(0, positions.size() - 1);
    for (auto _ : state) {
        const std::size_t gone = pick(random);
        std::size_t before = pick(random);
        if (before == gone) before = (before + 1) % positions.size();
        list.RemoveAt(positions[gone]);
        positions[gone] = list.InsertBefore(positions[before], 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// Walks a list that has been shuffled by random inserts, so its nodes do not lie in memory order.
CVsList<int> Scattered(std::size_t count) {
    CVsList<int> list;
    std::vector<CVsList<int>::iterator> positions;
    std::mt19937 random(9);
    for (std::size_t i = 0; i < count; ++i) {
        auto at = positions.empty() ? list.end() : positions[random() % positions.size()];
        positions.push_back(list.InsertBefore(at, static_cast<int>(i)));
    }
    return list;
}

void ListWalk(benchmark::State& state) {
    const auto list = Scattered(Size(state));
    for (auto _ : state) {
        long sum = 0;
        for (int value : list) sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ReferenceStdListWalk(benchmark::State& state) {
    std::list<int> list;
    std::vector<std::list<int>::iterator> positions;
    std::mt19937 random(9);
    for (std::size_t i = 0; i < Size(state); ++i) {
        auto at = positions.empty() ? list.begin() : positions[random() % positions.size()];
        positions.push_back(list.insert(at, static_cast<int>(i)));
    }
    for (auto _ : state) {
        long sum = 0;
        for (int value : list) sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define RINGWELL_SIZES RangeMultiplier(10)->Range(100, 100000)
BENCHMARK(ListQueue)->RINGWELL_SIZES;
BENCHMARK(ListRemoveAndInsertBefore)->RINGWELL_SIZES;
BENCHMARK(ListWalk)->RINGWELL_SIZES;
BENCHMARK(ReferenceStdListWalk)->RINGWELL_SIZES;

}  // namespace
}  // namespace ringwell
