/*
 * Adapts the shared DAC-setup grid to the eight analog-input entries of pDacAI->CalDac. Each row
 * shows a channel's reference byte and offset byte. Bytes are checked twice: while typing, through
 * the validator on the set-all edits, and when read back, through dacByte. Text in the grid that
 * is out of range or not a number therefore falls back to the stored byte. Set-all copies FDacRef
 * and FDacOffset into every CalDac entry. ToggleAc does nothing here because this grid has no AC
 * column.
 */
#include "calibration/frmDacSetupAI_5M.h"

#include "platform/Convert.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QValidator>

namespace {

constexpr int kChannels = 8;

// A DAC byte as typed; none when it is not a number or does not fit a byte.
std::optional<uint8_t> dacByte(const QString& text) {
    // Surrounding spaces are dropped before converting, e.g. " 12 " gives 12 and "300" gives none.
    const auto v = TryStrToInt(text.trimmed());
    if (!v || *v < 0 || *v > 255) return std::nullopt;
    return uint8_t(*v);
}

// Decimal digits up to 255: a keystroke that would leave a byte is refused.
class TByteValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // An empty field is only Intermediate, so the user can clear it while typing.
        // SetAllChanged then keeps the old value.
        if (input.isEmpty()) return Intermediate;
        for (const QChar c : input)
            if (!c.isDigit()) return Invalid;
        // Over three digits is refused even when the value fits, e.g. "0255". "256" is refused by
        // value.
        return input.size() <= 3 && input.toInt() <= 255 ? Acceptable : Invalid;
    }
};

} // namespace

TfrmSetupDacAIDlg::TfrmSetupDacAIDlg(QWidget* parent)
    : TDacSetupBase({"NO", "Channel Name", "Reference", "Offset"}, {40, 150, 100, 100}, false,
                    "edDacRef", "Reference :  ", "edDacOffset", "Offset :  ", parent),
      edDacRef(edFirst), edDacOffset(edSecond) {
    setObjectName(QStringLiteral("frmSetupDacAIDlg"));
    setWindowTitle(QStringLiteral("Setup AI DAC Values"));
    // A DAC value is one byte: what does not fit cannot be typed.
    FValueValidator = new TByteValidator(this);
    edDacRef->setValidator(FValueValidator);
    edDacOffset->setValidator(FValueValidator);
}

void TfrmSetupDacAIDlg::SetStartValues(uint16_t reference, uint16_t offset) {
    FDacRef = reference;
    FDacOffset = offset;
    edDacRef->setText(QString::number(reference));
    edDacOffset->setText(QString::number(offset));
}

void TfrmSetupDacAIDlg::FormActivate() {
    grpSetAll->setTitle(QStringLiteral(" Set All the AI DAC parameters for TARVI-0816-5M "));
    grdDetailDacSetup->setRowCount(kChannels);
    FillGrid();
}

int TfrmSetupDacAIDlg::ExpandedHeight() const {
    return 378;
}

TDacSetupBase::CellKind TfrmSetupDacAIDlg::Kind(int, int column) const {
    switch (column) {
    case 0:
        return CellKind::Number;
    case 1:
        return CellKind::Name;
    default:
        return CellKind::Value;
    }
}

QString TfrmSetupDacAIDlg::CellText(int pin, int column) const {
    const auto& c = pDacAI->CalDac[pin];
    switch (column) {
    case 0:
        return QString::number(pin);
    case 1:
        return QStringLiteral("AI %1").arg(pin);
    case 2:
        return QString::number(c.Reference);
    default:
        return QString::number(c.OffsetGnd);
    }
}

int32_t TfrmSetupDacAIDlg::GridValue(int pin, int column, const QString& typed) const {
    const auto& c = pDacAI->CalDac[pin];
    // Grid cells have no validator, so the range check happens here: "300" in column 2 keeps the
    // stored Reference.
    return dacByte(typed).value_or(column == 2 ? c.Reference : c.OffsetGnd);
}

void TfrmSetupDacAIDlg::SetAllChanged() {
    if (const auto v = dacByte(edDacRef->text())) FDacRef = *v;
    if (const auto v = dacByte(edDacOffset->text())) FDacOffset = *v;
}

void TfrmSetupDacAIDlg::ApplySetAll() {
    // Writes every entry of CalDac, not only the kChannels rows shown in the grid.
    for (auto& c : pDacAI->CalDac) {
        c.Reference = uint8_t(FDacRef);
        c.OffsetGnd = uint8_t(FDacOffset);
    }
}

void TfrmSetupDacAIDlg::ApplyGrid() {
    for (int i = 0; i < kChannels; ++i) {
        auto& c = pDacAI->CalDac[i];
        // GridValue already returns a value in 0..255, so this cast does not change it.
        c.Reference = uint8_t(GridValue(i, 2, GridText(i, 2)));
        c.OffsetGnd = uint8_t(GridValue(i, 3, GridText(i, 3)));
    }
}
