// The proxy through which other threads call the RTP manager: each call is queued to the RTP thread.
#pragma once

#include "components/rtp_manager_interface.h"
#include "components/thread_proxy.h"

namespace ringwell {

class RtpManagerProxy final : public ThreadProxy<IRtpManager> {
  public:
    using ThreadProxy::ThreadProxy;

    void StartSession(LineId line) override { Post(&IRtpManager::StartSession, line); }
    void StopSession(LineId line) override { Post(&IRtpManager::StopSession, line); }
    void OnCallState(LineId line, CallState state) override { Post(&IRtpManager::OnCallState, line, state); }
    void ReleaseLine(LineId line) override { Post(&IRtpManager::ReleaseLine, line); }
    void SendDtmf(LineId line, std::uint32_t eventCode) override {
        Post(&IRtpManager::SendDtmf, line, eventCode);
    }
    void SendVoice(LineId line, std::uint32_t timestamp, PayloadType payloadType, CVsBuffer payload,
                   bool marker) override {
        Post(&IRtpManager::SendVoice, line, timestamp, payloadType, std::move(payload), marker);
    }
    void SetPayloadTypes(LineId line, std::uint32_t sendPayloadType, PayloadType internalPayloadType,
                         std::uint32_t receivePayloadType) override {
        Post(&IRtpManager::SetPayloadTypes, line, sendPayloadType, internalPayloadType, receivePayloadType);
    }
    void SetCurrentCodec(LineId line, PayloadType payloadType) override {
        Post(&IRtpManager::SetCurrentCodec, line, payloadType);
    }
    void SetRemoteAddress(LineId line, Ipv4Endpoint remote) override {
        Post(&IRtpManager::SetRemoteAddress, line, remote);
    }
    void SetKeyText(LineId line, const CVsString& text) override {
        Post(&IRtpManager::SetKeyText, line, text);
    }
    void ReloadSettings() override { Post(&IRtpManager::ReloadSettings); }
    void SetNatType(FirewallType mode) override { Post(&IRtpManager::SetNatType, mode); }
    void SetDerivePortFlag(bool derive) override { Post(&IRtpManager::SetDerivePortFlag, derive); }
    void OnTunnelPort(LineId line, std::uint16_t port) override {
        Post(&IRtpManager::OnTunnelPort, line, port);
    }
    void OnTunnelDatagram(std::uint16_t channel, LineId line, Ipv4Address address, std::uint16_t port,
                          CVsBuffer datagram) override {
        Post(&IRtpManager::OnTunnelDatagram, channel, line, address, port, std::move(datagram));
    }
    void SetKeepAliveFloor(std::uint32_t bindingLifetimeMilliseconds) override {
        Post(&IRtpManager::SetKeepAliveFloor, bindingLifetimeMilliseconds);
    }
};

}  // namespace ringwell
