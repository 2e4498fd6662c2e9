#include "simulator/core/SimBuffer.h"

#include "simulator/core/SimParams.h"

#include <sys/mman.h>

#include <cstring>
#include <utility>

namespace sim {
namespace {

constexpr uintptr_t kAddressLimit = uintptr_t(1) << 31;

} // namespace

LowBuffer::LowBuffer(size_t bytes) : size_(bytes) {
    if (bytes == 0) return;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (p == MAP_FAILED) throw SimFail{QlError::NoDmaBuffer};
    data_ = static_cast<uint8_t*>(p);
    // A positive 32-bit address survives sign extension unchanged.
    if (reinterpret_cast<uintptr_t>(p) + bytes > kAddressLimit) {
        release();
        throw SimFail{QlError::NoDmaBuffer};
    }
    // Written once now, so that the first pass of a ring costs what every later pass costs.
    // Measured: the first write to fresh pages cost about ten times a later one (page faults,
    // and on a virtual machine more), MAP_POPULATE alone did not remove it.
    std::memset(data_, 0, bytes);
}

LowBuffer::~LowBuffer() {
    release();
}

LowBuffer::LowBuffer(LowBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

LowBuffer& LowBuffer::operator=(LowBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void LowBuffer::release() {
    if (data_) ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

} // namespace sim
