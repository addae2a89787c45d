// A byte stream that takes the output of a codec stream object: samples from a decoder, packets from an
// encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ringwell {

class IVoiceStream {
  public:
    virtual ~IVoiceStream() = default;
    // taken, when given, is set to the bytes accepted: all of them on success, none otherwise.
    virtual bool Write(std::span<const std::uint8_t> data, std::size_t* taken) = 0;
    virtual bool Flush() = 0;
};

}  // namespace ringwell
