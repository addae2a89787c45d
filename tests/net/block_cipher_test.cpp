#include <gtest/gtest.h>

#include <array>
#include <string>

#include "net/aes_cipher.h"
#include "net/des_cipher.h"
#include "net/md5.h"
#include "net/sha1.h"
#include "test_bytes.h"

namespace ringwell {
namespace {

using test::FromHex;
using test::ToHex;

// Three equal keys make the EDE stages a single DES.
std::string SingleDes(const std::string& keyHex, const std::string& plainHex, bool encipher) {
    VsDesContext context("", encipher, 0, 1);
    const auto key = FromHex(keyHex + keyHex + keyHex);
    context.VsDes3Key(std::span<const std::uint8_t, 24>(key.data(), 24),
                      encipher ? DesDirection::Encipher : DesDirection::Decipher);
    auto block = FromHex(plainHex);
    context.TransformUnit(block);
    return ToHex(block);
}

TEST(Des, PublishedVectors) {
    struct Vector {
        const char *key, *plain, *cipher;
    };
    const Vector vectors[] = {
        {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        {"0123456789abcdef", "4e6f772069732074", "3fa40e8a984d4815"},
        {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
        {"0101010101010101", "0000000000000001", "166b40b44aba4bd6"},
        {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(SingleDes(v.key, v.plain, true), v.cipher) << v.key;
        EXPECT_EQ(SingleDes(v.key, v.cipher, false), v.plain) << v.key;
    }
}

TEST(Des, ThreeKeyEde) {
    VsDesContext context("", true, 0, 1);
    const auto key = FromHex("0123456789abcdef23456789abcdef01456789abcdef0123");
    context.VsDes3Key(std::span<const std::uint8_t, 24>(key.data(), 24), DesDirection::Encipher);
    auto block = FromHex("5468652071756663");
    context.TransformUnit(block);
    EXPECT_EQ(ToHex(block), "a826fd8ce53b855f");
}

TEST(Des, TextKeysRoundTrip) {
    // A single key leaves the later stages' schedules zero, which undo each other only with one block a unit.
    for (int units = 1; units <= 3; ++units) {
        for (int keyType = units == 1 ? 1 : 2; keyType <= 3; ++keyType) {
            const VsDesContext encipher("settings key", true, keyType, units);
            const VsDesContext decipher("settings key", false, keyType, units);
            std::vector<std::uint8_t> unit(encipher.UnitSize());
            for (std::size_t i = 0; i < unit.size(); ++i) unit[i] = static_cast<std::uint8_t>(i * 7);
            const auto plain = unit;
            encipher.TransformUnit(unit);
            EXPECT_NE(unit, plain);
            decipher.TransformUnit(unit);
            EXPECT_EQ(unit, plain) << units << " units, key type " << keyType;
        }
    }
}

TEST(Des, WideUnitsMixAcrossBlocks) {
    // Changing one byte of a 24-byte unit changes all three of its blocks, through the exchanges.
    const VsDesContext context("abc", true, 3, 3);
    std::vector<std::uint8_t> a(24, 0);
    std::vector<std::uint8_t> b(24, 0);
    b[0] = 1;
    context.TransformUnit(a);
    context.TransformUnit(b);
    for (std::ptrdiff_t block = 0; block < 3; ++block)
        EXPECT_NE(std::vector(a.begin() + 8 * block, a.begin() + 8 * block + 8),
                  std::vector(b.begin() + 8 * block, b.begin() + 8 * block + 8));
    // With one block per unit, three-key EDE equals the schedules from the derived key.
    VsDesContext derive("", true, 0, 1);
    std::array<std::uint8_t, 24> key{};
    derive.VsDesMake3Key("abc", key);
    derive.VsDes3Key(key, DesDirection::Encipher);
    const VsDesContext fromText("abc", true, 3, 1);
    auto x = FromHex("0011223344556677");
    auto y = x;
    derive.TransformUnit(x);
    fromText.TransformUnit(y);
    EXPECT_EQ(x, y);
}

TEST(Des, KeyDerivation) {
    VsDesContext context("", true, 0, 3);
    std::array<std::uint8_t, 24> plain{};
    std::array<std::uint8_t, 24> high{};
    context.VsDesMake3Key("abc", plain);
    context.VsDesMake3Key("\xe1\xe2\xe3", high);  // the same letters with bit 7 set
    EXPECT_EQ(plain, high);

    // An empty text gives the default key enciphered once with itself.
    std::array<std::uint8_t, 24> empty{};
    context.VsDesMake3Key("", empty);
    VsDesContext self("", true, 0, 3);
    self.VsDes3Key(kDesDefaultKey, DesDirection::Encipher);
    auto expected = kDesDefaultKey;
    self.TransformUnit(expected);
    EXPECT_EQ(empty, expected);

    // A long text runs through several rounds of the derivation.
    std::array<std::uint8_t, 24> longer{};
    context.VsDesMake3Key(std::string(60, 'k'), longer);
    EXPECT_NE(longer, empty);
}

TEST(Aes, PublishedVectors) {
    struct Vector {
        int bits;
        const char* key;
        const char* cipher;
    };
    const Vector vectors[] = {
        {128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {192, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& v : vectors) {
        auto key = FromHex(v.key);
        key.resize(32);
        const VsAesContext encipher(std::span<const std::uint8_t, 32>(key.data(), 32), true, v.bits);
        const VsAesContext decipher(std::span<const std::uint8_t, 32>(key.data(), 32), false, v.bits);
        auto block = FromHex("00112233445566778899aabbccddeeff");
        encipher.TransformUnit(block);
        EXPECT_EQ(ToHex(block), v.cipher) << v.bits;
        decipher.TransformUnit(block);
        EXPECT_EQ(ToHex(block), "00112233445566778899aabbccddeeff") << v.bits;
    }
    // FIPS 197 appendix B.
    auto key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    key.resize(32);
    const VsAesContext context(std::span<const std::uint8_t, 32>(key.data(), 32), true, 128);
    auto block = FromHex("3243f6a8885a308d313198a2e0370734");
    context.TransformUnit(block);
    EXPECT_EQ(ToHex(block), "3925841d02dc09fbdc118597196a0b32");
}

TEST(Aes, MultiplyReducesOnTopBit) {
    EXPECT_EQ(VsAesMul(0x57, 0x83), 0xc1);  // FIPS 197 section 4.2
    EXPECT_EQ(VsAesMul(0x57, 0x13), 0xfe);
    EXPECT_EQ(VsAesMul(0x80, 0x02), 0x1b);
    EXPECT_EQ(VsAesMul(0x7f, 0x02), 0xfe);
}

TEST(Aes, TextKeysComeFromShaThenMd5) {
    const std::string text = "abc";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const Sha1Digest sha = VsSha1(std::span(bytes, text.size()));
    const Md5Digest md5 = VsMd5(std::span(bytes, text.size()));
    std::array<std::uint8_t, 32> key{};
    std::copy(sha.begin(), sha.end(), key.begin());
    std::copy(md5.begin(), md5.begin() + 12, key.begin() + 20);
    for (const int bits : {128, 192, 256}) {
        const VsAesContext fromText(text, true, bits);
        const VsAesContext fromKey(key, true, bits);
        auto a = FromHex("00112233445566778899aabbccddeeff");
        auto b = a;
        fromText.TransformUnit(a);
        fromKey.TransformUnit(b);
        EXPECT_EQ(a, b) << bits;
        const VsAesContext back(text, false, bits);
        back.TransformUnit(a);
        EXPECT_EQ(ToHex(a), "00112233445566778899aabbccddeeff");
    }
    // A 128-bit key uses only the SHA-1 bytes: changing the MD5 part of the material changes nothing.
    auto other = key;
    other[25] ^= 0xFF;
    const VsAesContext first(key, true, 128);
    const VsAesContext second(other, true, 128);
    auto a = FromHex("00000000000000000000000000000000");
    auto b = a;
    first.TransformUnit(a);
    second.TransformUnit(b);
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace ringwell
