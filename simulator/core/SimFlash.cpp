#include "simulator/core/SimFlash.h"

#include "simulator/core/SimBoard.h"

#include <algorithm>
#include <numeric>

namespace sim {

void ConfigFlash::configure(const FlashDef& def) {
    def_ = def;
    if (content_.size() > def_.size) content_.resize(def_.size);
}

void ConfigFlash::restore(std::span<const uint8_t> content) {
    content_.assign(content.begin(), content.end());
    if (content_.size() > def_.size) content_.resize(def_.size);
    unsaved_ = false;
}

void ConfigFlash::command(uint32_t bits) {
    // The controller takes a reset at any time; the flash takes a command only when idle.
    if (bits & FlashCmd::Reset) {
        buffer_.clear();
        address_ = 0;
    }
    if (bits & FlashCmd::Erase && !busy()) erase();
    if (bits & FlashCmd::Page && !busy()) programPage();
    if (bits & FlashCmd::Checksum && !busy()) {
        sum_ = std::accumulate(content_.begin(), content_.end(), uint32_t(0));
        startBusy(def_.checksumUs);
    }
}

void ConfigFlash::dataByte(uint8_t byte) {
    if (buffer_.size() < kFlashPageBytes) buffer_.push_back(byte);
}

void ConfigFlash::erase() {
    content_.clear();
    address_ = 0;
    pages_ = 0;
    unsaved_ = true;
    startBusy(def_.eraseUs);
    stuck_ = def_.stuckErase;
}

void ConfigFlash::programPage() {
    const uint32_t end = std::min<uint64_t>(uint64_t(address_) + buffer_.size(), def_.size);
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
    stuck_ = def_.stuckPage && *def_.stuckPage == pages_;
    ++pages_;
}

namespace {

struct FlashControl final : RegisterHandler {
    uint32_t read(Board& b, uint32_t, uint32_t) override { return b.flash.control(); }
    uint32_t write(Board& b, uint32_t, uint32_t value) override {
        b.flash.command(value);
        // A reset ends a download and a checksum follows one: the board keeps its flash
        // from then on, not page by page.
        if (value & (FlashCmd::Reset | FlashCmd::Checksum)) b.keepFlash();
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

FlashControl gControl;
FlashChecksum gChecksum;
FlashData gData;
FlashSize gSize;

using enum RegAccess;
constexpr uint32_t kAllBits = 0xFFFFFFFF;
constexpr uint32_t kControlBits =
    FlashCmd::Reset | FlashCmd::Busy | FlashCmd::Checksum | FlashCmd::Page | FlashCmd::Erase;

// Mirrors simulator/ConfigFlash.md: the four registers from the control register on.
struct FlashRows {
    RegisterDef rows[4];
};
constexpr FlashRows flashRowsAt(uint32_t control) {
    return {{
        {1, control, 1, "flash control", ReadWrite, 0, kControlBits, &gControl},
        {1, control + 4, 1, "flash checksum", ReadOnly, 0, kAllBits, &gChecksum},
        {1, control + 8, 1, "flash data", WriteOnly, 0, 0xFF, &gData},
        {1, control + 12, 1, "flash size", ReadOnly, 0, kAllBits, &gSize},
    }};
}
constexpr FlashRows kDaqFlash = flashRowsAt(0x60);
constexpr FlashRows kDsaFlash = flashRowsAt(0x200C);

} // namespace

std::span<const RegisterDef> flashRegisters(Flavour flavour) {
    return (flavour == Flavour::Daq ? kDaqFlash : kDsaFlash).rows;
}

} // namespace sim
