// The board settings writers: a board's TBoardInfo fields composed into parameter words
// and sent to the library, as the setup dialogs leave them.

#include "main/fMain.h"

#include "board/BoardLibrary.h"
#include "main/BoardKinds.h"

#include <QCheckBox>

namespace {

// Passes a signed field's bits through unchanged as a parameter word, e.g. -1 becomes 0xFFFFFFFF.
uint32_t word(int32_t bits) {
    return uint32_t(bits);
}

// Sets one board's parameters, each through Check.
struct BoardParams {
    TfrmMain& window;
    uint32_t board;
    // Each call is one QlSetParam on the bound board, checked at once, so parameters reach the
    // library in the order the writers call it.
    void operator()(uint32_t id, uint32_t value) const {
        window.Check(QlSetParam(board, id, value));
    }
};

} // namespace

// Two clock outputs, each from info->ClkOut[k] onto the ids in kClkOutParams[k]; an enabled
// output's enable word is written after its settings, and a disabled output gets only enable 0.
void TfrmMain::SetClockOut() {
    TBoardInfo* info = SelectedBoardInfo();
    if (!info) return;
    const auto board = uint32_t(SelectedBoardNo);
    const BoardParams set{*this, board};
    const bool older = IsOlderModel(info->SpecInfo.ModelNo);
    for (int k = 0; k < 2; ++k) {
        const TClkDivRec& c = info->ClkOut[k];
        const TClkOutParamIds& ids = kClkOutParams[k];
        if (!c.Enable) {
            // On an older dynamic-signal board, the second output also clears parameter 1288
            // before its enable word.
            if (isDsa() && older && k == 1) set(1288, 0);
            set(ids.Enable, 0);
            continue;
        }
        // Four layouts: the other program writes the divisor and a mode word with timebase, plus
        // 0x81000 when UseAsync; an older model's second output with a multiplier sends it to 520
        // and ORs 0x200008 into the mode; other older outputs write divisor and mode with
        // StartHigh; newer dynamic-signal models write mode with timebase only.
        if (!isDsa()) {
            set(ids.Divisor, word(c.Divisor));
            set(ids.Mode, word(c.Mode | c.Timebase | (c.UseAsync ? 0x81000 : 0)));
        } else if (older && k == 1 && c.UseMultiplier) {
            set(520, word(c.Multiplier));
            set(ids.Mode, word(c.Mode | c.StartHigh | 0x200008));
        } else if (older) {
            set(ids.Divisor, word(c.Divisor));
            set(ids.Mode, word(c.Mode | c.StartHigh));
        } else {
            set(ids.Mode, word(c.Mode | c.Timebase));
        }
        // Before the enable, the older model's second output sets 1288 to UseInternal.
        if (isDsa() && older && k == 1) set(1288, c.UseInternal);
        set(ids.Enable, 1);
    }
    // Only the dynamic-signal branch commits, through QlUpdateParams with 1, after both outputs
    // and the optional slave divider at 260.
    if (isDsa()) {
        if (info->UseSlaveClkDiv) set(260, word(info->SlaveClkDiv));
        Check(QlUpdateParams(board, 1));
    }
}

void TfrmMain::SetExtClock() {
    TBoardInfo* info = SelectedBoardInfo();
    if (!info) return;
    const auto board = uint32_t(SelectedBoardNo);
    const BoardParams set{*this, board};
    const TClkDivRec& e = info->ExtClock;
    if (!isDsa()) {
        // Disabled: only 1282 is cleared; the divisor and word 524 keep what the board had.
        if (!e.Enable) return set(1282, 0);
        set(522, word(e.Divisor));
        // Word 524 is merged from masked fields: e.g. AsyncSel 0x10000 and Mode 0x3 give 0x10003,
        // and with UseOutput 0x110013, before the mux and output-mode bits.
        uint32_t w = (word(e.AsyncSel) & 0xF70000) | (word(e.Mode) & 0xF0000F);
        // 0x100000 is set in both cases; 0x10 is added only when UseOutput is on and AsyncSel is
        // not 0x110000.
        w |= (e.UseOutput && e.AsyncSel != 0x110000) ? 0x100010 : 0x100000;
        w |= (word(e.OutputMuxSel) & 0xFF00000) | (word(e.OutputMode) & 0xF00F00);
        set(524, w);
        set(1282, 1);
        return;
    }
    // Older dynamic-signal models take no external clock settings and no update call.
    if (IsOlderModel(info->SpecInfo.ModelNo)) return;
    if (e.Enable) {
        set(524, word(e.Mode | e.Timebase));
        set(1282, 1);
    } else {
        set(1282, 0);
    }
    Check(QlUpdateParams(board, 2));
}

// An older model writes 262 only when the trigger is used, with the mode alone; a newer one always
// writes the composed word. 1281 follows in both cases.
void TfrmMain::SetExtTrigger() {
    TBoardInfo* info = SelectedBoardInfo();
    if (!info) return;
    const auto board = uint32_t(SelectedBoardNo);
    const BoardParams set{*this, board};
    const TExtTriggerRec& t = info->ExtTrigger;
    if (IsOlderModel(info->SpecInfo.ModelNo)) {
        if (info->UseExtTrigger) set(262, word(t.Mode));
    } else {
        set(262, word(t.Mode | t.IselMode | (t.UseOutput ? 0x100010 : 0x100000) | t.OutputMode |
                      t.Timebase));
    }
    set(1281, info->UseExtTrigger);
}

void TfrmMain::SetSenseInfo() {
    TBoardInfo* info = SelectedBoardInfo();
    if (!info) return;
    const auto board = uint32_t(SelectedBoardNo);
    const BoardParams set{*this, board};
    if (!isDsa()) {
        // Groups 0..3 map to gains 266..269 and external grounds 1297..1300.
        for (uint32_t g = 0; g < 4; ++g)
            set(266 + g, word(info->SenseInfo[g].Gain));
        for (uint32_t g = 0; g < 4; ++g)
            set(1297 + g, info->SenseInfo[g].UseExtGND);
        return;
    }
    const uint32_t model = info->SpecInfo.ModelNo;
    // Dynamic-signal boards write grounds only with model bit 0x400: groups 0 and 1 then, groups 2
    // and 3 only with bit 0x2000 as well, e.g. 0x2400 writes four, 0x0400 two.
    if (!(model & 0x400)) return;
    set(1536, info->SenseInfo[0].UseExtGND);
    set(1537, info->SenseInfo[1].UseExtGND);
    if (model & 0x2000) {
        set(1538, info->SenseInfo[2].UseExtGND);
        set(1539, info->SenseInfo[3].UseExtGND);
    }
}

void TfrmMain::SetEtcInfo() {
    TBoardInfo* info = SelectedBoardInfo();
    if (!info) return;
    const auto board = uint32_t(SelectedBoardNo);
    const BoardParams set{*this, board};
    if (!isDsa()) {
        // With UseOutput, 262 gets 0x100010, or 0x100110 when Invert is set; otherwise the trigger
        // mode.
        if (info->UseExtTrigger) {
            const TExtTriggerRec& t = info->ExtTrigger;
            set(262, t.UseOutput ? word(0x100010 | (t.Invert ? 0x100100 : 0)) : word(t.Mode));
        }
        set(1281, info->UseExtTrigger);
        set(1301, info->UseDioOutput);
        if (info->SpecInfo.SupportMultiplex) set(1302, info->UseMultiplex);
        if (info->SpecInfo.SupportExtraCtr) set(1320, info->UseExtraCtr);
        // The forced master-slave click runs before the spec is read back.
        if (SetForceMaster) chkUseMasterSlaveClick();
        // The spec is read back into info->SpecInfo after the writes, so later code sees it as the
        // library reports it after them.
        Check(QlGetSpecInfoExFor(FProgram, board, info->SpecInfo));
        return;
    }
    set(1283, info->UsePacked);
    if (!IsOlderModel(info->SpecInfo.ModelNo)) set(1301, info->UseDioOutput);
    if (info->SpecInfo.SupportExtraCtr) set(1320, info->UseExtraCtr);
    // In a master-slave group, when the board at SyncBoardNo supports the external PLL clock, 1321
    // goes to the whole group with that board's value; otherwise this board writes its own value.
    // Outside a group 1321 is written only when supported.
    if (chkUseMasterSlave->isChecked()) {
        const TBoardInfo* leader = BoardInfoAt(SyncBoardNo);
        if (leader && leader->SpecInfo.SupportExtPLLClock)
            Check(QlSyncSetParam(uint32_t(SyncBoardNo), 1321, leader->UseExtPLLClock));
        else
            set(1321, info->UseExtPLLClock);
    } else if (info->SpecInfo.SupportExtPLLClock) {
        set(1321, info->UseExtPLLClock);
    }
    // Sense settings come last, through their own lookup of the selected board.
    SetSenseInfo();
}

void TfrmMain::SetCtrClockOut() {
    // Runs over every board in FCtrBoardList rather than the selected one, skipping older
    // dynamic-signal models; no update call follows.
    for (const auto& entry : FCtrBoardList) {
        const TBoardInfo* info = entry.second;
        if (isDsa() && IsOlderModel(info->SpecInfo.ModelNo)) continue;
        const BoardParams set{*this, info->BoardNo};
        for (int k = 0; k < 2; ++k) {
            const TCtrClkOut& c = info->CtrClkOut[k];
            const TCtrClkOutParamIds& ids = kCtrClkOutParams[k];
            // High, Low and Flags go to Base, Base+1 and Base+2 only for an enabled output; the
            // enable word is written either way.
            if (c.Enable) {
                set(ids.Base, word(c.High));
                set(ids.Base + 1, word(c.Low));
                set(ids.Base + 2, c.Flags);
            }
            set(ids.Enable, c.Enable);
        }
    }
}

void TfrmMain::SetAdcSyncMode() {
    TBoardInfo* info = SelectedBoardInfo();
    if (!info) return;
    const auto board = uint32_t(SelectedBoardNo);
    if (!IsOlderModel(info->SpecInfo.ModelNo))
        Check(QlSetParam(board, 576, word(info->AdcSyncMode)));
}

void TfrmMain::SetDivSigClk() {
    TBoardInfo* info = SelectedBoardInfo();
    if (!info) return;
    const auto board = uint32_t(SelectedBoardNo);
    if (IsOlderModel(info->SpecInfo.ModelNo)) return;
    for (uint32_t k = 0; k < 3; ++k) {
        const TClkDivRec& d = info->DivSig[k];
        // When Timebase masked by 0x8F000 equals 0x81000 the multiplier goes to 563+3k, else the
        // divisor to 561+3k; 562+3k always gets the combined word. For k=2 that is 569 or 567,
        // then 568.
        if ((d.Timebase & 0x8F000) == 0x81000)
            Check(QlSetParam(board, 563 + 3 * k, word(d.Multiplier)));
        else
            Check(QlSetParam(board, 561 + 3 * k, word(d.Divisor)));
        Check(QlSetParam(board, 562 + 3 * k, word(d.Timebase | d.StartHigh | d.AsyncSel)));
    }
}
