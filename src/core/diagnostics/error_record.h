// One recorded error, and the chain of them that each thread keeps, with the byte form that carries them
// to an error sink or between processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ringwell {

// Result codes of the errors the core library raises. A system call failure carries errno in the low
// 16 bits of kVsSystemErrorBase.
inline constexpr std::uint32_t kVsSystemErrorBase = 0x80070000;
inline constexpr std::uint32_t kVsGeneralFailure = 0x80004005;
// Given as the code or the level of a follow-up report: take that of the newest record.
inline constexpr std::uint32_t kVsSameCode = 0xFFFFFFFF;
inline constexpr std::uint32_t kVsSameLevel = 0;
// The level of a failed system call, and of a missing file that the caller may have expected.
inline constexpr std::uint32_t kVsLevelSystemFailure = 6;
inline constexpr std::uint32_t kVsLevelNotFound = 5;

[[nodiscard]] constexpr std::uint32_t VsSystemErrorCode(int error) {
    return kVsSystemErrorBase | (static_cast<std::uint32_t>(error) & 0xFFFFU);
}
[[nodiscard]] constexpr bool VsIsSystemErrorCode(std::uint32_t code) {
    return (code & 0x07FF0000U) == 0x00070000U;
}

// Local calendar time as the record carries it: eight 16-bit fields, 16 bytes in the byte form.
struct VsLocalTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;

    static VsLocalTime Now();
    friend bool operator==(const VsLocalTime&, const VsLocalTime&) = default;
};

struct VsErrorRecord {
    std::uint32_t code = 0;
    std::optional<std::string> text;  // the caller's description
    std::uint32_t level = 1;
    std::optional<std::string> message;      // the text looked up for the code
    std::optional<std::string> application;  // the application's name when the error was raised
    std::optional<std::string> extraText;
    std::uint32_t extraValue = 0;
    std::uint32_t threadId = 0;
    std::uint32_t processId = 0;
    std::uint32_t sequence = 0;  // of the context that received it
    VsLocalTime time;

    // Code 0, level 1, no texts, with the calling thread, the process and the time filled in.
    static VsErrorRecord Empty();

    [[nodiscard]] std::size_t GetSerializedSize() const;
    void Serialize(std::vector<std::uint8_t>& out) const;
    // Reads one record from the front of `in` and advances it; nothing (and `in` unchanged) when the
    // bytes are short or malformed.
    static std::optional<VsErrorRecord> Deserialize(std::span<const std::uint8_t>& in);

    friend bool operator==(const VsErrorRecord&, const VsErrorRecord&) = default;
};

// A thread's error chain, oldest record first.
class CVsErrorContext {
  public:
    CVsErrorContext();

    void Clear() { records_.clear(); }
    [[nodiscard]] std::uint32_t GetCount() const { return static_cast<std::uint32_t>(records_.size()); }
    // The record at the index; the process's empty record when there is none, never a fault.
    [[nodiscard]] const VsErrorRecord& GetRecord(std::size_t index) const;
    [[nodiscard]] std::uint32_t GetLastCode() const { return Newest().code; }
    [[nodiscard]] std::uint32_t GetLastLevel() const { return Newest().level; }
    void Append(VsErrorRecord record) { records_.push_back(std::move(record)); }

    [[nodiscard]] std::uint32_t threadId() const { return threadId_; }
    [[nodiscard]] std::uint32_t processId() const { return processId_; }
    [[nodiscard]] std::uint32_t sequence() const { return sequence_; }
    // Takes the calling thread's and process's ids, as when the context is fetched on a thread.
    void RefreshIds();

    [[nodiscard]] std::size_t GetSerializedSize() const;
    void Serialize(std::vector<std::uint8_t>& out) const;
    // Replaces the chain with the one read from `in`; false, with the context cleared, when the bytes
    // are short or malformed.
    bool Deserialize(std::span<const std::uint8_t> in);

  private:
    [[nodiscard]] const VsErrorRecord& Newest() const;

    std::vector<VsErrorRecord> records_;
    std::uint32_t threadId_ = 0;
    std::uint32_t processId_ = 0;
    std::uint32_t sequence_ = 0;
};

// The ids the records carry.
[[nodiscard]] std::uint32_t VsCurrentThreadId();
[[nodiscard]] std::uint32_t VsCurrentProcessId();

}  // namespace ringwell
