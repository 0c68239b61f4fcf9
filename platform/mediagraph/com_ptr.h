// An owning interface pointer: one reference, released when it goes.
#pragma once

#include <utility>

#include "platform/mediagraph/unknown.h"

namespace halvera::mediagraph {

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    // Takes a new reference to `raw`.
    explicit ComPtr(T* raw) : raw_(raw) {
        if (raw_ != nullptr) raw_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.raw_) {}
    ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes over a reference that the caller already owns.
    static ComPtr attach(T* raw) {
        ComPtr pointer;
        pointer.raw_ = raw;
        return pointer;
    }

    T* get() const { return raw_; }
    T* operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }

    void reset() {
        if (raw_ != nullptr) std::exchange(raw_, nullptr)->Release();
    }
    T* detach() { return std::exchange(raw_, nullptr); }

    // For out-arguments: drops the held reference and lends the slot.
    T** put() {
        reset();
        return &raw_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }

private:
    T* raw_ = nullptr;
};

// Asks `source` for interface T; an empty pointer when it has none.
template <typename T, typename S>
ComPtr<T> queryInterface(S* source) {
    ComPtr<T> result;
    if (source != nullptr) source->QueryInterface(T::uuid, result.putVoid());
    return result;
}

}  // namespace halvera::mediagraph
