#include "media/rtp/rtp_stream.h"

#include <algorithm>

#include "core/system/vs_random.h"
#include "core/time/calendar_time.h"
#include "media/rtp/rtcp_report.h"
#include "media/rtp/rtp_packet.h"

namespace ringwell {
namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFF;
constexpr std::uint32_t kSamplesPerMillisecond = kRtpClockRate / 1000;

}  // namespace

CRtpStream::CRtpStream(IRtpStreamSink* sink, LineId channel, RtpStreamSettings settings,
                       RtpStreamEnvironment environment)
    : sink_(sink),
      channel_(channel),
      settings_(settings),
      environment_(std::move(environment)),
      buffer_(settings.holdMs) {
    if (!environment_.random) environment_.random = [] { return VsRandomRange(kAllOnes, 0); };
    if (!environment_.wallClock)
        environment_.wallClock = [] { return SystemTimeToTimestamp(VsGetSystemTime(false)); };
    if (!environment_.dtmfSamplesPerFrame) environment_.dtmfSamplesPerFrame = [](PayloadType) { return 0U; };
    if (!environment_.cnameAddress) environment_.cnameAddress = [] { return 0U; };
}

void CRtpStream::Reset() {
    active_ = false;
    ssrc_ = 0;
    remoteSsrc_ = 0;
    timestampOffset_ = 0;
    timestampBase_ = 0;
    timestampBaseTick_ = 0;
    sequence_ = 0;
    receivedCount_ = 0;
    packetsSent_ = 0;
    octetsSent_ = 0;
    reportsSent_ = 0;
    lastSendTick_ = 0;
    lastReportTick_ = 0;
    lastSourceDescriptionTick_ = 0;
    reception_.Reset();
    buffer_.Restart();
}

void CRtpStream::Start(std::uint64_t now) {
    Reset();
    active_ = true;
    lastSendTick_ = now;
    timestampBaseTick_ = now;
    // Four draws, the first giving the most significant byte. An SSRC of 0 means "not started", so a draw
    // of all zeros is drawn again.
    do {
        ssrc_ = 0;
        for (int i = 0; i < 4; ++i) ssrc_ = (ssrc_ << 8) | (environment_.random() & 0xFFU);
    } while (ssrc_ == 0);
}

void CRtpStream::SetPayloadTypes(std::uint32_t sendPayloadType, PayloadType codec,
                                 std::uint32_t receivePayloadType) {
    sendMap_[codec] = sendPayloadType;
    receiveMap_[receivePayloadType] = codec;
}

std::optional<std::uint8_t> CRtpStream::SendPayloadType(PayloadType codec) const {
    const auto found = sendMap_.find(codec);
    if (found == sendMap_.end() || found->second == kAllOnes) return std::nullopt;
    return static_cast<std::uint8_t>(found->second & kRtpPayloadTypeMask);
}

void CRtpStream::Send(std::vector<std::uint8_t> datagram, std::uint64_t now) {
    lastSendTick_ = now;
    sink_->SendRtp(channel_, std::move(datagram));
}

void CRtpStream::SendVoice(PayloadType codec, std::uint32_t timestamp, std::span<const std::uint8_t> payload,
                           bool marker, std::uint64_t now) {
    const auto payloadType = SendPayloadType(codec);
    if (!payloadType || !sink_ || ssrc_ == 0 || payload.empty()) return;
    ++sequence_;
    Send(BuildRtpPacket(marker, *payloadType, sequence_, timestamp + timestampOffset_, ssrc_, payload), now);
    ++packetsSent_;
    octetsSent_ += static_cast<std::uint32_t>(payload.size());
    if (timestamp >= timestampBase_) {
        timestampBase_ = timestamp;
        timestampBaseTick_ = now;
    }
}

std::uint32_t CRtpStream::ClockAt(std::uint64_t now) const {
    const auto elapsed = now > timestampBaseTick_ ? now - timestampBaseTick_ : 0;
    return timestampBase_ + timestampOffset_ + static_cast<std::uint32_t>(elapsed * kSamplesPerMillisecond);
}

void CRtpStream::SendTelephoneEvent(std::uint8_t eventCode, std::uint64_t now) {
    const auto payloadType = SendPayloadType(PayloadType::TelephoneEvent);
    if (ssrc_ == 0 || !sink_ || !payloadType) return;
    std::uint32_t step =
        currentCodec_ == PayloadType::None ? 0 : environment_.dtmfSamplesPerFrame(currentCodec_);
    if (step == 0) step = kDefaultDtmfStep;

    const std::uint32_t eventTimestamp = ClockAt(now);
    for (std::uint32_t k = 1;; ++k) {
        const std::uint32_t total = k * step;
        const bool last = total >= kTelephoneEventLength;
        // Each packet's step moves the stream's clock on, the last one's too: the next digit, or the
        // speech after this one, starts where this event ends and never overlaps it.
        timestampOffset_ += step;
        ++sequence_;
        const auto payload = BuildTelephoneEventPayload(eventCode, last, static_cast<std::uint16_t>(total));
        Send(BuildRtpPacket(k == 1, *payloadType, sequence_, eventTimestamp, ssrc_, payload), now);
        if (last) {
            // The end goes out three times, as receivers expect: one lost packet must not leave the key
            // held down, and some receivers act on an end only once another packet of the event follows.
            for (int again = 0; again < 2; ++again) {
                ++sequence_;
                Send(BuildRtpPacket(false, *payloadType, sequence_, eventTimestamp, ssrc_, payload), now);
            }
            break;
        }
    }
}

void CRtpStream::Receive(std::span<const std::uint8_t> datagram, std::uint64_t now) {
    if (!sink_ || !active_) return;
    const auto packet = ParseRtp(datagram);
    if (!packet || packet->payload.empty()) return;
    const auto codec = receiveMap_.find(packet->payloadType);
    if (codec == receiveMap_.end()) return;

    if (packet->ssrc != remoteSsrc_) {
        // Another source: its numbers, clock and figures start afresh, and nothing of the old one is held.
        remoteSsrc_ = packet->ssrc;
        buffer_.Restart();
        reception_.Reset();
    }
    ++receivedCount_;
    reception_.OnPacket(packet->sequence, packet->timestamp,
                        static_cast<std::uint32_t>(now * kSamplesPerMillisecond));

    HeldPayload held;
    held.marker = packet->marker;
    held.sequence = packet->sequence;
    held.timestamp = packet->timestamp;
    held.codec = codec->second;
    held.payload.assign(packet->payload.begin(), packet->payload.end());
    buffer_.Receive(std::move(held), now, [this](const HeldPayload& p) {
        sink_->DeliverPayload(channel_, p.codec, p.timestamp, p.payload);
    });
}

void CRtpStream::Tick(std::uint64_t now) {
    if (!sink_ || !active_) return;
    buffer_.Release(now, [this](const HeldPayload& p) {
        sink_->DeliverPayload(channel_, p.codec, p.timestamp, p.payload);
    });
    if (ssrc_ == 0) return;
    const bool keepAlives =
        settings_.keepAliveEnabled && settings_.keepAlivePayloadType != kNoKeepAlivePayloadType;
    if (keepAlives && lastSendTick_ + settings_.keepAliveIntervalMs < now) {
        SendKeepAlive(now);
        return;
    }
    if (lastReportTick_ + kReportIntervalMs < now) {
        lastReportTick_ = now;
        SendReport(false, now);
        return;
    }
    if (lastSourceDescriptionTick_ + kSourceDescriptionIntervalMs < now) {
        lastSourceDescriptionTick_ = now;
        SendReport(true, now);
    }
}

void CRtpStream::SendKeepAlive(std::uint64_t now) {
    ++sequence_;
    Send(BuildKeepAlive(static_cast<std::uint8_t>(settings_.keepAlivePayloadType & kRtpPayloadTypeMask),
                        sequence_),
         now);
}

void CRtpStream::SendReport(bool withSourceDescription, std::uint64_t now) {
    RtcpReportFields fields;
    fields.ssrc = ssrc_;
    fields.wallClock = environment_.wallClock();
    fields.rtpTimestamp = ClockAt(now);
    fields.packetsSent = packetsSent_;
    fields.octetsSent = octetsSent_;
    fields.sequenceSent = sequence_;
    fields.remoteSsrc = remoteSsrc_;
    if (reception_.HasReceived()) {
        fields.fractionLost = reception_.TakeFractionLost();
        fields.cumulativeLost = reception_.CumulativeLost();
        fields.extendedHighest = reception_.ExtendedHighest();
        fields.jitter = reception_.Jitter();
    }
    std::optional<CVsString> cname;
    if (withSourceDescription) cname = RtcpCname(environment_.cnameAddress());
    ++reportsSent_;
    sink_->SendRtcp(channel_, BuildRtcpReport(fields, cname));
}

}  // namespace ringwell
