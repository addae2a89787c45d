// The codec manager between fakes of the audio and RTP managers: each line gets one encoder for the type it
// sends and a decoder for every entry of the codec list; frames and payloads flow through them to the fakes.
#include "media/codec/codec_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "components/owner_thread.h"
#include "components/recording_managers.h"
#include "media/codec/codec_factory.h"

namespace ringwell::testing {
namespace {

constexpr LineId kLine{5};
constexpr LineId kOtherLine{6};

bool StartsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

class CodecManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        audio_ = MakeComponent<RecordingAudioManager>();
        rtp_ = MakeComponent<RecordingRtpManager>();
        audio_->RegisterAll(owner_.Target());
        rtp_->RegisterAll(owner_.Target());
        manager_ = MakeComponent<CCodecManager>([this] { return settings_; });
        // The manager runs on this thread; the fakes on theirs.
        manager_->OnStart(1);
    }
    void TearDown() override {
        audio_->UnregisterAll();
        rtp_->UnregisterAll();
        manager_.reset();
        owner_.Stop();
    }

    // Default settings: a u-law decoder and a G.729 one.
    CodecManagerSettings settings_{{PayloadType::G711uLaw, PayloadType::G729}, {}};

    static SampleBlock Frame(std::size_t count) {
        return SampleBlock(std::vector<std::int16_t>(count, 1000));
    }
    static CVsBuffer Payload(std::size_t length) { return *CVsBuffer::Allocate(length); }
    // Waits for the calls, then says what the fake holds.
    static std::vector<std::string> Await(CallRecorder& fake, std::size_t count) {
        EXPECT_TRUE(fake.WaitForCalls(count));
        return fake.Texts();
    }

    OwnerThread owner_;
    ComponentPtr<RecordingAudioManager> audio_;
    ComponentPtr<RecordingRtpManager> rtp_;
    ComponentPtr<CCodecManager> manager_;
};

TEST_F(CodecManagerTest, CarriesFramesToTheRtpManagerAndPayloadsToTheAudioManager) {
    manager_->StartLineCodecs(kLine, PayloadType::G711uLaw, 0, 44);
    manager_->EncodeFrame(kLine, Frame(160), 0);
    manager_->EncodeFrame(kLine, Frame(160), 0);
    const auto sent = Await(*rtp_, 2);
    EXPECT_TRUE(StartsWith(sent[0], "SendVoice | line 5 | u32 160 | pt 0 | bytes ")) << sent[0];
    EXPECT_TRUE(sent[0].ends_with("| true"));
    EXPECT_TRUE(StartsWith(sent[1], "SendVoice | line 5 | u32 320 | pt 0 |")) << sent[1];
    EXPECT_TRUE(sent[1].ends_with("| false"));

    manager_->DecodePacket(kLine, PayloadType::G711uLaw, 8000, Payload(160));
    manager_->DecodePacket(kLine, PayloadType::G711uLaw, 8000 + 320, Payload(160));
    const auto played = Await(*audio_, 3);
    ASSERT_EQ(played.size(), 3U);
    EXPECT_TRUE(StartsWith(played[0], "PlayFrame | line 5 | samples 160 "));
    EXPECT_EQ(played[1], "PlayFrame | line 5 | samples 160 gap");
    EXPECT_TRUE(StartsWith(played[2], "PlayFrame | line 5 | samples 160 "));
}

TEST_F(CodecManagerTest, StartingAgainKeepsOrReplacesTheLinesCodecs) {
    manager_->StartLineCodecs(kLine, PayloadType::G711uLaw, 0, 44);
    const auto first = manager_->ViewLine(kLine);
    ASSERT_TRUE(first);
    manager_->EncodeFrame(kLine, Frame(160), 0);

    // The same type and tag: nothing restarts, so the timestamps run on.
    manager_->StartLineCodecs(kLine, PayloadType::G711uLaw, 0, 44);
    EXPECT_EQ(manager_->ViewLine(kLine)->encoder, first->encoder);
    EXPECT_EQ(manager_->ViewLine(kLine)->decoders, first->decoders);
    manager_->EncodeFrame(kLine, Frame(160), 0);

    // Another tag makes a new record whose encoder starts afresh.
    manager_->StartLineCodecs(kLine, PayloadType::G711uLaw, 0, 45);
    EXPECT_EQ(manager_->ViewLine(kLine)->streamTag, 45U);
    manager_->EncodeFrame(kLine, Frame(160), 0);

    const auto sent = Await(*rtp_, 3);
    EXPECT_TRUE(StartsWith(sent[1], "SendVoice | line 5 | u32 320 |")) << sent[1];
    EXPECT_TRUE(StartsWith(sent[2], "SendVoice | line 5 | u32 160 |")) << sent[2];
    EXPECT_TRUE(sent[2].ends_with("| true"));
}

TEST_F(CodecManagerTest, DecodersFollowTheCodecListNotTheSendType) {
    manager_->StartLineCodecs(kLine, PayloadType::G711aLaw, 0, 1);
    const auto line = manager_->ViewLine(kLine);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->payloadType, PayloadType::G711aLaw);
    ASSERT_EQ(line->decoders.size(), 2U);
    EXPECT_NE(line->decoders[0], nullptr);
    EXPECT_EQ(line->decoders[1] != nullptr, CodecWorksInThisBuild(PayloadType::G729));

    // A-law and Speex are not in the list: dropped. The u-law payload after them is played.
    manager_->DecodePacket(kLine, PayloadType::G711aLaw, 160, Payload(160));
    manager_->DecodePacket(kLine, PayloadType::Speex, 160, Payload(20));
    manager_->DecodePacket(kOtherLine, PayloadType::G711uLaw, 160, Payload(160));
    manager_->DecodePacket(kLine, PayloadType::G711uLaw, 160, Payload(80));
    const auto played = Await(*audio_, 1);
    ASSERT_EQ(played.size(), 1U);
    EXPECT_TRUE(StartsWith(played[0], "PlayFrame | line 5 | samples 80 "));
}

TEST_F(CodecManagerTest, ATypeWithoutACodecSendsNothing) {
    manager_->StartLineCodecs(kOtherLine, PayloadTypeFromCode(4), 0, 1);
    ASSERT_TRUE(manager_->ViewLine(kOtherLine));
    EXPECT_NE(manager_->ViewLine(kOtherLine)->encoder, nullptr);
    manager_->EncodeFrame(kOtherLine, Frame(800), 0);
    manager_->EndTalkSpurt(kOtherLine);

    // Stopped, the line is forgotten.
    manager_->StartLineCodecs(kLine, PayloadType::G711uLaw, 0, 1);
    manager_->StopLineCodecs(kLine);
    EXPECT_FALSE(manager_->ViewLine(kLine));
    manager_->EncodeFrame(kLine, Frame(160), 0);

    manager_->StartLineCodecs(kLine, PayloadType::Gsm, 0, 1);
    manager_->EncodeFrame(kLine, Frame(160), 0);
    const auto sent = Await(*rtp_, 1);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_TRUE(StartsWith(sent[0], "SendVoice | line 5 | u32 160 | pt 3 |")) << sent[0];
}

TEST_F(CodecManagerTest, AfterTheThreadStopsNothingMoves) {
    manager_->StartLineCodecs(kLine, PayloadType::G711uLaw, 0, 1);
    manager_->OnStop(5);
    EXPECT_TRUE(manager_->IsStopping());
    manager_->EncodeFrame(kLine, Frame(160), 0);
    manager_->DecodePacket(kLine, PayloadType::G711uLaw, 160, Payload(160));
    manager_->StartLineCodecs(kOtherLine, PayloadType::G711uLaw, 0, 1);
    EXPECT_FALSE(manager_->ViewLine(kOtherLine));
    manager_->StopLineCodecs(kLine);
    EXPECT_TRUE(manager_->ViewLine(kLine));  // kept until the manager goes

    // Both fakes are reached through the same thread; a call queued now arrives after anything above.
    audio_->Proxy().SetMute(true);
    rtp_->Proxy().ReloadSettings();
    EXPECT_EQ(Await(*audio_, 1), std::vector<std::string>{"SetMute | true"});
    EXPECT_EQ(Await(*rtp_, 1), std::vector<std::string>{"ReloadSettings"});
}

TEST(CodecManagerWithoutTargetsTest, DropsWhatItHasNowhereToSend) {
    auto manager = MakeComponent<CCodecManager>([] {
        return CodecManagerSettings{{PayloadType::G711uLaw, PayloadType::Gsm}, {}};
    });
    manager->OnStart(1);
    manager->StartLineCodecs(kLine, PayloadType::Gsm, 0, 1);
    manager->EncodeFrame(kLine, SampleBlock(std::vector<std::int16_t>(800, 5)), 0);
    manager->DecodePacket(kLine, PayloadType::G711uLaw, 160, *CVsBuffer::Allocate(160));
    manager->EncodeFrame(kLine, SampleBlock::Gap(800), 0);
    EXPECT_EQ(manager->ViewLine(kLine)->decoders.size(), 2U);
}

}  // namespace
}  // namespace ringwell::testing
