#include "net/dns_message.h"

#include <algorithm>

#include "core/text/ascii.h"

namespace ringwell {

namespace {

constexpr std::uint16_t kFlagResponse = 0x8000;
constexpr std::uint16_t kFlagOpcodeMask = 0x7000;
constexpr std::uint16_t kFlagRecursionDesired = 0x0100;
constexpr int kMaxNameSteps = 255;

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

DnsSrvReply Refuse(const char* why) {
    DnsSrvReply reply;
    reply.refusal = why;
    return reply;
}

struct RecordHeader {
    std::string owner;
    std::uint16_t type = 0;
    std::uint16_t klass = 0;
    std::uint32_t ttl = 0;
    std::uint16_t dataLength = 0;
};

std::optional<RecordHeader> ReadRecordHeader(DnsReader& in) {
    RecordHeader h;
    auto owner = in.Name();
    const auto type = in.U16();
    const auto klass = in.U16();
    const auto ttl = in.U32();
    const auto length = in.U16();
    if (!owner || !type || !klass || !ttl || !length || *length > in.Remaining()) return std::nullopt;
    h.owner = std::move(*owner);
    h.type = *type;
    h.klass = *klass;
    h.ttl = *ttl;
    h.dataLength = *length;
    return h;
}

struct Sections {
    unsigned answers = 0;
    unsigned authorities = 0;
    unsigned additionals = 0;
};

std::nullopt_t Ended(DnsSrvReply& ended, DnsSrvReply reply) {
    ended = std::move(reply);
    return std::nullopt;
}

// Checks the header and the one question of a reply to `queryName`; nothing, with the reply that ends the
// reading in `ended`, for a message that is refused or that carries an error.
std::optional<Sections> OpenReply(std::string_view queryName, std::uint16_t type, DnsReader& in,
                                  const DnsParseOptions& options, DnsSrvReply& ended) {
    if (queryName.empty()) return Ended(ended, Refuse("no query name"));
    const auto id = in.U16();
    const auto flags = in.U16();
    if (!id || !flags) return Ended(ended, Refuse("shorter than a DNS header"));
    if (!options.isPending || !options.isPending(*id))
        return Ended(ended, Refuse("answers no query of ours"));
    if ((*flags & kFlagResponse) == 0 || (*flags & kFlagOpcodeMask) != 0)
        return Ended(ended, Refuse("not a standard response"));
    const auto questions = in.U16();
    const auto answers = in.U16();
    const auto authorities = in.U16();
    const auto additionals = in.U16();
    if (!questions || !answers || !authorities || !additionals)
        return Ended(ended, Refuse("shorter than a DNS header"));
    // A reply must repeat our one question: a forged or stray answer to another name is not taken.
    // Some servers leave the question out of an error reply; an answer must repeat it.
    const bool errorWithoutQuestion = *questions == 0 && (*flags & 0x0003U) != 0;
    if (*questions != 1 && !errorWithoutQuestion) return Ended(ended, Refuse("not one question"));
    if (!errorWithoutQuestion) {
        const auto questionName = in.Name();
        const auto questionType = in.U16();
        const auto questionClass = in.U16();
        if (!questionName || !questionType || !questionClass)
            return Ended(ended, Refuse("question cut short"));
        if (!EqualsNoCase(*questionName, queryName) || *questionType != type || *questionClass != kDnsClassIn)
            return Ended(ended, Refuse("answers another question"));
    }
    ended = DnsSrvReply{};
    ended.responseCode = *flags & 0x000FU;
    if ((*flags & 0x0003U) != 0) {
        ended.status = ended.responseCode == 3 ? DnsReplyStatus::NameError : DnsReplyStatus::ServerFailure;
        return std::nullopt;
    }
    return Sections{*answers, *authorities, *additionals};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DnsBuildQuery(std::uint16_t id, std::string_view name,
                                                       std::uint16_t type) {
    std::vector<std::uint8_t> out;
    out.reserve(name.size() + 20);
    PutU16(out, id);
    PutU16(out, kFlagRecursionDesired);
    PutU16(out, 1);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, 0);
    std::size_t pos = 0;
    while (pos < name.size()) {
        const std::size_t dot = std::min(name.find('.', pos), name.size());
        const std::size_t length = dot - pos;
        if (length > 63) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), name.begin() + static_cast<std::ptrdiff_t>(pos),
                   name.begin() + static_cast<std::ptrdiff_t>(dot));
        pos = dot + 1;
    }
    out.push_back(0);
    PutU16(out, type);
    PutU16(out, kDnsClassIn);
    return out;
}

std::optional<std::string> DnsReader::Name() {
    std::string name;
    std::size_t at = in_.Position();
    std::optional<std::size_t> resumeAt;  // where the caller goes on after the first pointer
    for (int steps = 0; steps < kMaxNameSteps; ++steps) {
        if (at >= message_.size()) return std::nullopt;
        const std::uint8_t length = message_[at];
        if (length == 0) {
            // The reader goes on after the first pointer, or after the end byte; both lie ahead of it.
            in_.SkipUpTo(resumeAt.value_or(at + 1) - in_.Position());
            return name;
        }
        if ((length & 0xC0) == 0xC0) {
            if (at + 1 >= message_.size()) return std::nullopt;
            const std::size_t offset = ((length & 0x3FU) << 8) | message_[at + 1];
            if (offset >= message_.size()) return std::nullopt;
            if (!resumeAt) resumeAt = at + 2;
            at = offset;
            continue;
        }
        if ((length & 0xC0) != 0) return std::nullopt;
        if (at + 1 + length > message_.size()) return std::nullopt;
        if (!name.empty()) name += '.';
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<char>(message_[at + 1 + i]);
            if (c == '\0' || c == '.') return std::nullopt;
            name += c;
        }
        at += 1 + length;
        if (name.size() > 1024) return std::nullopt;
    }
    return std::nullopt;
}

DnsSrvReply DnsParseSrvResponse(std::string_view queryName, std::span<const std::uint8_t> message,
                                const DnsParseOptions& options) {
    DnsReader in(message);
    DnsSrvReply reply;
    const auto sections = OpenReply(queryName, kDnsTypeSrv, in, options, reply);
    if (!sections) {
        if (reply.status == DnsReplyStatus::NameError && options.cache)
            options.cache->Store(queryName, options.now + kDnsFailureLifetimeMs, {});
        return reply;
    }
    const unsigned answers = sections->answers;
    const unsigned authorities = sections->authorities;
    const unsigned additionals = sections->additionals;

    std::uint64_t lifetime = kDnsLongestLifetimeMs;
    std::vector<SrvRecord> records;
    for (unsigned i = 0; i < answers; ++i) {
        const auto header = ReadRecordHeader(in);
        if (!header) return Refuse("answer record cut short");
        const std::size_t dataEnd = in.Position() + header->dataLength;
        if (header->type == kDnsTypeSrv) {
            const auto priority = in.U16();
            const auto weight = in.U16();
            const auto port = in.U16();
            auto target = in.Name();
            if (!priority || !weight || !port || !target || in.Position() > dataEnd)
                return Refuse("SRV record cut short");
            if (EqualsNoCase(header->owner, queryName) && !target->empty()) {
                lifetime = std::min<std::uint64_t>(lifetime, std::uint64_t{header->ttl} * 1000);
                SrvRecord record;
                record.priority = *priority;
                record.sortKey = (options.random ? options.random() : 0) % (std::uint32_t{*weight} + 10);
                record.port = *port;
                record.target = std::move(*target);
                // Lower priorities first; within one priority, larger keys first, and a newcomer goes after
                // records with the same priority and key.
                const auto before = std::find_if(records.begin(), records.end(), [&](const SrvRecord& r) {
                    return r.priority > record.priority ||
                           (r.priority == record.priority && r.sortKey < record.sortKey);
                });
                records.insert(before, std::move(record));
            }
        }
        if (dataEnd < in.Position() || !in.Skip(dataEnd - in.Position()))
            return Refuse("record data cut short");
    }
    for (unsigned i = 0; i < authorities; ++i) {
        const auto header = ReadRecordHeader(in);
        if (!header || !in.Skip(header->dataLength)) return Refuse("authority record cut short");
    }
    for (unsigned i = 0; i < additionals; ++i) {
        const auto header = ReadRecordHeader(in);
        if (!header) return Refuse("additional record cut short");
        const std::size_t dataEnd = in.Position() + header->dataLength;
        if (header->type == kDnsTypeA && !header->owner.empty()) {
            const auto address = in.U32();
            if (!address || in.Position() > dataEnd) return Refuse("address record cut short");
            if (*address != 0) {
                for (auto& record : records) {
                    if (!EqualsNoCase(record.target, header->owner)) continue;
                    lifetime = std::min<std::uint64_t>(lifetime, std::uint64_t{header->ttl} * 1000);
                    const CVsInetAddress found(*address, record.port);
                    if (options.random && options.random() == 0)
                        record.addresses.push_back(found);
                    else
                        record.addresses.insert(record.addresses.begin(), found);
                }
            }
        }
        if (dataEnd < in.Position() || !in.Skip(dataEnd - in.Position()))
            return Refuse("record data cut short");
    }

    for (const auto& record : records) {
        if (!record.addresses.empty()) {
            reply.results.insert(reply.results.end(), record.addresses.begin(), record.addresses.end());
        } else if (options.resolveHost) {
            AddressList resolved;
            options.resolveHost(record.target, record.port, resolved);
            reply.results.insert(reply.results.end(), resolved.begin(), resolved.end());
        }
    }
    reply.status = DnsReplyStatus::Answered;
    reply.lifetimeMs = lifetime;
    if (options.cache)
        options.cache->Store(queryName, lifetime == 0 ? 0 : options.now + lifetime, reply.results);
    return reply;
}

DnsSrvReply DnsParseAddressResponse(std::string_view queryName, std::span<const std::uint8_t> message,
                                    const DnsParseOptions& options) {
    // An alias chain longer than this is a loop or an attack, not a host.
    constexpr std::size_t kMostAliases = 8;
    DnsReader in(message);
    DnsSrvReply reply;
    const auto sections = OpenReply(queryName, kDnsTypeA, in, options, reply);
    if (!sections) return reply;
    std::vector<std::string> names{std::string(queryName)};
    const auto named = [&](const std::string& owner) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& n) { return EqualsNoCase(n, owner); });
    };
    std::uint64_t lifetime = kDnsLongestLifetimeMs;
    for (unsigned i = 0; i < sections->answers; ++i) {
        const auto header = ReadRecordHeader(in);
        if (!header) return Refuse("answer record cut short");
        const std::size_t dataEnd = in.Position() + header->dataLength;
        if (named(header->owner) && header->klass == kDnsClassIn) {
            if (header->type == kDnsTypeA && header->dataLength == 4) {
                const auto address = in.U32();
                if (!address) return Refuse("address record cut short");
                if (*address != 0) {
                    reply.results.emplace_back(*address, 0);
                    lifetime = std::min<std::uint64_t>(lifetime, std::uint64_t{header->ttl} * 1000);
                }
            } else if (header->type == kDnsTypeCname) {
                auto alias = in.Name();
                if (!alias || in.Position() > dataEnd) return Refuse("alias record cut short");
                if (names.size() < kMostAliases) names.push_back(std::move(*alias));
                lifetime = std::min<std::uint64_t>(lifetime, std::uint64_t{header->ttl} * 1000);
            }
        }
        if (dataEnd < in.Position() || !in.Skip(dataEnd - in.Position()))
            return Refuse("record data cut short");
    }
    reply.status = DnsReplyStatus::Answered;
    reply.lifetimeMs = lifetime;
    return reply;
}

}  // namespace ringwell
