// Stored voice messages: the announcements played on a schedule at start and on connecting, and the ring
// tone loaded from a message.
#include <algorithm>

#include "media/audio/audio_manager.h"

namespace ringwell {

void CAudioManager::SetAnnouncementSchedule(std::uint32_t oneInAtStart, std::uint32_t oneInAtConnect,
                                            std::uint32_t firstAfterSeconds, std::uint32_t everySeconds) {
    if (stopping_) return;
    oneInAtStart_ = oneInAtStart;
    oneInAtConnect_ = oneInAtConnect;
    firstAfterSeconds_ = firstAfterSeconds;
    everySeconds_ = everySeconds;
}

void CAudioManager::AddMessage(const VoiceMessageRecord& record) {
    if (stopping_) return;
    if (VoiceMessage* message = FindMessage(record.id)) {
        *message = VoiceMessage(record);
        return;
    }
    messages_.emplace_back(record);
}

void CAudioManager::SetLineAnnouncement(LineId line, std::uint32_t kind) {
    if (stopping_) return;
    // The connect sounds would come from the program's own resources, which hold none; the line then
    // hears comfort noise on connect, as without a kind.
    if (AudioLine* record = FindLine(line); record && (kind == 1 || kind == 2))
        record->connectSoundKind = kind;
}

VoiceMessage* CAudioManager::FindMessage(const Guid& id) {
    for (VoiceMessage& message : messages_)
        if (message.id() == id) return &message;
    return nullptr;
}

VoiceMessage* CAudioManager::ChooseMessage(MessageKind kind) {
    if (kind != MessageKind::Periodic) {
        const std::uint32_t oneIn = kind == MessageKind::AtStart ? oneInAtStart_ : oneInAtConnect_;
        if (Random() % std::max<std::uint32_t>(oneIn, 1) != 0) return nullptr;
    }
    std::uint64_t total = 0;
    for (const VoiceMessage& message : messages_)
        if (message.type() != VoiceMessage::kNeverDrawn && message.remaining(kind) != 0)
            total += static_cast<std::uint64_t>(message.weight()) + 1;
    if (total == 0) return nullptr;
    std::uint64_t draw = Random() % total;
    for (VoiceMessage& message : messages_) {
        if (message.type() == VoiceMessage::kNeverDrawn || message.remaining(kind) == 0) continue;
        const std::uint64_t share = static_cast<std::uint64_t>(message.weight()) + 1;
        if (draw < share) return &message;
        draw -= share;
    }
    return nullptr;
}

bool CAudioManager::StartAnnouncement(AudioLine& line, MessageKind kind) {
    VoiceMessage* message = ChooseMessage(kind);
    if (!message) return false;
    line.announcement =
        LineAnnouncement{.message = message->id(), .kind = kind, .samples = message->samples()};
    if (!message->IsLoaded()) ReadMessage(*message);
    return true;
}

bool CAudioManager::NextAnnouncementBlock(AudioLine& line, AnnouncementSide side,
                                          std::span<std::int16_t> out) {
    if (!line.announcement || !line.announcement->IsReady()) return false;
    LineAnnouncement& playing = *line.announcement;
    const bool speaker = side == AnnouncementSide::Speaker;
    bool& done = speaker ? playing.speakerDone : playing.sendDone;
    if (done) return false;
    if (ReadMessageBlock(playing.samples, speaker ? playing.speakerPosition : playing.sendPosition, out)) {
        done = true;
        if (playing.speakerDone && playing.sendDone) FinishAnnouncement(line);
    }
    return true;
}

void CAudioManager::FinishAnnouncement(AudioLine& line) {
    line.announcement.reset();
    if (line.state == CallState::DiallingBeforeInvite && sip_) sip_->OnLineAnnouncementDone(line.id);
}

void CAudioManager::ReadMessage(const VoiceMessage& message) {
    if (std::find(reading_.begin(), reading_.end(), message.id()) != reading_.end()) return;
    reading_.push_back(message.id());
    RunAside([this, id = message.id(), path = message.path()] {
        VoiceMessage::Samples samples = VoiceMessage::ReadFile(path.view());
        return [this, id, path, samples = std::move(samples)] { OnMessageRead(id, path, samples); };
    });
}

void CAudioManager::OnMessageRead(const Guid& id, const CVsString& path,
                                  const VoiceMessage::Samples& samples) {
    std::erase(reading_, id);
    if (stopping_) return;
    VoiceMessage* message = FindMessage(id);
    if (message && message->path() != path) {
        // The record was replaced meanwhile by one of another file: that file is what plays.
        ReadMessage(*message);
        return;
    }
    if (message && !message->IsLoaded()) message->SetSamples(samples);
    for (auto& line : lines_) {
        if (!line->announcement || line->announcement->message != id || line->announcement->IsReady())
            continue;
        // A message that could not be read is as if none had been chosen.
        if (samples) {
            line->announcement->samples = samples;
        } else {
            FinishAnnouncement(*line);
        }
    }
    if (ringTone_ == id && !ringToneSamples_) {
        ringToneSamples_ = samples;
        if (!samples) ringTone_.reset();
    }
}

void CAudioManager::LoadRingTone() {
    const std::optional<Guid> id = ParseMessageId(settings_.GetText("parlo:RingTone", "").view());
    VoiceMessage* message = id ? FindMessage(*id) : nullptr;
    if (!message) {
        ringTone_.reset();
        ringToneSamples_.reset();
        return;
    }
    if (ringTone_ != id) {
        phone_.ringTonePosition = 0;
        ring_.ringTonePosition = 0;
        ringToneSamples_.reset();
    }
    ringTone_ = id;
    // The same tone goes on with what it played while a record that replaced its own is read again.
    if (message->IsLoaded()) {
        ringToneSamples_ = message->samples();
    } else {
        ReadMessage(*message);
    }
}

void CAudioManager::RunAnnouncementSchedule() {
    if (firstAfterSeconds_ == 0 || everySeconds_ == 0) return;
    const std::uint64_t now = Now();
    const std::uint64_t period = static_cast<std::uint64_t>(everySeconds_) * 1000;
    if (lastPeriodicAt_ != 0 && now - lastPeriodicAt_ < period) return;
    AudioLine* line = FindLine(current_);
    if (!line || line->connectedAt == 0) return;
    const std::uint64_t due = line->lastPeriodicAt == 0
                                  ? line->connectedAt + static_cast<std::uint64_t>(firstAfterSeconds_) * 1000
                                  : line->lastPeriodicAt + period;
    if (now < due) return;
    line->lastPeriodicAt = now;
    lastPeriodicAt_ = now;
    if (!line->announcement) StartAnnouncement(*line, MessageKind::Periodic);
}

}  // namespace ringwell
