// The audio manager against fake sound devices, a fake clock and managers that note what reached them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "components/recording_managers.h"
#include "media/audio/audio_fakes.h"
#include "media/audio/audio_manager.h"

namespace ringwell {
namespace {

using testing::FakeCodecManager;

constexpr LineId kLine{1};
constexpr std::string_view kPanicFill = "settings:PlayPanicFillWhenBufferSamplesBelow";

std::vector<std::int16_t> Constant(std::size_t count, std::int16_t value) {
    return std::vector<std::int16_t>(count, value);
}

class AudioManagerTest : public ::testing::Test {
  protected:
    // A stored message of two blocks of the value, offered at every kind of play.
    VoiceMessageRecord TwoBlockMessage(std::int16_t value) { return MessageOfBlocks(value, 2); }
    VoiceMessageRecord MessageOfBlocks(std::int16_t value, int blocks) {
        messagePath_ =
            std::filesystem::temp_directory_path() /
            ("ringwell-message-" + std::to_string(::getpid()) + "-" + std::to_string(value) + ".raw");
        std::ofstream out(messagePath_, std::ios::binary);
        for (int i = 0; i < blocks * static_cast<int>(kAudioBlockSamples); ++i) {
            out.put(static_cast<char>(value & 0xFF));
            out.put(static_cast<char>(value >> 8));
        }
        VoiceMessageRecord record;
        record.id = Guid::FromFields(1, 2, 3, {4, 5, 6, 7, 8, 9, 10, static_cast<std::uint8_t>(value)});
        record.values = {0, 0, 1, 1, 1};
        record.path = CVsString(messagePath_.string());
        return record;
    }
    std::filesystem::path messagePath_;

    void Start() {
        AudioManagerHost host;
        host.clock = &clock;
        host.settings = &settings;
        host.devices = &devices;
        host.newEchoSuppressor = [this] { return std::make_unique<testing::CountingEcho>(echo); };
        host.random = [this] { return random; };
        // What would wait runs at once, and so does its answer.
        host.runAside = [](const AudioWorker::Job& job) {
            if (AudioWorker::Answer answer = job()) answer();
        };
        manager = ComponentPtr<CAudioManager>::Adopt(new CAudioManager(host));
        manager->BindTargets(sip.get(), codec.get(), ui.get());
        manager->LoadSettings();
    }
    void TearDown() override {
        if (manager) manager->Stop();
        if (!messagePath_.empty()) std::filesystem::remove(messagePath_);
    }

    // A line that is current and connected, with the device's first fill drained away.
    void StartCall() {
        Start();
        manager->AddLine(kLine);
        manager->SetCurrentLine(kLine);
        manager->SetLineState(kLine, CallState::Connected);
        devices.DrainOutput();
    }
    void Speak(std::int16_t value, int frames = 1) {
        auto& in = devices.input().samples;
        in.insert(in.end(), static_cast<std::size_t>(frames) * kAudioBlockSamples, value);
    }
    void Tick(std::uint64_t afterMs = CAudioManager::kTickMs) {
        clock.Advance(afterMs);
        manager->Tick();
    }
    std::size_t Reports(std::string_view text) {
        const auto texts = sip->Texts();
        return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), std::string(text)));
    }
    std::vector<std::int16_t> Written() { return devices.output().samples; }

    ManualTickClock clock{1000000};
    testing::MemorySettings settings;
    testing::FakeWaveDevices devices;
    testing::EchoCounts echo;
    std::uint32_t random = 1;  // never a multiple of 5: no received frame is measured
    ComponentPtr<testing::RecordingSipManager> sip =
        ComponentPtr<testing::RecordingSipManager>::Adopt(new testing::RecordingSipManager);
    ComponentPtr<FakeCodecManager> codec = ComponentPtr<FakeCodecManager>::Adopt(new FakeCodecManager);
    ComponentPtr<testing::AudioReportUi> ui =
        ComponentPtr<testing::AudioReportUi>::Adopt(new testing::AudioReportUi);
    ComponentPtr<CAudioManager> manager;
};

TEST_F(AudioManagerTest, FirstLineOpensThePhoneDeviceAndQueuedAudioFillsItToTheIdealFill) {
    settings.numbers[std::string(kPanicFill)] = 0;
    Start();
    manager->AddLine(kLine);
    EXPECT_TRUE(manager->IsPhoneDeviceOpen());
    EXPECT_EQ(Reports("ReportAudioError | u32 0"), 1U);
    EXPECT_EQ(devices.output().rate, 8000U);
    EXPECT_EQ(devices.output().deviceId, -1);
    manager->SetCurrentLine(kLine);
    EXPECT_TRUE(Written().empty());  // no far-end audio, and no fill wanted

    std::vector<std::int16_t> speech(2400);
    for (std::size_t i = 0; i < speech.size(); ++i) speech[i] = static_cast<std::int16_t>(i);
    manager->PlayFrame(kLine, SampleBlock(speech));
    EXPECT_EQ(Written(), speech);  // three blocks reach 1680 samples
    EXPECT_EQ(manager->QueuedSamples(kLine), 0U);
}

TEST_F(AudioManagerTest, TheDeviceIsNeverFilledBeyondWhatItHolds) {
    devices.outputCapacity = 2000;  // 250 ms
    settings.numbers["settings:PlayIdealBufferSamplesFill"] = 1000;
    settings.numbers[std::string(kPanicFill)] = 0;
    Start();
    manager->AddLine(kLine);
    manager->SetCurrentLine(kLine);
    manager->PlayFrame(kLine, SampleBlock(Constant(3200, 5)));
    EXPECT_EQ(Written().size(), 1600U);  // a third block would not fit whole
    EXPECT_EQ(manager->QueuedSamples(kLine), 1600U);
}

TEST_F(AudioManagerTest, WithoutASoundDeviceTheUserIsToldAndSoundStartsWhenOneAppears) {
    devices.hasInput = false;
    Start();
    manager->AddLine(kLine);
    EXPECT_FALSE(manager->IsPhoneDeviceOpen());
    EXPECT_EQ(Reports("ReportAudioError | u32 3"), 1U);
    for (int i = 0; i < 39; ++i) Tick();  // 3900 ms: too soon to try again
    EXPECT_EQ(Reports("ReportAudioError | u32 3"), 1U);
    Tick();
    EXPECT_EQ(Reports("ReportAudioError | u32 3"), 2U);

    // A call waiting for an announcement is not held up by a device that cannot play it.
    manager->AddMessage(TwoBlockMessage(5));
    manager->SetLineState(kLine, CallState::DiallingBeforeInvite);
    EXPECT_EQ(Reports("OnLineAnnouncementDone | line 1"), 1U);

    devices.hasInput = true;
    for (int i = 0; i < 40; ++i) Tick();
    EXPECT_TRUE(manager->IsPhoneDeviceOpen());
    EXPECT_EQ(Reports("ReportAudioError | u32 0"), 1U);
    EXPECT_EQ(manager->LastDeviceStatus(), 0U);
}

TEST_F(AudioManagerTest, ADeviceThatFailsDuringACallIsClosedAndOpenedAgainLater) {
    StartCall();
    devices.output().writeResult = platform::WaveResult::Failed;
    manager->PlayFrame(kLine, SampleBlock(Constant(800, 1)));
    EXPECT_FALSE(manager->IsPhoneDeviceOpen());
    EXPECT_EQ(echo.frees, 1);
    for (int i = 0; i < 39; ++i) Tick();
    EXPECT_FALSE(manager->IsPhoneDeviceOpen());
    Tick();
    EXPECT_TRUE(manager->IsPhoneDeviceOpen());
    EXPECT_EQ(devices.outputs.size(), 2U);
}

TEST_F(AudioManagerTest, AFailedOpenReportsItsStatusAndLeavesTheDeviceClosed) {
    devices.nextOutputResult = platform::WaveResult::Allocated;
    Start();
    manager->AddLine(kLine);
    EXPECT_FALSE(manager->IsPhoneDeviceOpen());
    EXPECT_EQ(Reports("ReportAudioError | u32 1"), 1U);
    EXPECT_FALSE(devices.input().open);  // what had opened is closed again
}

TEST_F(AudioManagerTest, ThePanicFillRisesOnlyWhilePlayingAndNeverBeyondOneSecond) {
    settings.numbers["settings:DelayStopAudioInMilliseconds"] = 3600000;
    StartCall();
    EXPECT_EQ(manager->PanicFill(), 180);
    Tick();  // the first fill was drained: the device ran dry
    EXPECT_EQ(manager->PanicFill(), 230);
    for (int i = 0; i < 30; ++i) {
        devices.DrainOutput();
        Tick();
    }
    EXPECT_EQ(manager->PanicFill(), 1000);

    // Running full lowers it once per 20 s of good audio.
    Tick(19000);
    EXPECT_EQ(manager->PanicFill(), 1000);
    Tick(1001);
    EXPECT_EQ(manager->PanicFill(), 950);
    Tick();
    EXPECT_EQ(manager->PanicFill(), 950);

    // With no call the device runs dry without raising it.
    manager->RemoveLine(kLine);
    ASSERT_TRUE(manager->IsPhoneDeviceOpen());
    for (int i = 0; i < 10; ++i) {
        devices.DrainOutput();
        Tick();
    }
    EXPECT_EQ(manager->PanicFill(), 950);
}

TEST_F(AudioManagerTest, StopKeepsThePanicFillAndTheNextStartDropsOneAboveOneSecond) {
    struct Case {
        std::optional<std::int32_t> stored;
        std::int32_t leftByStop;
        std::int32_t read;
    };
    for (const Case c :
         {Case{std::nullopt, 1001, 180}, Case{std::nullopt, 1000, 1000}, Case{300, 5000, 300}}) {
        settings = {};
        if (c.stored) settings.numbers[std::string(kPanicFill)] = *c.stored;
        settings.temporary[std::string(kPanicFill)] = c.leftByStop;
        Start();
        EXPECT_EQ(manager->PanicFill(), c.read);
        manager->Stop();
        EXPECT_EQ(settings.temporary.at(std::string(kPanicFill)), c.read);
    }
}

TEST_F(AudioManagerTest, NothingHappensAfterStop) {
    Start();
    manager->Stop();
    manager->AddLine(kLine);
    manager->StartAudioTest(kAudioTestComfortNoise);
    manager->Tick();
    EXPECT_TRUE(devices.outputs.empty());
    EXPECT_FALSE(manager->QueuedSamples(kLine));
    EXPECT_TRUE(sip->Texts().empty());
}

TEST_F(AudioManagerTest, ALineFarBehindIsEmptiedWholeAndGapsNeedConcealment) {
    StartCall();
    manager->PlayFrame(kLine, SampleBlock(Constant(3000, 7)));
    // The drained device took what it wanted, the rest waits.
    const std::uint32_t waiting = *manager->QueuedSamples(kLine);
    EXPECT_GT(waiting, 0U);
    manager->PlayFrame(kLine, SampleBlock::Gap(800));
    EXPECT_EQ(manager->QueuedSamples(kLine), waiting);
    manager->PlayFrame(kLine, SampleBlock(Constant(4000 - waiting - 1, 7)));
    EXPECT_EQ(manager->QueuedSamples(kLine), 3999U);
    manager->PlayFrame(kLine, SampleBlock(Constant(1, 7)));
    EXPECT_EQ(manager->QueuedSamples(kLine), 0U);

    // Frames of a line that is not heard are refused.
    manager->AddLine(LineId(2));
    manager->PlayFrame(LineId(2), SampleBlock(Constant(800, 7)));
    EXPECT_EQ(manager->QueuedSamples(LineId(2)), 0U);
}

TEST_F(AudioManagerTest, EachConferenceMemberIsSentTheOthersAndTheSpeakerPlaysAll) {
    settings.numbers[std::string(kPanicFill)] = 0;
    settings.numbers["settings:PlayPanicFillConferenceWhenBufferSamplesBelow"] = 0;
    Start();
    const LineId lines[] = {LineId(1), LineId(2), LineId(3)};
    const std::int16_t voices[] = {100, 20, 3};
    for (LineId line : lines) {
        manager->AddLine(line);
        manager->SetLineState(line, CallState::Connected);
    }
    manager->SetConference(true);
    for (LineId line : lines) manager->SetLineInConference(line, true);
    // While the device holds enough, nobody is mixed until every member has audio.
    devices.output().samples = Constant(4000, 0);
    for (int i = 0; i < 3; ++i) {
        if (i == 2) devices.DrainOutput();
        manager->PlayFrame(lines[i], SampleBlock(Constant(800, voices[i])));
    }
    const auto written = Written();
    EXPECT_EQ(std::vector<std::int16_t>(written.begin() + 4000, written.end()), Constant(800, 123));

    Speak(0);
    Tick();
    ASSERT_EQ(codec->frames.size(), 3U);
    for (const auto& frame : codec->frames) {
        const auto index = static_cast<std::size_t>(frame.line.value() - 1);
        EXPECT_EQ(frame.samples, Constant(800, static_cast<std::int16_t>(123 - voices[index])))
            << frame.line.value();
    }
}

TEST_F(AudioManagerTest, CapturedFramesPassTheEchoSuppressorAndGoToTheCodecs) {
    StartCall();
    const std::size_t writtenBefore = Written().size();
    Speak(1000);
    Tick();
    ASSERT_EQ(codec->frames.size(), 1U);
    EXPECT_EQ(codec->frames[0].line, kLine);
    EXPECT_EQ(codec->frames[0].samples, Constant(800, 1000));
    EXPECT_EQ(echo.nearEndPieces, 10);
    EXPECT_EQ(echo.farEndPieces, static_cast<int>(Written().size() / 80));
    EXPECT_GT(Written().size(), writtenBefore);
    EXPECT_EQ(echo.restarts, 1);
}

// The echo path of each 10 ms piece is what the speaker still holds and what is recorded and not yet
// processed; the devices are asked for their positions once a frame, not once a piece.
TEST_F(AudioManagerTest, TheEchoPathShrinksPieceByPieceFromOneLookAtTheDevices) {
    StartCall();
    const int outputReads = devices.output().positionReads;
    const int inputReads = devices.input().positionReads;
    Speak(1000);
    Tick();
    EXPECT_EQ(echo.delays, (std::vector<std::int16_t>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10}));
    EXPECT_EQ(devices.output().positionReads - outputReads, 1);
    EXPECT_EQ(devices.input().positionReads - inputReads, 1);
}

TEST_F(AudioManagerTest, SilenceStopsSendingAfterTheHangOverAndIsCountedIntoTheNextFrame) {
    StartCall();
    Speak(1000);
    Speak(0, 7);
    Speak(1000);
    for (int i = 0; i < 9; ++i) Tick();
    // 500 ms of hang-over keeps five silent frames going; the sixth and seventh are held back.
    ASSERT_EQ(codec->frames.size(), 7U);
    EXPECT_EQ(codec->frames[5].samples, Constant(800, 0));
    EXPECT_EQ(codec->frames[6].samples, Constant(800, 1000));
    EXPECT_EQ(codec->frames[6].skipped, 1600U);
    EXPECT_EQ(codec->talkSpurtEnds, std::vector<LineId>{kLine});

    // Early media carries silence, not the user's voice.
    manager->SetLineState(kLine, CallState::SessionProgress);
    Speak(1000);
    Tick();
    ASSERT_EQ(codec->frames.size(), 8U);
    EXPECT_EQ(codec->frames[7].samples, Constant(800, 0));
}

TEST_F(AudioManagerTest, InBandDigitsReplaceTheMicrophoneAndTwoInARowAreApart) {
    StartCall();
    manager->SendDigit(kLine, 5);
    manager->SendDigit(kLine, 5);
    manager->SendDigit(kLine, 12);  // no tone: refused
    Speak(0, 5);
    for (int i = 0; i < 5; ++i) Tick();
    ASSERT_GE(codec->frames.size(), 4U);
    const auto tone = ToneTables::Get().DtmfBlock(DtmfRow(5), 0);
    const std::vector<std::int16_t> toneBlock(tone.begin(), tone.end());
    EXPECT_EQ(codec->frames[0].samples, toneBlock);
    EXPECT_EQ(codec->frames[1].samples, Constant(800, 0));
    EXPECT_EQ(codec->frames[2].samples, toneBlock);
    EXPECT_EQ(codec->frames[3].samples, Constant(800, 0));
}

TEST_F(AudioManagerTest, ALocalDigitSoundsOverTheCallAndCanSilenceTheMicrophone) {
    StartCall();
    devices.output().samples = Constant(4000, 0);  // the device is full: far-end audio waits
    manager->PlayFrame(kLine, SampleBlock(Constant(3000, 9)));
    ASSERT_EQ(manager->QueuedSamples(kLine), 3000U);
    manager->PlayDigit(kLine, 1, true);
    manager->PlayDigit(kLine, 13, true);  // no tone: refused
    devices.DrainOutput();
    Speak(1000, 19);
    Tick();

    // The digit, then its gap; what the far end said meanwhile is dropped, not played late.
    const auto written = Written();
    ASSERT_GE(written.size(), 4000U + 1600U);
    const auto tone = ToneTables::Get().DtmfBlock(DtmfRow(1), 0);
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), written.begin() + 4000));
    EXPECT_EQ(std::vector<std::int16_t>(written.begin() + 4800, written.begin() + 5600), Constant(800, 0));
    EXPECT_EQ(manager->QueuedSamples(kLine), 0U);

    // 1.8 s of microphone is silenced: what is left of the hang-over (960 samples) sends two frames of
    // zeros, the rest is held back.
    ASSERT_EQ(codec->frames.size(), 3U);
    EXPECT_EQ(codec->frames[0].samples, Constant(800, 0));
    EXPECT_EQ(codec->frames[1].samples, Constant(800, 0));
    EXPECT_EQ(codec->frames[2].samples, Constant(800, 1000));
    EXPECT_EQ(codec->frames[2].skipped, 16U * 800U);
}

TEST_F(AudioManagerTest, VolumesScaleWhatIsPlayedAndSentWithoutWrapping) {
    StartCall();
    manager->SetSpeakerVolume(300);
    manager->SetMicrophoneVolume(50);
    const auto before = static_cast<std::ptrdiff_t>(Written().size());
    manager->PlayFrame(kLine, SampleBlock(Constant(800, 20000)));
    const auto written = Written();
    ASSERT_GE(written.size(), static_cast<std::size_t>(before) + 800U);
    EXPECT_EQ(std::vector<std::int16_t>(written.begin() + before, written.begin() + before + 800),
              Constant(800, 32767));
    Speak(1000);
    Tick();
    ASSERT_EQ(codec->frames.size(), 1U);
    EXPECT_EQ(codec->frames[0].samples, Constant(800, 500));

    manager->SetMute(true);
    Speak(1000, 6);
    Tick();
    EXPECT_EQ(codec->frames.size(), 6U);  // the hang-over's zeros, then nothing
    EXPECT_EQ(codec->frames[5].samples, Constant(800, 0));
    manager->SetTalkKey(true);  // pressing the talk key unmutes
    Speak(1000);
    Tick();
    ASSERT_EQ(codec->frames.size(), 7U);
    EXPECT_EQ(codec->frames[6].samples, Constant(800, 500));
}

TEST_F(AudioManagerTest, TheLoopBackTestRecordsFiveSecondsThenPlaysThemBack) {
    Start();
    manager->StartAudioTest(kAudioTestLoopback);
    ASSERT_TRUE(manager->IsPhoneDeviceOpen());
    for (int i = 0; i < 50; ++i) Tick();
    EXPECT_EQ(ui->loopbackPhases, std::vector<bool>{true});
    Speak(777, 2);
    for (int i = 0; i < 50; ++i) Tick();
    EXPECT_EQ(ui->loopbackPhases, (std::vector<bool>{true, false}));
    EXPECT_TRUE(codec->frames.empty());  // with no call nothing is sent
    devices.DrainOutput();
    const std::size_t before = Written().size();
    Tick();
    const auto written = Written();
    ASSERT_GE(written.size(), before + 1600);
    EXPECT_EQ(std::vector<std::int16_t>(written.begin() + static_cast<std::ptrdiff_t>(before),
                                        written.begin() + static_cast<std::ptrdiff_t>(before) + 1600),
              Constant(1600, 777));
}

TEST_F(AudioManagerTest, PushToTalkSendsOnlyWhileTheKeyIsDown) {
    settings.numbers["settings:PushToTalk"] = 1;
    settings.numbers["settings:PushToTalkSilenceSpeaker"] = 1;
    StartCall();
    Speak(1000, 3);
    Tick();
    // The key is up: the rest of the hang-over goes out as zeros, then nothing.
    ASSERT_EQ(codec->frames.size(), 2U);
    EXPECT_EQ(codec->frames[1].samples, Constant(800, 0));

    manager->SetTalkKey(true);
    Speak(1000);
    Tick();
    ASSERT_EQ(codec->frames.size(), 3U);
    EXPECT_EQ(codec->frames[2].samples, Constant(800, 1000));
    EXPECT_EQ(codec->frames[2].skipped, 800U);

    // While the key is down the speaker is silent.
    devices.DrainOutput();
    const auto before = static_cast<std::ptrdiff_t>(Written().size());
    manager->PlayFrame(kLine, SampleBlock(Constant(800, 5000)));
    const auto written = Written();
    ASSERT_GE(written.size(), static_cast<std::size_t>(before) + 800);
    EXPECT_EQ(std::vector<std::int16_t>(written.begin() + before, written.begin() + before + 800),
              Constant(800, 0));
}

TEST_F(AudioManagerTest, APeriodicAnnouncementIsSentInPlaceOfTheMicrophoneWhenDue) {
    StartCall();
    manager->AddMessage(TwoBlockMessage(0x55));
    manager->SetAnnouncementSchedule(0, 0, 2, 10);  // first after 2 s, then every 10 s
    for (int i = 0; i < 24; ++i) {
        Speak(1000);
        Tick();
    }
    ASSERT_EQ(codec->frames.size(), 24U);
    // The schedule is looked at once a second: at 2.1 s the announcement is due, and the next two frames
    // carry it.
    EXPECT_EQ(codec->frames[20].samples, Constant(800, 1000));
    EXPECT_EQ(codec->frames[21].samples, Constant(800, 0x55));
    EXPECT_EQ(codec->frames[22].samples, Constant(800, 0x55));
    EXPECT_EQ(codec->frames[23].samples, Constant(800, 1000));
}

// The speaker is written ahead of what the microphone sends: the announcement plays to its end on both.
TEST_F(AudioManagerTest, TheFarEndHearsAConnectAnnouncementWholeThoughTheSpeakerPlayedItFirst) {
    Start();
    manager->AddMessage(MessageOfBlocks(0x44, 3));
    manager->AddLine(kLine);
    manager->SetCurrentLine(kLine);
    manager->SetLineState(kLine, CallState::Connected);
    for (int i = 0; i < 4; ++i) {
        Speak(1000);
        devices.DrainOutput();
        Tick();
    }
    ASSERT_EQ(codec->frames.size(), 4U);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(codec->frames[i].samples, Constant(800, 0x44)) << "frame " << i;
    EXPECT_EQ(codec->frames[3].samples, Constant(800, 1000));
    const auto played = Written();
    EXPECT_EQ(std::count(played.begin(), played.end(), std::int16_t{0x44}), 2400);
}

// The voice-message cache adds its messages again now and then: one that plays goes on to its end.
TEST_F(AudioManagerTest, AMessageAddedAgainWhileItPlaysGoesOnToItsEnd) {
    Start();
    const VoiceMessageRecord record = MessageOfBlocks(0x44, 3);
    manager->AddMessage(record);
    manager->AddLine(kLine);
    manager->SetCurrentLine(kLine);
    manager->SetLineState(kLine, CallState::Connected);
    Speak(1000);
    Tick();
    manager->AddMessage(record);
    for (int i = 0; i < 3; ++i) {
        Speak(1000);
        devices.DrainOutput();
        Tick();
    }
    ASSERT_EQ(codec->frames.size(), 4U);
    EXPECT_EQ(codec->frames[2].samples, Constant(800, 0x44));
    EXPECT_EQ(codec->frames[3].samples, Constant(800, 1000)) << "the microphone is heard again";

    // Dialling with the message added again: it is read anew, played, and the call then placed.
    manager->AddMessage(record);
    manager->SetLineState(kLine, CallState::DiallingBeforeInvite);
    for (int i = 0; i < 3; ++i) {
        Speak(1000);
        devices.DrainOutput();
        Tick();
    }
    EXPECT_EQ(Reports("OnLineAnnouncementDone | line 1"), 1U);
}

// Its file gone, a message that was chosen is as if none had been: the call waits for nothing.
TEST_F(AudioManagerTest, AMessageWhoseFileCannotBeReadLetsTheCallGoOn) {
    Start();
    VoiceMessageRecord record = TwoBlockMessage(0x10);
    record.path = CVsString("/no/such/message.vox");
    manager->AddMessage(record);
    manager->AddLine(kLine);
    manager->SetCurrentLine(kLine);
    manager->SetLineState(kLine, CallState::DiallingBeforeInvite);
    EXPECT_EQ(Reports("OnLineAnnouncementDone | line 1"), 1U);
}

// A device fuller than it said takes part of a block: the pass stops there, and the rest stays queued.
TEST_F(AudioManagerTest, ADeviceThatTakesOnlyPartOfABlockIsFilledNoFurther) {
    settings.numbers[std::string(kPanicFill)] = 0;
    StartCall();
    devices.output().writeRoom = 400;
    manager->PlayFrame(kLine, SampleBlock(Constant(2400, 5)));
    EXPECT_EQ(Written().size(), 400U);
    EXPECT_EQ(manager->QueuedSamples(kLine), 1600U);
    EXPECT_TRUE(manager->IsPhoneDeviceOpen()) << "a full device has not failed";
}

TEST_F(AudioManagerTest, TheLastLineClosesTheDeviceAtOnceOrAfterTheDelay) {
    StartCall();
    manager->RemoveLine(kLine);
    EXPECT_FALSE(manager->IsPhoneDeviceOpen());
    EXPECT_EQ(echo.frees, 1);

    settings.numbers["settings:DelayStopAudioInMilliseconds"] = 3000;
    manager->ReloadSettings();
    manager->AddLine(kLine);
    ASSERT_TRUE(manager->IsPhoneDeviceOpen());
    manager->RemoveLine(kLine);
    for (int i = 0; i < 29; ++i) Tick();
    EXPECT_TRUE(manager->IsPhoneDeviceOpen());
    Tick();  // 3000 ms idle
    EXPECT_FALSE(manager->IsPhoneDeviceOpen());
}

TEST_F(AudioManagerTest, CalibrationTakesThePeakAndIgnoresASuddenJump) {
    Start();
    manager->StartAudioTest(kAudioTestCalibration);
    ASSERT_TRUE(manager->IsPhoneDeviceOpen());
    EXPECT_EQ(Reports("ReportAudioError | u32 0"), 2U);  // the open, then the test's own report
    Speak(3000, 12);                                     // skipped
    Speak(400);
    Speak(450);
    Speak(2000);
    Speak(0, 47);
    Tick();
    EXPECT_EQ(ui->calibrations, std::vector<std::uint32_t>{472});
    EXPECT_EQ(manager->TestMode(), kAudioTestCalibrated);
    manager->StartAudioTest(kAudioTestStop);
    EXPECT_FALSE(manager->IsPhoneDeviceOpen());
}

TEST_F(AudioManagerTest, ADeviceThatTakesOnlyCdRateGetsItAndIsResampled) {
    devices.rates = {44100};
    settings.numbers[std::string(kPanicFill)] = 0;
    Start();
    manager->AddLine(kLine);
    EXPECT_EQ(devices.output().rate, 44100U);
    EXPECT_EQ(devices.input().rate, 44100U);
    manager->SetCurrentLine(kLine);
    manager->PlayFrame(kLine, SampleBlock(Constant(800, 1000)));
    // 100 ms at 44100 Hz; the converter holds back the last input sample.
    EXPECT_NEAR(static_cast<double>(Written().size()), 4410.0, 6.0);

    manager->SetLineState(kLine, CallState::Connected);
    // Three reads of 100 ms at 44100 Hz make a little under 300 ms at 8000 Hz: two whole frames.
    devices.input().samples = Constant(3 * 4410, 1000);
    Tick();
    ASSERT_EQ(codec->frames.size(), 2U);
    EXPECT_EQ(codec->frames[1].samples, Constant(800, 1000));
}

TEST_F(AudioManagerTest, ARingingLineOpensTheRingDeviceOnlyWhenItIsSeparate) {
    Start();
    manager->AddLine(kLine);
    manager->SetLineState(kLine, CallState::IncomingRinging);
    Tick();
    EXPECT_FALSE(manager->IsRingDeviceOpen());  // no ring device set

    settings.numbers["settings:RingAudioDeviceID"] = 1;
    manager->AddLine(LineId(2));
    manager->SetLineState(LineId(2), CallState::IncomingRinging);
    Tick(CAudioManager::kOpenRetryMs);
    ASSERT_TRUE(manager->IsRingDeviceOpen());
    ASSERT_EQ(devices.outputs.size(), 2U);
    EXPECT_EQ(devices.outputs[1]->deviceId, 1);
    EXPECT_FALSE(devices.outputs[1]->samples.empty());
    manager->SetLineState(kLine, CallState::Connected);
    manager->SetLineState(LineId(2), CallState::Connected);
    Tick();
    EXPECT_FALSE(manager->IsRingDeviceOpen());
}

TEST_F(AudioManagerTest, TheChosenRingToneRingsOnTheRingDeviceAndRepeats) {
    settings.numbers["settings:RingAudioDeviceID"] = 2;
    settings.numbers[std::string(kPanicFill)] = 0;
    settings.numbers["settings:PlayIdealBufferSamplesFill"] = 350;  // four blocks
    Start();
    const VoiceMessageRecord tone = TwoBlockMessage(0x123);
    manager->AddMessage(tone);
    settings.texts["parlo:RingTone"] = GuidToString(tone.id).substr(1, 36);  // without braces
    manager->AddLine(kLine);
    manager->SetLineState(kLine, CallState::IncomingRinging);
    Tick();
    ASSERT_TRUE(manager->IsRingDeviceOpen());
    EXPECT_EQ(devices.outputs[1]->samples, Constant(3200, 0x123));  // the message, twice over

    // A ring tone that names no stored message leaves the ring-back cadence.
    settings.texts["parlo:RingTone"] = "{00000000-0000-0000-0000-000000000001}";
    manager->SetLineState(kLine, CallState::IncomingWaiting);
    manager->SetLineState(kLine, CallState::IncomingRinging);
    devices.outputs[1]->consumed = devices.outputs[1]->samples.size();
    const std::size_t before = devices.outputs[1]->samples.size();
    Tick();
    const auto& rung = devices.outputs[1]->samples;
    ASSERT_GT(rung.size(), before);
    EXPECT_GT(*std::max_element(rung.begin() + static_cast<std::ptrdiff_t>(before), rung.end()), 10000);
}

TEST_F(AudioManagerTest, AnAnnouncementBeforeDiallingPlaysThroughAndIsReported) {
    Start();
    manager->AddLine(kLine);
    manager->SetCurrentLine(kLine);
    manager->SetLineState(kLine, CallState::DiallingBeforeInvite);
    EXPECT_EQ(Reports("OnLineAnnouncementDone | line 1"), 1U);  // none to play

    const VoiceMessageRecord record = TwoBlockMessage(0x10);
    manager->AddMessage(record);
    manager->SetLineState(kLine, CallState::Dialling);
    devices.DrainOutput();
    const std::size_t before = Written().size();
    manager->SetLineState(kLine, CallState::DiallingBeforeInvite);
    Speak(1000, 2);
    Tick();
    EXPECT_EQ(Reports("OnLineAnnouncementDone | line 1"), 2U);
    const auto written = Written();
    ASSERT_GE(written.size(), before + 1600);
    EXPECT_EQ(std::vector<std::int16_t>(written.begin() + static_cast<std::ptrdiff_t>(before),
                                        written.begin() + static_cast<std::ptrdiff_t>(before) + 1600),
              Constant(1600, 0x10));
}

}  // namespace
}  // namespace ringwell
