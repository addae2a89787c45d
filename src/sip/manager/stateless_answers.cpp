#include "sip/manager/stateless_answers.h"

#include <algorithm>
#include <functional>
#include <string>

#include "core/system/vs_random.h"
#include "sip/manager/text_scan.h"

namespace ringwell {
namespace {

constexpr std::string_view kAllow = "INVITE,ACK,BYE,CANCEL,OPTIONS,REFER,NOTIFY";

// What names a request's server transaction (RFC 3261 17.2.3): the branch, the sent-by of its top Via and
// its method, an ACK taking its INVITE's. A branch without the magic cookie is no unique name, so such a
// request is also named by its Call-ID, From tag and CSeq number. Empty for a request without a Via.
std::string TransactionKey(const CSipMessage& request) {
    if (request.vias.empty()) return {};
    const CSipUri& via = request.vias.front();
    std::string key(via.GetParameter("branch").view());
    key.append("\n").append(via.Host().view()).append(":").append(via.Port().view()).append("\n");
    if (request.method == SipMethod::Ack) {
        key.append(SipMethodName(SipMethod::Invite));
    } else if (request.method == SipMethod::Unknown) {
        key.append(request.methodName.view());
    } else {
        key.append(SipMethodName(request.method));
    }
    if (!sip_text::StartsWithNoCase(key, "z9hG4bK")) {
        key.append("\n").append(request.callId.view()).append("\n");
        if (request.from) key.append(request.from->Tag().view());
        key.append("\n").append(std::to_string(request.cseq));
    }
    return key;
}

}  // namespace

void AddViaReceived(UriList& vias, const CVsInetAddress& source) {
    if (vias.empty() || source.IsEmpty()) return;
    CSipUri& via = vias.front();
    const CVsString text = source.ToNumericString(false);
    // A received the sender wrote itself is replaced: it must hold the source (RFC 3261 18.2.1), or a
    // forged one would send our answers elsewhere.
    if (sip_text::Trim(via.Host().view()) != text.view() || !via.GetParameter("received").IsEmpty()) {
        via.SetParameter("received", text.view());
    }
    if (via.HasParameter("rport", true) && source.GetPort() != 0) {
        via.SetParameter("rport", CVsString::FromUInt(source.GetPort()).view());
    }
}

CSipMessage StatelessAnswer(const CSipMessage& request, const CVsInetAddress& source, int code) {
    CSipMessage answer(code);
    UriList vias = request.vias;
    AddViaReceived(vias, source);
    answer.SetVias(vias);
    if (request.from) answer.SetFrom(*request.from);
    if (request.to) {
        CContactBinding to = *request.to;
        // A final answer sets the To tag (RFC 3261 8.2.6.2), so that the asker can tell our answer apart.
        if (to.Tag().IsEmpty()) to.SetTag(CVsString::FromUInt(VsRandomRange(4294967295U, 0)).view());
        answer.SetTo(to);
    }
    answer.callId = request.callId;
    answer.cseq = request.cseq;
    answer.cseqMethod = request.method;
    if (request.method == SipMethod::Unknown) answer.cseqMethodName = request.methodName;
    if (code == 405 || request.method == SipMethod::Options) answer.allow = CVsString(kAllow);
    return answer;
}

CVsInetAddress StatelessDestination(const UriList& vias, const CVsInetAddress& source, bool directDial) {
    if (vias.empty()) return source;
    const CSipUri& via = vias.front();
    CVsString host = via.GetParameter("maddr");
    if (host.IsEmpty()) host = via.GetParameter("received");
    if (host.IsEmpty()) host = via.Host();
    const auto address = ParseDottedAddress(sip_text::Trim(host.view()));
    if (!address) return source;
    const auto port = sip_text::ParseDecimal(via.Port().view());
    CVsInetAddress chosen(*address, port && *port != 0 && *port <= 0xFFFF ? static_cast<std::uint16_t>(*port)
                                                                          : static_cast<std::uint16_t>(5060));
    // With "rport", and in direct dialling, the port the request came from is the way back to its sender.
    const bool toSender = via.HasParameter("rport", true) || (directDial && *address == source.GetAddress());
    if (toSender && source.GetPort() != 0) chosen.SetPort(source.GetPort());
    return chosen;
}

std::optional<StatelessAnswers::Answer> StatelessAnswers::Find(const CSipMessage& request) const {
    if (count_ == 0) return std::nullopt;
    const std::string name = TransactionKey(request);
    if (name.empty()) return std::nullopt;
    return Find(name);
}

std::optional<StatelessAnswers::Answer> StatelessAnswers::Find(std::string_view name) const {
    const std::size_t hash = std::hash<std::string_view>{}(name);
    for (std::size_t i = 0; i < count_; ++i) {
        const Slot& slot = slots_[(tail_ + i) % kMaxAnswers];
        if (slot.hash != hash || slot.nameLength != name.size()) continue;
        const char* at = storage_.get() + slot.offset;
        if (std::string_view(at, slot.nameLength) != name) continue;
        return Answer{std::string_view(at + slot.nameLength, slot.textLength), slot.destination};
    }
    return std::nullopt;
}

void StatelessAnswers::Keep(const CSipMessage& request, std::string_view text,
                            const CVsInetAddress& destination, std::uint64_t now) {
    const std::string name = TransactionKey(request);
    const std::size_t size = name.size() + text.size();
    if (name.empty() || size > kLargestKept || Find(name)) return;
    if (!storage_) {
        slots_.resize(kMaxAnswers);
        storage_ = std::make_unique_for_overwrite<char[]>(kMaxBytes);
    }
    if (count_ == kMaxAnswers) ForgetOldest();
    std::size_t start = head_;
    if (start + size > kMaxBytes) {
        // The room at the end is left; the answers in it are the oldest.
        while (count_ > 0 && Oldest().offset >= start) ForgetOldest();
        start = 0;
    }
    while (count_ > 0 && Oldest().offset < start + size &&
           start < Oldest().offset + Oldest().nameLength + Oldest().textLength) {
        ForgetOldest();
    }
    std::copy(name.begin(), name.end(), storage_.get() + start);
    std::copy(text.begin(), text.end(), storage_.get() + start + name.size());
    slots_[(tail_ + count_) % kMaxAnswers] = Slot{
        std::hash<std::string_view>{}(name), start, name.size(), text.size(), destination, now + kKeepMs};
    ++count_;
    head_ = start + size;
    used_ += size;
}

std::size_t StatelessAnswers::Expire(std::uint64_t now) {
    std::size_t forgotten = 0;
    while (count_ > 0 && Oldest().keptUntil <= now) {
        ForgetOldest();
        ++forgotten;
    }
    if (forgotten != 0 && count_ == 0) Clear();
    return forgotten;
}

void StatelessAnswers::ForgetOldest() {
    used_ -= Oldest().nameLength + Oldest().textLength;
    tail_ = (tail_ + 1) % kMaxAnswers;
    --count_;
    if (count_ == 0) head_ = 0;
}

void StatelessAnswers::Clear() {
    slots_ = {};
    storage_.reset();
    tail_ = 0;
    count_ = 0;
    head_ = 0;
    used_ = 0;
}

}  // namespace ringwell
