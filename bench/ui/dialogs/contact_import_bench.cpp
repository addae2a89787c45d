// Importing a contact file into an empty address book, beside parsing the same file alone. The store is
// written once for all the contacts, so the import should grow in proportion to their number, as the
// parse does.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "settings/settings_store.h"
#include "ui/dialogs/address_book.h"
#include "ui/dialogs/contact_csv.h"
#include "ui/dialogs/contact_csv_file.h"

namespace ringwell {
namespace {

// The user's folder of the runs: a fresh folder, removed at the end.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ringwell-bench-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) path_ = made;
        std::filesystem::create_directories(path_ / "ringwell");
        ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

std::string ContactFile(std::int64_t count) {
    std::string text = "First Name,Last Name,Mobile Phone,E-mail Address\r\n";
    for (std::int64_t i = 0; i < count; ++i) {
        const auto n = std::to_string(i);
        text += "\"Ann " + n + "\",\"Lee, Jr.\",\"+1 (555) " + n + "\",ann" + n + "@example.com\r\n";
    }
    return text;
}

void ParseOnly(benchmark::State& state) {
    const std::string text = ContactFile(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ParseContactCsv(text, {}, 0));
    state.SetComplexityN(state.range(0));
}

void ImportIntoEmptyBook(benchmark::State& state) {
    BenchFolder folder;
    const auto file = folder.path() / "contacts.csv";
    std::ofstream(file, std::ios::binary) << ContactFile(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(folder.path() / "ringwell" / "current-user.registry");
        CSettingsStore store;
        state.ResumeTiming();
        const auto result = ImportContactsFromFile(store, file, {}, 0);
        if (result.added != static_cast<std::size_t>(state.range(0))) state.SkipWithError("contacts missing");
    }
    state.SetComplexityN(state.range(0));
}

// Opening the address book of the imported contacts in a freshly started phone.
void LoadBookAfterRestart(benchmark::State& state) {
    BenchFolder folder;
    const auto file = folder.path() / "contacts.csv";
    std::ofstream(file, std::ios::binary) << ContactFile(state.range(0));
    {
        CSettingsStore store;
        if (ImportContactsFromFile(store, file, {}, 0).added == 0) state.SkipWithError("nothing imported");
    }
    for (auto _ : state) {
        CSettingsStore store;
        benchmark::DoNotOptimize(LoadAddressBook(store));
    }
    state.SetComplexityN(state.range(0));
}

// 1,000, 2,000 and 5,000 contacts: the times should keep the proportion of the counts.
void ContactCounts(benchmark::internal::Benchmark* bench) {
    for (const std::int64_t count : {1000, 2000, 5000}) bench->Arg(count);
    bench->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

BENCHMARK(ParseOnly)->Apply(ContactCounts);
BENCHMARK(ImportIntoEmptyBook)->Apply(ContactCounts);
BENCHMARK(LoadBookAfterRestart)->Apply(ContactCounts);

}  // namespace
}  // namespace ringwell

BENCHMARK_MAIN();
