#pragma once

// Owners of what the library's open calls open: each closes its resource once, when it goes
// out of scope or is reset, as a unique_ptr does with its deleter. Open first; hand the
// board number to a holder only when the open call succeeded.

#include "board/BoardLibrary.h"

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

template <const auto& Close> class LibraryHandle {
public:
    LibraryHandle() = default;
    explicit LibraryHandle(uint32_t board) : FBoard(board) {}
    ~LibraryHandle() { reset(); }
    LibraryHandle(LibraryHandle&& other) noexcept : FBoard(std::exchange(other.FBoard, {})) {}
    LibraryHandle& operator=(LibraryHandle&& other) noexcept {
        if (this != &other) {
            reset();
            FBoard = std::exchange(other.FBoard, {});
        }
        return *this;
    }
    LibraryHandle(const LibraryHandle&) = delete;
    LibraryHandle& operator=(const LibraryHandle&) = delete;

    explicit operator bool() const { return FBoard.has_value(); }
    uint32_t get() const { return FBoard.value_or(UINT32_MAX); }

    // Closes now. A close that fails has nothing left to undo, so its result is not asked;
    // what a library opened went with it when it was unloaded.
    void reset() {
        if (!FBoard) return;
        const uint32_t board = *std::exchange(FBoard, {});
        if (!BoardLibraryLoaded()) return;
        if constexpr (std::is_invocable_v<decltype(Close), uint32_t>)
            Close(board);
        else
            Close();
    }

private:
    std::optional<uint32_t> FBoard;
};

using GroupHandle = LibraryHandle<QlSyncClose>;
using CanPortHandle = LibraryHandle<QlCloseCAN>;
using Rs485PortHandle = LibraryHandle<QlCloseRS485>;
using UartPortHandle = LibraryHandle<QlCloseUart>;
// The library keeps one data file open at a time; the number held is unused.
using DataFileHandle = LibraryHandle<QlSyncCloseDataFile>;
