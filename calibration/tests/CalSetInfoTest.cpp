/*
 * Tests of the calibration-information dialog open a shown TfrmCalSetInfo over the fixture's own
 * copy of a record, drive it through child controls found by object name, and compare the record
 * byte for byte, as spaced hex, with the sample record plus the one change each case expects.
 * open() copies a record in, points pMiscInfo at the copy and shows the dialog, so each loop pass
 * starts from a fresh dialog and fresh data. DialogRecorder keeps the message texts the dialog
 * raises and answers modal dialogs with queued actions; the EditBoardInfo tests use those actions
 * to click inside the modal dialog. The load-default fixture moves the working directory to a
 * temporary folder, so the settings file written there is the one that is read.
 */
#include "calibration/fCalSetInfo.h"

#include "tests/DialogRecorder.h"
#include "tests/WidgetHelpers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Clears the whole field first, then copies at most N bytes of the text; a text of N or more
// characters would fill the field with no terminator, which none of the sample texts here reaches.
template <std::size_t N> void putText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// Every field distinct, so a value landing in the wrong field shows.
TQlBoardMiscInfoEx sampleRecord() {
    // Starts zeroed, so every field not set below, including the rest of Config.Reserved, is zero
    // and any stray write shows up in hexBytes.
    TQlBoardMiscInfoEx r{};
    // By the boxes the first test checks, the second value lands in PcbVer, the third in BoardType
    // and the fourth in SeqNo; the first is a field no hex box fills.
    r.MainBoard = {0x1111, 0x0003, 0xBEEF, 0x001A};
    r.SubBoard = {0x2222, 0x0c0d, 0x00ab, 0x7fff};
    r.CalDate = {2024, 3, 14};
    putText(r.CalBoxSerial, "CB-7");
    putText(r.UserName, "Jos\xE9 Example"); // Latin-1 e-acute
    putText(r.UserLocation, "Bench 2");
    r.Config.EnabledCan = 1;
    r.Config.EnabledMultiplex = 1;
    r.Config.Reserved[5] = 0x5A;
    return r;
}

// Dumps the whole record, so a failed comparison prints exactly which byte differs, padding
// included.
std::string hexBytes(const TQlBoardMiscInfoEx& r) {
    return QByteArray(reinterpret_cast<const char*>(&r), sizeof r).toHex(' ').toStdString();
}

std::string fieldBytes(const char* field, std::size_t size) {
    return QByteArray(field, qsizetype(size)).toHex(' ').toStdString();
}

// The hex boxes in the order OK writes them, with the field each one fills.
struct HexBox {
    const char* name;
    // Returns a reference, so one table entry can both name the box and write the expected value
    // into a copy; captureless lambdas convert to this function pointer.
    uint16_t& (*field)(TQlBoardMiscInfoEx&);
};
// The order matters to the bad-box test: boxes before the bad one are expected written and the
// ones after it untouched. Note that the ModelNo_Low boxes fill PcbVer.
const HexBox hexBoxes[] = {
    {"txtMainBoardType", [](TQlBoardMiscInfoEx& r) -> uint16_t& { return r.MainBoard.BoardType; }},
    {"txtMainSeqNo", [](TQlBoardMiscInfoEx& r) -> uint16_t& { return r.MainBoard.SeqNo; }},
    {"txtMainModelNo_Low", [](TQlBoardMiscInfoEx& r) -> uint16_t& { return r.MainBoard.PcbVer; }},
    {"txtSubBoardType", [](TQlBoardMiscInfoEx& r) -> uint16_t& { return r.SubBoard.BoardType; }},
    {"txtSubSeqNo", [](TQlBoardMiscInfoEx& r) -> uint16_t& { return r.SubBoard.SeqNo; }},
    {"txtSubModelNo_Low", [](TQlBoardMiscInfoEx& r) -> uint16_t& { return r.SubBoard.PcbVer; }},
};

// A shown dialog over its own copy of a record, driven through its named controls.
class CalSetInfo : public ::testing::Test {
protected:
    // Replacing the unique_ptr destroys the previous dialog, and record is overwritten before the
    // new dialog points at it.
    void open(Program program, const TQlBoardMiscInfoEx& r = sampleRecord()) {
        record = r;
        dialog = std::make_unique<TfrmCalSetInfo>(program);
        dialog->pMiscInfo = &record;
        // show() rather than exec(), so the test keeps control; the first activation fills the
        // controls from the record.
        dialog->show();
    }
    // Qualified with :: so the call reaches the free helper and not this member template.
    template <class T> T* control(const char* name) { return &::control<T>(*dialog, name); }
    QLineEdit* edit(const char* name) { return control<QLineEdit>(name); }
    void click(const char* name) { control<QPushButton>(name)->click(); }

    DialogRecorder recorder;
    TQlBoardMiscInfoEx record{};
    std::unique_ptr<TfrmCalSetInfo> dialog;
};

TEST_F(CalSetInfo, ShowsTheRecordOnFirstActivation) {
    open(Program::Daq);
    EXPECT_EQ(dialog->windowTitle(), "Calibration Infomation");
    const struct {
        const char* box;
        const char* text;
    } cases[] = {
        {"txtMainBoardType", "BEEF"},
        {"txtMainSeqNo", "001A"},
        {"txtMainModelNo_Low", "0003"},
        {"txtSubBoardType", "00AB"},
        {"txtSubSeqNo", "7FFF"},
        {"txtSubModelNo_Low", "0C0D"},
        {"txtUserName", "Jos\u00e9 Example"},
        {"txtUserLocation", "Bench 2"},
        {"txtCalBoxSerial", "CB-7"},
    };
    // The record holds the name as Latin-1 bytes while the expected literal is UTF-8, so equality
    // shows the dialog decodes the stored bytes as Latin-1.
    for (const auto& c : cases)
        EXPECT_EQ(edit(c.box)->text(), QString::fromUtf8(c.text)) << c.box;
    EXPECT_EQ(control<QDateEdit>("cmbCalDate")->date(), QDate(2024, 3, 14));
    EXPECT_TRUE(control<QCheckBox>("chkEnableCAN")->isChecked());
    // FFirst is cleared by the first fill, which is what keeps a later activation from filling the
    // controls again.
    EXPECT_FALSE(dialog->FFirst);

    // A later activation must not throw away what the user typed.
    edit("txtMainSeqNo")->setText("42");
    // Hiding and showing raises a second activation; the 42 surviving proves the record is not
    // reloaded over the user's edits.
    dialog->hide();
    dialog->show();
    EXPECT_EQ(edit("txtMainSeqNo")->text(), "42");
}

TEST_F(CalSetInfo, ControlsPerProgram) {
    for (const Program program : {Program::Daq, Program::Dsa}) {
        SCOPED_TRACE(isDsa(program) ? "dsa" : "daq");
        open(program);
        EXPECT_TRUE(edit("txtMainModelNo_High")->isHidden());
        // The sub board's high model box and Edit1 to Edit4 appear only for Dsa, and the CAN box
        // only for Daq.
        EXPECT_EQ(edit("txtSubModelNo_High")->isHidden(), isDaq(program));
        EXPECT_EQ(control<QCheckBox>("chkEnableCAN")->isHidden(), isDsa(program));
        for (const char* e : {"Edit1", "Edit2", "Edit3", "Edit4"})
            EXPECT_EQ(edit(e)->isHidden(), isDaq(program)) << e;
        // Every hex box takes four characters at most, so a fifth typed digit is dropped: "12345"
        // becomes "1234".
        for (const char* hex : {"txtMainBoardType", "txtSubSeqNo", "txtSubModelNo_High"}) {
            edit(hex)->setText("12345");
            EXPECT_EQ(edit(hex)->text(), "1234") << hex;
        }
    }
}

TEST_F(CalSetInfo, DsaShowsTheStoredDateAsHexAndText) {
    {
        // The locale is in force only while the dialog opens, which shows that Edit4's short date
        // is formatted once at that point.
        const LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
        open(Program::Dsa);
    }
    EXPECT_EQ(edit("txtSubModelNo_High")->text(), "0000");
    // Edit1 to Edit3 show year, month and day as four hex digits: 2024 is 0x07E8, 3 is 0x0003, 14
    // is 0x000E.
    EXPECT_EQ(edit("Edit1")->text(), "07E8");
    EXPECT_EQ(edit("Edit2")->text(), "0003");
    EXPECT_EQ(edit("Edit3")->text(), "000E");
    EXPECT_EQ(edit("Edit4")->text(), "3/14/24");
}

TEST_F(CalSetInfo, HexBoxTextIsStoredInItsOwnField) {
    for (const auto& box : hexBoxes) {
        // Hex input ignores case ("FfFf" gives 0xFFFF), and "0" stores zero. Each pass reopens the
        // dialog, so only one box differs from the sample.
        for (const auto& [typed, value] : {std::pair{"1a", 0x001A}, {"FfFf", 0xFFFF}, {"0", 0}}) {
            SCOPED_TRACE(std::string(box.name) + " <- " + typed);
            open(Program::Daq);
            edit(box.name)->setText(typed);
            click("btnOk");
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            TQlBoardMiscInfoEx expected = sampleRecord();
            box.field(expected) = uint16_t(value);
            EXPECT_EQ(hexBytes(record), hexBytes(expected));
        }
    }
    // A valid OK raises no message at all.
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('|').toStdString();
}

// A box that does not parse stops OK at that box: one message quoting the text, the dialog stays
// open and is not accepted. Empty text, a leading space and a minus sign all count as bad.
TEST_F(CalSetInfo, BadHexBoxStopsOkThereWithTheEarlierFieldsWritten) {
    for (const char* bad : {"xyz", "", " 1", "-1"}) {
        for (std::size_t at = 0; at < std::size(hexBoxes); ++at) {
            SCOPED_TRACE(std::string(hexBoxes[at].name) + " <- '" + bad + "'");
            // The fixture lives through the whole loop, so messages from earlier passes are
            // cleared by hand.
            recorder.messages.clear();
            open(Program::Daq);
            for (std::size_t i = 0; i < std::size(hexBoxes); ++i)
                edit(hexBoxes[i].name)
                    ->setText(i == at ? QString::fromLatin1(bad) : QString::number(i + 1));
            // The changed user name must not reach the record: the texts are written only after
            // every hex box passes.
            edit("txtUserName")->setText("Changed");
            click("btnOk");

            EXPECT_EQ(recorder.messages,
                      QStringList{QStringLiteral("'%1' is not a valid integer value").arg(bad)});
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_NE(dialog->result(), QDialog::Accepted);
            TQlBoardMiscInfoEx expected = sampleRecord();
            // Example: with the bad text at index 2, MainBoard.BoardType holds 1 and SeqNo holds
            // 2, while PcbVer, the sub board and the user name keep their sample values.
            for (std::size_t i = 0; i < at; ++i)
                hexBoxes[i].field(expected) = uint16_t(i + 1);
            EXPECT_EQ(hexBytes(record), hexBytes(expected));
        }
    }
}

// Each text field keeps at most its size minus one characters, encoded as Latin-1 and followed by
// zeros to the end of the field. Fifty 'n' into the 40-byte UserName give 39 'n' and a zero.
TEST_F(CalSetInfo, TextsAreCutLatin1AndZeroTerminated) {
    const QString fifty = QString(50, u'n');
    const struct {
        const char* box;
        QString typed;
        std::size_t offset; // of the field in the record
        std::size_t size;
        QByteArray stored; // the whole field
    } cases[] = {
        {"txtUserName", fifty, offsetof(TQlBoardMiscInfoEx, UserName), 40,
         QByteArray(39, 'n') + '\0'},
        {"txtUserLocation", fifty, offsetof(TQlBoardMiscInfoEx, UserLocation), 40,
         QByteArray(39, 'n') + '\0'},
        {"txtCalBoxSerial", fifty, offsetof(TQlBoardMiscInfoEx, CalBoxSerial), 16,
         QByteArray(15, 'n') + '\0'},
        {"txtUserName", QString::fromUtf8("Ren\u00e9"), offsetof(TQlBoardMiscInfoEx, UserName), 40,
         QByteArray("Ren\xE9") + QByteArray(36, '\0')},
        // Nothing of the longer old text may stay behind the terminator.
        {"txtUserName", "Al", offsetof(TQlBoardMiscInfoEx, UserName), 40,
         QByteArray("Al") + QByteArray(38, '\0')},
        // Outside Latin-1: one '?' per character, also beyond the basic plane.
        {"txtUserLocation", QString::fromUtf8("5\u20ac \U0001F600"),
         offsetof(TQlBoardMiscInfoEx, UserLocation), 40, QByteArray("5? ?") + QByteArray(36, '\0')},
        {"txtCalBoxSerial", "", offsetof(TQlBoardMiscInfoEx, CalBoxSerial), 16,
         QByteArray(16, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " <- " + c.typed.toStdString());
        open(Program::Daq);
        edit(c.box)->setText(c.typed);
        click("btnOk");
        // The whole field is compared through its offset, so leftover bytes behind the terminator
        // would show.
        const char* field = reinterpret_cast<const char*>(&record) + c.offset;
        EXPECT_EQ(fieldBytes(field, c.size),
                  fieldBytes(c.stored.constData(), std::size_t(c.stored.size())));
    }
}

// Cancel rejects and hides the dialog, and the record stays byte-identical after edits to hex
// boxes, text, date and CAN box alike.
TEST_F(CalSetInfo, CancelLeavesTheRecordAsItWas) {
    open(Program::Dsa);
    for (const auto& box : hexBoxes)
        edit(box.name)->setText("9");
    edit("txtUserName")->setText("Someone else");
    control<QDateEdit>("cmbCalDate")->setDate(QDate(1999, 1, 1));
    control<QCheckBox>("chkEnableCAN")->setChecked(false);
    click("btnCancel");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(hexBytes(record), hexBytes(sampleRecord()));
}

TEST_F(CalSetInfo, DateIsWrittenFromThePicker) {
    open(Program::Daq);
    control<QDateEdit>("cmbCalDate")->setDate(QDate(2031, 12, 9));
    click("btnOk");
    // The picker's date is stored as separate year, month and day values.
    EXPECT_EQ(record.CalDate.Year, 2031);
    EXPECT_EQ(record.CalDate.Month, 12);
    EXPECT_EQ(record.CalDate.Day, 9);

    // Reading the date before and after tolerates midnight passing during the test.
    const QDate before = QDate::currentDate();
    open(Program::Daq);
    click("btnSetToday");
    click("btnOk");
    const QDate after = QDate::currentDate();
    const QDate stored(record.CalDate.Year, record.CalDate.Month, record.CalDate.Day);
    EXPECT_TRUE(stored == before || stored == after) << stored.toString().toStdString();
}

// An all-zero stored date makes the picker show today, Edit1 show "0000" and Edit4 stay empty.
TEST_F(CalSetInfo, BlankBoardDateShowsToday) {
    TQlBoardMiscInfoEx blank{};
    const QDate before = QDate::currentDate();
    open(Program::Dsa, blank);
    const QDate shown = control<QDateEdit>("cmbCalDate")->date();
    EXPECT_TRUE(shown == before || shown == QDate::currentDate());
    EXPECT_EQ(edit("Edit1")->text(), "0000");
    EXPECT_EQ(edit("Edit4")->text(), "");
}

class CalSetInfoLoadDefault : public CalSetInfo {
protected:
    // Runs after the base fixture is built and moves the working directory into the temporary
    // folder; TearDown puts it back before the folder is deleted.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
    }
    void TearDown() override { QDir::setCurrent(previous); }

    QTemporaryDir folder;
    QString previous;
};

// Load Default reads QLCalibration.ini in the working directory. [CalBox] SerialInUse overrides
// [Calibration] CalBoxSerial when present. Values are cut to the field sizes minus one: 45 'x'
// become 39, and the 17-character serial becomes 15. The file is read as Latin-1, and CRLF and LF
// both work.
TEST_F(CalSetInfoLoadDefault, ReadsTheStationsSettings) {
    const QByteArray longName = QByteArray(45, 'x');
    const struct {
        const char* what;
        QByteArray file; // empty: no file
        QString name, location, serial;
    } cases[] = {
        {"no file", {}, "", "", ""},
        {"calibration only",
         "[Calibration]\r\nUserName=Jane Doe\r\nUserLocation=Lab 3\r\nCalBoxSerial=CB-OLD\r\n",
         "Jane Doe", "Lab 3", "CB-OLD"},
        {"box in use",
         "[Calibration]\nUserName=Jane Doe\nUserLocation=Lab 3\nCalBoxSerial=CB-OLD\n"
         "[CalBox]\nSerialInUse=CB-0042\n",
         "Jane Doe", "Lab 3", "CB-0042"},
        {"box section without the key", "[Calibration]\nCalBoxSerial=CB-OLD\n[CalBox]\nOther=1\n",
         "", "", "CB-OLD"},
        {"box in use, nothing else", "[CalBox]\nSerialInUse=CB-9\n", "", "", "CB-9"},
        {"too long",
         "[Calibration]\nUserName=" + longName + "\nUserLocation=" + longName +
             "\n[CalBox]\nSerialInUse=SERIAL-0123456789\n",
         QString(39, u'x'), QString(39, u'x'), "SERIAL-01234567"},
        {"latin-1 file", "[Calibration]\nUserName=Andr\xE9\n", QString::fromUtf8("Andr\u00e9"), "",
         ""},
    };
    const QString path = folder.filePath("QLCalibration.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first gives the "no file" case a folder with no file in it. The QFile
        // closes at the end of the if block, so its bytes are on disk before the dialog reads
        // them.
        QFile::remove(path);
        if (!c.file.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        open(Program::Daq);
        control<QDateEdit>("cmbCalDate")->setDate(QDate(2001, 2, 3));
        click("btnLoadDefault");
        EXPECT_EQ(edit("txtUserName")->text(), c.name);
        EXPECT_EQ(edit("txtUserLocation")->text(), c.location);
        EXPECT_EQ(edit("txtCalBoxSerial")->text(), c.serial);
        // Load Default also moves the picker off the date set just before it.
        EXPECT_NE(control<QDateEdit>("cmbCalDate")->date(), QDate(2001, 2, 3));
        // Loading only fills the form.
        EXPECT_EQ(hexBytes(record), hexBytes(sampleRecord()));
    }
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join('|').toStdString();
}

// The main window's entry: the caller's CAN rule, and the stored flag kept when the box is
// hidden.
TEST_F(CalSetInfo, EditBoardInfoKeepsTheCanFlagWhenTheBoxIsHidden) {
    // The CAN box is hidden only for Dsa without showCanBox. The skip box is always hidden. For
    // both stored values OK keeps Config.EnabledCan, and the rest of the record comes back
    // unchanged.
    const struct {
        Program program;
        bool showCanBox;
        bool hidden;
    } cases[] = {
        {Program::Daq, false, false},
        {Program::Daq, true, false},
        {Program::Dsa, false, true},
        {Program::Dsa, true, false},
    };
    for (const auto& c : cases) {
        for (const uint8_t stored : {uint8_t(0), uint8_t(1)}) {
            SCOPED_TRACE(std::string(isDsa(c.program) ? "dsa" : "daq") +
                         (c.showCanBox ? " show" : " hide") + " stored " + std::to_string(stored));
            TQlBoardMiscInfoEx r = sampleRecord();
            r.Config.EnabledCan = stored;
            bool canHidden = false, skipHidden = false;
            // The action runs when EditBoardInfo opens its dialog modally; it records the
            // visibility of the boxes through references, clicks OK and returns the dialog's
            // result as the modal result.
            recorder.modalActions.push_back([&](QDialog& d) {
                canHidden = d.findChild<QCheckBox*>("chkEnableCAN")->isHidden();
                skipHidden = d.findChild<QCheckBox*>("chkSkip")->isHidden();
                d.findChild<QPushButton*>("btnOk")->click();
                return d.result();
            });
            EXPECT_TRUE(EditBoardInfo(c.program, nullptr, r, c.showCanBox));
            EXPECT_EQ(canHidden, c.hidden);
            EXPECT_TRUE(skipHidden);
            EXPECT_EQ(r.Config.EnabledCan, stored);
            TQlBoardMiscInfoEx expected = sampleRecord();
            expected.Config.EnabledCan = stored;
            EXPECT_EQ(hexBytes(r), hexBytes(expected));
        }
    }
}

// OK gives true with the changes applied ("1b" becomes SeqNo 27, CAN cleared). Cancel gives false
// and leaves the record as it was. modalCount shows that both calls opened a dialog.
TEST_F(CalSetInfo, EditBoardInfoReturnsWhatTheUserChose) {
    TQlBoardMiscInfoEx r = sampleRecord();
    recorder.modalActions.push_back([](QDialog& d) {
        d.findChild<QCheckBox*>("chkEnableCAN")->setChecked(false);
        d.findChild<QLineEdit*>("txtMainSeqNo")->setText("1b");
        d.findChild<QPushButton*>("btnOk")->click();
        return d.result();
    });
    EXPECT_TRUE(EditBoardInfo(Program::Daq, nullptr, r, false));
    EXPECT_EQ(r.Config.EnabledCan, 0);
    EXPECT_EQ(r.MainBoard.SeqNo, 0x1B);

    r = sampleRecord();
    recorder.modalActions.push_back([](QDialog& d) {
        d.findChild<QLineEdit*>("txtMainSeqNo")->setText("1b");
        d.findChild<QPushButton*>("btnCancel")->click();
        return d.result();
    });
    EXPECT_FALSE(EditBoardInfo(Program::Dsa, nullptr, r, true));
    EXPECT_EQ(hexBytes(r), hexBytes(sampleRecord()));
    EXPECT_EQ(recorder.modalCount, 2);
}

} // namespace
