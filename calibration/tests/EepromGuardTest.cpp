// The guarded EEPROM writer as a calibration engineer meets it on the Dev page: write, leave
// the program, start again, restore; a full disk, two writes in one second, damaged backups,
// Enter on the question, a backup of another board, a failure part way.

#include "board/BoardLibrary.h"
#include "calibration/CalToolsPage.h"
#include "calibration/EepromWriter.h"
#include "calibration/fConfirmWrite.h"
#include "calibration/fRestoreBackup.h"
#include "calibration/frmDacSetup3.h"
#include "tests/ToolWindowTest.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Boards 0 and 1 are the same model with both adjustment circuits in slots 3 and 4; board 2
// another model in slot 5.
const std::string kBoards = R"(
[board]
model = 0x4190
seq_no = 0x0011
slot = 3
ctr_adj = 1
ai = 4
ctr = 8
[board]
model = 0x4190
seq_no = 0x0012
slot = 4
ctr_adj = 1
ai = 4
ctr = 8
[board]
model = 0x1120
seq_no = 0x0013
slot = 5
ai = 4
)";

class EepromGuard : public ToolWindowTest {
protected:
    explicit EepromGuard(const std::string& extra = {}) : ToolWindowTest(kBoards + extra) {}
    ~EepromGuard() override { SetBackupDiskSpaceForTest(-1); }

    void SetUp() override {
        ToolWindowTest::SetUp();
        host.dataFolder = QDir(folder.path()).filePath("backups");
        start();
    }
    // The program starts: the boards as the main window lists them, and a fresh Dev page.
    void start() {
        for (int32_t b = 0; b < QlGetBoardCount(); ++b) {
            auto info = std::make_unique<TBoardInfo>();
            info->BoardNo = uint32_t(b);
            TQlBoardPciInfo pci{};
            TQlBoardIdInfo ids{};
            ASSERT_TRUE(QlGetSpecInfoExFor(program(), uint32_t(b), info->SpecInfo));
            ASSERT_TRUE(QlGetPciInfo(uint32_t(b), &pci));
            ASSERT_TRUE(QlGetBoardInfo(uint32_t(b), &ids));
            info->ModelType = info->SpecInfo.ModelNo;
            SetBoardIdentity(*info, pci, ids);
            host.boards.push_back(info.get());
            boardObjects.push_back(std::move(info));
        }
        host.selectedBoard = 0;
        page = std::make_unique<TCalToolsPage>(host);
    }
    // The user leaves the program (the library is unloaded) and starts it again.
    void restart() {
        page.reset();
        host.boards.clear();
        boardObjects.clear();
        reloadBoards();
        start();
    }
    TBoardInfo& board(int b) { return *boardObjects[size_t(b)]; }

    // Answers the next question about a write; the question's text is kept.
    void answer(bool yes) {
        recorder.modalActions.push_back([this, yes](QDialog& d) {
            auto* confirm = dynamic_cast<TfrmConfirmWrite*>(&d);
            if (!confirm) return int(QDialog::Rejected);
            questions << confirm->lblQuestion->text();
            (yes ? confirm->btnYes : confirm->btnNo)->click();
            return confirm->result();
        });
    }
    // Chooses the backup of the given file name (or the newest) in the restore list.
    void choose(const QString& file = {}) {
        recorder.modalActions.push_back([this, file](QDialog& d) {
            auto& dialog = dynamic_cast<TfrmRestoreBackup&>(d);
            listed.clear();
            for (int i = 0; i < dialog.lstBackups->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = dialog.lstBackups->topLevelItem(i);
                listed << item->text(4);
                if (item->text(4) == file) dialog.lstBackups->setCurrentItem(item);
            }
            dialog.btnRestore->click();
            return dialog.result();
        });
    }
    std::optional<TBackupWords> read(const QString& block, int b = 0) {
        return MakeBlock(program(), board(b), block, {})->Read();
    }
    QStringList files() const {
        return QDir(host.dataFolder).entryList({"*.eeprom"}, QDir::Files, QDir::Name);
    }
    QString path(const QString& file) const { return QDir(host.dataFolder).filePath(file); }
    QStringList memo2() const { return page->Memo2->toPlainText().split('\n'); }
    QString serial(int b) {
        TQlBoardIdInfo ids{};
        EXPECT_TRUE(QlGetBoardInfo(uint32_t(b), &ids));
        return SerialNoText(ids.MainBoard);
    }
    // Sets the first comparator pin's high level in the adjustment dialog of the main board.
    void setTriggerHigh(const char* level) {
        recorder.modalActions.push_back([level](QDialog& d) {
            auto& dialog = static_cast<TfrmSetupDacDlg&>(d);
            dialog.edTrgHigh->setText(level);
            emit dialog.edTrgHigh->textEdited(level);
            dialog.btnOk->click();
            return dialog.result();
        });
    }

    std::unique_ptr<TCalToolsPage> page;
    QStringList questions;
    QStringList listed;
};

} // namespace

// Each writing action of the Dev page, undone after a restart through the restore list: the
// block reads as before the write, and the question named board, block and range.
TEST_P(EepromGuard, AWriteIsUndoneAfterARestart) {
    const struct {
        const char* action;
        QString block;
        std::function<void()> write;
    } cases[] = {
        {"Write Def. DIFF over a calibrated block", CntAdjBlock(false),
         [this] {
             const bool dsa = !daq();
             ASSERT_TRUE(dsa ? QlWriteEepromExDsa(0, 0, 0, 0x810, 0x1234)
                             : QlWriteEepromExDaq(0, 1, 0, 0, 0x810, 0x1234));
             answer(true);
             page->btWriteDacVal->click();
         }},
        {"Write Def. DIFF, Sel EXP-CNT, Clear DAC val", CntAdjBlock(true),
         [this] {
             page->chkSelExpCntAdj->setChecked(true);
             page->chkClearAll4Diff->setChecked(true);
             answer(true);
             page->btWriteDacVal->click();
         }},
        {"the main board's DAC dialog", AdjustBlock(false),
         [this] {
             setTriggerHigh("3000");
             answer(true);
             page->btSetCntAdj->click();
         }},
        {"Write Test / EEPROM Clear", kCalibrationIdentityBlock,
         [this] {
             answer(true);
             page->btnTestWrite->click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        c.write();
        const auto shape =
            c.block == kCalibrationIdentityBlock ? std::optional<TBackupWords>() : read(c.block);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].contains("Board: slot 3, model 4190, serial 01010011"))
            << questions[0].toStdString();
        EXPECT_TRUE(questions[0].contains("Block: " + c.block)) << questions[0].toStdString();
        ASSERT_EQ(files().size(), 1) << memo2().join('\n').toStdString();
        QString error;
        const auto backup = LoadBackup(path(files()[0]), error);
        ASSERT_TRUE(backup) << error.toStdString();
        EXPECT_TRUE(questions[0].contains("addresses " + AddressRange(backup->Words)));
        if (shape) {
            EXPECT_NE(backup->Words, *shape) << "the write changed the block";
        }
        EXPECT_TRUE(memo2().contains("Written and read back: " + c.block + " of 01010011."))
            << memo2().join('\n').toStdString();

        restart();
        const bool identity = c.block == kCalibrationIdentityBlock;
        EXPECT_EQ(serial(0), identity ? "01010001" : "01010011");
        questions.clear();
        const QStringList kept = files();
        choose(files()[0]);
        if (identity) answer(true); // the board gets its serial back
        answer(true);
        page->btRestoreEeprom->click();
        EXPECT_EQ(listed, kept);
        EXPECT_EQ(memo2().last(), "Restore OK: written and read back.")
            << memo2().join('\n').toStdString();
        if (identity) {
            EXPECT_TRUE(questions.value(0).contains("now 01010001") &&
                        questions.value(0).contains("when it was 01010011"))
                << questions.value(0).toStdString();
        }
        EXPECT_EQ(serial(0), "01010011");
        const auto after = MakeBlock(program(), board(0), c.block, backup->Words)->Read();
        ASSERT_TRUE(after);
        EXPECT_TRUE(
            MakeBlock(program(), board(0), c.block, backup->Words)->Holds(*after, backup->Words));
        // The restore backed up what it overwrote.
        EXPECT_EQ(files().size(), 2);

        restart();
        QDir(host.dataFolder).removeRecursively();
        questions.clear();
        page->Memo2->clear();
    }
}

// "EEPROM W" stores the library's working copy with the channel dialogs' edits; answered No,
// the edits stay in the working copy, unstored.
TEST_P(EepromGuard, EepromWStoresTheWorkingCopyAndKeepsItWhenAnsweredNo) {
    const auto edit = [this](int16_t value) {
        TBackupWords w;
        if (daq()) {
            w = {{CalDacAddress(1, 2), uint16_t(value)},
                 {CalDacAddress(1, 2) + 1, 7},
                 {CalDacAddress(1, 2) + 2, 8}};
        } else {
            addRecordWords(w, CalDacAddress(1, 2), dsa::TQlChannelCalDac{value, 1.5f});
        }
        EXPECT_TRUE(SetCalibrationWorkingCopy(program(), 0, w));
        return w;
    };
    const auto stored = [this](const TBackupWords& shape) {
        return MakeBlock(program(), board(0), kCalibrationBlock, shape)->Read();
    };
    const TBackupWords edited = edit(99);
    answer(false);
    page->btnWriteEEPROM->click();
    EXPECT_EQ(memo2().last(), "Cannot write EEPROM...");
    const auto copy = CalibrationWorkingCopy(program(), board(0));
    ASSERT_TRUE(copy);
    for (const auto& [address, word] : edited)
        EXPECT_EQ(copy->at(address), word) << "the edit stays in the working copy";
    // Reading what is stored reloads the working copy, so the edit is made again after.
    EXPECT_NE(stored(edited), edited) << "nothing stored";
    edit(99);

    answer(true);
    page->btnWriteEEPROM->click();
    EXPECT_EQ(memo2().last(), "Writing OK.");
    restart();
    EXPECT_EQ(stored(edited), edited);
}

TEST_P(EepromGuard, NoAndEnterAndEscapeWriteNothing) {
    const auto before = read(CntAdjBlock(false));
    const std::function<int(QDialog&)> keys[] = {
        [](QDialog& d) {
            QTest::keyClick(&d, Qt::Key_Return);
            return d.result();
        },
        [](QDialog& d) {
            QTest::keyClick(&d, Qt::Key_Enter);
            return d.result();
        },
        [](QDialog& d) {
            QTest::keyClick(&d, Qt::Key_Escape);
            return d.result();
        },
        [](QDialog& d) {
            dynamic_cast<TfrmConfirmWrite&>(d).btnNo->click();
            return d.result();
        },
    };
    for (const auto& key : keys) {
        recorder.modalActions.push_back(key);
        page->btWriteDacVal->click();
        EXPECT_EQ(read(CntAdjBlock(false)), before);
        EXPECT_TRUE(files().isEmpty());
        EXPECT_EQ(memo2().last(), "Nothing was written.");
    }
    EXPECT_EQ(recorder.modalCount, 4);
}

// A disk that takes none or only part of the backup: nothing is written to the board, no
// backup is left behind, and the user is told.
TEST_P(EepromGuard, AFullDiskLeavesTheEepromUntouched) {
    const auto before = read(CntAdjBlock(false));
    for (const qint64 space : {0, 100}) {
        SetBackupDiskSpaceForTest(space);
        recorder.errors.clear();
        answer(true);
        page->btWriteDacVal->click();
        EXPECT_EQ(read(CntAdjBlock(false)), before) << space;
        EXPECT_TRUE(files().isEmpty()) << space;
        ASSERT_EQ(recorder.errors.size(), 1);
        EXPECT_TRUE(recorder.errors[0].startsWith("Cannot save the backup: cannot write "));
        EXPECT_TRUE(recorder.errors[0].endsWith("No space left on device. Nothing was written."))
            << recorder.errors[0].toStdString();
    }
}

TEST_P(EepromGuard, TwoWritesInOneSecondKeepTwoBackups) {
    const auto original = read(CntAdjBlock(false));
    page->chkClearAll4Diff->setChecked(true);
    answer(true);
    page->btWriteDacVal->click();
    page->chkClearAll4Diff->setChecked(false);
    answer(true);
    page->btWriteDacVal->click();
    ASSERT_EQ(files().size(), 2);
    QString error;
    std::vector<TBackupWords> kept;
    for (const QString& f : files())
        kept.push_back(LoadBackup(path(f), error)->Words);
    EXPECT_NE(kept[0], kept[1]);
    EXPECT_TRUE(kept[0] == *original || kept[1] == *original);

    // The same time to the millisecond still gives a name of its own.
    const TEepromBackup same{
        {"daq", 3, 0x4190, "01010011"}, "cntadj-main", QDateTime::currentDateTime(), {{0x800, 1}}};
    const QString first = SaveBackup(host.dataFolder, same, error);
    const QString second = SaveBackup(host.dataFolder, same, error);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
}

// Damage a backup may take, and the line the loader names for it.
TEST_P(EepromGuard, ADamagedBackupIsRefusedNamingTheLine) {
    answer(true);
    page->btWriteDacVal->click();
    ASSERT_EQ(files().size(), 1);
    const QString file = path(files()[0]);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    QList<QByteArray> lines = good.split('\n');
    const auto joined = [](QList<QByteArray> l) { return l.join('\n'); };
    const auto replaced = [&](int line, const QByteArray& text) {
        QList<QByteArray> l = lines;
        l[line] = text;
        return joined(l);
    };
    const struct {
        const char* damage;
        QByteArray text;
        const char* error;
    } cases[] = {
        {"a NUL byte and garbage in a word",
         replaced(11, lines[11].left(11) + QByteArray("\0zz", 3)),
         "line 12: expected \"address word\" in hexadecimal"},
        {"a word changed", replaced(11, lines[11].left(9) + "0001"),
         "line 48: the checksum does not match the content"},
        {"cut off in a line", good.left(good.size() - 30), "line 47: the file is cut off"},
        {"cut off after a line", joined(lines.mid(0, 30)) + '\n',
         "line 31: the file does not hold the 38 words it announces"},
        {"a serial of garbage", replaced(4, "serial 0101001x"),
         "line 5: expected \"serial\" and its value"},
        {"empty", QByteArray(), "line 1: the file is cut off"},
    };
    const auto before = read(CntAdjBlock(false));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.damage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        QString error;
        EXPECT_FALSE(LoadBackup(file, error));
        EXPECT_EQ(error, file + ", " + c.error);

        recorder.errors.clear();
        choose(QFileInfo(file).fileName());
        page->btRestoreEeprom->click();
        EXPECT_EQ(recorder.errors,
                  QStringList{"Cannot restore " + error + ". Nothing was written."});
        EXPECT_EQ(read(CntAdjBlock(false)), before);
    }
}

// A backup of another slot or model is refused before anything is written, and another
// board's restore list does not offer it.
TEST_P(EepromGuard, ABackupOfAnotherBoardIsRefused) {
    answer(true);
    page->btWriteDacVal->click();
    ASSERT_EQ(files().size(), 1);
    for (const int other : {1, 2}) {
        SCOPED_TRACE(other);
        const auto before = read(CntAdjBlock(false), other);
        recorder.errors.clear();
        TEepromWriter writer(program(), nullptr, host.dataFolder, [](const QString&) {});
        answer(true);
        EXPECT_FALSE(writer.Restore(board(other), path(files()[0])));
        ASSERT_EQ(recorder.errors.size(), 1);
        EXPECT_TRUE(recorder.errors[0].startsWith(
            QString("The backup is of the board in slot 3 (model 4190, serial 01010011) (%1 "
                    "program); the selected board is the board in slot %2")
                .arg(daq() ? "daq" : "dsa")
                .arg(other + 3)))
            << recorder.errors[0].toStdString();
        EXPECT_EQ(read(CntAdjBlock(false), other), before);
        recorder.modalActions.clear();

        host.selectedBoard = other;
        choose();
        page->btRestoreEeprom->click();
        EXPECT_TRUE(listed.isEmpty());
        host.selectedBoard = 0;
    }
}

QL_BOTH_PROGRAMS(EepromGuard);

// A write that fails part way writes back what it changed, and says so; so does a restore.
class EepromGuardFaults : public EepromGuard {
protected:
    void failWordWrite(int skip) {
        sim.writeConfig(kBoards + "[fault]\nentry = QlWriteEepromEx\ncode = 2561\nboard = 0\n" +
                        "skip = " + std::to_string(skip) + "\ncount = 1\n");
        ASSERT_TRUE(QlInitialBoards());
    }
};

TEST_P(EepromGuardFaults, AFailurePartWayIsRolledBack) {
    page->chkSelExpCntAdj->setChecked(true);
    const auto original = read(CntAdjBlock(true));
    failWordWrite(20);
    answer(true);
    page->btWriteDacVal->click();
    EXPECT_EQ(read(CntAdjBlock(true)), original);
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_TRUE(recorder.errors[0].startsWith("Writing the cntadj-exp block failed: "));
    EXPECT_TRUE(recorder.errors[0].endsWith(
        "What was there before was written back; the board is as it was."))
        << recorder.errors[0].toStdString();
    EXPECT_EQ(files().size(), 1) << "the backup taken before the write is kept";

    // A restore that fails part way leaves the block as it was before the restore.
    sim.writeConfig(kBoards);
    ASSERT_TRUE(QlInitialBoards());
    page->chkClearAll4Diff->setChecked(true);
    answer(true);
    page->btWriteDacVal->click();
    const auto cleared = read(CntAdjBlock(true));
    ASSERT_NE(cleared, original);
    failWordWrite(50);
    recorder.errors.clear();
    choose();
    answer(true);
    page->btRestoreEeprom->click();
    EXPECT_EQ(read(CntAdjBlock(true)), cleared);
    EXPECT_EQ(memo2().last(), "Restore Failed");
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_TRUE(recorder.errors[0].endsWith("the board is as it was."));
}

QL_BOTH_PROGRAMS(EepromGuardFaults);
