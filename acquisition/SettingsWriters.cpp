/*
 * Writes one board's settings to the library parameter by parameter, passing each result to the
 * caller's check. WriteBoardSetting dispatches one settings section to its writer. The writers
 * branch on the program kind and on the model's age, and the dynamic-signal clock writers commit
 * their changes with an update call after setting them. WriteCtrClockOuts writes the counter clock
 * outputs of a list of boards.
 */
#include "acquisition/SettingsWriters.h"

#include "acquisition/BoardKinds.h"
#include "board/BoardLibrary.h"
#include "board/ModelBits.h"
#include "board/ParamIds.h"

namespace {

uint32_t word(int32_t bits) {
    // Keeps the bit pattern; -1 becomes 0xFFFFFFFF.
    return uint32_t(bits);
}

// Sets one board's parameters, each through the check.
struct BoardParams {
    // Held by reference, so a BoardParams must not outlive the check it was built from.
    const CheckFn& check;
    uint32_t board;
    void operator()(uint32_t id, uint32_t value) const { check(QlSetParam(board, id, value)); }
};

void writeClockOut(const TSettingsTarget& t, const BoardParams& set) {
    const bool dsa = t.program == Program::Dsa;
    const bool older = IsOlderModel(t.info.SpecInfo.ModelNo);
    for (uint32_t k = 0; k < 2; ++k) {
        const TClkDivRec& c = t.info.ClkOut[k];
        if (!c.Enable) {
            // On an older dynamic-signal model, output 1 also has its internal-source flag cleared
            // before being disabled.
            if (dsa && older && k == 1) set(QlParam::ClkOut1UseInternal, 0);
            set(QlParam::ClkOutEnable(k), 0);
            continue;
        }
        // Which divisor or multiplier parameter is written depends on the program, the model's age
        // and the output. On an older dynamic-signal model, output 1 with UseMultiplier writes a
        // multiplier in place of the divisor.
        if (!dsa) {
            set(QlParam::ClkOutDivisor(k), word(c.Divisor));
            set(QlParam::ClkOutMode(k), word(c.Mode | c.Timebase | (c.UseAsync ? 0x81000 : 0)));
        } else if (older && k == 1 && c.UseMultiplier) {
            set(QlParam::ClkOut1Multiplier, word(c.Multiplier));
            set(QlParam::ClkOutMode(k), word(c.Mode | c.StartHigh | 0x200008));
        } else if (older) {
            set(QlParam::ClkOutDivisor(k), word(c.Divisor));
            set(QlParam::ClkOutMode(k), word(c.Mode | c.StartHigh));
        } else {
            set(QlParam::ClkOutMode(k), word(c.Mode | c.Timebase));
        }
        if (dsa && older && k == 1) set(QlParam::ClkOut1UseInternal, c.UseInternal);
        set(QlParam::ClkOutEnable(k), 1);
    }
    if (dsa) {
        if (t.info.UseSlaveClkDiv) set(QlParam::SlaveClockDivisor, word(t.info.SlaveClkDiv));
        // The update commits both outputs and the slave divisor together.
        t.check(QlUpdateParams(t.board, QlUpdate::ClockOutputs));
    }
}

void writeExtClock(const TSettingsTarget& t, const BoardParams& set) {
    const TClkDivRec& e = t.info.ExtClock;
    if (t.program == Program::Daq) {
        // A disabled data-acquisition external clock writes only its enable of 0.
        if (!e.Enable) return set(QlParam::ExtClockEnable, 0);
        set(QlParam::ExtClockDivisor, word(e.Divisor));
        uint32_t w = (word(e.AsyncSel) & 0xF70000) | (word(e.Mode) & 0xF0000F);
        // UseOutput has no effect when AsyncSel equals 0x110000.
        w |= (e.UseOutput && e.AsyncSel != 0x110000) ? 0x100010 : 0x100000;
        w |= (word(e.OutputMuxSel) & 0xFF00000) | (word(e.OutputMode) & 0xF00F00);
        set(QlParam::ExtClockMode, w);
        set(QlParam::ExtClockEnable, 1);
        return;
    }
    // Older dynamic-signal models get no external-clock write and no update.
    if (IsOlderModel(t.info.SpecInfo.ModelNo)) return;
    if (e.Enable) {
        set(QlParam::ExtClockMode, word(e.Mode | e.Timebase));
        set(QlParam::ExtClockEnable, 1);
    } else {
        set(QlParam::ExtClockEnable, 0);
    }
    t.check(QlUpdateParams(t.board, QlUpdate::ExtClock));
}

void writeExtTrigger(const TSettingsTarget& t, const BoardParams& set) {
    const TExtTriggerRec& x = t.info.ExtTrigger;
    // Older models write the trigger word only when the trigger is used; newer models always
    // compose it. The enable is written in both cases.
    if (IsOlderModel(t.info.SpecInfo.ModelNo)) {
        if (t.info.UseExtTrigger) set(QlParam::ExtTriggerWord, word(x.Mode));
    } else {
        set(QlParam::ExtTriggerWord,
            word(x.Mode | x.IselMode | (x.UseOutput ? 0x100010 : 0x100000) | x.OutputMode |
                 x.Timebase));
    }
    set(QlParam::ExtTriggerEnable, t.info.UseExtTrigger);
}

void writeSenseInfo(const TSettingsTarget& t, const BoardParams& set) {
    const TBoardInfo& info = t.info;
    if (t.program == Program::Daq) {
        // Four gains are written, then four external-ground flags.
        for (uint32_t g = 0; g < 4; ++g)
            set(QlParam::SenseGain(g), word(info.SenseInfo[g].Gain));
        for (uint32_t g = 0; g < 4; ++g)
            set(QlParam::SenseExtGnd(g), info.SenseInfo[g].UseExtGND);
        return;
    }
    const uint32_t model = info.SpecInfo.ModelNo;
    // Dynamic-signal models without selects 1 and 2 get no sense write.
    if (!HasSenseSelects12(model)) return;
    set(QlParam::SenseSelect1, info.SenseInfo[0].UseExtGND);
    set(QlParam::SenseSelect2, info.SenseInfo[1].UseExtGND);
    if (HasSenseSelects34(model)) {
        set(QlParam::SenseSelect3, info.SenseInfo[2].UseExtGND);
        set(QlParam::SenseSelect4, info.SenseInfo[3].UseExtGND);
    }
}

void writeEtcInfo(const TSettingsTarget& t, const BoardParams& set) {
    const TBoardInfo& info = t.info;
    if (t.program == Program::Daq) {
        if (info.UseExtTrigger) {
            const TExtTriggerRec& x = info.ExtTrigger;
            set(QlParam::ExtTriggerWord,
                x.UseOutput ? word(0x100010 | (x.Invert ? 0x100100 : 0)) : word(x.Mode));
        }
        set(QlParam::ExtTriggerEnable, info.UseExtTrigger);
        set(QlParam::DioOutput, info.UseDioOutput);
        if (info.SpecInfo.SupportMultiplex) set(QlParam::MultiplexMode, info.UseMultiplex);
        if (info.SpecInfo.SupportExtraCtr) set(QlParam::ExtraCtrEnable, info.UseExtraCtr);
        return;
    }
    set(QlParam::PackedDataMode, info.UsePacked);
    if (!IsOlderModel(info.SpecInfo.ModelNo)) set(QlParam::DioOutput, info.UseDioOutput);
    if (info.SpecInfo.SupportExtraCtr) set(QlParam::ExtraCtrEnable, info.UseExtraCtr);
    // In a multi-board group whose leader supports the external PLL, the flag is set once for the
    // group from the leader. Otherwise each board writes its own flag, whatever its support.
    if (t.multiBoard) {
        if (t.leader && t.leader->SpecInfo.SupportExtPLLClock)
            t.check(QlSyncSetParam(uint32_t(t.group), QlParam::ExtPllClockEnable,
                                   t.leader->UseExtPLLClock));
        else
            set(QlParam::ExtPllClockEnable, info.UseExtPLLClock);
    } else if (info.SpecInfo.SupportExtPLLClock) {
        set(QlParam::ExtPllClockEnable, info.UseExtPLLClock);
    }
    // The dynamic-signal section also writes the sense settings; the data-acquisition branch
    // returns before this.
    writeSenseInfo(t, set);
}

void writeAdcSyncMode(const TSettingsTarget& t, const BoardParams& set) {
    if (!IsOlderModel(t.info.SpecInfo.ModelNo)) set(QlParam::AdcSyncMode, word(t.info.AdcSyncMode));
}

void writeDivSigClk(const TSettingsTarget& t, const BoardParams& set) {
    if (IsOlderModel(t.info.SpecInfo.ModelNo)) return;
    for (uint32_t k = 0; k < 3; ++k) {
        const TClkDivRec& d = t.info.DivSig[k];
        // When the masked timebase bits equal 0x81000, the multiplier is written in place of the
        // divisor.
        if ((d.Timebase & 0x8F000) == 0x81000)
            set(QlParam::DivSigMultiplier(k), word(d.Multiplier));
        else
            set(QlParam::DivSigDivisor(k), word(d.Divisor));
        set(QlParam::DivSigMode(k), word(d.Timebase | d.StartHigh | d.AsyncSel));
    }
}

} // namespace

void WriteBoardSetting(BoardSetting which, const TSettingsTarget& target) {
    const BoardParams set{target.check, target.board};
    // A value outside the listed cases writes nothing.
    switch (which) {
    case BoardSetting::ClockOut:
        return writeClockOut(target, set);
    case BoardSetting::ExtClock:
        return writeExtClock(target, set);
    case BoardSetting::ExtTrigger:
        return writeExtTrigger(target, set);
    case BoardSetting::SenseInfo:
        return writeSenseInfo(target, set);
    case BoardSetting::EtcInfo:
        return writeEtcInfo(target, set);
    case BoardSetting::AdcSyncMode:
        return writeAdcSyncMode(target, set);
    case BoardSetting::DivSigClk:
        return writeDivSigClk(target, set);
    }
}

void WriteCtrClockOuts(Program program, const std::vector<std::pair<QString, TBoardInfo*>>& boards,
                       const CheckFn& check) {
    for (const auto& entry : boards) {
        const TBoardInfo* info = entry.second;
        // Older dynamic-signal models are skipped entirely.
        if (program == Program::Dsa && IsOlderModel(info->SpecInfo.ModelNo)) continue;
        const BoardParams set{check, info->BoardNo};
        for (uint32_t k = 0; k < 2; ++k) {
            const TCtrClkOut& c = info->CtrClkOut[k];
            // High, low and flags are written only for an enabled output; the enable itself is
            // always written.
            if (c.Enable) {
                set(QlParam::CtrClkOutHigh(k), word(c.High));
                set(QlParam::CtrClkOutLow(k), word(c.Low));
                set(QlParam::CtrClkOutFlags(k), c.Flags);
            }
            set(QlParam::CtrClkOutEnable(k), c.Enable);
        }
    }
}
