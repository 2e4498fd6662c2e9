/*
 * Decodes a board's library records and parameter words into TBoardInfo. SpecInfoOf copies a
 * SpecInfo record, with the fields both libraries share filled by one template and each overload
 * adding its program's own; QlGetSpecInfoExFor picks the library entry by program.
 * ReadBoardSettings sends the parameter reads to the data-acquisition or the dynamic-signal
 * decoder, which split each word into masked bit patterns. The dynamic-signal decoder reads
 * info.SpecInfo, so SpecInfo must be filled before ReadBoardSettings is called. ReadCtrClockOuts
 * and SetBoardIdentity fill the counter clock outputs and the board's place, role and serial
 * number.
 */
#include "acquisition/BoardInfo.h"

#include "acquisition/BoardKinds.h"
#include "board/BoardLibrary.h"
#include "board/ModelBits.h"
#include "board/ParamIds.h"
#include "platform/Convert.h"

#include <initializer_list>

namespace {

// True only when every bit of `bits` is set in v: v = 0x20003 contains both 0x20001 and 0x20002.
bool hasAll(uint32_t v, uint32_t bits) {
    return (v & bits) == bits;
}

// The first pattern whose bits are all set in v, else the fallback.
int32_t firstContained(uint32_t v, std::initializer_list<uint32_t> patterns, uint32_t fallback) {
    for (uint32_t p : patterns)
        if (hasAll(v, p)) return int32_t(p);
    return int32_t(fallback);
}

// Trigger modes 1..3 share bits; the fullest pattern is tested first so that mode 3 is not
// taken for mode 1.
constexpr std::initializer_list<uint32_t> kTriggerModesDaq = {0x20003, 0x20004, 0x20002, 0x20001};
// With no 0x20004 entry, a dynamic-signal word such as 0x20004 matches none of these patterns and
// falls back to 0x20000.
constexpr std::initializer_list<uint32_t> kTriggerModesDsa = {0x20003, 0x20002, 0x20001};

// Fields under this mask keep the masked word itself, e.g. 0x81003 & 0x8F000 = 0x81000, the value
// the dynamic-signal decoder compares with to choose the multiplier.
constexpr uint32_t kTimebaseMask = 0x8F000;

// Compiles for either library's record because both name these fields alike; the SpecInfoOf
// overloads add the rest.
template <class Spec> TSpecInfo commonSpec(const Spec& s) {
    TSpecInfo t;
    t.FpgaMainVer = s.FpgaMainVer;
    t.FpgaSubVer = s.FpgaSubVer;
    t.ModelNo = s.ModelNo;
    t.MaxChannelCountAI = s.MaxChannelCountAI;
    t.MaxChannelCountCTR = s.MaxChannelCountCTR;
    t.MaxChannelCountSubCTR = s.MaxChannelCountSubCTR;
    t.MaxChannelCountDI = s.MaxChannelCountDI;
    t.MaxChannelCountCAN = s.MaxChannelCountCAN;
    t.MaxSampleRate = s.MaxSampleRate;
    t.MinSampleRate = s.MinSampleRate;
    t.Resolution = s.Resolution;
    t.InputVoltageRange = s.InputVoltageRange;
    t.SupportRs485 = s.SupportRs485;
    t.SupportCTR = s.SupportCTR;
    t.SupportDI = s.SupportDI;
    t.SupportCAN = s.SupportCAN;
    t.SupportExtTrigger = s.SupportExtTrigger;
    t.SupportExtClock = s.SupportExtClock;
    t.SupportCTR_ClkOut = s.SupportCTR_ClkOut;
    t.SupportCTR_SharedDI = s.SupportCTR_SharedDI;
    t.SupportExtraCtr = s.SupportExtraCtr;
    t.EnabledExtraCtr = s.EnabledExtraCtr;
    t.SupportCTR_ADJ = s.SupportCTR_ADJ;
    t.SupportSubCTR = s.SupportSubCTR;
    return t;
}

// Only the external-clock word and clock output 0's word are kept raw in `words`; every other
// value is decoded straight into info.
void readDaqSettings(TBoardInfo& info, const ParamReader& read, TBoardSettingWords& words) {
    const uint32_t trigger = read(QlParam::ExtTriggerWord);
    info.ExtTrigger.UseOutput = hasAll(trigger, 0x100010);
    info.ExtTrigger.Invert = hasAll(trigger, 0x100100);
    info.ExtTrigger.Mode = firstContained(trigger, kTriggerModesDaq, 0x20000);

    info.UseExtTrigger = ParamFlag(read(QlParam::ExtTriggerEnable));
    info.UseDioOutput = ParamFlag(read(QlParam::DioOutput));
    info.UseMultiplex = ParamFlag(read(QlParam::MultiplexMode));
    info.UseExtraCtr = ParamFlag(read(QlParam::ExtraCtrEnable));
    info.ExtClock.Enable = ParamFlag(read(QlParam::ExtClockEnable));
    info.ExtClock.Divisor = int32_t(read(QlParam::ExtClockDivisor));

    const uint32_t clock = words.ExtClock = read(QlParam::ExtClockMode);
    TClkDivRec& ext = info.ExtClock;
    // The masks overlap in their top bits, so several fields repeat those bits. Example: clock
    // 0x110010 gives AsyncSel 0x110000, and UseOutput is false even though 0x100010 is fully set.
    ext.AsyncSel = int32_t(clock & 0xF70000);
    ext.Mode = int32_t(clock & 0xF0000F);
    ext.UseOutput = hasAll(clock, 0x100010) && ext.AsyncSel != 0x110000;
    ext.OutputMuxSel = int32_t(clock & 0xFF00000);
    ext.OutputMode = int32_t(clock & 0xF00F00);

    for (uint32_t k = 0; k < 2; ++k) {
        TClkDivRec& out = info.ClkOut[k];
        out.Enable = ParamFlag(read(QlParam::ClkOutEnable(k)));
        out.Divisor = int32_t(read(QlParam::ClkOutDivisor(k)));
        const uint32_t mode = read(QlParam::ClkOutMode(k));
        if (k == 0) words.ClkOut0 = mode;
        out.UseAsync = hasAll(mode, 0x81000);
        // Either the full pattern 0x80100 or the base 0x80000, never 0.
        out.Timebase = hasAll(mode, 0x80100) ? 0x80100 : 0x80000;
        out.Mode = firstContained(mode, {0x200003, 0x200002, 0x200001}, 0x200000);
    }
}

// Start level (input inversion) and async selection of a dynamic-signal clock word, with
// the bits the clock window and the writers use: a different reading here would lose the
// inversion at the next start.
constexpr uint32_t kStartHigh = 0x80080;
constexpr uint32_t kAsyncSel = 0x80010;
// Each field holds either its full pattern or the base 0x80000, so a later comparison with
// kStartHigh or kAsyncSel reads back the same choice.
void startAndAsync(TClkDivRec& r, uint32_t v) {
    r.StartHigh = hasAll(v, kStartHigh) ? int32_t(kStartHigh) : 0x80000;
    r.AsyncSel = hasAll(v, kAsyncSel) ? int32_t(kAsyncSel) : 0x80000;
}

void readDsaSettings(TBoardInfo& info, const ParamReader& read, TBoardSettingWords& words) {
    // On older models the trigger word is still read but not decoded, and the newer-only fields of
    // info keep whatever they held before.
    const bool older = IsOlderModel(info.SpecInfo.ModelNo);

    info.UseExtTrigger = ParamFlag(read(QlParam::ExtTriggerEnable));
    const uint32_t trigger = read(QlParam::ExtTriggerWord);
    if (!older) {
        TExtTriggerRec& t = info.ExtTrigger;
        t.Mode = firstContained(trigger, kTriggerModesDsa, 0x20000);
        // Only the top nibble with the 0x20000 bit is kept: 0x90020001 gives 0x90020000, while
        // 0x10020000 is not among the four accepted values and becomes 0x20000.
        const uint32_t isel = trigger & 0xF0020000;
        t.IselMode =
            (isel == 0x90020000 || isel == 0x80020000 || isel == 0x70020000 || isel == 0x60020000)
                ? int32_t(isel)
                : 0x20000;
        t.UseOutput = hasAll(trigger, 0x100010);
        t.OutputMode = firstContained(trigger, {0x100400, 0x100200, 0x100100}, 0x100000);
        t.Timebase = int32_t(trigger & kTimebaseMask);
    }

    info.UsePacked = ParamFlag(read(QlParam::PackedDataMode));
    if (!older) info.UseDioOutput = ParamFlag(read(QlParam::DioOutput));

    if (!older) {
        for (uint32_t k = 0; k < 3; ++k) {
            TClkDivRec& d = info.DivSig[k];
            // Multiplier and Divisor are zeroed first, so at most one of them is non-zero after
            // the choice below; Mode repeats the timebase pattern.
            d.Enable = true;
            const uint32_t v = read(QlParam::DivSigMode(k));
            d.Multiplier = 0;
            d.Divisor = 0;
            const uint32_t timebase = v & kTimebaseMask;
            d.UseMultiplier = timebase == 0x81000;
            d.Timebase = int32_t(timebase);
            if (d.UseMultiplier)
                d.Multiplier = int32_t(read(QlParam::DivSigMultiplier(k)));
            else
                d.Divisor = int32_t(read(QlParam::DivSigDivisor(k)));
            startAndAsync(d, v);
            d.Mode = int32_t(timebase);
        }
    }

    // Shared by both clock outputs; the fullest pattern is tested first, as in firstContained's
    // ordering rule.
    const auto outputMode = [](uint32_t v) {
        return firstContained(v, {0x200004, 0x200002, 0x200001}, 0x200000);
    };

    TClkDivRec& out0 = info.ClkOut[0];
    out0.Enable = ParamFlag(read(QlParam::ClkOut0Enable));
    const uint32_t v0 = words.ClkOut0 = read(QlParam::ClkOut0Mode);
    out0.Multiplier = 0;
    out0.Divisor = 0;
    out0.Mode = outputMode(v0);
    // Newer models keep only the timebase for output 0. Divisor and Multiplier stay zero, and
    // UseMultiplier keeps its earlier value.
    if (older) {
        out0.UseMultiplier = false;
        out0.Timebase = 0x80000;
        out0.Divisor = int32_t(read(QlParam::ClkOut0Divisor));
        startAndAsync(out0, v0);
    } else {
        out0.Timebase = int32_t(v0 & kTimebaseMask);
    }

    TClkDivRec& out1 = info.ClkOut[1];
    out1.Enable = ParamFlag(read(QlParam::ClkOut1Enable));
    const uint32_t v1 = read(QlParam::ClkOut1Mode);
    out1.Multiplier = 0;
    out1.Divisor = 0;
    out1.Mode = outputMode(v1);
    if (older) {
        // Bit pattern 0x200008 picks multiplier or divisor on older models; it is none of the
        // patterns outputMode tests.
        out1.UseMultiplier = hasAll(v1, 0x200008);
        if (out1.UseMultiplier) {
            out1.Timebase = 0x81000;
            out1.Multiplier = int32_t(read(QlParam::ClkOut1Multiplier));
        } else {
            out1.Timebase = 0x80000;
            out1.Divisor = int32_t(read(QlParam::ClkOut1Divisor));
        }
        out1.UseInternal = ParamFlag(read(QlParam::ClkOut1UseInternal));
        startAndAsync(out1, v1);
    } else {
        out1.Timebase = int32_t(v1 & kTimebaseMask);
    }

    // The external clock and ADC sync mode are read only on newer models; older ones keep the
    // earlier values.
    if (!older) {
        TClkDivRec& ext = info.ExtClock;
        ext.Enable = ParamFlag(read(QlParam::ExtClockEnable));
        const uint32_t v = words.ExtClock = read(QlParam::ExtClockMode);
        ext.Multiplier = 0;
        ext.Divisor = 0;
        ext.Mode = firstContained(v, {0x100400, 0x100200, 0x100100}, 0x100000);
        ext.Timebase = int32_t(v & kTimebaseMask);
        ext.UseOutput = hasAll(v, 0x100010);
        info.AdcSyncMode = int32_t(read(QlParam::AdcSyncMode));
    }

    info.UseExtraCtr = ParamFlag(read(QlParam::ExtraCtrEnable));
    // The short-circuit skips the parameter read entirely when the board reports no support.
    info.UseExtPLLClock =
        info.SpecInfo.SupportExtPLLClock && ParamFlag(read(QlParam::ExtPllClockEnable));
    // All four are cleared first, so models with fewer sense selects never keep a stale true.
    for (TSenseInfo& sense : info.SenseInfo)
        sense.UseExtGND = false;
    if (HasSenseSelects12(info.SpecInfo.ModelNo)) {
        info.SenseInfo[0].UseExtGND = ParamFlag(read(QlParam::SenseSelect1));
        info.SenseInfo[1].UseExtGND = ParamFlag(read(QlParam::SenseSelect2));
        if (HasSenseSelects34(info.SpecInfo.ModelNo)) {
            info.SenseInfo[2].UseExtGND = ParamFlag(read(QlParam::SenseSelect3));
            info.SenseInfo[3].UseExtGND = ParamFlag(read(QlParam::SenseSelect4));
        }
    }
}

} // namespace

// Bits above the low byte are ignored: 0x100 is false, 0x101 is true.
bool ParamFlag(uint32_t value) {
    return (value & 0xFF) != 0;
}

TSpecInfo SpecInfoOf(const daq::TQlBoardSpecInfoEx& s) {
    TSpecInfo t = commonSpec(s);
    t.SupportMultiplex = s.SupportMultiplex;
    t.EnabledMultiplex = s.EnabledMultiplex;
    return t;
}

TSpecInfo SpecInfoOf(const dsa::TQlBoardSpecInfoEx& s) {
    TSpecInfo t = commonSpec(s);
    t.SupportAI_AMP = s.SupportAI_AMP;
    t.SupportExtPLLClock = s.SupportExtPLLClock;
    t.SupportUart = s.SupportUart;
    return t;
}

// The record is zeroed before the library fills it; on failure spec is left untouched.
bool QlGetSpecInfoExFor(Program program, uint32_t board, TSpecInfo& spec) {
    if (program == Program::Daq) {
        daq::TQlBoardSpecInfoEx s{};
        if (!QlGetSpecInfoExDaq(board, &s)) return false;
        spec = SpecInfoOf(s);
    } else {
        dsa::TQlBoardSpecInfoEx s{};
        if (!QlGetSpecInfoExDsa(board, &s)) return false;
        spec = SpecInfoOf(s);
    }
    return true;
}

// The words start at zero, so a program that does not read one of them returns zero for it.
TBoardSettingWords ReadBoardSettings(Program program, TBoardInfo& info, const ParamReader& read) {
    TBoardSettingWords words;
    if (program == Program::Daq)
        readDaqSettings(info, read, words);
    else
        readDsaSettings(info, read, words);
    return words;
}

// Reserved is not touched; Flags keeps the whole word, Enable only its low byte.
void ReadCtrClockOuts(TBoardInfo& info, const ParamReader& read) {
    for (uint32_t k = 0; k < 2; ++k) {
        TCtrClkOut& c = info.CtrClkOut[k];
        c.High = int32_t(read(QlParam::CtrClkOutHigh(k)));
        c.Low = int32_t(read(QlParam::CtrClkOutLow(k)));
        c.Flags = read(QlParam::CtrClkOutFlags(k));
        c.Enable = ParamFlag(read(QlParam::CtrClkOutEnable(k)));
    }
}

// Eight hex digits, type then sequence number: BoardType 0x12 and SeqNo 0x345 give "00120345".
QString SerialNoText(const TQlBoardCalInfo& mainBoard) {
    return IntToHex(mainBoard.BoardType, 4) + IntToHex(mainBoard.SeqNo, 4);
}

void SetBoardIdentity(TBoardInfo& info, const TQlBoardPciInfo& pci, const TQlBoardIdInfo& ids) {
    info.Master = pci.Master;
    info.Term = pci.Term;
    info.SlotNo = pci.SlotNo;
    info.BusNo = pci.BusNo;
    info.BoardMode = pci.BoardMode;
    info.SerialNo = SerialNoText(ids.MainBoard);
}
