// The phone program as it runs, with a stored voice message added to its audio manager over and over,
// as the voice-message cache adds its items again now and then, only much more often.
//   RINGWELL_TEST_MESSAGE      the message's sound file: raw 16-bit samples, played at connect
//   RINGWELL_TEST_ADD_UNTIL    adding ends once this file exists; the phone then says so on standard error
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

#include "app/tav_application.h"
#include "components/audio_manager_interface.h"
#include "components/manager_names.h"
#include "core/thread/work_dispatcher.h"
#include "platform/signals.h"

namespace {

using namespace ringwell;

constexpr auto kAddEvery = std::chrono::milliseconds(250);
constexpr auto kFindBound = std::chrono::seconds(30);

void Say(std::string_view text) {
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text.data(), text.size());
}

void AddAgainAndAgain(const std::filesystem::path& message, const std::filesystem::path& until) {
    VoiceMessageRecord record;
    record.id = Guid::FromFields(0x5EED, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10});
    record.values = {0, 0, 1, 1, 1};  // drawn at random, at every kind of play
    record.path = CVsString(message.string());
    // The audio manager is published once the managers are made and bound.
    ComponentPtr<IAudioManager> audio;
    for (auto waited = std::chrono::milliseconds(0); !audio && waited < kFindBound; waited += kAddEvery) {
        if (auto* found = VsGetWorkDispatcher().FindNamedTargetAs<IAudioManager>(kAudioManagerName))
            audio = ComponentPtr<IAudioManager>(found);
        else
            std::this_thread::sleep_for(kAddEvery);
    }
    if (!audio) return;
    while (!std::filesystem::exists(until)) {
        audio->AddMessage(record);
        std::this_thread::sleep_for(kAddEvery);
    }
    audio.reset();
    Say("The message is added no more\n");
}

}  // namespace

int main(int argc, char** argv) {
    platform::TerminationSignals::BlockInThisThread();
    const char* message = std::getenv("RINGWELL_TEST_MESSAGE");
    const char* until = std::getenv("RINGWELL_TEST_ADD_UNTIL");
    std::thread adder;
    if (message && until) adder = std::thread(AddAgainAndAgain, message, until);
    const int code = RunProgram(argc, argv);
    if (adder.joinable()) adder.join();
    return code;
}
