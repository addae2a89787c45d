// What the audio manager keeps for one call line: its state, its detectors and concealer, the far-end
// audio waiting to be played, its conference mixes and digits, and the announcement playing to it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "codecs/voice/voice_activity_detector.h"
#include "codecs/voice/voice_loss_concealer.h"
#include "components/call_state.h"
#include "components/line_id.h"
#include "core/text/guid.h"
#include "media/audio/digit_queue.h"
#include "media/audio/playout_queue.h"
#include "media/audio/tone_tables.h"
#include "media/audio/voice_message.h"

namespace ringwell {

// The concealer keeps 120 ms of history and is asked to fill gaps of up to 750 ms.
inline constexpr int kConcealerHistorySamples = 960;
inline constexpr int kConcealerLongestGap = 6000;

// A stored message playing to a line, to the speaker and to the far end at once. The speaker is written
// ahead of what the microphone sends, so each side reads on to its own end, and the announcement is over
// once both have.
struct LineAnnouncement {
    Guid message;
    MessageKind kind = MessageKind::AtStart;
    VoiceMessage::Samples samples;    // none while the message's file is still being read
    std::size_t speakerPosition = 0;  // block read next for the speaker
    std::size_t sendPosition = 0;     // block read next for the far end
    bool speakerDone = false;
    bool sendDone = false;

    [[nodiscard]] bool IsReady() const { return samples != nullptr; }
};

struct AudioLine {
    AudioLine(LineId lineId, CVoiceActivityDetector speaker, CVoiceActivityDetector microphone)
        : id(lineId), speakerDetector(speaker), microphoneDetector(microphone) {
        concealer.Init();
    }

    LineId id;
    CallState state = CallState::Idle;
    CVoiceActivityDetector speakerDetector;
    CVoiceActivityDetector microphoneDetector;
    CVoiceLossConcealer concealer{kConcealerHistorySamples, kConcealerLongestGap};
    PlayoutQueue playout;

    // Conference: this member's block of the mix being built, and the mixes of the others waiting to be
    // sent to it.
    std::array<std::int16_t, kAudioBlockSamples> conferenceBlock{};
    bool blockReady = false;
    bool inConference = false;
    std::deque<std::vector<std::int16_t>> conferenceOut;

    DigitQueue localDigits;   // played to the speaker
    DigitQueue inBandDigits;  // sent in place of the microphone
    std::uint32_t digitDiscardBudget = 0;

    // Silence held back since the last frame sent, and whether the line is in such a stretch.
    bool sendingSilence = true;
    std::uint32_t heldBackSamples = 0;

    std::optional<LineAnnouncement> announcement;
    bool connectAnnouncementChosen = false;
    std::uint32_t connectSoundKind = 0;
    std::uint64_t connectedAt = 0;
    std::uint64_t lastPeriodicAt = 0;
};

}  // namespace ringwell
