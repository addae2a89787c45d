#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "net/hex_text.h"
#include "net/hmac.h"
#include "net/md5_digest.h"
#include "net/sha1_digest.h"

namespace ringwell {

CVsString VsHexText(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return CVsString(std::move(text));
}

void CVsDigest128::Reset() {
    context_ = VsMd5Context{};
    digest_.fill(0);
    VsMd5Init(context_);
}

bool CVsDigest128::Update(const void* data, std::size_t length, std::size_t* consumed) {
    if (consumed) *consumed = length;
    if (length == 0) return true;
    VsMd5Update(context_, std::span(static_cast<const std::uint8_t*>(data), length));
    return true;
}

void CVsDigest128::Final() { VsMd5Final(digest_, context_); }

CVsString CVsDigest128::ToHex() const { return VsHexText(digest_); }

bool CVsSha1::Update(const void* data, std::size_t length, std::size_t* consumed) {
    if (data == nullptr || length == 0) return false;
    if (consumed) *consumed = 0;
    if (VsSha1Input(&context_, static_cast<const std::uint8_t*>(data), length) != VsSha1Status::Success)
        return false;
    if (consumed) *consumed = length;
    return true;
}

void CVsSha1::Final() {
    VsSha1Result(&context_, &digest_);
    context_ = VsSha1Context{};
}

void CVsSha1::Clear() {
    digest_.fill(0);
    context_ = VsSha1Context{};
}

CVsString CVsSha1::ToHex() const { return VsHexText(digest_); }

namespace {

// Both keyed digests have one shape; only the digest function and its size differ.
template <typename Digest, typename Hash>
void Hmac(const std::uint8_t* data, std::size_t dataLength, const std::uint8_t* key, std::size_t keyLength,
          Digest* out, Hash hash) {
    if (out == nullptr) return;
    out->fill(0);
    if (data == nullptr || key == nullptr) return;
    std::array<std::uint8_t, 64> inner{};
    std::array<std::uint8_t, 64> outer{};
    if (keyLength > 64) {
        const Digest shortKey = hash(std::span(key, keyLength));
        std::memcpy(inner.data(), shortKey.data(), shortKey.size());
    } else {
        std::memcpy(inner.data(), key, keyLength);
    }
    outer = inner;
    for (std::size_t i = 0; i < 64; ++i) {
        inner[i] ^= 0x36;
        outer[i] ^= 0x5C;
    }
    std::vector<std::uint8_t> message(inner.begin(), inner.end());
    message.insert(message.end(), data, data + dataLength);
    const Digest innerDigest = hash(message);
    message.assign(outer.begin(), outer.end());
    message.insert(message.end(), innerDigest.begin(), innerDigest.end());
    *out = hash(message);
}

}  // namespace

void VsHmacSha1(const std::uint8_t* data, std::size_t dataLength, const std::uint8_t* key,
                std::size_t keyLength, Sha1Digest* digest) {
    Hmac(data, dataLength, key, keyLength, digest, [](std::span<const std::uint8_t> m) { return VsSha1(m); });
}

void VsHmacMd5(const std::uint8_t* data, std::size_t dataLength, const std::uint8_t* key,
               std::size_t keyLength, Md5Digest* digest) {
    Hmac(data, dataLength, key, keyLength, digest, [](std::span<const std::uint8_t> m) { return VsMd5(m); });
}

CVsString VsMd5HexOfText(const char* text) {
    CVsDigest128 digest;
    if (!digest.WriteText(text ? text : "")) return {};
    digest.Final();
    return digest.ToHex();
}

CVsString VsMd5HexOfFile(const char* path) {
    if (path == nullptr) return {};
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rbe"), &std::fclose);
    if (!file) return {};
    CVsDigest128 digest;
    std::array<std::uint8_t, 512> piece{};
    for (;;) {
        const std::size_t count = std::fread(piece.data(), 1, piece.size(), file.get());
        if (count == 0) break;
        std::size_t consumed = 0;
        if (!digest.Update(piece.data(), count, &consumed) || consumed != count) return {};
    }
    if (std::ferror(file.get())) return {};
    digest.Final();
    return digest.ToHex();
}

}  // namespace ringwell
