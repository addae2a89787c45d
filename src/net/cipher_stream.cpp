#include "net/cipher_stream.h"

#include <algorithm>
#include <cstring>

namespace ringwell {

template <typename Context>
void CipherFilter<Context>::Attach(std::unique_ptr<Context> context, CVsStream* inner, bool deciphering) {
    context_ = std::move(context);
    inner_ = inner;
    deciphering_ = deciphering;
    ended_ = false;
    unit_.fill(0);
    fill_ = 0;
}

template <typename Context>
bool CipherFilter<Context>::PushUnit() {
    while (fill_ > 0) {
        std::size_t taken = 0;
        if (!inner_->Write(std::as_bytes(std::span(unit_.data(), fill_)), taken) || taken == 0 ||
            taken > fill_) {
            ended_ = true;
            return false;
        }
        std::memmove(unit_.data(), unit_.data() + taken, fill_ - taken);
        fill_ -= taken;
    }
    return true;
}

template <typename Context>
bool CipherFilter<Context>::Encrypt(std::span<const std::byte> bytes, std::size_t& done) {
    if (!context_ || inner_ == nullptr || deciphering_ || ended_) return false;
    done = 0;
    if (bytes.empty()) return true;
    const std::size_t unitSize = context_->UnitSize();
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t n = std::min(bytes.size() - pos, unitSize - fill_);
        std::memcpy(unit_.data() + fill_, bytes.data() + pos, n);
        fill_ += n;
        pos += n;
        if (fill_ < unitSize) break;
        context_->TransformUnit(std::span(unit_.data(), unitSize));
        if (!PushUnit()) return false;
    }
    done = bytes.size();
    return true;
}

template <typename Context>
bool CipherFilter<Context>::Decrypt(std::span<std::byte> buffer, std::size_t& done) {
    if (!context_ || inner_ == nullptr || !deciphering_) return false;
    done = 0;
    if (buffer.empty()) return true;
    const std::size_t unitSize = context_->UnitSize();
    std::size_t delivered = 0;
    for (;;) {
        // Plaintext still waiting from the last unit goes first.
        while (fill_ > 0 && delivered < buffer.size()) {
            const std::size_t n = std::min(buffer.size() - delivered, fill_);
            std::memcpy(buffer.data() + delivered, unit_.data(), n);
            std::memmove(unit_.data(), unit_.data() + n, fill_ - n);
            fill_ -= n;
            delivered += n;
        }
        if (delivered == buffer.size()) {
            done = delivered;
            return true;
        }
        if (ended_) {
            done = delivered;
            return delivered > 0;
        }
        while (fill_ < unitSize) {
            std::size_t got = 0;
            const bool ok =
                inner_->Read(std::as_writable_bytes(std::span(unit_.data() + fill_, unitSize - fill_)), got);
            if (ok) fill_ += std::min(got, unitSize - fill_);
            std::fill(unit_.begin() + static_cast<std::ptrdiff_t>(fill_),
                      unit_.begin() + static_cast<std::ptrdiff_t>(unitSize), 0);
            if (!ok || got == 0) {
                if (!ok) ended_ = true;
                if (fill_ == 0) {
                    done = delivered;
                    return ok || delivered > 0;
                }
                break;
            }
        }
        // A partial unit is transformed with its zero fill; only the gathered bytes are delivered.
        context_->TransformUnit(std::span(unit_.data(), unitSize));
    }
}

template <typename Context>
void CipherFilter<Context>::Finish() {
    if (context_) {
        if (!deciphering_ && !ended_ && fill_ > 0) {
            const std::size_t unitSize = context_->UnitSize();
            std::fill(unit_.begin() + static_cast<std::ptrdiff_t>(fill_),
                      unit_.begin() + static_cast<std::ptrdiff_t>(unitSize), 0);
            fill_ = unitSize;
            context_->TransformUnit(std::span(unit_.data(), unitSize));
            PushUnit();
        }
        context_.reset();
    }
    unit_.fill(0);
    fill_ = 0;
    inner_ = nullptr;
}

template class CipherFilter<VsDesContext>;
template class CipherFilter<VsAesContext>;

void CVsCipher::Init(std::string_view keyText, CVsStream* inner, int keyType, int unitCount, bool encipher) {
    Finish();
    if (inner == nullptr) return;
    // The unit buffer holds at most three blocks; other counts would transform nothing.
    if (unitCount < 1 || unitCount > 3) return;
    Attach(std::make_unique<VsDesContext>(keyText, encipher, keyType, unitCount), inner, !encipher);
}

void CVsCipher::InitEncrypt(std::string_view keyText, CVsStream* inner, int keyType, int unitCount) {
    Init(keyText, inner, keyType, unitCount, true);
}

void CVsCipher::InitDecrypt(std::string_view keyText, CVsStream* inner, int keyType, int unitCount) {
    Init(keyText, inner, keyType, unitCount, false);
}

void CVsAesCipher::Init(std::string_view keyText, CVsStream* inner, int keyBits, bool encipher) {
    Finish();
    if (inner == nullptr || !VsAesContext::IsValidKeyBits(keyBits)) return;
    Attach(std::make_unique<VsAesContext>(keyText, encipher, keyBits), inner, !encipher);
}

void CVsAesCipher::InitEncrypt(std::string_view keyText, CVsStream* inner, int keyBits) {
    Init(keyText, inner, keyBits, true);
}

void CVsAesCipher::InitDecrypt(std::string_view keyText, CVsStream* inner, int keyBits) {
    Init(keyText, inner, keyBits, false);
}

}  // namespace ringwell
