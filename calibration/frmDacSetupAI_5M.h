#pragma once

// "Setup AI DAC Values": the reference and offset DAC values of the analog inputs 0-7 of
// the 5 MHz boards (data-acquisition program). Edits the caller's record; calls no
// library entry. A value outside 0..255 is refused like a value that is not a number.

#include "board/Records.h"
#include "calibration/DacSetupBase.h"

class TfrmSetupDacAIDlg : public TDacSetupBase {
public:
    explicit TfrmSetupDacAIDlg(QWidget* parent = nullptr);

    void SetStartValues(uint16_t reference, uint16_t offset);

    daq::TMainAiDacRec* pDacAI = nullptr;
    int32_t FNoOfAiCh = 0;
    uint16_t FDacRef = 0;
    uint16_t FDacOffset = 0;

    QLineEdit* edDacRef;
    QLineEdit* edDacOffset;

    CellKind Kind(int pin, int column) const override;
    QString CellText(int pin, int column) const override;
    int32_t GridValue(int pin, int column, const QString& typed) const override;
    void ToggleAc(int) override {}

protected:
    void FormActivate() override;
    int ExpandedHeight() const override;
    void ApplySetAll() override;
    void ApplyGrid() override;
    void SetAllChanged() override;
};
