// A sound server of the test's own: PulseAudio with null sinks, "speaker" to play into and "microphone" to
// record from, and "peer" and "peer2" for further programs, reached through a socket in the test's folder.
// What a program played is recorded from its sink's monitor; what it should hear is played into the
// microphone sink, whose monitor is its source.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/support/child_process.h"

namespace ringwell::testing {

inline constexpr const char* kSpeakerSink = "speaker";
inline constexpr const char* kMicrophoneSink = "microphone";
inline constexpr const char* kPeerSink = "peer";
inline constexpr const char* kSecondPeerSink = "peer2";

class PulseServer {
  public:
    explicit PulseServer(const std::filesystem::path& folder);

    // Starts the server and waits for its socket; false with the reason in Failure().
    bool Start();
    [[nodiscard]] const std::string& Failure() const { return failure_; }
    // Kills the server, as a crash would: its clients lose it at once. Start brings a new one.
    void Kill();

    // The environment entries that lead a program's ALSA "default" device, or a PulseAudio client, to this
    // server, playing into the speaker and recording from the microphone.
    // With a sink named, the program plays into that one instead.
    [[nodiscard]] std::vector<std::string> ClientEnvironment(const std::string& sink = kSpeakerSink) const;

    // Starts recording what is played into the sink, as 8 kHz mono samples, until StopRecording(); each
    // sink has a recording of its own.
    bool StartRecording(const std::string& sink = kSpeakerSink);
    // Waits until the sink's recording holds the count of samples; false at the bound.
    bool WaitForRecorded(std::size_t samples, std::chrono::milliseconds bound,
                         const std::string& sink = kSpeakerSink);
    std::vector<std::int16_t> StopRecording(const std::string& sink = kSpeakerSink);

    // Plays the WAV file into the sink, once, in the background.
    bool Play(const std::filesystem::path& wav, const std::string& sink = kMicrophoneSink);

  private:
    std::filesystem::path folder_;
    std::string socket_;
    std::string failure_;
    std::unique_ptr<ChildProcess> process_;
    std::map<std::string, std::unique_ptr<ChildProcess>> recorders_;
    std::vector<std::unique_ptr<ChildProcess>> players_;
};

// Writes a WAV file of 8 kHz mono samples: a sine of the frequency for the seconds, at the amplitude.
bool WriteToneWav(const std::filesystem::path& file, double frequency, int seconds, int amplitude = 8000);

// The count of samples louder than the level.
std::size_t LoudSamples(const std::vector<std::int16_t>& samples, int level = 1000);

// The share of the samples' energy that lies in the frequencies (in Hz, at 8 kHz): near 1 for a tone made
// of them, near 0 for speech or another tone; 0 for silence.
double ToneShare(const std::vector<std::int16_t>& samples, std::initializer_list<double> frequencies);

// One stretch of a recording cut into pieces: whether the tone sounded in it, and for how many samples.
struct ToneRun {
    bool on = false;
    std::size_t samples = 0;
};
// Cuts the recording into pieces of the length, marks each as on when it is loud and the tone holds most
// of its energy, and joins neighbours of the same kind into runs.
std::vector<ToneRun> ToneRuns(const std::vector<std::int16_t>& samples,
                              std::initializer_list<double> frequencies, std::size_t piece = 200);

}  // namespace ringwell::testing
