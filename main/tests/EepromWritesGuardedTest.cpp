// Every action of both programs that changes a board's EEPROM, identity or adjustment blocks,
// driven through the main window: answered No, the boards' stored state and the backups stay
// as they were (an action that writes past the writer's question fails here); answered Yes, it
// leaves a backup.

#include "calibration/CalToolsPage.h"
#include "calibration/fConfirmWrite.h"
#include "calibration/frmDacSetup3.h"
#include "calibration/frmDacSetupAI_5M.h"
#include "main/tests/MainWindowTestSupport.h"
#include "registers/fCtrRegRW.h"
#include "registers/fI2CRegRW.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <functional>
#include <map>

namespace {

const std::string kGuardedBoard = R"(
[board]
model = 0x4190
seq_no = 0x0011
ctr_adj = 1
ai = 4
ctr = 8
)";

class EepromWritesGuarded : public MainWindowTest {
protected:
    EepromWritesGuarded() : MainWindowTest(kGuardedBoard) {}

    // What the boards keep across power cycles: every file of the substitute's state folder.
    std::map<QString, QByteArray> stored() const {
        std::map<QString, QByteArray> files;
        const QString root = QString::fromStdString(sim.stateFolder().string());
        for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly)) files[f.fileName()] = f.readAll();
        }
        return files;
    }
    QStringList backups() const {
        return QDir(window->FDataFolder).entryList({"*.eeprom"}, QDir::Files);
    }
    // Answers the writer's question; other windows on the way are filled by `fill`.
    void answer(bool yes) {
        recorder.modalActions.push_back([this, yes](QDialog& d) {
            auto* confirm = dynamic_cast<TfrmConfirmWrite*>(&d);
            if (!confirm) return int(QDialog::Rejected);
            ++asked;
            (yes ? confirm->btnYes : confirm->btnNo)->click();
            return d.result();
        });
    }
    int asked = 0;
};

using Fill = std::function<int(QDialog&)>;

int okWith(QDialog& d, const char* edit, const char* text) {
    auto* line = d.findChild<QLineEdit*>(edit);
    line->setText(text);
    emit line->textEdited(text);
    d.findChild<QPushButton*>("btnOk")->click();
    return d.result();
}

} // namespace

TEST_P(EepromWritesGuarded, EveryWritingActionAsksFirstAndBacksUp) {
    TfrmMain& w = open();
    w.FDataFolder = QDir(folder.path()).filePath("backups");
    w.lstCardList->setCurrentRow(0);
    TCalToolsPage& page = *w.FCalTools;
    // Answered No, the counter-adjustment writes would clear the block (a change a bypass would
    // leave); answered Yes they write the defaults, which the trigger levels need.
    bool yes = false;
    const struct {
        const char* action;
        bool daqOnly;
        std::function<void()> press;
        Fill fill; // a window before the question
    } actions[] = {
        {"Write Def. DIFF",
         false,
         [&] {
             page.chkSelExpCntAdj->setChecked(false);
             page.chkClearAll4Diff->setChecked(!yes);
             page.btWriteDacVal->click();
         },
         {}},
        {"Write Def. DIFF, Sel EXP-CNT",
         false,
         [&] {
             page.chkSelExpCntAdj->setChecked(true);
             page.chkClearAll4Diff->setChecked(!yes);
             page.btWriteDacVal->click();
         },
         {}},
        {"the main board's DAC dialog", false, [&] { page.btSetCntAdj->click(); },
         [](QDialog& d) { return okWith(d, "edTrgHigh", "3100"); }},
        {"the expansion module's DAC dialog", false, [&] { page.btCallDacSetup->click(); },
         [](QDialog& d) { return okWith(d, "edTrgHigh", "3200"); }},
        {"Main AI DAC", true, [&] { page.btSetAIDac0816_5M->click(); },
         [](QDialog& d) { return okWith(d, "edDacRef", "99"); }},
        {"Write Test / EEPROM Clear", false, [&] { page.btnTestWrite->click(); }, {}},
        {"EEPROM W", true, [&] { page.btnWriteEEPROM->click(); }, {}},
        {"Board Info. Ok", false, [&] { w.btnBoardInfo->click(); },
         [](QDialog& d) {
             d.findChild<QLineEdit*>("txtUserName")->setText("Bench 7");
             d.findChild<QPushButton*>("btnOk")->click();
             return d.result();
         }},
        {"the register window's EEPROM word",
         false,
         [&] {
             if (daq()) {
                 w.btnReadWriteCTR->click();
                 w.FReadWriteRegCtr->rbChip[1]->click();
                 w.FReadWriteRegCtr->txtAddr->setText("40");
                 w.FReadWriteRegCtr->txtData->setText("1234");
                 w.FReadWriteRegCtr->btnWrite->click();
             } else {
                 w.btnReadWriteI2C->click();
                 w.FReadWriteRegI2C->rbEeprom->click();
                 w.FReadWriteRegI2C->txtAddr->setText("40");
                 w.FReadWriteRegI2C->txtData->setText("1234");
                 w.FReadWriteRegI2C->btnWrite->click();
             }
         },
         {}},
    };
    for (const bool reply : {false, true}) {
        yes = reply;
        for (const auto& a : actions) {
            if (a.daqOnly && !daq()) continue;
            SCOPED_TRACE(testing::Message() << a.action << (yes ? ", Yes" : ", No"));
            const auto before = stored();
            const QStringList kept = backups();
            asked = 0;
            if (a.fill) recorder.modalActions.push_back(a.fill);
            answer(yes);
            a.press();
            recorder.modalActions.clear();
            EXPECT_EQ(asked, 1);
            if (yes) {
                EXPECT_EQ(backups().size(), kept.size() + 1);
            } else {
                EXPECT_TRUE(stored() == before) << "written although the answer was No";
                EXPECT_EQ(backups(), kept);
            }
            EXPECT_TRUE(recorder.errors.isEmpty()) << recorder.errors.join('\n').toStdString();
        }
    }

    // Restore goes the same way.
    const auto before = stored();
    recorder.modalActions.push_back([](QDialog& d) {
        d.accept();
        return d.result();
    });
    answer(false);
    asked = 0;
    page.btRestoreEeprom->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(stored() == before);
}

QL_BOTH_PROGRAMS(EepromWritesGuarded);
