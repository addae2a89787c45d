#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <string>

#include "net/hex_text.h"
#include "net/hmac.h"
#include "net/md5_digest.h"
#include "net/sha1_digest.h"
#include "test_bytes.h"

namespace ringwell {
namespace {

using test::FromHex;
using test::FromText;
using test::ToHex;

struct TextVector {
    std::string text;
    const char* hex;
};

TEST(Md5, PublishedVectors) {
    const TextVector vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(VsMd5HexOfText(v.text.c_str()), v.hex) << v.text;
        // Fed one byte at a time, the digest is the same.
        CVsDigest128 digest;
        for (const char c : v.text) ASSERT_TRUE(digest.Update(&c, 1));
        digest.Final();
        EXPECT_EQ(digest.ToHex(), v.hex) << v.text;
    }
    EXPECT_EQ(VsMd5HexOfText(nullptr), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5, BlockBoundariesAndReuse) {
    // 64 bytes fill one block exactly; 56 and 120 bytes need a whole extra padding block.
    VsMd5Context context;
    VsMd5Init(context);
    const std::string block(64, 'x');
    VsMd5Update(context, FromText(block));
    EXPECT_EQ(context.buffered, 0U);
    EXPECT_EQ(context.count, 64U);

    const std::string fiftySix(56, 'a');
    CVsDigest128 digest;
    std::size_t consumed = 99;
    EXPECT_TRUE(digest.Update(fiftySix.data(), 0, &consumed));
    EXPECT_EQ(consumed, 0U);
    digest.WriteText(fiftySix);
    digest.Final();
    EXPECT_EQ(digest.ToHex(), "3b0c8ac703f828b04c6c197006d17218");
    digest.Reset();
    digest.Final();
    EXPECT_EQ(digest.ToHex(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Md5, OfFile) {
    char path[] = "/tmp/ringwell-md5-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string body(1500, 'q');  // several 512-byte pieces and a remainder
    ASSERT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
    close(fd);
    EXPECT_EQ(VsMd5HexOfFile(path), VsMd5HexOfText(body.c_str()));
    std::remove(path);
    EXPECT_EQ(VsMd5HexOfFile(path), "");
}

TEST(Sha1, PublishedVectors) {
    const TextVector vectors[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& v : vectors) {
        CVsSha1 sha;
        ASSERT_TRUE(sha.WriteText(v.text));
        sha.Final();
        EXPECT_EQ(sha.ToHex(), v.hex);
    }
    std::string repeated;
    for (int i = 0; i < 80; ++i) repeated += "01234567";
    CVsSha1 sha;
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(sha.Update(repeated.data(), 64));
    sha.Final();
    EXPECT_EQ(sha.ToHex(), "dea356a2cddd90c7a7ecedc5ebb563934f460452");
}

TEST(Sha1, StatusCodes) {
    CVsSha1 sha;
    std::size_t consumed = 7;
    EXPECT_FALSE(sha.Update("x", 0, &consumed));
    EXPECT_FALSE(sha.Update(nullptr, 3, &consumed));

    VsSha1Context context;
    VsSha1Reset(&context);
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(VsSha1Input(&context, abc, 3), VsSha1Status::Success);
    Sha1Digest first{};
    Sha1Digest second{};
    EXPECT_EQ(VsSha1Result(&context, &first), VsSha1Status::Success);
    EXPECT_EQ(VsSha1Result(&context, &second), VsSha1Status::Success);
    EXPECT_EQ(first, second);  // no second padding
    EXPECT_EQ(VsSha1Input(&context, abc, 3), VsSha1Status::StateError);
    EXPECT_EQ(VsSha1Result(&context, &second), VsSha1Status::StateError);
    EXPECT_EQ(VsSha1Input(nullptr, abc, 3), VsSha1Status::NullOrTooLong);
    EXPECT_EQ(VsSha1Input(&context, abc, 0), VsSha1Status::Success);

    // A carry out of the 64-bit length marks the message too long.
    VsSha1Reset(&context);
    context.lengthLow = 0xFFFFFFF8;
    context.lengthHigh = 0xFFFFFFFF;
    EXPECT_EQ(VsSha1Input(&context, abc, 1), VsSha1Status::NullOrTooLong);
    EXPECT_EQ(VsSha1Result(&context, &second), VsSha1Status::NullOrTooLong);
}

struct HmacVector {
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> data;
    const char* md5;
    const char* sha1;
};

TEST(Hmac, PublishedVectors) {
    const std::string bigKeyText = "Test Using Larger Than Block-Size Key - Hash Key First";
    const HmacVector vectors[] = {
        {std::vector<std::uint8_t>(20, 0x0b), FromText("Hi There"), nullptr,
         "b617318655057264e28bc0b6fb378c8ef146be00"},
        {std::vector<std::uint8_t>(16, 0x0b), FromText("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d",
         nullptr},
        {FromText("Jefe"), FromText("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738",
         "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {std::vector<std::uint8_t>(16, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
         "56be34521d144c88dbb8c733f0e8b3f6", nullptr},
        {std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd), nullptr,
         "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {std::vector<std::uint8_t>(80, 0xaa), FromText(bigKeyText), "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    };
    for (const auto& v : vectors) {
        if (v.md5) {
            Md5Digest out{};
            VsHmacMd5(v.data.data(), v.data.size(), v.key.data(), v.key.size(), &out);
            EXPECT_EQ(ToHex(out), v.md5);
        }
        if (v.sha1) {
            Sha1Digest out{};
            VsHmacSha1(v.data.data(), v.data.size(), v.key.data(), v.key.size(), &out);
            EXPECT_EQ(ToHex(out), v.sha1);
        }
    }
}

TEST(Hmac, KeyLengthsAndNullKey) {
    const auto data = FromText("payload");
    // A 65-byte key is replaced by its digest; a 64-byte key is used as it stands.
    const std::vector<std::uint8_t> key65(65, 0x42);
    const Sha1Digest keyDigest = VsSha1(key65);
    Sha1Digest viaLong{};
    Sha1Digest viaDigest{};
    VsHmacSha1(data.data(), data.size(), key65.data(), key65.size(), &viaLong);
    VsHmacSha1(data.data(), data.size(), keyDigest.data(), keyDigest.size(), &viaDigest);
    EXPECT_EQ(viaLong, viaDigest);
    const std::vector<std::uint8_t> key64(64, 0x42);
    const std::vector<std::uint8_t> key63(63, 0x42);
    Sha1Digest with64{};
    Sha1Digest with63{};
    VsHmacSha1(data.data(), data.size(), key64.data(), key64.size(), &with64);
    VsHmacSha1(data.data(), data.size(), key63.data(), key63.size(), &with63);
    EXPECT_NE(with64, with63);

    Sha1Digest zero{};
    zero.fill(0xFF);
    VsHmacSha1(data.data(), data.size(), nullptr, 4, &zero);
    EXPECT_EQ(zero, Sha1Digest{});
}

}  // namespace
}  // namespace ringwell
