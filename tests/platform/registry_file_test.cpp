#include "platform/registry_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "platform/atomic_file.h"
#include "temp_folder.h"

namespace ringwell::platform {
namespace {

using testing::TempFolder;

std::string ReadText(const std::filesystem::path& path) {
    std::error_code error;
    return ReadFile(path, error).value_or("<unreadable>");
}

void WriteText(const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(RegistryFile, EveryTypeAndAwkwardTextSurvivesTheFile) {
    const std::vector<std::string> texts = {
        "Müller £ 😀",
        "",
        "quote \" backslash \\ tab \t",
        "line\nbreak\r\n",
        std::string("nul\0byte", 8),
        "\x80\xff not UTF-8 \xc3",
        "] [ = # \"\"",
    };
    RegistryFile file("unused");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        file.Set("SOFTWARE\\NorvaleNetworksInc\\Tessel", "text" + std::to_string(i),
                 RegistryValue::String(texts[i]));
    }
    file.Set("SOFTWARE/NorvaleNetworksInc/Tessel", "general:Build", RegistryValue::Dword(0xFFFFFFFF));
    file.Set("Other\\Key ] odd", "\"name\" with = and \\", RegistryValue::Binary({0x00, 0xFF, 0x10}));
    file.Set("Other\\Key ] odd", "empty", RegistryValue::Binary({}));
    file.Set("Other\\Key ] odd", "", RegistryValue::String("default", RegistryType::ExpandString));

    const std::string text = file.Serialize();
    RegistryFile again("unused");
    std::string why;
    ASSERT_TRUE(again.Parse(text, &why)) << why << "\n" << text;
    EXPECT_EQ(again.Serialize(), text);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto* value = again.Find("software/norvalenetworksinc/TESSEL", "TEXT" + std::to_string(i));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(value->text, texts[i]) << i;
    }
    EXPECT_EQ(again.Find("SOFTWARE\\NorvaleNetworksInc\\Tessel", "general:build")->number, 0xFFFFFFFFU);
    EXPECT_EQ(again.Find("Other/Key ] odd", "\"name\" with = and \\")->bytes,
              (std::vector<std::uint8_t>{0, 255, 16}));
    EXPECT_TRUE(again.Find("Other/Key ] odd", "empty")->bytes.empty());
    EXPECT_EQ(again.Find("Other/Key ] odd", "")->type, RegistryType::ExpandString);

    // What a person opening the file sees: readable keys, names and UTF-8 text; no raw control bytes.
    EXPECT_NE(text.find("[SOFTWARE/NorvaleNetworksInc/Tessel]\n"), std::string::npos);
    EXPECT_NE(text.find("\"text0\" = string \"Müller £ 😀\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"general:Build\" = dword 4294967295\n"), std::string::npos);
    EXPECT_NE(text.find("= binary 00ff10\n"), std::string::npos);
    for (const char c : text) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n');
}

TEST(RegistryFile, ParserRefusesDamagedText) {
    const std::string head = "ringwell registry 1\n[K]\n";
    const std::vector<std::string> damaged = {
        "",
        "not a registry\n",
        "ringwell registry 2\n",
        "ringwell registry 1\n\"v\" = dword 1\n",  // a value before any key
        head + "\"v\" = dword 4294967296\n",       // past 32 bits
        head + "\"v\" = dword -1\n",
        head + "\"v\" = dword 12 13\n",
        head + "\"v\" = string \"unterminated\n",
        head + "\"v\" = string \"bad \\q escape\"\n",
        head + "\"v\" = binary 0f0\n",
        head + "\"v\" = binary zz\n",
        head + "\"v\" = float 1.5\n",
        head + "v = dword 1\n",  // an unquoted name
        head + "\"v\" dword 1\n",
        head + "\"v\" = dword 1\n\"V\" = dword 2\n",  // the same name twice
        head + "[k]\n",                               // the same key twice
        "ringwell registry 1\n[K\n",
    };
    for (const auto& text : damaged) {
        RegistryFile file("unused");
        std::string why;
        EXPECT_FALSE(file.Parse(text, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
        EXPECT_FALSE(file.KeyExists("K")) << "a refused file leaves nothing half read: " << text;
    }
    RegistryFile file("unused");
    EXPECT_TRUE(file.Parse("ringwell registry 1\r\n# comment\r\n\r\n[K]\r\n  \"v\" = dword 7  \r\n"));
    EXPECT_EQ(file.Find("K", "v")->number, 7U);
}

TEST(RegistryFile, KeysNestAndGoWithTheirSubKeys) {
    RegistryFile file("unused");
    file.Set("A\\B\\C", "v", RegistryValue::Dword(1));
    file.Set("A\\Bee", "v", RegistryValue::Dword(2));
    EXPECT_TRUE(file.KeyExists("A"));
    EXPECT_TRUE(file.KeyExists("a/b"));
    EXPECT_FALSE(file.KeyExists("A/Be"));
    ASSERT_TRUE(file.Values("A/B").has_value());
    EXPECT_TRUE(file.Values("A/B")->empty());
    EXPECT_FALSE(file.Values("Z").has_value());
    EXPECT_TRUE(file.RemoveKey("A\\B"));
    EXPECT_FALSE(file.KeyExists("A/B/C"));
    EXPECT_TRUE(file.KeyExists("A/Bee"));
    EXPECT_FALSE(file.RemoveKey("A\\B"));
    EXPECT_FALSE(file.RemoveKey(""));
}

TEST(RegistryFile, ModifySavesWithPrivateModeAndKeepsOrder) {
    TempFolder folder;
    RegistryFile file(folder.path() / "r.registry");
    EXPECT_EQ(file.Load(), RegistryFile::LoadStatus::Missing);
    for (const char* name : {"zeta", "alpha", "mid"}) {
        ASSERT_FALSE(file.Modify([&](RegistryFile& f) {
            f.Set("K", name, RegistryValue::String(name));
            return true;
        }));
    }
    struct stat info {};
    ASSERT_EQ(::stat((folder.path() / "r.registry").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    RegistryFile reread(folder.path() / "r.registry");
    ASSERT_EQ(reread.Load(), RegistryFile::LoadStatus::Loaded);
    const auto values = reread.Values("K");
    ASSERT_EQ(values->size(), 3U);
    EXPECT_EQ((*values)[0].name, "zeta");
    EXPECT_EQ((*values)[2].name, "mid");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "r.registry.tmp"));
}

TEST(RegistryFile, UnreadableFileIsKeptAsideNeverOverwritten) {
    TempFolder folder;
    const auto path = folder.path() / "r.registry";
    const std::string damaged = "ringwell registry 1\n[K]\n\"v\" = dword banana\n";
    WriteText(path, damaged);

    RegistryFile file(path);
    ASSERT_EQ(file.Load(), RegistryFile::LoadStatus::KeptAside);
    ASSERT_FALSE(file.KeptAsidePath().empty());
    EXPECT_EQ(ReadText(file.KeptAsidePath()), damaged);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A second damaged file in the same second gets its own name; the first stays as it was.
    WriteText(path, "garbage");
    RegistryFile second(path);
    ASSERT_FALSE(second.Modify([](RegistryFile& f) {
        f.Set("K", "v", RegistryValue::Dword(1));
        return true;
    }));
    ASSERT_FALSE(second.KeptAsidePath().empty());
    EXPECT_NE(second.KeptAsidePath(), file.KeptAsidePath());
    EXPECT_EQ(ReadText(second.KeptAsidePath()), "garbage");
    EXPECT_EQ(ReadText(file.KeptAsidePath()), damaged);
    RegistryFile fresh(path);
    ASSERT_EQ(fresh.Load(), RegistryFile::LoadStatus::Loaded);
    EXPECT_EQ(fresh.Find("K", "v")->number, 1U);
}

// The child rewrites the file in a loop, alternating between two whole states, until it is killed.
[[noreturn]] void RewriteForever(const std::filesystem::path& path, const std::string& big) {
    for (std::uint32_t round = 0;; ++round) {
        RegistryFile file(path);
        (void)file.Modify([&](RegistryFile& f) {
            f.Set("K", "round", RegistryValue::Dword(round));
            f.Set("K", "payload", RegistryValue::String(big + std::to_string(round % 2)));
            return true;
        });
    }
}

TEST(RegistryFile, WriterKilledAtRandomMomentsLeavesAWholeFile) {
    TempFolder folder;
    const auto path = folder.path() / "r.registry";
    const std::string big(64 * 1024, 'x');
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) RewriteForever(path, big);
        ::usleep(static_cast<useconds_t>(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        RegistryFile file(path);
        const auto loaded = file.Load();
        if (loaded == RegistryFile::LoadStatus::Missing) continue;  // killed before the first rename
        ASSERT_EQ(loaded, RegistryFile::LoadStatus::Loaded) << "round " << round;
        const auto* payload = file.Find("K", "payload");
        const auto* counter = file.Find("K", "round");
        ASSERT_NE(payload, nullptr);
        ASSERT_NE(counter, nullptr);
        EXPECT_EQ(payload->text, big + std::to_string(counter->number % 2))
            << "a torn file in round " << round;
    }
}

TEST(RegistryFile, FullDiskIsAnErrorAndTheOldFileStays) {
    TempFolder folder;
    const auto path = folder.path() / "r.registry";
    RegistryFile file(path);
    ASSERT_FALSE(file.Modify([](RegistryFile& f) {
        f.Set("K", "v", RegistryValue::String("old"));
        return true;
    }));
    const std::string before = ReadText(path);

    // The child may write only a few bytes per file, as a disk that is full would allow.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256, 256};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        RegistryFile full(path);
        const auto error = full.Modify([](RegistryFile& f) {
            f.Set("K", "v", RegistryValue::String(std::string(4096, 'n')));
            return true;
        });
        ::_exit(error == std::errc::file_too_large ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write should have failed with EFBIG";
    EXPECT_EQ(ReadText(path), before);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "r.registry.tmp"));
}

TEST(AtomicFile, ReplaceFileReportsAFolderThatIsNotThere) {
    const auto error = ReplaceFile("/nonexistent-folder-for-ringwell/x", "data", 0600);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace ringwell::platform
