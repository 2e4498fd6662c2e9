#pragma once

// Channel entries whose records differ between the two libraries only in size: one
// template per behaviour, instantiated by each library with its record types.

#include "simulator/core/SimExports.h"

#include <algorithm>

namespace sim {

// The byte of a counter's property record that requests a reset of its count.
inline constexpr size_t kCounterResetByte = 2;

// Filter and transfer-mode codes a counter accepts.
inline void checkCounterCodes(int32_t transferMode, std::initializer_list<int32_t> filters) {
    if (transferMode < 0 || transferMode > 3) throw SimFail{QlError::InvalidValue};
    for (int32_t f : filters)
        if (f < 0 || f > 7) throw SimFail{QlError::InvalidValue};
}

// Registers a counter channel with its set-up record.
template <class Record>
bool addCounter(const char* entry, uint32_t board, bool group, uint32_t channel,
                const Record* record) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const Record& r = deref(record);
        checkCounterCodes(r.TransferMode, {r.AuxFilter, r.GateFilter, r.SourceFilter});
        if constexpr (requires { r.SubCtrMode; }) // counters that carry their sub-counter set-up
            if (r.SubCtrMode > 3 || r.SubCtrSigType > 3) throw SimFail{QlError::InvalidValue};
        const ChannelRef ref = s.channel(board, group, ChannelKind::CTR, channel);
        storeBytes(ref.board.ctr[ref.local].record, r);
        s.addChannel(board, group, ChannelKind::CTR, channel);
    });
}

template <class Record>
bool getCounter(const char* entry, uint32_t board, bool group, uint32_t channel, Record* record) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const ChannelRef ref = s.channel(board, group, ChannelKind::CTR, channel);
        deref(record) = loadBytes<Record>(ref.board.ctr[ref.local].record);
    });
}

// The property record keeps what was written, apart from the two capability bytes the
// board reports itself.
template <class Record>
bool getCounterProp(const char* entry, uint32_t board, bool group, uint32_t channel, Record* prop) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const ChannelRef ref = s.channel(board, group, ChannelKind::CTR, channel);
        Record p = loadBytes<Record>(ref.board.ctr[ref.local].property);
        p.FilterSupported = ref.board.def.ctrFilter;
        p.ExtraSignals = ref.board.def.ctrClkOut;
        deref(prop) = p;
    });
}

template <class Record>
bool setCounterProp(const char* entry, uint32_t board, bool group, uint32_t channel,
                    const Record* prop) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const ChannelRef ref = s.channel(board, group, ChannelKind::CTR, channel);
        CtrChannel& counter = ref.board.ctr[ref.local];
        storeBytes(counter.property, deref(prop));
        // Byte 2 asks for the count to be cleared: done from the next block, and not kept.
        if (counter.property[kCounterResetByte] == 1) counter.requestReset();
        counter.property[kCounterResetByte] = 0;
    });
}

// The bytes of a DI property record that report the board's capabilities: per-bit filters,
// outputs on the high byte and 32-bit inputs. The other bytes keep what was last written.
inline constexpr size_t kDiFilterSupportedByte = 0;
inline constexpr size_t kDiOutputSupportedByte = 1;
inline constexpr size_t kDiSupport32bitByte = 2;

template <class Record>
bool getDiProp(const char* entry, uint32_t board, bool group, uint32_t channel, Record* prop) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        const ChannelRef ref = s.channel(board, group, ChannelKind::DI, channel);
        Record p = loadBytes<Record>(ref.board.di[ref.local].property);
        p.DiFilterSupported = ref.board.def.diFilter;
        p.Support32bit = ref.board.def.di32;
        deref(prop) = p;
        reinterpret_cast<uint8_t*>(&deref(prop))[kDiOutputSupportedByte] = ref.board.def.dioOut;
    });
}

// Stores the first `bytes` bytes of a DI property record. A record that asks for 32-bit
// inputs (its capability byte set) on a board without the DI expansion module, or enables
// the high-byte outputs on a board without them, is refused.
inline bool setDiProp(const char* entry, uint32_t board, bool group, uint32_t channel,
                      const void* prop, size_t bytes) {
    return lib().call(entry, board, [&](SimLibrary& s) {
        if (!prop) throw SimFail{QlError::InvalidValue};
        const ChannelRef ref = s.channel(board, group, ChannelKind::DI, channel);
        const auto* in = static_cast<const uint8_t*>(prop);
        if (in[kDiSupport32bitByte] && !ref.board.def.di32) throw SimFail{QlError::InvalidValue};
        const size_t enable = diOutputBytes(ref.board.flavour).enable;
        if (bytes > enable && in[enable] && !ref.board.def.dioOut)
            throw SimFail{QlError::InvalidValue};
        auto& property = ref.board.di[ref.local].property;
        std::copy(in, in + std::min(bytes, property.size()), property.begin());
    });
}

} // namespace sim

bool simSetBoardInfoEx(const char* entry, uint32_t board, const TQlBoardMiscInfoEx* info);
// The dword register entries under the name of the export that calls them.
uint32_t simReadDword(const char* entry, uint32_t board, uint32_t bar, uint32_t address);
bool simWriteDword(const char* entry, uint32_t board, uint32_t bar, uint32_t address,
                   uint32_t value);
// Sends a CAN bus's settings, for the two forms of QlSetPropCAN.
bool simSetPropCAN(const char* entry, uint32_t board, uint32_t canNo, const TQlBoardCanProp* prop);
