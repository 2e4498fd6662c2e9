/*
 * This dialog shows and edits a board's misc-info record: main and daughter board identity as hex
 * boxes, the calibration date, user name, location, calibration box serial and the CAN flag. The
 * caller points pMiscInfo at the record before showing the dialog. The first show fills the boxes
 * from the record, and OK copies the boxes back into it and accepts. Cancel rejects without
 * touching the record. Load Default fills the date and the three texts from the calibration INI
 * file. Which boxes appear depends on whether the program is a DSA or DAQ one, and EditBoardInfo
 * runs the whole sequence for callers.
 */
#include "calibration/fCalSetInfo.h"

#include "platform/Convert.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// Longest texts the record's fields hold, each followed by a zero byte.
constexpr int UserNameChars = 39;
constexpr int UserLocationChars = 39;
constexpr int CalBoxSerialChars = 15;

// Example: a field of 40 bytes with no zero byte yields all 40 characters. A field starting with a
// zero byte yields an empty text.
template <std::size_t N> QString fromRecordText(const char (&field)[N]) {
    // A field filled to the last byte has no terminator; never read past it.
    const char* end = std::find(field, field + N, '\0');
    return QString::fromLatin1(field, end - field);
}

// The first maxChars characters as Latin-1 ('?' for what it cannot hold), zero-terminated.
// The rest of the field is cleared too, so no tail of a longer old text stays on the board.
template <std::size_t N> void toRecordText(char (&field)[N], const QString& text, int maxChars) {
    static_assert(N > 0);
    std::memset(field, 0, N);
    // The limit is one less than the field size even if maxChars is larger, which keeps room for
    // the terminator. With N 40 and maxChars 39, at most 39 bytes are copied.
    const int limit = std::min(maxChars, int(N) - 1);
    int used = 0;
    // By code point, so a character outside the basic plane is one '?', not two.
    for (const char32_t c : text.toUcs4()) {
        // An embedded U+0000 ends the copy, because stored it would end the text early anyway.
        if (used == limit || c == 0) break;
        // Latin-1 keeps, for example, 'é' (0xE9) as its own byte, while '€' (U+20AC) becomes '?'.
        field[used++] = char(c <= 0xFF ? c : U'?');
    }
}

uint16_t hexField(const QLineEdit* box) {
    // The boxes hold at most four digits, so the value always fits.
    return uint16_t(HexToInt(box->text()));
}

QLineEdit* namedEdit(QWidget* parent, const char* name) {
    return named<QLineEdit>(name, parent);
}

QLineEdit* hexBox(QWidget* parent, const char* name) {
    QLineEdit* box = named<HexEdit>(name, 4, parent);
    // Room for four wide digits plus the frame; the default width is for ~17 characters.
    const int text = box->fontMetrics().horizontalAdvance(QStringLiteral("WWWW"));
    box->setFixedWidth(text + 16);
    return box;
}

// The minimum width is capped at 30 average characters. The 39-character name boxes get 30
// characters of width, while the 15-character serial box gets 15.
QLineEdit* textBox(QWidget* parent, const char* name, int maxChars) {
    QLineEdit* box = namedEdit(parent, name);
    box->setMaxLength(maxChars);
    const int chars = std::min(maxChars, 30);
    box->setMinimumWidth(box->fontMetrics().averageCharWidth() * chars + 16);
    return box;
}

// The locale's short date, but always with a four-digit year: a calibration date with a
// two-digit year would be ambiguous in the picker.
QString pickerFormat() {
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // A locale pattern such as "M/d/yy" becomes "M/d/yyyy". A pattern that already has "yyyy" is
    // left as it is.
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

// Lays out a serial (type and sequence boxes) and a PCB version pair on one row. The caller's
// boxes are re-parented into the group.
QGroupBox* boardGroup(QWidget* parent, const QString& title, QLineEdit* boardType, QLineEdit* seqNo,
                      QLineEdit* pcbLow, QLineEdit* pcbHigh) {
    auto* group = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("Serial no.:"), group));
    row->addWidget(boardType);
    row->addWidget(seqNo);
    row->addSpacing(16);
    row->addWidget(new QLabel(QStringLiteral("PCB Ver.:"), group));
    row->addWidget(pcbLow);
    row->addWidget(pcbHigh);
    row->addStretch();
    return group;
}

} // namespace

TfrmCalSetInfo::TfrmCalSetInfo(Program program, QWidget* parent)
    : QDialog(parent), program_(program) {
    setObjectName(QStringLiteral("frmCalSetInfo"));
    setWindowTitle(QStringLiteral("Calibration Infomation"));

    // The "ModelNo_Low" boxes are loaded from and saved to the PcbVer fields. The "High" boxes
    // feed no field.
    txtMainBoardType = hexBox(this, "txtMainBoardType");
    txtMainSeqNo = hexBox(this, "txtMainSeqNo");
    txtMainModelNo_Low = hexBox(this, "txtMainModelNo_Low");
    txtMainModelNo_High = hexBox(this, "txtMainModelNo_High");
    txtSubBoardType = hexBox(this, "txtSubBoardType");
    txtSubSeqNo = hexBox(this, "txtSubSeqNo");
    txtSubModelNo_Low = hexBox(this, "txtSubModelNo_Low");
    txtSubModelNo_High = hexBox(this, "txtSubModelNo_High");

    // Starts on today, so the picker has a valid date even when the record's date is invalid.
    cmbCalDate = new QDateEdit(QDate::currentDate(), this);
    cmbCalDate->setObjectName(QStringLiteral("cmbCalDate"));
    cmbCalDate->setCalendarPopup(true);
    cmbCalDate->setDisplayFormat(pickerFormat());
    // The record holds any 16-bit year; keep the picker from clamping a stored date.
    cmbCalDate->setDateRange(QDate(1, 1, 1), QDate(9999, 12, 31));
    btnSetToday = new QPushButton(QStringLiteral("Set Today"), this);
    btnSetToday->setObjectName(QStringLiteral("btnSetToday"));

    txtUserName = textBox(this, "txtUserName", UserNameChars);
    txtUserLocation = textBox(this, "txtUserLocation", UserLocationChars);
    txtCalBoxSerial = textBox(this, "txtCalBoxSerial", CalBoxSerialChars);
    chkEnableCAN = new QCheckBox(QStringLiteral("Enable CAN "), this);
    chkEnableCAN->setObjectName(QStringLiteral("chkEnableCAN"));

    // Edit1 to Edit4 show the stored year, month, day and the date as text. They are laid out only
    // for DSA programs.
    Edit1 = namedEdit(this, "Edit1");
    Edit2 = namedEdit(this, "Edit2");
    Edit3 = namedEdit(this, "Edit3");
    Edit4 = namedEdit(this, "Edit4");
    for (QLineEdit* e : {Edit1, Edit2, Edit3})
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 16);
    Edit4->setFixedWidth(Edit4->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00W")) +
                         16);
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4}) {
        // Only shows what the board held; nothing reads it back.
        e->setReadOnly(true);
        e->setToolTip(QStringLiteral("Stored calibration date"));
    }

    chkSkip =
        new QCheckBox(QStringLiteral("&Skip to write the Board Info. && Calibration Info."), this);
    chkSkip->setObjectName(QStringLiteral("chkSkip"));
    btnLoadDefault = new QPushButton(QStringLiteral("&Load Default"), this);
    btnLoadDefault->setObjectName(QStringLiteral("btnLoadDefault"));
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    // Layout.
    QGroupBox* mainGroup = boardGroup(this, QStringLiteral("Main Board Info."), txtMainBoardType,
                                      txtMainSeqNo, txtMainModelNo_Low, txtMainModelNo_High);
    QGroupBox* subGroup = boardGroup(this, QStringLiteral("Daughter Board Info."), txtSubBoardType,
                                     txtSubSeqNo, txtSubModelNo_Low, txtSubModelNo_High);

    auto* calGroup = new QGroupBox(QStringLiteral("Calibration Info."), this);
    auto* grid = new QGridLayout(calGroup);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Calibration Date:"), calGroup), row, 0);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(cmbCalDate);
    dateRow->addWidget(btnSetToday);
    dateRow->addStretch();
    grid->addLayout(dateRow, row++, 1);
    // DSA programs get an extra row with the stored date's raw parts under the picker. Other
    // programs hide those boxes.
    if (isDsa(program_)) {
        auto* storedRow = new QHBoxLayout;
        for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
            storedRow->addWidget(e);
        storedRow->addStretch();
        grid->addLayout(storedRow, row++, 1);
    } else {
        for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
            e->hide();
    }
    const std::pair<const char*, QLineEdit*> texts[] = {{"User Name:", txtUserName},
                                                        {"User Location:", txtUserLocation},
                                                        {"CalBox S/N:", txtCalBoxSerial}};
    // Each label is the buddy of its box, so the label's text (and any shortcut in it) moves focus
    // to the box.
    for (const auto& [caption, box] : texts) {
        auto* label = new QLabel(QString::fromLatin1(caption), calGroup);
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row++, 1);
    }
    grid->addWidget(chkEnableCAN, row++, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnLoadDefault);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* top = new QVBoxLayout(this);
    top->addWidget(mainGroup);
    top->addWidget(subGroup);
    top->addWidget(calGroup);
    top->addWidget(chkSkip);
    top->addLayout(buttons);
    // The dialog takes the size its layout asks for and cannot be resized. Hiding boxes later
    // shrinks it to fit.
    top->setSizeConstraint(QLayout::SetFixedSize);

    // The main high box is always hidden. The daughter one shows only for DSA, where FormActivate
    // fills it with "0000".
    txtMainModelNo_High->hide();
    txtSubModelNo_High->setVisible(isDsa(program_));
    // This is only the default; EditBoardInfo can show the CAN box for other programs too.
    chkEnableCAN->setVisible(isDaq(program_));

    onSignal(this, btnSetToday, &QPushButton::clicked, [this] { btnSetTodayClick(); });
    onSignal(this, btnLoadDefault, &QPushButton::clicked, [this] { btnLoadDefaultClick(); });
    onSignal(this, btnOk, &QPushButton::clicked, [this] { btnOkClick(); });
    // Cancel rejects directly, so btnOkClick never runs and the record stays as it was.
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    setWindowKeys(this);
}

// The base handler runs first, so the dialog is already on screen when the boxes are filled.
void TfrmCalSetInfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    runGuarded(this, [this] { FormActivate(); });
}

void TfrmCalSetInfo::FormActivate() {
    // Fills the boxes only once. Without a record it returns before clearing FFirst, so a later
    // show with a record still fills them. Once FFirst is cleared, later shows keep the user's
    // edits.
    if (!FFirst || !pMiscInfo) return;
    FFirst = false;
    const TQlBoardMiscInfoEx& r = *pMiscInfo;

    // Each 16-bit field is shown as four hex digits, e.g. a BoardType of 0x2A shows "002A".
    txtMainBoardType->setText(IntToHex(r.MainBoard.BoardType, 4));
    txtMainSeqNo->setText(IntToHex(r.MainBoard.SeqNo, 4));
    txtMainModelNo_Low->setText(IntToHex(r.MainBoard.PcbVer, 4));
    txtSubBoardType->setText(IntToHex(r.SubBoard.BoardType, 4));
    txtSubSeqNo->setText(IntToHex(r.SubBoard.SeqNo, 4));
    txtSubModelNo_Low->setText(IntToHex(r.SubBoard.PcbVer, 4));

    // A blank board holds no valid date; the picker then keeps today's.
    const QDate stored(r.CalDate.Year, r.CalDate.Month, r.CalDate.Day);
    if (stored.isValid()) cmbCalDate->setDate(stored);

    txtUserName->setText(fromRecordText(r.UserName));
    txtUserLocation->setText(fromRecordText(r.UserLocation));
    txtCalBoxSerial->setText(fromRecordText(r.CalBoxSerial));
    chkEnableCAN->setChecked(r.Config.EnabledCan != 0);

    if (isDsa(program_)) {
        txtSubModelNo_High->setText(QStringLiteral("0000"));
        // The raw year, month and day are shown in hex, e.g. 2024 shows "07E8". The text box shows
        // the same date in the locale's short format.
        Edit1->setText(IntToHex(r.CalDate.Year, 4));
        Edit2->setText(IntToHex(r.CalDate.Month, 4));
        Edit3->setText(IntToHex(r.CalDate.Day, 4));
        Edit4->setText(QLocale().toString(stored, QLocale::ShortFormat));
    }
}

void TfrmCalSetInfo::btnSetTodayClick() {
    cmbCalDate->setDate(QDate::currentDate());
}

void TfrmCalSetInfo::btnLoadDefaultClick() {
    // Load Default resets the date to now, even if a stored date was loaded.
    cmbCalDate->setDateTime(QDateTime::currentDateTime());

    const TIniFile ini(QString::fromLatin1(CalibrationIniFile));
    const QString section = QStringLiteral("Calibration");
    // Each text is cut to what its record field holds, matching the boxes' maximum lengths.
    txtUserName->setText(
        ini.readString(section, QStringLiteral("UserName"), QString()).left(UserNameChars));
    txtUserLocation->setText(
        ini.readString(section, QStringLiteral("UserLocation"), QString()).left(UserLocationChars));
    QString serial = ini.readString(section, QStringLiteral("CalBoxSerial"), QString());
    // The station records the box it is using; an empty entry means it has not said.
    const QString inUse =
        ini.readString(QStringLiteral("CalBox"), QStringLiteral("SerialInUse"), QString());
    // Example: with CalBoxSerial "A12" under [Calibration] and SerialInUse "B34" under [CalBox],
    // the box shows "B34". With SerialInUse empty, it shows "A12".
    if (!inUse.isEmpty()) serial = inUse;
    txtCalBoxSerial->setText(serial.left(CalBoxSerialChars));
}

void TfrmCalSetInfo::btnOkClick() {
    // Without a record, OK neither writes nor closes the dialog.
    if (!pMiscInfo) return;
    TQlBoardMiscInfoEx& r = *pMiscInfo;

    // Straight into the record, box by box: a bad box stops here with the earlier fields
    // already written. The caller writes nothing to the board unless the dialog ends with OK.
    r.MainBoard.BoardType = hexField(txtMainBoardType);
    r.MainBoard.SeqNo = hexField(txtMainSeqNo);
    r.MainBoard.PcbVer = hexField(txtMainModelNo_Low);
    r.SubBoard.BoardType = hexField(txtSubBoardType);
    r.SubBoard.SeqNo = hexField(txtSubSeqNo);
    r.SubBoard.PcbVer = hexField(txtSubModelNo_Low);

    // The picker's range (years 1 to 9999) keeps the year within 16 bits. Month and day always fit
    // a byte.
    const QDate date = cmbCalDate->date();
    r.CalDate.Year = uint16_t(date.year());
    r.CalDate.Month = uint8_t(date.month());
    r.CalDate.Day = uint8_t(date.day());

    // Texts are cut at both the box's length and the field's size, and the rest of each field is
    // cleared.
    toRecordText(r.UserName, txtUserName->text(), UserNameChars);
    toRecordText(r.UserLocation, txtUserLocation->text(), UserLocationChars);
    toRecordText(r.CalBoxSerial, txtCalBoxSerial->text(), CalBoxSerialChars);

    // A hidden box still holds what the record had, so the flag survives unchanged.
    r.Config.EnabledCan = chkEnableCAN->isChecked() ? 1 : 0;

    accept();
}

// Returns true only when the user pressed OK. In that case `record` holds the edited fields;
// otherwise it is unchanged. The record pointer is set before the dialog is shown, so the first
// show can fill the boxes from it.
bool EditBoardInfo(Program program, QWidget* parent, TQlBoardMiscInfoEx& record, bool showCanBox) {
    TfrmCalSetInfo dialog(program, parent);
    dialog.chkSkip->hide();
    // Overrides the constructor's choice: the CAN box shows for DAQ programs, or whenever the
    // caller asks for it.
    dialog.chkEnableCAN->setVisible(isDaq(program) || showCanBox);
    dialog.pMiscInfo = &record;
    return dialogs().execModal(dialog) == QDialog::Accepted;
}
