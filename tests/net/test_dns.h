// Builds DNS replies for tests, field by field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/inet_address.h"

namespace ringwell::test {

class DnsReplyBuilder {
  public:
    // The question is always the SRV question of `name` unless another type is given.
    DnsReplyBuilder(std::uint16_t id, std::string_view name, std::uint16_t responseCode = 0,
                    std::uint16_t questionType = 33) {
        U16(id);
        U16(static_cast<std::uint16_t>(0x8180 | responseCode));
        U16(1);
        U16(0);
        U16(0);
        U16(0);
        Name(name);
        U16(questionType);
        U16(1);
    }

    DnsReplyBuilder& Srv(std::string_view owner, std::uint16_t priority, std::uint16_t weight,
                         std::uint16_t port, std::string_view target, std::uint32_t ttl) {
        std::vector<std::uint8_t> data;
        Put16(data, priority);
        Put16(data, weight);
        Put16(data, port);
        PutName(data, target);
        Record(owner, 33, ttl, data);
        Count(6);
        return *this;
    }

    DnsReplyBuilder& A(std::string_view owner, const char* address, std::uint32_t ttl) {
        const std::uint32_t a = ParseDottedAddress(address).value();
        std::vector<std::uint8_t> data = {static_cast<std::uint8_t>(a >> 24),
                                          static_cast<std::uint8_t>(a >> 16),
                                          static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
        Record(owner, 1, ttl, data);
        Count(10);
        return *this;
    }

    // An address record or an alias in the answer section, as the answer to an address question has them.
    DnsReplyBuilder& AnswerA(std::string_view owner, const char* address, std::uint32_t ttl) {
        const std::uint32_t a = ParseDottedAddress(address).value();
        Record(owner, 1, ttl,
               {static_cast<std::uint8_t>(a >> 24), static_cast<std::uint8_t>(a >> 16),
                static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)});
        Count(6);
        return *this;
    }
    DnsReplyBuilder& Cname(std::string_view owner, std::string_view target, std::uint32_t ttl) {
        std::vector<std::uint8_t> data;
        PutName(data, target);
        Record(owner, 5, ttl, data);
        Count(6);
        return *this;
    }

    // Raw record bytes, counted in a section: 1 answers, 3 additional.
    DnsReplyBuilder& Raw(const std::vector<std::uint8_t>& bytes, int section) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        Count(section == 1 ? 6 : 10);
        return *this;
    }

    [[nodiscard]] std::vector<std::uint8_t> Bytes() const { return bytes_; }

  private:
    static void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    static void PutName(std::vector<std::uint8_t>& out, std::string_view name) {
        std::size_t pos = 0;
        while (pos < name.size()) {
            std::size_t dot = name.find('.', pos);
            if (dot == std::string_view::npos) dot = name.size();
            out.push_back(static_cast<std::uint8_t>(dot - pos));
            out.insert(out.end(), name.begin() + static_cast<std::ptrdiff_t>(pos),
                       name.begin() + static_cast<std::ptrdiff_t>(dot));
            pos = dot + 1;
        }
        out.push_back(0);
    }
    void U16(std::uint16_t v) { Put16(bytes_, v); }
    void Name(std::string_view name) { PutName(bytes_, name); }
    void Record(std::string_view owner, std::uint16_t type, std::uint32_t ttl,
                const std::vector<std::uint8_t>& data) {
        Name(owner);
        U16(type);
        U16(1);
        U16(static_cast<std::uint16_t>(ttl >> 16));
        U16(static_cast<std::uint16_t>(ttl));
        U16(static_cast<std::uint16_t>(data.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
    }
    void Count(std::size_t at) {
        const auto v = static_cast<std::uint16_t>(((bytes_[at] << 8) | bytes_[at + 1]) + 1);
        bytes_[at] = static_cast<std::uint8_t>(v >> 8);
        bytes_[at + 1] = static_cast<std::uint8_t>(v);
    }

    std::vector<std::uint8_t> bytes_;
};

}  // namespace ringwell::test
