// What the RTP tests share: a settings table, sockets whose fate the test decides, a stream sink that
// keeps what it was given, and builders of received datagrams.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "media/rtp/rtp_packet.h"
#include "media/rtp/rtp_stream.h"
#include "media/rtp/rtp_transport.h"
#include "settings/settings_reader.h"

namespace ringwell::testing {

using Bytes = std::vector<std::uint8_t>;

class TableSettings final : public ISettingsReader {
  public:
    CVsString GetSetting(std::string_view key, std::string_view def) const override {
        const auto it = values.find(std::string(key));
        return it == values.end() ? CVsString(def) : CVsString(it->second);
    }
    std::int32_t GetSettingInt(std::string_view key, std::int32_t def) const override {
        const auto it = values.find(std::string(key));
        return it == values.end() ? def : static_cast<std::int32_t>(std::stoll(it->second));
    }
    std::map<std::string, std::string> values;
};

class FakeTransport final : public IRtpTransport {
  public:
    struct Opened {
        std::uint32_t id;
        std::uint16_t port;
    };
    struct Sent {
        std::uint32_t socket;
        CVsInetAddress destination;
        Bytes data;
    };
    std::uint32_t Open(const CVsInetAddress& local) override {
        opened.push_back({++lastId, local.GetPort()});
        return lastId;
    }
    void Send(std::uint32_t socket, const CVsInetAddress& destination, Bytes data) override {
        sent.push_back({socket, destination, std::move(data)});
    }
    void Close(std::uint32_t socket, std::uint32_t) override { closed.push_back(socket); }

    std::vector<Opened> opened;
    std::vector<Sent> sent;
    std::vector<std::uint32_t> closed;
    std::uint32_t lastId = 0;
};

class RecordingStreamSink final : public IRtpStreamSink {
  public:
    struct Delivered {
        PayloadType codec;
        std::uint32_t timestamp;
        Bytes payload;
    };
    void DeliverPayload(LineId, PayloadType codec, std::uint32_t timestamp,
                        std::span<const std::uint8_t> payload) override {
        delivered.push_back({codec, timestamp, Bytes(payload.begin(), payload.end())});
    }
    void SendRtp(LineId, Bytes datagram) override { rtp.push_back(std::move(datagram)); }
    void SendRtcp(LineId, Bytes datagram) override { rtcp.push_back(std::move(datagram)); }
    void EncryptionStateChanged(LineId, std::uint32_t state) override { engagement.push_back(state); }
    std::uint32_t GetEncryptionSetting() const override { return 5; }

    // The sequence numbers of the delivered payloads, read back from their first byte.
    [[nodiscard]] std::vector<int> DeliveredMarks() const {
        std::vector<int> marks;
        for (const auto& d : delivered) marks.push_back(d.payload.empty() ? -1 : d.payload[0]);
        return marks;
    }

    std::vector<Delivered> delivered;
    std::vector<Bytes> rtp;
    std::vector<Bytes> rtcp;
    std::vector<std::uint32_t> engagement;
};

// A received voice packet whose one-byte payload is the low byte of its sequence number.
inline Bytes VoicePacket(std::uint16_t sequence, std::uint8_t payloadType = 0,
                         std::uint32_t ssrc = 0x11223344, std::uint32_t timestamp = 0, bool marker = false) {
    const std::uint8_t payload[] = {static_cast<std::uint8_t>(sequence)};
    return BuildRtpPacket(marker, payloadType, sequence, timestamp == 0 ? sequence * 160U : timestamp, ssrc,
                          payload);
}

inline std::uint16_t ReadU16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>((b.at(at) << 8) | b.at(at + 1));
}
inline std::uint32_t ReadU32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{ReadU16(b, at)} << 16) | ReadU16(b, at + 2);
}

}  // namespace ringwell::testing
