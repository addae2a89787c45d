#include "core/diagnostics/error_record.h"

#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

#include "core/memory/byte_reader.h"
#include "core/text/utf.h"

namespace ringwell {
namespace {

// Each new context takes the next number; the first one made gets 2.
std::atomic<std::uint32_t> contextSequence{1};

constexpr std::size_t kFixedSize = 4 + 1 + 4 + 4 + 4 + 4 + 4 + 16;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutText(std::vector<std::uint8_t>& out, const std::optional<std::string>& text) {
    out.push_back(text ? 1 : 0);
    if (!text) return;
    Put32(out, static_cast<std::uint32_t>(text->size() + 1));  // the terminating zero is counted and sent
    out.insert(out.end(), text->begin(), text->end());
    out.push_back(0);
}

std::size_t TextSize(const std::optional<std::string>& text) { return 1 + (text ? 4 + text->size() + 1 : 0); }

// Older writers sent UTF-16 texts, least significant byte first.
std::string NarrowFromUtf16(std::span<const std::uint8_t> bytes) {
    std::u16string wide(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return VsWideToUtf8(wide);
}

// A stored record's fields, least significant byte first, read through the bounds-checked reader.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}

    std::optional<std::span<const std::uint8_t>> Take(std::size_t n) { return in_.Take(n); }
    std::optional<std::uint8_t> Byte() { return in_.U8(); }
    std::optional<std::uint16_t> U16() { return in_.U16Le(); }
    std::optional<std::uint32_t> U32() { return in_.U32Le(); }
    // A presence byte, then the length and the bytes with their terminator. Outer nothing: malformed.
    std::optional<std::optional<std::string>> Text(bool wide) {
        auto present = Byte();
        if (!present) return std::nullopt;
        if (*present == 0) return std::optional<std::string>{};
        auto length = U32();
        const std::size_t terminator = wide ? 2 : 1;
        if (!length || *length < terminator || (wide && *length % 2 != 0)) return std::nullopt;
        auto bytes = Take(*length);
        if (!bytes) return std::nullopt;
        auto body = bytes->first(*length - terminator);
        if (wide) return std::optional<std::string>{NarrowFromUtf16(body)};
        return std::optional<std::string>{std::string(body.begin(), body.end())};
    }
    [[nodiscard]] std::size_t position() const { return in_.Position(); }

  private:
    ByteReader in_;
};

std::optional<VsErrorRecord> ReadRecord(Reader& in) {
    VsErrorRecord record;
    auto code = in.U32();
    auto width = in.Byte();
    if (!code || !width) return std::nullopt;
    const bool wide = *width != 0;
    record.code = *code;
    auto text = in.Text(wide);
    auto level = in.U32();
    if (!text || !level) return std::nullopt;
    auto message = in.Text(wide);
    if (!message) return std::nullopt;
    auto application = in.Text(wide);
    if (!application) return std::nullopt;
    auto extraText = in.Text(wide);
    if (!extraText) return std::nullopt;
    auto extraValue = in.U32();
    auto threadId = in.U32();
    auto processId = in.U32();
    auto sequence = in.U32();
    if (!extraValue || !threadId || !processId || !sequence) return std::nullopt;
    std::uint16_t fields[8];
    for (auto& field : fields) {
        auto value = in.U16();
        if (!value) return std::nullopt;
        field = *value;
    }
    record.text = std::move(*text);
    record.level = *level;
    record.message = std::move(*message);
    record.application = std::move(*application);
    record.extraText = std::move(*extraText);
    record.extraValue = *extraValue;
    record.threadId = *threadId;
    record.processId = *processId;
    record.sequence = *sequence;
    record.time =
        VsLocalTime{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
    return record;
}

}  // namespace

std::uint32_t VsCurrentThreadId() { return static_cast<std::uint32_t>(::gettid()); }
std::uint32_t VsCurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

VsLocalTime VsLocalTime::Now() {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    std::tm local{};
    const std::time_t seconds = now.tv_sec;
    ::localtime_r(&seconds, &local);
    return VsLocalTime{
        static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
        static_cast<std::uint16_t>(local.tm_wday),        static_cast<std::uint16_t>(local.tm_mday),
        static_cast<std::uint16_t>(local.tm_hour),        static_cast<std::uint16_t>(local.tm_min),
        static_cast<std::uint16_t>(local.tm_sec),         static_cast<std::uint16_t>(now.tv_usec / 1000)};
}

VsErrorRecord VsErrorRecord::Empty() {
    VsErrorRecord record;
    record.threadId = VsCurrentThreadId();
    record.processId = VsCurrentProcessId();
    record.time = VsLocalTime::Now();
    return record;
}

std::size_t VsErrorRecord::GetSerializedSize() const {
    return kFixedSize + TextSize(text) + TextSize(message) + TextSize(application) + TextSize(extraText);
}

void VsErrorRecord::Serialize(std::vector<std::uint8_t>& out) const {
    Put32(out, code);
    out.push_back(0);  // narrow texts
    PutText(out, text);
    Put32(out, level);
    PutText(out, message);
    PutText(out, application);
    PutText(out, extraText);
    Put32(out, extraValue);
    Put32(out, threadId);
    Put32(out, processId);
    Put32(out, sequence);
    for (auto field : {time.year, time.month, time.dayOfWeek, time.day, time.hour, time.minute, time.second,
                       time.milliseconds}) {
        Put16(out, field);
    }
}

std::optional<VsErrorRecord> VsErrorRecord::Deserialize(std::span<const std::uint8_t>& in) {
    Reader reader(in);
    auto record = ReadRecord(reader);
    if (record) in = in.subspan(reader.position());
    return record;
}

CVsErrorContext::CVsErrorContext() : sequence_(contextSequence.fetch_add(1) + 1) { RefreshIds(); }

void CVsErrorContext::RefreshIds() {
    threadId_ = VsCurrentThreadId();
    processId_ = VsCurrentProcessId();
}

const VsErrorRecord& CVsErrorContext::GetRecord(std::size_t index) const {
    // Made once, by the first thread that asks, as the process's stand-in for a record that is not there.
    static const VsErrorRecord empty = VsErrorRecord::Empty();
    return index < records_.size() ? records_[index] : empty;
}

const VsErrorRecord& CVsErrorContext::Newest() const {
    return GetRecord(records_.empty() ? 0 : records_.size() - 1);
}

std::size_t CVsErrorContext::GetSerializedSize() const {
    std::size_t size = 16;
    for (const auto& record : records_) size += record.GetSerializedSize();
    return size;
}

void CVsErrorContext::Serialize(std::vector<std::uint8_t>& out) const {
    Put32(out, GetCount());
    Put32(out, threadId_);
    Put32(out, processId_);
    Put32(out, sequence_);
    for (const auto& record : records_) record.Serialize(out);
}

bool CVsErrorContext::Deserialize(std::span<const std::uint8_t> in) {
    records_.clear();
    Reader reader(in);
    auto count = reader.U32();
    auto threadId = reader.U32();
    auto processId = reader.U32();
    auto sequence = reader.U32();
    if (!count || !threadId || !processId || !sequence) return false;
    threadId_ = *threadId;
    processId_ = *processId;
    sequence_ = *sequence;
    // The count comes from outside: records are read one by one, so a false count cannot make us
    // reserve memory for records that are not there.
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto record = ReadRecord(reader);
        if (!record) {
            records_.clear();
            return false;
        }
        records_.push_back(std::move(*record));
    }
    return true;
}

}  // namespace ringwell
