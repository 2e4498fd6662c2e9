/*
 * Adapts the shared DAC-setup grid to the trigger levels and AC coupling of the pins in pChanAdj.
 * Each row is a pin, with columns for number, name, AC flag, high level and low level. The class
 * overrides the base's cell and apply hooks and maps each one onto the record. FormActivate picks
 * the row count from FIsExpCntAdj, the program and FMainBoardType, so these fields and pChanAdj
 * must be set before activation. The set-all values are kept in the F fields and copied to every
 * pin that supports adjustment.
 */
#include "calibration/frmDacSetup3.h"

#include "platform/Convert.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableWidget>

namespace {

constexpr int kPins = TQlBoardAdjChannelProp::PinCount;

// Expansion rows 8..31: per counter 7 down to 2 a plain input, aux, gate and source.
QString expansionPin(int pin) {
    static const char* const tail[] = {"DI_RSV1", "Ex_Aux 1", "Ex_Gate 1", "Ex_Source 1",
                                       "DI_RSV0", "Ex_Aux 0", "Ex_Gate 0", "Ex_Source 0"};
    // Pins 32 to 39 come from the tail table at pin - 32; e.g. pin 35 gives "Ex_Source 1".
    if (pin >= 32) return QString::fromLatin1(tail[pin - 32]);
    if (pin < 8) return QStringLiteral("Ex_DI%1").arg(pin);
    // Pins 8 to 31 come in groups of four per counter. Pin 13: (13-8)/4 = 1 gives counter 6, and
    // (13-8)%4 = 1 gives "Ex_DI13 (Aux 6)".
    const int counter = 7 - (pin - 8) / 4;
    switch ((pin - 8) % 4) {
    case 1:
        return QStringLiteral("Ex_DI%1 (Aux %2)").arg(pin).arg(counter);
    case 2:
        return QStringLiteral("Ex_DI%1 (Gate %2)").arg(pin).arg(counter);
    case 3:
        return QStringLiteral("Ex_DI%1 (Source %2)").arg(pin).arg(counter);
    default:
        return QStringLiteral("Ex_DI%1").arg(pin);
    }
}

QString mainPin(int type, int pin) {
    static const char* const inputs[] = {"Source 0", "Gate 0", "Aux 0",
                                         "Source 1", "Gate 1", "Aux 1"};
    // A type 1 main board names only pins 0 to 3, matching the four rows FormActivate gives it.
    // Other types name pins 0 to 5 as counter inputs, 6 to 15 as plain inputs, and anything higher
    // "nc".
    if (type == 1) {
        if (pin < 3) return QStringLiteral("Bx_DI%1 (%2)").arg(pin).arg(QLatin1String(inputs[pin]));
        return pin == 3 ? QStringLiteral("Bx_DI3 ") : QStringLiteral("Not assigned");
    }
    if (pin < 6) return QStringLiteral("Bx_DI%1 (%2)").arg(pin).arg(QLatin1String(inputs[pin]));
    return pin < 16 ? QStringLiteral("Bx_DI%1").arg(pin) : QStringLiteral("nc");
}

} // namespace

TfrmSetupDacDlg::TfrmSetupDacDlg(Program program, QWidget* parent)
    : TDacSetupBase({"NO", "Signal Type", "AC", "TRG High", "TRG Low"}, {40, 150, 20, 90, 90}, true,
                    "edTrgHigh", "TRG High :  ", "edTrgLow", "TRG Low :  ", parent),
      edTrgHigh(edFirst), edTrgLow(edSecond), FProgram(program) {
    setObjectName(QStringLiteral("frmSetupDacDlg"));
    setWindowTitle(QStringLiteral("Setup DAC Values"));
    grpSetAll->setTitle(
        QStringLiteral(" Set All the DAC parameters for ZAR-AZO8-ADJ (unit : mV)  "));
}

QString TfrmSetupDacDlg::PinName(Program program, bool expansion, int mainBoardType, int pin) {
    // The data-acquisition program always uses the expansion names, even when FIsExpCntAdj is
    // false.
    if (expansion || program == Program::Daq) return expansionPin(pin);
    return mainPin(mainBoardType, pin);
}

// These F values are what ApplySetAll writes unless SetAllChanged later replaces them with typed
// text.
void TfrmSetupDacDlg::SetStartValues(bool supportAdj, bool supportAcDc, bool ac, int32_t high,
                                     int32_t low, uint16_t dacHigh, uint16_t dacLow) {
    FSupportAdj = supportAdj;
    FSupportAcDc = supportAcDc;
    FAdjAcCoupling = ac;
    FAdjTrgHigh = high;
    FAdjTrgLow = low;
    FAdjDacHigh = dacHigh;
    FAdjDacLow = dacLow;
    chkSetAc->setChecked(ac);
    edTrgHigh->setText(QString::number(high));
    edTrgLow->setText(QString::number(low));
}

void TfrmSetupDacDlg::FormActivate() {
    if (!FIsExpCntAdj)
        grpSetAll->setTitle(
            FProgram == Program::Dsa
                ? QStringLiteral(" Set All the DAC parameters for CNT-ADJ of 0824 (unit : mV) ")
                : QStringLiteral(
                      " Set All the DAC parameters for CNT-ADJ of 0816-5M (unit : mV) "));
    // Row counts are 40 for the expansion module, 4 for a dynamic-signal main board of type 1, and
    // 16 otherwise. ExpandedHeight pairs a height with each of these.
    int rows = 40;
    if (!FIsExpCntAdj) rows = FProgram == Program::Dsa && FMainBoardType == 1 ? 4 : 16;
    grdDetailDacSetup->setRowCount(rows);
    FillGrid();
}

int TfrmSetupDacDlg::ExpandedHeight() const {
    // 603 goes with 40 rows, 298 with 4 rows and 538 with 16 rows.
    if (FIsExpCntAdj) return 603;
    return FProgram == Program::Dsa && FMainBoardType == 1 ? 298 : 538;
}

TDacSetupBase::CellKind TfrmSetupDacDlg::Kind(int pin, int column) const {
    const bool adj = pChanAdj->SupportAdj[pin] != 0;
    switch (column) {
    case 0:
        return CellKind::Number;
    case 1:
        return CellKind::Name;
    case 2:
        // A pin without AC/DC support gets an AcNone cell whatever its stored coupling flag holds.
        if (!pChanAdj->SupportAcDc[pin]) return CellKind::AcNone;
        return pChanAdj->AdjAcCoupling[pin] ? CellKind::AcOn : CellKind::AcOff;
    default:
        return adj ? CellKind::Value : CellKind::ValueNone;
    }
}

QString TfrmSetupDacDlg::CellText(int pin, int column) const {
    const auto& level = pChanAdj->AdjTrgLevel[pin];
    switch (column) {
    case 0:
        return QString::number(pin);
    case 1:
        return PinName(FProgram, FIsExpCntAdj, FMainBoardType, pin);
    case 2:
        return {};
    case 3:
        // Pins without adjustment support show "No Support" in both level columns instead of a
        // number.
        return pChanAdj->SupportAdj[pin] ? QString::number(level.High)
                                         : QStringLiteral("No Support");
    default:
        return pChanAdj->SupportAdj[pin] ? QString::number(level.Low)
                                         : QStringLiteral("No Support");
    }
}

int32_t TfrmSetupDacDlg::GridValue(int pin, int column, const QString& typed) const {
    const auto& level = pChanAdj->AdjTrgLevel[pin];
    // Text that does not convert falls back to the stored level, e.g. "abc" in column 3 leaves
    // level.High unchanged.
    return StrToIntDef(typed, column == 3 ? level.High : level.Low);
}

void TfrmSetupDacDlg::ToggleAc(int pin) {
    pChanAdj->AdjAcCoupling[pin] = !pChanAdj->AdjAcCoupling[pin];
}

void TfrmSetupDacDlg::SetAllChanged() {
    FAdjAcCoupling = chkSetAc->isChecked();
    // An empty or non-numeric edit keeps the previous set-all value.
    FAdjTrgHigh = StrToIntDef(edTrgHigh->text(), FAdjTrgHigh);
    FAdjTrgLow = StrToIntDef(edTrgLow->text(), FAdjTrgLow);
}

void TfrmSetupDacDlg::ApplySetAll() {
    for (int i = 0; i < kPins; ++i) {
        if (!pChanAdj->SupportAdj[i]) continue;
        // AC coupling is switched on only where the pin supports AC/DC; other adjustable pins are
        // forced to DC even when the AC box is checked.
        pChanAdj->AdjAcCoupling[i] = pChanAdj->SupportAcDc[i] && FAdjAcCoupling;
        pChanAdj->AdjTrgLevel[i] = {FAdjTrgHigh, FAdjTrgLow};
    }
}

void TfrmSetupDacDlg::ApplyGrid() {
    // Both programs take the typed levels: a level typed into the grid is meant to be set.
    for (int i = 0; i < grdDetailDacSetup->rowCount(); ++i) {
        // Rows for pins without adjustment support are skipped, so their "No Support" text is
        // never parsed into the record.
        if (!pChanAdj->SupportAdj[i]) continue;
        auto& level = pChanAdj->AdjTrgLevel[i];
        level.High = GridValue(i, 3, GridText(i, 3));
        level.Low = GridValue(i, 4, GridText(i, 4));
    }
}
