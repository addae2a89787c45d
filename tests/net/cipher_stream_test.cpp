#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/system/vs_memory_buffer.h"
#include "net/cipher_stream.h"

namespace ringwell {
namespace {

std::vector<std::byte> Bytes(std::size_t n, int seed = 1) {
    std::vector<std::byte> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::byte>((i * 31 + static_cast<std::size_t>(seed)) & 0xFF);
    return out;
}

std::vector<std::byte> Held(const CVsMemoryBuffer& buffer) {
    return {buffer.GetData(), buffer.GetData() + buffer.GetSize()};
}

TEST(CipherStream, DesSettingsValueShape) {
    // A stored setting: 1024 bytes through 24-byte units come out as 1032 bytes of ciphertext.
    CVsMemoryBuffer out;
    CVsCipher cipher;
    cipher.InitEncrypt("a 47-character settings key text ..............", &out, 3, 3);
    std::vector<std::byte> value(1024, std::byte{0});
    const std::string text = "s3cret";
    std::memcpy(value.data(), text.data(), text.size());
    std::size_t done = 0;
    ASSERT_TRUE(cipher.Encrypt(value, done));
    EXPECT_EQ(done, 1024U);
    EXPECT_EQ(out.GetSize(), 42U * 24);
    cipher.Finish();
    EXPECT_EQ(out.GetSize(), 1032U);

    CVsCipher reader;
    reader.InitDecrypt("a 47-character settings key text ..............", &out, 3, 3);
    std::vector<std::byte> back(1024, std::byte{0x55});
    ASSERT_TRUE(reader.Decrypt(back, done));
    EXPECT_EQ(done, 1024U);
    EXPECT_EQ(back, value);
}

TEST(CipherStream, PiecewiseWritesGiveTheSameCiphertext) {
    const auto plain = Bytes(100);
    for (const int bits : {0, 128, 256}) {
        CVsMemoryBuffer whole;
        CVsMemoryBuffer pieces;
        auto run = [&](CVsMemoryBuffer& out, std::size_t step) {
            CVsCipher des;
            CVsAesCipher aes;
            CVsStream& filter = bits == 0 ? static_cast<CVsStream&>(des) : aes;
            if (bits == 0)
                des.InitEncrypt("key", &out, 3, 3);
            else
                aes.InitEncrypt("key", &out, bits);
            for (std::size_t at = 0; at < plain.size(); at += step) {
                std::size_t done = 0;
                const std::size_t n = std::min(step, plain.size() - at);
                ASSERT_TRUE(filter.Write(std::span(plain).subspan(at, n), done));
                ASSERT_EQ(done, n);
            }
            filter.Close();
        };
        run(whole, plain.size());
        run(pieces, 1);
        EXPECT_EQ(Held(whole), Held(pieces)) << bits;
        EXPECT_EQ(whole.GetSize(), bits == 0 ? 120U : 112U);
    }
}

TEST(CipherStream, AesUnitsAndZeroFill) {
    CVsMemoryBuffer out;
    CVsAesCipher cipher;
    cipher.InitEncrypt("k", &out, 128);
    std::size_t done = 0;
    ASSERT_TRUE(cipher.Encrypt(Bytes(16), done));
    EXPECT_EQ(out.GetSize(), 16U);
    cipher.Finish();
    EXPECT_EQ(out.GetSize(), 16U);  // nothing pending: Close writes nothing

    CVsMemoryBuffer seventeen;
    cipher.InitEncrypt("k", &seventeen, 192);
    ASSERT_TRUE(cipher.Encrypt(Bytes(17), done));
    cipher.Finish();
    EXPECT_EQ(seventeen.GetSize(), 32U);

    CVsAesCipher reader;
    reader.InitDecrypt("k", &seventeen, 192);
    std::vector<std::byte> back(40);
    ASSERT_TRUE(reader.Decrypt(back, done));
    EXPECT_EQ(done, 32U);
    const auto expected = Bytes(17);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), back.begin()));
    EXPECT_TRUE(
        std::all_of(back.begin() + 17, back.begin() + 32, [](std::byte b) { return b == std::byte{0}; }));
}

TEST(CipherStream, ReadsPastTheEndAndWrongDirections) {
    CVsMemoryBuffer unit;
    CVsCipher writer;
    writer.InitEncrypt("k", &unit, 3, 3);
    std::size_t done = 0;
    ASSERT_TRUE(writer.Encrypt(Bytes(24), done));
    writer.Finish();

    CVsCipher reader;
    reader.InitDecrypt("k", &unit, 3, 3);
    std::vector<std::byte> buffer(100);
    ASSERT_TRUE(reader.Decrypt(buffer, done));
    EXPECT_EQ(done, 24U);
    ASSERT_TRUE(reader.Decrypt(buffer, done));
    EXPECT_EQ(done, 0U);
    // Writing to a deciphering filter and reading from an enciphering one fail.
    EXPECT_FALSE(reader.Encrypt(Bytes(4), done));
    CVsMemoryBuffer sink;
    writer.InitEncrypt("k", &sink, 3, 3);
    EXPECT_FALSE(writer.Decrypt(buffer, done));
    // A detached filter does nothing; a unit count the unit buffer cannot hold leaves it detached.
    CVsCipher detached;
    done = 77;
    EXPECT_FALSE(detached.Encrypt(Bytes(4), done));
    EXPECT_EQ(done, 77U);
    detached.InitEncrypt("k", &sink, 3, 4);
    EXPECT_FALSE(detached.IsAttached());
}

// A stream that takes only so many bytes, then fails.
class FailingStream final : public CVsStream {
  public:
    explicit FailingStream(std::size_t room) : room_(room) {}
    bool Read(std::span<std::byte>, std::size_t& done) override {
        done = 0;
        return false;
    }
    bool Write(std::span<const std::byte> bytes, std::size_t& done) override {
        done = std::min(bytes.size(), room_);
        room_ -= done;
        return done > 0;
    }
    void Close() override {}

  private:
    std::size_t room_;
};

TEST(CipherStream, InnerFailureEndsTheFilter) {
    FailingStream inner(30);
    CVsAesCipher cipher;
    cipher.InitEncrypt("k", &inner, 128);
    std::size_t done = 9;
    EXPECT_FALSE(cipher.Encrypt(Bytes(64), done));
    EXPECT_EQ(done, 0U);
    EXPECT_FALSE(cipher.Encrypt(Bytes(1), done));  // ended: fails at once
}

}  // namespace
}  // namespace ringwell
