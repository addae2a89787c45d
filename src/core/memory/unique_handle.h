// Ownership of an object that a C library makes and destroys with a function of its own (a codec's
// state, a resolver's result list): a unique_ptr whose deleter is that function. It destroys exactly
// once, never for null, costs no more than the pointer, and release() hands the object over.
#pragma once

#include <memory>

namespace ringwell {

template <auto Destroy>
struct DestroyWith {
    template <typename T>
    void operator()(T* object) const noexcept {
        if (object != nullptr) Destroy(object);
    }
};

// UniqueHandle<EncoderState, DestroyEncoder> owns a state until it goes out of scope or is released.
template <typename T, auto Destroy>
using UniqueHandle = std::unique_ptr<T, DestroyWith<Destroy>>;

}  // namespace ringwell
