#include "nat/stun/stun_client.h"

#include <algorithm>

#include "core/text/ascii.h"

namespace ringwell {
namespace {

constexpr std::string_view kWebAddressPhrase = "Your ip is ";

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpaceAscii(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpaceAscii(text.back())) text.remove_suffix(1);
    return text;
}

bool InRange(StunState s, StunState low, StunState high) {
    return static_cast<std::uint32_t>(s) >= static_cast<std::uint32_t>(low) &&
           static_cast<std::uint32_t>(s) <= static_cast<std::uint32_t>(high);
}

// Where each state sends its request and what it asks the server to change.
struct Request {
    enum class To { Server, AlternateIpServerPort, AlternateAddress, ServerIpAlternatePort } to;
    bool changeIp = false;
    bool changePort = false;
};

Request RequestOf(StunState state) {
    using To = Request::To;
    switch (state) {
        case StunState::OpenChangedBoth:
        case StunState::NatChangedBoth:
        case StunState::NatSinglePortChangedBoth:
        case StunState::OpenSinglePortChangedBoth:
            return {To::Server, true, true};
        case StunState::OpenAlternateIp:
        case StunState::NatAlternateIp:
            return {To::AlternateIpServerPort};
        case StunState::OpenAlternateAddress:
        case StunState::NatAlternateAddress:
            return {To::AlternateAddress};
        case StunState::NatChangedPort:
            return {To::Server, false, true};
        case StunState::NatAlternatePort:
        case StunState::OpenAlternatePort:
            return {To::ServerIpAlternatePort};
        case StunState::LifetimeProbe:
            return {To::AlternateIpServerPort, true, false};
        default:
            return {To::Server};
    }
}

// What an answer leads to: a state to go on with, or a type to report.
struct Outcome {
    std::optional<StunState> next;
    std::optional<FirewallType> result;
};
Outcome Go(StunState s) { return {s, std::nullopt}; }
Outcome Result(FirewallType t) { return {std::nullopt, t}; }

// The answer table of the tests after the first: same mapping, other mapping.
Outcome AnswerOutcome(StunState state, bool sameMapping) {
    using S = StunState;
    using F = FirewallType;
    switch (state) {
        case S::OpenChangedBoth:
            return sameMapping ? Go(S::OpenAlternateAddress) : Result(F::SymmetricFirewall);
        case S::OpenAlternateIp:
            return sameMapping ? Result(F::RestrictedFirewall) : Result(F::SymmetricFirewall);
        case S::OpenAlternateAddress:
            return sameMapping ? Result(F::OpenIp) : Result(F::SymmetricFirewall);
        case S::NatChangedBoth:
            return sameMapping ? Go(S::NatAlternateAddress) : Result(F::SymmetricNat);
        case S::NatAlternateIp:
            return sameMapping ? Go(S::NatChangedPort) : Result(F::SymmetricNat);
        case S::NatAlternateAddress:
            return sameMapping ? Result(F::FullConeNat) : Result(F::SymmetricNat);
        case S::NatChangedPort:
            return sameMapping ? Result(F::RestrictedConeNat) : Result(F::SymmetricNat);
        case S::NatAlternatePort:
            return sameMapping ? Go(S::NatSinglePortChangedBoth) : Result(F::SymmetricNat);
        case S::OpenAlternatePort:
            return sameMapping ? Go(S::OpenSinglePortChangedBoth) : Result(F::SymmetricFirewall);
        case S::NatSinglePortChangedBoth:
            return sameMapping ? Result(F::SingleMappedPortSymmetricNat) : Result(F::SymmetricNat);
        case S::OpenSinglePortChangedBoth:
            return sameMapping ? Result(F::SingleMappedPortSymmetricFirewall) : Result(F::SymmetricFirewall);
        default:
            return {};
    }
}

// The time-out table; the first answer, the keep-alive and the lifetime probe are handled apart.
Outcome TimeoutOutcome(StunState state) {
    using S = StunState;
    using F = FirewallType;
    switch (state) {
        case S::OpenChangedBoth:
            return Go(S::OpenAlternateIp);
        case S::OpenAlternateIp:
        case S::OpenAlternateAddress:
        case S::NatAlternateIp:
        case S::NatAlternateAddress:
            return Result(F::Blocked);
        case S::NatChangedBoth:
            return Go(S::NatAlternateIp);
        case S::NatChangedPort:
            return Result(F::PortRestrictedConeNat);
        case S::NatAlternatePort:
            return Result(F::SymmetricNat);
        case S::OpenAlternatePort:
            return Result(F::SymmetricFirewall);
        case S::NatSinglePortChangedBoth:
            return Result(F::PortRestrictedSingleMappedPortSymmetricNat);
        case S::OpenSinglePortChangedBoth:
            return Result(F::PortRestrictedSingleMappedPortSymmetricFirewall);
        default:
            return {};
    }
}

}  // namespace

std::optional<std::uint32_t> ParseWebDiscoveryReply(std::string_view reply) {
    const std::size_t phrase = reply.find(kWebAddressPhrase);
    if (phrase == std::string_view::npos) return ParseDottedAddress(Trim(reply));
    std::string_view rest = reply.substr(phrase + kWebAddressPhrase.size());
    while (!rest.empty() && IsSpaceAscii(rest.front())) rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && (IsDigitAscii(rest[end]) || rest[end] == '.')) ++end;
    return ParseDottedAddress(rest.substr(0, end));
}

std::uint64_t NextBindingInterval(std::uint64_t interval) {
    constexpr std::uint64_t kCap = 4233600000;
    std::uint64_t step = 86400000;
    if (interval < 60000)
        step = 15000;
    else if (interval < 300000)
        step = 30000;
    else if (interval < 600000)
        step = 60000;
    else if (interval < 1800000)
        step = 300000;
    else if (interval < 86400000)
        step = 1800000;
    return std::min(interval + step, kCap);
}

void CStunClient::LoadStunSettings(const StunSettings& settings) {
    const bool changed = !settingsLoaded_ ||
                         !settings.primaryServer.EqualsNoCase(settings_.primaryServer.view()) ||
                         !settings.secondaryServer.EqualsNoCase(settings_.secondaryServer.view()) ||
                         !settings.defaultHost.EqualsNoCase(settings_.defaultHost.view()) ||
                         settings.forcedType != settings_.forcedType;
    settings_ = settings;
    settingsLoaded_ = true;
    keepAliveInterval_ = settings.keepAliveMs;
    if (!changed) return;
    servers_.clear();
    serverIndex_ = 0;
    LookupServers();
}

void CStunClient::LookupServers() {
    // The answer of an earlier look-up, for names replaced since, is dropped by the new ticket.
    network_.LookupServers(settings_.ServerNames(),
                           lookup_.Issue([this](const AddressList& servers) { servers_ = servers; }));
}

void CStunClient::StartDetection() {
    // A look-up that failed once, at start or after a change, is not the last word.
    if (servers_.empty() && !lookup_.Pending()) LookupServers();
    state_ = StunState::FirstAnswer;
    serverIndex_ = 0;
    retries_ = 0;
    lastSend_ = 0;
    accepted_.clear();
    public_.Clear();
    alternate_.Clear();
    singleAddressMapping_.Clear();
    pendingWebResult_.reset();
    owner_.SetTimerInterval(kDetectionTickMs);
}

void CStunClient::GoToState(StunState state, std::uint64_t now) {
    state_ = state;
    retries_ = 0;
    lastSend_ = 0;
    transactionId_ = NewStunTransactionId();
    SendStunRequest(now);
}

FirewallType CStunClient::ForcedOr(FirewallType type) const { return settings_.forcedType.value_or(type); }

void CStunClient::Accept(const CVsInetAddress& source) {
    if (!IsAcceptedSource(source)) accepted_.push_back(source);
}

bool CStunClient::IsAcceptedSource(const CVsInetAddress& source) const {
    return std::any_of(accepted_.begin(), accepted_.end(),
                       [&source](const CVsInetAddress& a) { return a.Equals(source); });
}

void CStunClient::SendStunRequest(std::uint64_t now) {
    if (state_ == StunState::Idle) return;
    if (pendingWebResult_) {
        if (now - webRequestTime_ >= kWebDiscoveryWaitMs) OnWebDiscoveryReply(CVsString(), now);
        return;
    }
    // Looking up servers: nothing is sent or timed out until they are known.
    if (lookup_.Pending()) return;
    if (state_ == StunState::Waiting) {
        if (now >= lastKeepAliveRequest_ + keepAliveInterval_) {
            owner_.SetTimerInterval(kDetectionTickMs);
            GoToState(StunState::LifetimeProbe, now);
        }
        return;
    }
    if (lastSend_ != 0 && now < lastSend_ + settings_.resendMs) return;
    lastSend_ = now;
    if (retries_ == 0) transactionId_ = NewStunTransactionId();
    if (retries_ >= settings_.maxSends) {
        OnTimeout(now);
        return;
    }
    if (serverIndex_ >= servers_.size()) {
        if (InRange(state_, StunState::KeepAlive, StunState::LifetimeProbe)) {
            ++retries_;
            return;
        }
        ReportWithWebDiscovery(ForcedOr(FirewallType::NotDiscovered), now);
        return;
    }
    const CVsInetAddress& server = servers_[serverIndex_];
    if (state_ != StunState::FirstAnswer && alternate_.IsEmpty()) {
        ++retries_;
        return;
    }
    StunMessage request;
    request.type = static_cast<std::uint32_t>(StunMessageType::BindingRequest);
    request.transactionId = transactionId_;
    const Request what = RequestOf(state_);
    request.changeIp = what.changeIp;
    request.changePort = what.changePort;
    CVsInetAddress destination = server;
    switch (what.to) {
        case Request::To::Server:
            break;
        case Request::To::AlternateIpServerPort:
            destination = CVsInetAddress(alternate_.GetAddress(), server.GetPort());
            break;
        case Request::To::AlternateAddress:
            destination = CVsInetAddress(alternate_.GetAddress(), alternate_.GetPort());
            break;
        case Request::To::ServerIpAlternatePort:
            destination = CVsInetAddress(server.GetAddress(), alternate_.GetPort());
            break;
    }
    const bool lifetimeProbe = state_ == StunState::LifetimeProbe;
    if (lifetimeProbe) request.responseAddress = public_;
    if (state_ == StunState::KeepAlive) lastKeepAliveRequest_ = now;
    Accept(destination);
    auto datagram = BuildStunMessage(request, settings_.integrityKey.view());
    if (!datagram) return;
    owner_.SendStunDatagram(destination, std::move(*datagram), lifetimeProbe);
    ++retries_;
}

void CStunClient::OnTimeout(std::uint64_t now) {
    switch (state_) {
        case StunState::FirstAnswer:
            if (serverIndex_ + 1 < servers_.size()) {
                ++serverIndex_;
                GoToState(StunState::FirstAnswer, now);
                return;
            }
            if (!settings_.forcedType) serverIndex_ = 0;
            // A server that answered without its second address has shown that UDP gets through: the
            // path is not blocked, only not classified.
            if (public_.IsEmpty() && !singleAddressMapping_.IsEmpty()) {
                public_ = singleAddressMapping_;
                Report(ForcedOr(FirewallType::NotDiscovered), now);
                return;
            }
            ReportWithWebDiscovery(ForcedOr(FirewallType::Blocked), now);
            return;
        case StunState::KeepAlive:
            state_ = StunState::Waiting;
            owner_.SetTimerInterval(kWaitingTickMs);
            return;
        case StunState::LifetimeProbe:
            // The binding did not outlive the last interval: the measurement is done.
            state_ = StunState::Idle;
            owner_.SetTimerInterval(0);
            return;
        default:
            break;
    }
    const Outcome outcome = TimeoutOutcome(state_);
    if (outcome.next)
        GoToState(*outcome.next, now);
    else if (outcome.result)
        Report(*outcome.result, now);
}

void CStunClient::ReportWithWebDiscovery(FirewallType type, std::uint64_t now) {
    if (!public_.IsEmpty() || settings_.backupDiscoveryUrl.IsEmpty()) {
        Report(type, now);
        return;
    }
    // The page may take seconds; the owner's thread goes on meanwhile and the ticks only wait.
    pendingWebResult_ = type;
    webRequestTime_ = now;
    owner_.SetTimerInterval(kWaitingTickMs);
    owner_.FetchPublicAddressPage(settings_.backupDiscoveryUrl);
}

void CStunClient::OnWebDiscoveryReply(const CVsString& reply, std::uint64_t now) {
    if (!pendingWebResult_) return;
    const FirewallType type = *pendingWebResult_;
    pendingWebResult_.reset();
    if (const auto address = ParseWebDiscoveryReply(reply.view()); address && *address != 0)
        public_ = CVsInetAddress(*address, 0);
    Report(type, now);
}

void CStunClient::Report(FirewallType type, std::uint64_t now) {
    keepAliveInterval_ = settings_.keepAliveMs;
    accepted_.clear();
    const CVsInetAddress found = public_;
    GoToState(StunState::KeepAlive, now);
    owner_.OnFirewallTypeFound(type, found);
}

void CStunClient::OnFirstAnswer(const CVsInetAddress& local, const StunMessage& answer, std::uint64_t now) {
    if (serverIndex_ >= servers_.size()) return;
    public_ = answer.mappedAddress;
    alternate_ = answer.changedAddress;
    const CVsInetAddress& server = servers_[serverIndex_];
    Accept(CVsInetAddress(server.GetAddress(), alternate_.GetPort()));
    Accept(CVsInetAddress(alternate_.GetAddress(), server.GetPort()));
    Accept(alternate_);
    if (settings_.forcedType) {
        Report(*settings_.forcedType, now);
        return;
    }
    bool behindNat = public_.GetAddress() != local.GetAddress();
    if (behindNat) {
        for (const CVsInetAddress& own : network_.OwnHostAddresses())
            if (own.GetAddress() == public_.GetAddress()) behindNat = false;
    }
    const bool samePort = local.GetPort() == public_.GetPort();
    if (!behindNat)
        GoToState(samePort ? StunState::OpenChangedBoth : StunState::OpenAlternatePort, now);
    else
        GoToState(samePort ? StunState::NatChangedBoth : StunState::NatAlternatePort, now);
}

void CStunClient::OnStunResponse(const CVsInetAddress& local, std::span<const std::uint8_t> datagram,
                                 std::uint64_t now) {
    if (state_ == StunState::Idle || state_ == StunState::Waiting || pendingWebResult_) return;
    StunMessage answer;
    if (!ParseStunMessage(answer, datagram, nullptr, settings_.integrityKey.view())) return;
    if (!answer.IsValid() || answer.IsErrorResponse() || answer.transactionId != transactionId_) return;
    if (!answer.IsType(StunMessageType::BindingResponse)) return;
    if (answer.mappedAddress.IsEmpty() || answer.mappedAddress.GetPort() == 0) return;
    // A server with one address can tell the mapping but cannot run the tests: the next server may, and
    // its mapping is kept for the case that none can.
    if (answer.changedAddress.IsEmpty() || answer.changedAddress.GetPort() == 0) {
        if (state_ == StunState::FirstAnswer && singleAddressMapping_.IsEmpty())
            singleAddressMapping_ = answer.mappedAddress;
        return;
    }
    const bool sameMapping = answer.mappedAddress.Equals(public_);

    switch (state_) {
        case StunState::FirstAnswer:
            OnFirstAnswer(local, answer, now);
            return;
        case StunState::KeepAlive:
            if (answer.mappedAddress.GetAddress() != public_.GetAddress()) {
                public_ = answer.mappedAddress;
                owner_.OnPublicAddressChanged();
            }
            state_ = StunState::Waiting;
            owner_.SetTimerInterval(kWaitingTickMs);
            return;
        case StunState::LifetimeProbe: {
            previousKeepAliveInterval_ =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(keepAliveInterval_, UINT32_MAX));
            keepAliveInterval_ = NextBindingInterval(keepAliveInterval_);
            owner_.OnBindingLifetime(previousKeepAliveInterval_);
            GoToState(StunState::KeepAlive, now);
            return;
        }
        default:
            break;
    }
    const Outcome outcome = AnswerOutcome(state_, sameMapping);
    if (outcome.next)
        GoToState(*outcome.next, now);
    else if (outcome.result)
        Report(*outcome.result, now);
}

}  // namespace ringwell
