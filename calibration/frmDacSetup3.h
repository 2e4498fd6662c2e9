#pragma once

// "Setup DAC Values": trigger levels (mV) and AC coupling of the adjustable counter and
// digital input pins of the main board's counter-adjustment circuit or of the expansion
// module. Edits the caller's record; calls no library entry.

#include "board/Program.h"
#include "board/Records.h"
#include "calibration/DacSetupBase.h"

class TfrmSetupDacDlg : public TDacSetupBase {
public:
    explicit TfrmSetupDacDlg(Program program, QWidget* parent = nullptr);

    // The pin names of a table: the expansion module's (every data-acquisition board), or a
    // dynamic-signal main board's of type 0 or 1.
    static QString PinName(Program program, bool expansion, int mainBoardType, int pin);

    // The set-all line's start values (pin 0 or 8 of the record); also fills the edits and
    // the AC box.
    void SetStartValues(bool supportAdj, bool supportAcDc, bool ac, int32_t high, int32_t low,
                        uint16_t dacHigh, uint16_t dacLow);

    TQlBoardAdjChannelProp* pChanAdj = nullptr;
    int32_t FNoOfCtrCh = 0;
    int32_t FCtrChOffset = 0;
    bool FIsExpCntAdj = false;
    int32_t FMainBoardType = 0;
    bool FSupportAdj = false;
    bool FSupportAcDc = false;
    bool FAdjAcCoupling = false;
    int32_t FAdjTrgHigh = 0;
    int32_t FAdjTrgLow = 0;
    uint16_t FAdjDacHigh = 0;
    uint16_t FAdjDacLow = 0;

    QLineEdit* edTrgHigh;
    QLineEdit* edTrgLow;

    CellKind Kind(int pin, int column) const override;
    QString CellText(int pin, int column) const override;
    int32_t GridValue(int pin, int column, const QString& typed) const override;
    void ToggleAc(int pin) override;

protected:
    void FormActivate() override;
    int ExpandedHeight() const override;
    void ApplySetAll() override;
    void ApplyGrid() override;
    void SetAllChanged() override;

private:
    const Program FProgram;
};
