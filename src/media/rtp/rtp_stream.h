// The media stream of one line: it numbers and sends the outgoing RTP packets (voice, telephone events,
// keep-alives), checks and orders the incoming ones, and sends the RTCP reports. It runs on the RTP thread
// and reaches the network and the codecs only through its sink.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "components/line_id.h"
#include "components/payload_type.h"
#include "core/text/vs_string.h"
#include "core/time/ntp_timestamp.h"
#include "media/rtp/jitter_buffer.h"
#include "media/rtp/reception_stats.h"

namespace ringwell {

// Where a stream's packets and payloads go: the RTP manager.
class IRtpStreamSink {
  public:
    // The payload is lent for the call: a sink that keeps it copies it.
    virtual void DeliverPayload(LineId line, PayloadType codec, std::uint32_t timestamp,
                                std::span<const std::uint8_t> payload) = 0;
    virtual void SendRtp(LineId line, std::vector<std::uint8_t> datagram) = 0;
    virtual void SendRtcp(LineId line, std::vector<std::uint8_t> datagram) = 0;
    virtual void EncryptionStateChanged(LineId line, std::uint32_t state) = 0;
    [[nodiscard]] virtual std::uint32_t GetEncryptionSetting() const = 0;

  protected:
    ~IRtpStreamSink() = default;
};

inline constexpr std::uint32_t kNoKeepAlivePayloadType = 0xFFFFFFFF;

struct RtpStreamSettings {
    static constexpr std::uint32_t kDefaultKeepAliveIntervalMs = 10000;
    static constexpr std::uint32_t kDefaultKeepAlivePayloadType = 13;

    std::uint32_t holdMs = JitterBuffer::kDefaultHoldMs;
    bool keepAliveEnabled = true;
    std::uint32_t keepAliveIntervalMs = kDefaultKeepAliveIntervalMs;
    // kNoKeepAlivePayloadType sends none.
    std::uint32_t keepAlivePayloadType = kDefaultKeepAlivePayloadType;
};

// What a stream asks of the phone; every member has the phone's own behaviour when left empty.
struct RtpStreamEnvironment {
    // A random number below the bound: the SSRC is drawn from it a byte at a time.
    std::function<std::uint32_t()> random;
    std::function<Timestamp()> wallClock;
    // The "DTMFSamplesPerFrame" of a codec, 0 when it has none.
    std::function<std::uint32_t(PayloadType)> dtmfSamplesPerFrame;
    // The address that the CNAME names, host order.
    std::function<std::uint32_t()> cnameAddress;
};

class CRtpStream {
  public:
    static constexpr std::uint32_t kReportIntervalMs = 5000;
    static constexpr std::uint32_t kSourceDescriptionIntervalMs = 14000;
    static constexpr std::uint32_t kDefaultDtmfStep = 160;
    // A telephone event lasts until its running duration reaches this many samples.
    static constexpr std::uint32_t kTelephoneEventLength = 800;

    CRtpStream(IRtpStreamSink* sink, LineId channel, RtpStreamSettings settings,
               RtpStreamEnvironment environment);

    void Start(std::uint64_t now);
    void Reset();
    void SendVoice(PayloadType codec, std::uint32_t timestamp, std::span<const std::uint8_t> payload,
                   bool marker, std::uint64_t now);
    void SendTelephoneEvent(std::uint8_t eventCode, std::uint64_t now);
    void SetPayloadTypes(std::uint32_t sendPayloadType, PayloadType codec, std::uint32_t receivePayloadType);
    void SetCurrentCodec(PayloadType codec) { currentCodec_ = codec; }
    void Receive(std::span<const std::uint8_t> datagram, std::uint64_t now);
    void Tick(std::uint64_t now);
    void SetKeepAliveInterval(std::uint32_t milliseconds) { settings_.keepAliveIntervalMs = milliseconds; }

    [[nodiscard]] bool IsActive() const { return active_; }
    [[nodiscard]] std::uint32_t Ssrc() const { return ssrc_; }
    [[nodiscard]] std::uint32_t RemoteSsrc() const { return remoteSsrc_; }
    [[nodiscard]] std::uint32_t TimestampOffset() const { return timestampOffset_; }
    [[nodiscard]] std::uint16_t SequenceCounter() const { return sequence_; }
    [[nodiscard]] std::uint32_t ReceivedCount() const { return receivedCount_; }
    [[nodiscard]] std::uint32_t PacketsSent() const { return packetsSent_; }
    [[nodiscard]] std::uint32_t OctetsSent() const { return octetsSent_; }
    [[nodiscard]] std::uint32_t ReportsSent() const { return reportsSent_; }
    [[nodiscard]] const ReceptionStats& Reception() const { return reception_; }
    [[nodiscard]] const JitterBuffer& Buffer() const { return buffer_; }
    [[nodiscard]] const RtpStreamSettings& Settings() const { return settings_; }
    // No cipher is applied to the media of a stream: what it sends and takes is plain RTP.
    [[nodiscard]] bool IsEncrypted() const { return false; }

  private:
    void Send(std::vector<std::uint8_t> datagram, std::uint64_t now);
    void SendKeepAlive(std::uint64_t now);
    void SendReport(bool withSourceDescription, std::uint64_t now);
    // Where the stream's clock stands at a tick: the newest voice timestamp sent, moved on by the time since
    // it went out. Events and reports sent in a silence so carry the present, not the moment speech stopped.
    [[nodiscard]] std::uint32_t ClockAt(std::uint64_t now) const;
    [[nodiscard]] std::optional<std::uint8_t> SendPayloadType(PayloadType codec) const;

    IRtpStreamSink* sink_;
    LineId channel_;
    RtpStreamSettings settings_;
    RtpStreamEnvironment environment_;

    bool active_ = false;
    std::uint32_t ssrc_ = 0;
    std::uint32_t remoteSsrc_ = 0;
    std::uint32_t timestampOffset_ = 0;
    std::uint32_t timestampBase_ = 0;
    std::uint64_t timestampBaseTick_ = 0;
    std::uint16_t sequence_ = 0;
    std::uint32_t receivedCount_ = 0;
    std::uint32_t packetsSent_ = 0;
    std::uint32_t octetsSent_ = 0;
    std::uint32_t reportsSent_ = 0;
    std::uint64_t lastSendTick_ = 0;
    std::uint64_t lastReportTick_ = 0;
    std::uint64_t lastSourceDescriptionTick_ = 0;
    PayloadType currentCodec_ = PayloadType::None;
    std::unordered_map<std::uint32_t, PayloadType> receiveMap_;
    std::unordered_map<PayloadType, std::uint32_t> sendMap_;
    ReceptionStats reception_;
    JitterBuffer buffer_;
};

}  // namespace ringwell
