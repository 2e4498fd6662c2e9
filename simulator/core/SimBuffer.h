#pragma once

// Memory for the buffers the read records point into. The records carry 32-bit addresses,
// which a 64-bit program widens with sign extension, so the memory lies below 2 GiB.

#include <cstddef>
#include <cstdint>

namespace sim {

class LowBuffer {
public:
    LowBuffer() = default;
    // Zero-filled, every page written once. Throws SimFail 1793 when no such memory is left.
    explicit LowBuffer(size_t bytes);
    ~LowBuffer();
    LowBuffer(LowBuffer&& other) noexcept;
    LowBuffer& operator=(LowBuffer&& other) noexcept;
    LowBuffer(const LowBuffer&) = delete;
    LowBuffer& operator=(const LowBuffer&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    void release();

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// The address a read record carries for p.
inline int32_t address32(const void* p) {
    return int32_t(reinterpret_cast<uintptr_t>(p));
}

} // namespace sim
