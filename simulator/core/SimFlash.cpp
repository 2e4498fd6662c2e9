/*
 * Simulates the configuration flash behind its four registers. Writes to the control register go
 * to command, which resets the page buffer and runs an erase, page or checksum command only while
 * the flash is not busy. Busy time is measured on the shared device clock, so manual pacing holds
 * a command busy until a test advances time. Data bytes fill the page buffer, and each page
 * command programs the buffer at the running address. A reset or checksum write also makes the
 * board keep its flash.
 */
#include "simulator/core/SimFlash.h"

#include "simulator/core/SimBoard.h"

#include <algorithm>
#include <numeric>

namespace sim {

void ConfigFlash::configure(const FlashDef& def) {
    def_ = def;
    // Shrinking the size cuts stored content back so content_ never runs past the flash's end.
    if (content_.size() > def_.size) content_.resize(def_.size);
}

void ConfigFlash::restore(std::span<const uint8_t> content) {
    content_.assign(content.begin(), content.end());
    if (content_.size() > def_.size) content_.resize(def_.size);
    // Restored content counts as already stored.
    unsaved_ = false;
}

void ConfigFlash::command(uint32_t bits) {
    // The controller takes a reset at any time; the flash takes a command only when idle.
    if (bits & FlashControl::Reset) {
        buffer_.clear();
        address_ = 0;
    }
    // An erase and a page command in one write: the erase starts busy, so the page step is skipped
    // unless the erase time is zero.
    if (bits & FlashControl::Erase && !busy()) erase();
    if (bits & FlashControl::Page && !busy()) programPage();
    if (bits & FlashControl::Checksum && !busy()) {
        // Sums only the bytes up to the last one programmed, wrapping modulo 2^32.
        sum_ = std::accumulate(content_.begin(), content_.end(), uint32_t(0));
        startBusy(def_.checksumUs);
    }
}

void ConfigFlash::dataByte(uint8_t byte) {
    // Bytes past a full 256-byte page are dropped.
    if (buffer_.size() < kFlashPageBytes) buffer_.push_back(byte);
}

void ConfigFlash::erase() {
    // Emptied rather than filled with 0xFF; content() treats everything past its end as erased.
    content_.clear();
    address_ = 0;
    pages_ = 0;
    unsaved_ = true;
    startBusy(def_.eraseUs);
    stuck_ = def_.stuckErase;
}

void ConfigFlash::programPage() {
    // Capped at the flash size: at address 0x3FFF80 with 256 bytes buffered and size 0x400000,
    // only 128 bytes are programmed, yet address_ still advances by 256.
    const uint32_t end = std::min<uint64_t>(uint64_t(address_) + buffer_.size(), def_.size);
    // Unprogrammed bytes below end stay erased, 0xFF, before the AND.
    if (end > content_.size()) content_.resize(end, 0xFF);
    for (uint32_t a = address_; a < end; ++a) {
        // Programming only clears bits; only an erase sets them again.
        content_[a] &= buffer_[a - address_];
        if (def_.flipByte && a == *def_.flipByte) content_[a] ^= uint8_t(1u << def_.flipBit);
    }
    address_ += uint32_t(buffer_.size());
    buffer_.clear();
    unsaved_ = true;
    startBusy(def_.pageUs);
    // Compared before the increment, so stuckPage 0 sticks on the first page after an erase.
    stuck_ = def_.stuckPage && *def_.stuckPage == pages_;
    ++pages_;
}

namespace {

struct FlashControlHandler final : RegisterHandler {
    uint32_t read(Board& b, uint32_t, uint32_t) override { return b.flash.control(); }
    uint32_t write(Board& b, uint32_t, uint32_t value) override {
        b.flash.command(value);
        // A reset ends a download and a checksum follows one: the board keeps its flash
        // from then on, not page by page.
        if (value & (FlashControl::Reset | FlashControl::Checksum)) b.keepFlash();
        return 0; // command bits clear themselves
    }
};

struct FlashChecksum final : RegisterHandler {
    uint32_t read(Board& b, uint32_t, uint32_t) override { return b.flash.checksum(); }
};

struct FlashData final : RegisterHandler {
    uint32_t write(Board& b, uint32_t, uint32_t value) override {
        b.flash.dataByte(uint8_t(value));
        return value;
    }
};

struct FlashSize final : RegisterHandler {
    uint32_t read(Board& b, uint32_t, uint32_t) override { return b.flash.size(); }
};

FlashControlHandler gControl;
FlashChecksum gChecksum;
FlashData gData;
FlashSize gSize;

using enum RegAccess;
constexpr uint32_t kAllBits = 0xFFFFFFFF;
constexpr uint32_t kControlBits = FlashControl::Reset | FlashControl::Busy |
                                  FlashControl::Checksum | FlashControl::Page | FlashControl::Erase;

// Mirrors simulator/ConfigFlash.md: the four registers from the control register on.
struct FlashRows {
    RegisterDef rows[4];
};
// Builds the rows at compile time from the family's register offsets.
constexpr FlashRows flashRowsOf(Program program) {
    const TFlashRegisters at = FlashRegisters(program);
    return {{
        {kFlashBar, at.control, 1, "flash control", ReadWrite, 0, kControlBits, &gControl},
        {kFlashBar, at.checksum, 1, "flash checksum", ReadOnly, 0, kAllBits, &gChecksum},
        {kFlashBar, at.data, 1, "flash data", WriteOnly, 0, 0xFF, &gData},
        {kFlashBar, at.size, 1, "flash size", ReadOnly, 0, kAllBits, &gSize},
    }};
}
constexpr FlashRows kDaqFlash = flashRowsOf(Program::Daq);
constexpr FlashRows kDsaFlash = flashRowsOf(Program::Dsa);

} // namespace

std::span<const RegisterDef> flashRegisters(Flavour flavour) {
    return (flavour == Flavour::Daq ? kDaqFlash : kDsaFlash).rows;
}

} // namespace sim
