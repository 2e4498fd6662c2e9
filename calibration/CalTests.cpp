// The Dev page's calibration tests: reading and writing every channel's calibration, the
// calibration mode and the board's TQlBoardSpecInfoEx record.

#include "calibration/CalToolsPage.h"

#include "board/BoardLibrary.h"
#include "board/RegisterAccess.h"
#include "board/Registers.h"
#include "platform/Convert.h"

#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <cstring>

namespace {

// Sample rates in kHz, indexed by calibration mode. Entries 5 to 9 repeat 0 to 4, so the SIG modes
// of the ten-mode layout print the same rates as the DIF modes.
constexpr int kDsaRates[10] = {2, 10, 30, 75, 150, 2, 10, 30, 75, 150};
// ICP amplifier gains for modes 5, 6 and 7 of the non-PXI layout; the printed lines label each one
// at 30 kHz.
constexpr int kIcpGains[3] = {5, 20, 100};

// Stops at the first NUL or, when there is none, at `size`, so a field filled to its full length
// is still read within its bounds.
QString text8(const char* field, size_t size) {
    return QString::fromLatin1(field, int(strnlen(field, size)));
}

// Builds the identity block that the test write stores: today's date, main board type 0x0101 and
// sequence 1. It keeps the main board's Reserved and PcbVer and the whole sub-board record. User
// name, location and CalBox serial stay zeroed from the value-initialisation.
TQlBoardIdInfo clearedIdentity(const TQlBoardIdInfo& current) {
    TQlBoardIdInfo block{};
    const QDate today = QDate::currentDate();
    block.CalDate.Year = uint16_t(today.year());
    block.CalDate.Month = uint8_t(today.month());
    block.CalDate.Day = uint8_t(today.day());
    block.MainBoard.Reserved = current.MainBoard.Reserved;
    block.MainBoard.PcbVer = current.MainBoard.PcbVer;
    block.MainBoard.BoardType = 0x0101;
    block.MainBoard.SeqNo = 1;
    block.SubBoard = current.SubBoard;
    return block;
}

// mainExtra is inserted after the main serial and subExtra after the sub serial. Each serial
// prints as two four-digit hex words, so type 0x0101 with sequence 1 gives "0101 0001".
QStringList identityLines(const TQlBoardIdInfo& ids, const QStringList& mainExtra,
                          const QStringList& subExtra) {
    QStringList lines;
    lines << QString() << QStringLiteral("[Board Infomation]")
          << QString::asprintf("Calibration Date: %4.4d/%2.2d/%2.2d", int(ids.CalDate.Year),
                               int(ids.CalDate.Month), int(ids.CalDate.Day))
          << QStringLiteral("[Main Board]")
          << QString::asprintf("Serial No.: %4.4x %4.4x", uint32_t(ids.MainBoard.BoardType),
                               uint32_t(ids.MainBoard.SeqNo))
          << mainExtra << QStringLiteral("User Name: ") + text8(ids.UserName, sizeof ids.UserName)
          << QStringLiteral("User Location: ") + text8(ids.UserLocation, sizeof ids.UserLocation)
          << QStringLiteral("CalBox Serial: ") + text8(ids.CalBoxSerial, sizeof ids.CalBoxSerial)
          << QString() << QStringLiteral("[Sub Board]")
          << QString::asprintf("Serial No.: %4.4x %4.4x", uint32_t(ids.SubBoard.BoardType),
                               uint32_t(ids.SubBoard.SeqNo))
          << subExtra;
    return lines;
}

} // namespace

void TCalToolsPage::btnTestReadClick() {
    const int32_t board = FHost.SelectedBoard();
    if (board < 0) return;
    if (isDsa())
        ReadTestDsa(uint32_t(board));
    else
        ReadTestDaq(uint32_t(board));
}

// The spec read may fail. Then the ICP section is left out, since it needs both hasSpec and
// HasMainCntAdj.
void TCalToolsPage::ReadTestDsa(uint32_t board) {
    // The calibration entries are per board: the board's own channels, not the group's.
    const int32_t channels = QlGetMaxChannelCount(board);
    TSpecInfo spec;
    const bool hasSpec = QlGetSpecInfoExFor(FProgram, board, spec);
    Memo2->clear();
    AddMemo2(QStringLiteral("Reading from EEPROM..."));
    // If the EEPROM cannot be read, the method stops after the failure line and shows neither
    // calibration nor identity.
    if (!QlReadEeprom(board)) return AddMemo2(QStringLiteral("Reading Failed"));
    AddMemo2(QString());
    AddMemo2(QStringLiteral("[Calibration Data]"));
    // The board configuration register picks the layout. With the PxiVariant bit set there are ten
    // modes, 0 to 4 DIF and 5 to 9 SIG. Without it there are five rate modes, plus three ICP modes
    // when the board has them.
    const uint32_t v = RegisterValue(Program::Dsa, board, BoardConfig::Bar, BoardConfig::Address);
    AddMemo2(QString::asprintf("BD[%d], %X", int(board), v));
    dsa::TQlChannelCalDac cal{};
    if (v & BoardConfig::PxiVariant) {
        for (int m = 0; m < 10; ++m) {
            AddMemo2(QString::asprintf(m < 5 ? "[%d/9] (DIF) SampleRate = %d kHz"
                                             : "[%d/9] (SIG) SampleRate = %d kHz",
                                       m, kDsaRates[m]));
            for (int32_t i = 0; i < channels; ++i) {
                FHost.Check(QlGetChannelCalDacDsa(board, uint32_t(i), uint32_t(m), &cal));
                // The gain is also printed as a fixed-point value scaled by 2^19, truncated toward
                // zero. A gain of 1.0 shows 0x80000, and 0.5 shows 0x40000.
                AddMemo2(QString::asprintf("CH%d\tGain=%2.6f(0x%llX) \tOffset=%d(0x%X)", int(i),
                                           double(cal.Gain),
                                           (long long)(int64_t(double(cal.Gain) * 524288)),
                                           cal.Offset, uint32_t(cal.Offset)));
            }
            AddMemo2(QString());
        }
        AddMemo2(QString());
    } else {
        // Prints every channel's gain and offset for one mode, then a blank line. The rate loop
        // and the ICP loop share it.
        const auto modeLines = [&](uint32_t m) {
            for (int32_t i = 0; i < channels; ++i) {
                FHost.Check(QlGetChannelCalDacDsa(board, uint32_t(i), m, &cal));
                AddMemo2(QString::asprintf("CH%d\tGain=%2.6f\tOffset=%d", int(i), double(cal.Gain),
                                           cal.Offset));
            }
            AddMemo2(QString());
        };
        for (uint32_t m = 0; m < 5; ++m) {
            AddMemo2(QString::asprintf("SampleRate = %d kHz", kDsaRates[m]));
            modeLines(m);
        }
        if (hasSpec && HasMainCntAdj(FProgram, spec))
            for (uint32_t k = 0; k < 3; ++k) {
                AddMemo2(QString::asprintf("ICP AMP Gain = %d (30 kHz)", kIcpGains[k]));
                modeLines(5 + k);
            }
        AddMemo2(QString());
    }
    // The identity is read only after the calibration. If that read fails, the output ends with
    // TIMEOUT instead of "Reading OK."
    TQlBoardIdInfo ids{};
    if (!QlGetBoardInfo(board, &ids)) return AddMemo2(QStringLiteral("Reading TIMEOUT."));
    for (const QString& line : identityLines(ids, {}, {}))
        AddMemo2(line);
    AddMemo2(QString());
    AddMemo2(QStringLiteral("Reading OK."));
}

void TCalToolsPage::ReadTestDaq(uint32_t board) {
    const int32_t n = QlGetMaxChannelCount(board);
    TSpecInfo spec;
    const bool hasSpec = QlGetSpecInfoExFor(FProgram, board, spec);
    // Without a spec record, the pair view is used.
    const bool pairView = hasSpec ? spec.EnabledMultiplex : true;
    Memo2->clear();
    AddMemo2(QStringLiteral("Reading from EEPROM..."));
    if (!QlReadEeprom(board)) return AddMemo2(QStringLiteral("Reading Failed"));
    AddMemo2(QString());
    AddMemo2(QStringLiteral("[Calibration Data]"));
    for (const char* line : {"Adjestment range", "----------------", "CH#\tGain\tOffset"})
        AddMemo2(QString::fromLatin1(line));
    AddMemo2(QString(24, QLatin1Char('-')));
    // First the adjustment range: each channel's gain and offset, printed as integers.
    for (int32_t i = 0; i < n; ++i) {
        TQlChannelCalAdj adj{};
        FHost.Check(QlGetChannelCalAdj(board, uint32_t(i), &adj));
        AddMemo2(QString::asprintf("CH%d\t%d\t%d", int(i), int(adj.Gain), int(adj.Offset)));
    }
    AddMemo2(QString());
    AddMemo2(QStringLiteral("Adjustment settings"));
    AddMemo2(QStringLiteral("-------------------"));
    // The pair view gives each of the twelve range columns a Pair column, so its header and rule
    // are wider.
    if (pairView) {
        AddMemo2(
            QStringLiteral("\tGain\t\t\t\t\t\t\t\tOffGnd\t\t\t\t\t\t\t\tOffSen\t\t\t\t\t\t\t\t"));
        AddMemo2(QStringLiteral(
            "CH#\t10V\tPair\t5V\tPair\t2.5V\tPair\t1.25V\tPair\t10V\tPair\t5V\tPair"
            "\t2.5V\tPair\t1.25V\tPair\t10V\tPair\t5V\tPair\t2.5V\tPair\t1.25V\tPair"));
        AddMemo2(QString(200, QLatin1Char('-')));
    } else {
        AddMemo2(QStringLiteral("\tGain\t\t\t\tOffGnd\t\t\t\tOffSen\t\t\t\t"));
        AddMemo2(QStringLiteral(
            "CH#\t10V\t5V\t2.5V\t1.25V\t10V\t5V\t2.5V\t1.25V\t10V\t5V\t2.5V\t1.25V"));
        AddMemo2(QString(104, QLatin1Char('-')));
    }
    // For each channel the four gain ranges are read, r = 0 to 3, matching the 10V, 5V, 2.5V and
    // 1.25V columns.
    for (int32_t i = 0; i < n; ++i) {
        daq::TQlChannelCalDac cal[4]{}, pair[4]{};
        TQlChannelPropEx ex{};
        for (uint8_t r = 0; r < 4; ++r)
            FHost.Check(QlGetChannelCalDacDaq(board, uint32_t(i), r, &cal[r]));
        FHost.Check(QlGetChannelPropEx(board, uint32_t(i), &ex));
        const bool hasPair = ex.HasPair != 0;
        // The paired channel is read eight channels up, so channel 2's pair is channel 10. Its
        // values are added only when the channel reports HasPair.
        if (hasPair)
            for (uint8_t r = 0; r < 4; ++r)
                FHost.Check(QlGetChannelCalDacDaq(board, uint32_t(i + 8), r, &pair[r]));
        QString line = QStringLiteral("CH%1").arg(i);
        // Member pointers walk Reference, OffsetGnd and OffsetSen in column order. Within each
        // field come the four ranges, each followed by the pair's value when there is one.
        for (auto field : {&daq::TQlChannelCalDac::Reference, &daq::TQlChannelCalDac::OffsetGnd,
                           &daq::TQlChannelCalDac::OffsetSen})
            for (int r = 0; r < 4; ++r) {
                line += QStringLiteral("\t%1").arg(cal[r].*field);
                if (hasPair) line += QStringLiteral("\t%1").arg(pair[r].*field);
            }
        AddMemo2(line);
    }
    AddMemo2(QString());
    TQlBoardIdInfo ids{};
    if (!QlGetBoardInfo(board, &ids)) return AddMemo2(QStringLiteral("Reading TIMEOUT."));
    // The PCB and FPGA versions are printed as four hex digits under the main board, and the sub
    // board's PCB version under the sub board.
    const QStringList mainExtra = {
        QString::asprintf("  PCB Ver.: %4.4x ", uint32_t(ids.MainBoard.PcbVer)),
        QString::asprintf("  FPGA Main Ver.: %4.4x ", uint32_t(spec.FpgaMainVer)),
        QString::asprintf("  FPGA Sub Ver.: %4.4x ", uint32_t(spec.FpgaSubVer))};
    const QStringList subExtra = {
        QString::asprintf("  PCB Ver.: %4.4x ", uint32_t(ids.SubBoard.PcbVer))};
    for (const QString& line : identityLines(ids, mainExtra, subExtra))
        AddMemo2(line);
    AddMemo2(QString());
    AddMemo2(QStringLiteral("Reading OK."));
}

// Gathers the channel count, the current identity, the register variant (0 for Daq) and the mode
// count. It then puts neutral calibration and the new identity into one address-to-word map and
// writes them together as one block.
void TCalToolsPage::btnTestWriteClick() {
    const TBoardInfo* info = FHost.SelectedBoardObject();
    if (!info) return;
    const uint32_t board = info->BoardNo;
    TTestWrite w;
    w.channels = QlGetMaxChannelCount(board);
    TQlBoardIdInfo current{};
    // The current identity is needed because clearedIdentity keeps the sub-board record and the
    // main board's PCB version.
    FHost.Check(QlGetBoardInfo(board, &current));
    const TQlBoardIdInfo block = clearedIdentity(current);
    w.variant =
        isDsa() ? RegisterValue(FProgram, board, BoardConfig::Bar, BoardConfig::Address) : 0;
    w.modes = CalibrationModes(FProgram, *info);

    QStringList lines;
    TBackupWords after = NeutralCalibration(board, w, lines);
    // The identity's words go from kIdentityBase (0x10000) upward, above the calibration and
    // adjustment addresses in the same map.
    addRecordWords(after, kIdentityBase, block);
    // The memo is cleared before the write. A declined or failed write therefore leaves it empty
    // instead of showing the log.
    Memo2->clear();
    const QString what =
        QStringLiteral("all calibration values and the identity block (serial becomes %1)")
            .arg(SerialNoText(block.MainBoard));
    if (!Writer().Write(*info, *MakeBlock(FProgram, *info, kCalibrationIdentityBlock, after), after,
                        what))
        return;
    AddMemo2(QStringLiteral("Writing to EEPROM..."));
    for (const QString& line : lines)
        AddMemo2(line);
    AddMemo2(QString());
    AddMemo2(QStringLiteral("[Board Infomation]"));
    AddMemo2(QString::asprintf("Calibration Date: %4.4d/%2.2d/%2.2d", int(block.CalDate.Year),
                               int(block.CalDate.Month), int(block.CalDate.Day)));
    // Unlike the read, the serial here prints as eight hex digits with no space, so 0x0101 and 1
    // give "01010001".
    AddMemo2(QString::asprintf("Serial No.: %4.4x%4.4x", uint32_t(block.MainBoard.BoardType),
                               uint32_t(block.MainBoard.SeqNo)));
    AddMemo2(QString());
    AddMemo2(QStringLiteral("Writing OK."));
}

// Neutral values into every channel and mode: gain 1 and offset 0.
TBackupWords TCalToolsPage::NeutralCalibration(uint32_t board, const TTestWrite& w,
                                               QStringList& lines) {
    TBackupWords words;
    if (isDsa()) {
        lines << QString::asprintf("BD[%d], %X", int(board), w.variant);
        // One record, written for every channel and mode.
        const dsa::TQlChannelCalDac neutral{0, 1.0f};
        const auto writeMode = [&](uint32_t m) {
            for (int32_t i = 0; i < w.channels; ++i) {
                addRecordWords(words, CalDacAddress(uint32_t(i), m), neutral);
                lines << QString::asprintf("Gain=%2.6f, Offset=%d", double(neutral.Gain),
                                           neutral.Offset);
            }
        };
        // A mode count of 8 means the non-PXI layout: five rate modes, then ICP modes 5 to 7. Any
        // other count is written as rate modes in a row, so ten modes give five DIF and five SIG,
        // with SIG for m above 4.
        const uint32_t rateModes = w.modes == 8 ? 5 : w.modes;
        for (uint32_t m = 0; m < rateModes; ++m) {
            lines << QString::asprintf(m > 4 ? "(SIG) Writing to SampleRate = %d kHz"
                                             : "(DIF) Writing to SampleRate = %d kHz",
                                       kDsaRates[m]);
            writeMode(m);
        }
        if (w.modes == 8)
            for (uint32_t k = 0; k < 3; ++k) {
                lines << QString::asprintf("Writing to ICP AMP Gain = %d (30 kHz)", kIcpGains[k]);
                writeMode(5 + k);
                lines << QString();
            }
        return words;
    }
    lines << QStringLiteral("Writing to Cal Adjustment...");
    for (int32_t i = 0; i < w.channels; ++i) {
        // Each channel's adjustment range sits two addresses further on, so channel 3 starts at
        // 0x8006. It is set to gain 1 and offset 0.
        addRecordWords(words, kCalAdjBase + 2 * uint32_t(i), TQlChannelCalAdj{1, 0});
        lines << QStringLiteral("CalAdjGain=1, CalAdjGain=0");
    }
    lines << QStringLiteral(" ");
    // The four gain modes are logged as 1, 2, 4 and 8 (1 << r). For each channel the three words
    // from CalDacAddress are set one by one: Reference 1, OffsetGnd 0 and OffsetSen 0.
    for (uint32_t r = 0; r < 4; ++r) {
        lines << QString::asprintf("Writing to Gain Mode = %d ", 1 << r);
        for (int32_t i = 0; i < w.channels; ++i) {
            const uint32_t base = CalDacAddress(uint32_t(i), r);
            words[base] = 1;
            words[base + 1] = 0;
            words[base + 2] = 0;
            lines << QStringLiteral("Ref=1, OffGnd=0, OffSen=0");
        }
    }
    return words;
}

void TCalToolsPage::btSetCalModeClick() {
    // The mode is set on the group board, not the selected one, and text that is not a number sets
    // mode 0.
    FHost.Check(QlSetCalMode(uint32_t(FHost.GroupBoard()), StrToIntDef(edSetCalMode->text(), 0)));
}

void TCalToolsPage::btGetSpecInfoClick() {
    // The memo is emptied first. The three reads below are not checked, so a failed identity read
    // shows the zeros of the value-initialised record.
    FHost.ShowMemoLines({}, true);
    const int32_t b = FHost.SelectedBoard();
    if (b < 0) return;
    uint8_t raw[52] = {};
    QlGetSpecInfo(uint32_t(b), raw);
    TSpecInfo spec;
    QlGetSpecInfoExFor(FProgram, uint32_t(b), spec);
    TQlBoardIdInfo ids{};
    QlGetBoardInfo(uint32_t(b), &ids);
    QStringList lines;
    lines << QString::asprintf("---------- [Bd #%d's SPEC INFO ] ---------------", int(b))
          << QString::asprintf("Main Model No    [0x%4.4x]", spec.ModelNo)
          << QString::asprintf("Main FPGA No     [0x%4.4x]", uint32_t(spec.FpgaMainVer))
          << QString::asprintf("Sub FPGA No      [0x%4.4x]", uint32_t(spec.FpgaSubVer));
    // The maximum sample rate is listed only for Daq.
    if (!isDsa()) lines << QString::asprintf("Max SampleRate   [%d]", int(spec.MaxSampleRate));
    lines << QStringLiteral(" ")
          << QString::asprintf("---------- [Bd #%d's MISC INFO ] ---------------", int(b))
          << QString::asprintf("Main Pcb Ver     [0x%4.4x]", uint32_t(ids.MainBoard.PcbVer))
          << QString::asprintf("Main Board Type  [0x%4.4x]", uint32_t(ids.MainBoard.BoardType))
          << QString::asprintf("Main Sequence No [0x%4.4x]", uint32_t(ids.MainBoard.SeqNo))
          << QStringLiteral(" ")
          << QString::asprintf("Sub Pcb Ver      [0x%4.4x]", uint32_t(ids.SubBoard.PcbVer))
          << QString::asprintf("Sub Board Type   [0x%4.4x]", uint32_t(ids.SubBoard.BoardType))
          << QString::asprintf("Sub Sequence No  [0x%4.4x]", uint32_t(ids.SubBoard.SeqNo))
          << QStringLiteral(" ") << QStringLiteral(" ");
    FHost.ShowMemoLines(lines, false);
}
