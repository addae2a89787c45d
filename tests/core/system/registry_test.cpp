#include "core/system/vs_registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "core/diagnostics/error_context.h"
#include "temp_folder.h"

namespace ringwell {
namespace {

constexpr std::string_view kTessel = "SOFTWARE\\NorvaleNetworksInc\\Tessel";
constexpr auto kUser = VsRegistryRoot::CurrentUser;

class Registry : public ::testing::Test {
  protected:
    void SetUp() override { ::testing::internal::CaptureStderr(); }
    void TearDown() override { stderr_ = ::testing::internal::GetCapturedStderr(); }
    testing::TempUserFolder folder_;
    std::string stderr_;
};

TEST_F(Registry, ValuesOfEveryTypeSurviveARestart) {
    const std::vector<std::uint8_t> blob = {0, 1, 0xFE, 0xFF};
    ASSERT_TRUE(VsRegWriteString(kUser, kTessel, "user:Name", "Müller £ 😀"));
    ASSERT_TRUE(VsRegWriteDword(kUser, kTessel, "general:PrivateBuildNumber", 4000000000U));
    ASSERT_TRUE(VsRegWriteBinary(kUser, kTessel, "security:Blob", blob));
    ASSERT_TRUE(VsRegWriteString(kUser, kTessel, "", "the default value"));
    ASSERT_TRUE(VsRegWriteDword(VsRegistryRoot::LocalMachine, kTessel, "general:PrivateBuildNumber", 1));

    // Nothing is held in memory between calls: what follows reads the files the calls above left.
    CVsString text;
    std::uint32_t number = 0;
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(VsRegReadString(kUser, "software/norvalenetworksinc/tessel", "USER:NAME", text));
    EXPECT_EQ(text, "Müller £ 😀");
    EXPECT_TRUE(VsRegReadDword(kUser, kTessel, "general:PrivateBuildNumber", number));
    EXPECT_EQ(number, 4000000000U);
    EXPECT_TRUE(VsRegReadBinary(kUser, kTessel, "security:Blob", bytes));
    EXPECT_EQ(bytes, blob);
    EXPECT_TRUE(VsRegReadString(kUser, kTessel, "", text));
    EXPECT_EQ(text, "the default value");
    EXPECT_TRUE(VsRegReadDword(VsRegistryRoot::LocalMachine, kTessel, "general:PrivateBuildNumber", number));
    EXPECT_EQ(number, 1U) << "the roots are kept apart";

    CVsList<CVsString> names;
    CVsList<VsRegistryType> types;
    ASSERT_TRUE(VsRegEnumValues(kUser, kTessel, names, types));
    EXPECT_EQ(names.GetCount(), 4);
    EXPECT_EQ(*names.begin(), "user:Name");
    EXPECT_EQ(*types.begin(), VsRegistryType::String);
    EXPECT_EQ(*std::next(types.begin()), VsRegistryType::Dword);
}

TEST_F(Registry, AValueOfTheWrongTypeReadsAsAbsent) {
    ASSERT_TRUE(VsRegWriteDword(kUser, kTessel, "dword", 7));
    ASSERT_TRUE(VsRegWriteString(kUser, kTessel, "string", "7"));
    CVsString text("unchanged");
    std::uint32_t number = 99;
    std::vector<std::uint8_t> bytes = {1, 2};
    EXPECT_FALSE(VsRegReadString(kUser, kTessel, "dword", text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_FALSE(VsRegReadDword(kUser, kTessel, "string", number));
    EXPECT_EQ(number, 99U);
    EXPECT_FALSE(VsRegReadBinary(kUser, kTessel, "missing", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(VsRegReadDword(kUser, "No\\Such\\Key", "dword", number));
}

TEST_F(Registry, DeletingAndListing) {
    EXPECT_FALSE(VsRegDeleteValue(kUser, kTessel, "missing")) << "no key";
    ASSERT_TRUE(VsRegWriteDword(kUser, "Run", "a", 1));
    ASSERT_TRUE(VsRegWriteString(kUser, "Run", "b", "x"));
    ASSERT_TRUE(VsRegWriteString(kUser, "Run", "c", "y"));
    EXPECT_FALSE(VsRegDeleteValue(kUser, "Run", "missing"));

    CVsList<CVsString> names;
    names.AddTail(CVsString("kept"));
    ASSERT_TRUE(VsRegEnumValuesOfType(kUser, "Run", VsRegistryType::String, names));
    ASSERT_EQ(names.GetCount(), 3);
    auto it = names.begin();
    EXPECT_EQ(*it++, "kept") << "appends after what the list holds";
    EXPECT_EQ(*it++, "b");
    EXPECT_EQ(*it, "c");

    EXPECT_TRUE(VsRegDeleteValue(kUser, "Run", "a"));
    EXPECT_TRUE(VsRegDeleteValue(kUser, "Run", "b"));
    EXPECT_TRUE(VsRegDeleteValue(kUser, "Run", "c"));
    CVsList<CVsString> none;
    CVsList<VsRegistryType> noTypes;
    EXPECT_FALSE(VsRegEnumValues(kUser, "Run", none, noTypes)) << "a key without values counts as a failure";
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(VsRegDeleteKey(kUser, "Run"));
    EXPECT_FALSE(VsRegDeleteKey(kUser, "Run"));
}

TEST_F(Registry, AnUnreadableFileIsKeptAsideAndReported) {
    ASSERT_TRUE(VsRegWriteDword(kUser, kTessel, "v", 1));
    const auto path = folder_.ringwell() / "current-user.registry";
    const std::string damaged = "ringwell registry 1\n[K]\n\"v\" = dword\n";
    std::ofstream(path, std::ios::trunc) << damaged;

    std::uint32_t number = 0;
    EXPECT_FALSE(VsRegReadDword(kUser, kTessel, "v", number));
    EXPECT_EQ(VsGetLastErrorCode(), kVsGeneralFailure);
    const std::string report = VsGetErrorContext()->GetRecord(0).text.value_or("");
    EXPECT_NE(report.find("could not be read; it was kept as"), std::string::npos) << report;

    int asideCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.ringwell())) {
        if (entry.path().filename().string().starts_with("current-user.registry.unreadable-")) {
            ++asideCount;
            EXPECT_EQ(testing::FileText(entry.path()), damaged);
        }
    }
    EXPECT_EQ(asideCount, 1);
    // The settings start again from nothing, and writing works.
    EXPECT_TRUE(VsRegWriteDword(kUser, kTessel, "v", 2));
    EXPECT_TRUE(VsRegReadDword(kUser, kTessel, "v", number));
    EXPECT_EQ(number, 2U);
}

TEST_F(Registry, AFullDiskMakesWritesFailAndKeepsTheOldValue) {
    ASSERT_TRUE(VsRegWriteDword(kUser, kTessel, "v", 1));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool dword = VsRegWriteDword(kUser, kTessel, "v", 2);
        const bool text = VsRegWriteString(kUser, kTessel, "s", std::string(1000, 's'));
        ::_exit(!dword && !text && VsGetLastErrorCode() == VsSystemErrorCode(EFBIG) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the writes should have failed with EFBIG";
    std::uint32_t number = 0;
    EXPECT_TRUE(VsRegReadDword(kUser, kTessel, "v", number));
    EXPECT_EQ(number, 1U);
}

TEST_F(Registry, WritesFromManyThreadsAreNotLost) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < 10; ++i) {
                EXPECT_TRUE(VsRegWriteDword(kUser, kTessel, "t" + std::to_string(t) + "-" + std::to_string(i),
                                            static_cast<std::uint32_t>(i)));
            }
        });
    }
    for (auto& writer : writers) writer.join();
    CVsList<CVsString> names;
    CVsList<VsRegistryType> types;
    ASSERT_TRUE(VsRegEnumValues(kUser, kTessel, names, types));
    EXPECT_EQ(names.GetCount(), 40);
}

}  // namespace
}  // namespace ringwell
