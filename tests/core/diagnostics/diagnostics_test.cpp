#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "core/diagnostics/error_context.h"
#include "core/diagnostics/error_module.h"
#include "core/diagnostics/error_sink.h"
#include "core/diagnostics/vs_trace.h"
#include "core/text/text_utilities.h"
#include "platform/registry_file.h"
#include "platform/registry_roots.h"
#include "temp_folder.h"

namespace ringwell {
namespace {

using ::testing::ExitedWithCode;

class TableModule final : public IVsErrorModule {
  public:
    std::optional<std::string> MessageForCode(std::uint32_t code) const override {
        if (code == 0x83000001) return "our own words";
        return std::nullopt;
    }
};

TEST(Trace, WritesOneMarkedLineToStandardError) {
    ::testing::internal::CaptureStderr();
    VsTrace("SIP protocol thread starting...");
    VsTrace(std::string(600, 'x'));  // longer than any fixed buffer a trace might have used
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "--> SIP protocol thread starting...\n--> " + std::string(600, 'x') + "\n");
}

TEST(Trace, QuietSilencesTraceAndSinksButErrorsAreStillRecorded) {
    EXPECT_EXIT(
        {
            VsSetQuiet();
            VsTrace("hidden");
            VsRaiseError(true, 0x80004005, "recorded", 6);
            VsLoadErrorSinks();
            ::_exit(VsGetLastErrorCode() == 0x80004005 && !VsHasErrorSink() ? 0 : 1);
        },
        ExitedWithCode(0), ::testing::Eq(""))
        << "nothing may reach standard error";
}

TEST(ErrorContext, AThreadWithoutErrorsReadsAsTheEmptyRecord) {
    std::thread([] {
        EXPECT_EQ(VsGetErrorContext(), nullptr);
        EXPECT_EQ(VsGetLastErrorCode(), 0U);
        EXPECT_EQ(VsGetLastErrorLevel(), 1U);
        // A follow-up on an empty chain takes the empty record's code and level.
        ::testing::internal::CaptureStderr();
        VsRaiseError(false, kVsSameCode, "follow-up", kVsSameLevel);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(VsGetLastErrorCode(), 0U);
        EXPECT_EQ(VsGetLastErrorLevel(), 1U);
        const auto& context = *VsGetErrorContext();
        EXPECT_EQ(context.GetCount(), 1U);
        EXPECT_EQ(context.GetRecord(5).code, 0U) << "an index past the end gives the empty record";
        EXPECT_EQ(context.GetRecord(5).level, 1U);
    }).join();
}

TEST(ErrorContext, ReportsChainAndExplainTheirCodes) {
    TableModule module;
    ::testing::internal::CaptureStderr();
    VsRaiseError(true, VsSystemErrorCode(EIO), "Unable to delete file \"x\".", kVsLevelSystemFailure);
    VsRaiseError(false, kVsSameCode, "and more", kVsSameLevel, {&module, "extra", 7});
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    const CVsErrorContext& context = *VsGetErrorContext();
    ASSERT_EQ(context.GetCount(), 2U);
    const auto& first = context.GetRecord(0);
    EXPECT_EQ(first.code, 0x80070005U);
    EXPECT_EQ(first.level, 6U);
    EXPECT_EQ(first.message, VsGetSystemErrorText(EIO).str());
    EXPECT_FALSE(first.message->empty());
    const auto& second = context.GetRecord(1);
    EXPECT_EQ(second.code, 0x80070005U);
    EXPECT_EQ(second.level, 6U);
    EXPECT_EQ(second.extraText, "extra");
    EXPECT_EQ(second.extraValue, 7U);
    EXPECT_EQ(second.sequence, context.sequence());
    EXPECT_EQ(second.threadId, VsCurrentThreadId());
    // Without a sink, errors reach standard error.
    EXPECT_NE(stderrText.find("error 0x80070005 level 6: Unable to delete file \"x\"."), std::string::npos);

    ::testing::internal::CaptureStderr();
    VsRaiseError(true, 0x83000001, "own", 7, {&module, std::nullopt, 0});
    VsRaiseError(false, 0x83000002, "unknown", 7, {&module, std::nullopt, 0});
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(context.GetCount(), 2U) << "a new chain clears the old one";
    EXPECT_EQ(context.GetRecord(0).message, "our own words");
    EXPECT_EQ(context.GetRecord(1).message, std::nullopt);
    VsClearErrors();
    EXPECT_EQ(context.GetCount(), 0U);
}

TEST(ErrorContext, ContextsMoveBetweenThreads) {
    ::testing::internal::CaptureStderr();
    VsRaiseError(true, 0x80004005, "moving", 6);
    ::testing::internal::GetCapturedStderr();
    auto context = VsDetachErrorContext();
    EXPECT_EQ(VsGetErrorContext(), nullptr);
    std::thread([&] {
        VsAttachErrorContext(std::move(context));
        EXPECT_EQ(VsGetLastErrorCode(), 0x80004005U);
        EXPECT_EQ(VsGetErrorContext()->threadId(), VsCurrentThreadId());
        VsFreeThreadErrorContext();
        EXPECT_EQ(VsGetErrorContext(), nullptr);
    }).join();
}

VsErrorRecord SampleRecord() {
    VsErrorRecord record = VsErrorRecord::Empty();
    record.code = 0x80070005;
    record.level = 6;
    record.extraValue = 9;
    record.sequence = 4;
    return record;
}

TEST(ErrorRecord, ByteFormHasTheKnownSizesAndRoundTrips) {
    VsErrorRecord bare = SampleRecord();
    std::vector<std::uint8_t> bytes;
    bare.Serialize(bytes);
    EXPECT_EQ(bytes.size(), 45U);
    EXPECT_EQ(bare.GetSerializedSize(), 45U);

    VsErrorRecord full = SampleRecord();
    full.text = "Müller £ 😀";
    bytes.clear();
    full.Serialize(bytes);
    EXPECT_EQ(bytes.size(), 50U + full.text->size())
        << "a text adds its presence byte, length, bytes and terminator";
    full.message = "m";
    full.application = "";
    full.extraText = "e";
    bytes.clear();
    full.Serialize(bytes);
    EXPECT_EQ(bytes.size(), full.GetSerializedSize());
    std::span<const std::uint8_t> in(bytes);
    auto back = VsErrorRecord::Deserialize(in);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, full);
    EXPECT_TRUE(in.empty());

    // Every shorter prefix is refused and consumes nothing.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        std::span<const std::uint8_t> part(bytes.data(), n);
        EXPECT_FALSE(VsErrorRecord::Deserialize(part).has_value()) << n;
        EXPECT_EQ(part.size(), n);
    }
}

TEST(ErrorRecord, ReadsWideTextsAndRefusesFalseLengths) {
    // code, width 1 (wide), text "é😀" in UTF-16 with its terminator, level 6, no message, no application,
    // no extra text, then zeros for the four words and the time.
    std::vector<std::uint8_t> bytes = {0x05, 0x00, 0x07, 0x80, 0x01, 0x01, 0x08, 0x00, 0x00,
                                       0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0x00,
                                       6,    0,    0,    0,    0,    0,    0};
    bytes.resize(bytes.size() + 16 + 16, 0);
    std::span<const std::uint8_t> in(bytes);
    auto record = VsErrorRecord::Deserialize(in);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->text, "é😀");
    EXPECT_EQ(record->level, 6U);

    std::vector<std::uint8_t> huge = {0, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 'a'};
    std::span<const std::uint8_t> hugeIn(huge);
    EXPECT_FALSE(VsErrorRecord::Deserialize(hugeIn).has_value());
}

TEST(ErrorContext, ChainByteFormRoundTrips) {
    CVsErrorContext context;
    context.Append(SampleRecord());
    VsErrorRecord second = SampleRecord();
    second.text = "two";
    context.Append(second);
    std::vector<std::uint8_t> bytes;
    context.Serialize(bytes);
    EXPECT_EQ(bytes.size(), context.GetSerializedSize());
    CVsErrorContext copy;
    ASSERT_TRUE(copy.Deserialize(bytes));
    EXPECT_EQ(copy.GetCount(), 2U);
    EXPECT_EQ(copy.GetRecord(1), second);
    EXPECT_EQ(copy.sequence(), context.sequence());
    bytes.pop_back();
    EXPECT_FALSE(copy.Deserialize(bytes));
    EXPECT_EQ(copy.GetCount(), 0U);
    // A count that promises more records than there are bytes is refused, not trusted.
    std::vector<std::uint8_t> lying = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_FALSE(copy.Deserialize(lying));
}

bool WriteSinkKey(const std::vector<std::pair<std::string, platform::RegistryValue>>& values) {
    platform::RegistryFile file(*platform::RegistryFilePath(platform::RegistryRoot::LocalMachine));
    return !file.Modify([&](platform::RegistryFile& f) {
        for (const auto& [name, value] : values) f.Set(kVsDefaultErrorSinkKey, name, value);
        return true;
    });
}

struct SinkLog {
    int errors, clears, releases;
    unsigned lastCode, clearedCount;
};

const SinkLog* OpenSinkLog() {
    void* module = ::dlopen(TEST_ERROR_SINK_PATH, RTLD_NOW | RTLD_NOLOAD);  // keeps it mapped after unload
    if (!module) return nullptr;
    auto log = reinterpret_cast<const void* (*)()>(::dlsym(module, "TestSinkLog"));
    return log ? static_cast<const SinkLog*>(log()) : nullptr;
}

TEST(ErrorSinks, OnlyTheFirstStringValueIsLoadedAndToldOfErrors) {
    EXPECT_EXIT(
        {
            testing::TempUserFolder folder;
            const bool written = WriteSinkKey({{"a", platform::RegistryValue::Dword(1)},
                                               {"b", platform::RegistryValue::String(TEST_ERROR_SINK_PATH)},
                                               {"c", platform::RegistryValue::String("/no/such/sink.so")}});
            VsLoadErrorSinks();
            const SinkLog* log = OpenSinkLog();
            if (!written || !VsHasErrorSink() || !log) ::_exit(1);
            VsRaiseError(true, 0x80004005, "to the sink", 6);
            VsRaiseError(false, 0x80004006, "and again", 6);
            VsClearErrors();
            VsUnloadErrorSinks();
            const bool ok = log->errors == 2 && log->lastCode == 0x80004006 && log->clears == 1 &&
                            log->clearedCount == 2 && log->releases == 1 && !VsHasErrorSink();
            ::_exit(ok ? 0 : 2);
        },
        ExitedWithCode(0), ::testing::Eq(""))
        << "with a sink, errors go to it and not to standard error";
}

TEST(ErrorSinks, AFailedLoadIsNotRepeated) {
    EXPECT_EXIT(
        {
            testing::TempUserFolder folder;
            VsLoadErrorSinks();  // no key yet: nothing loaded
            WriteSinkKey({{"b", platform::RegistryValue::String(TEST_ERROR_SINK_PATH)}});
            VsLoadErrorSinks();
            ::_exit(VsHasErrorSink() ? 1 : 0);
        },
        ExitedWithCode(0), "");
}

TEST(ErrorSinks, AddAndRemoveNameTheSinkInTheRegistry) {
    testing::TempUserFolder folder;
    EXPECT_FALSE(VsAddErrorSink("", "/x.so"));
    EXPECT_FALSE(VsAddErrorSink("name", ""));
    EXPECT_FALSE(VsRemoveErrorSink("name")) << "the key does not exist yet";
    EXPECT_TRUE(VsAddErrorSink("name", "/x.so"));
    platform::RegistryFile file(*platform::RegistryFilePath(platform::RegistryRoot::LocalMachine));
    ASSERT_EQ(file.Load(), platform::RegistryFile::LoadStatus::Loaded);
    EXPECT_EQ(file.Find(kVsDefaultErrorSinkKey, "name")->text, "/x.so");
    EXPECT_TRUE(VsRemoveErrorSink("name"));
    EXPECT_TRUE(VsRemoveErrorSink("name")) << "a value that is not there is already removed";
}

}  // namespace
}  // namespace ringwell
