// Needs the main window: it registers the dialog's inputs and shows the run.
// The "DI" page end to end: the width and a bit filter chosen in the dialog reach the
// library at "&Ok", and a run shows the input word in that width.

#include "acquisition/BitsToText.h"
#include "main/tests/AcquisitionRunSupport.h"
#include "setup/CheckListBox.h"
#include "setup/fChAdd.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QTableWidget>

namespace {

class DIPage : public AcquisitionRun {};

TEST_P(DIPage, WidthAndBitFilterReachTheBoardAndTheRun) {
    const struct {
        bool use32bit;
        int bits; // bit items the filter list shows
    } cases[] = {{true, 32}, {false, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.use32bit);
        TfrmMain& w = open();
        if (!daq()) w.chkUseMasterSlave->click();
        recorder.modalActions.push_back([&](QDialog& d) {
            auto& dialog = static_cast<TfrmChAdd&>(d);
            dialog.PageControl->setCurrentWidget(dialog.tsDI);
            EXPECT_EQ(dialog.lstChannelListDI->count(), 1);
            dialog.lstChannelListDI->setChecked(0, true);
            EXPECT_TRUE(dialog.chkUse32bit->isEnabled());
            if (dialog.chkUse32bit->isChecked() != c.use32bit) dialog.chkUse32bit->click();
            EXPECT_EQ(dialog.lstDIBits->count(), c.bits);
            dialog.lstDIBits->setCurrentRow(c.bits - 1);
            const int item = dialog.cmbDIFilter->findData(5);
            dialog.cmbDIFilter->setCurrentIndex(item);
            Q_EMIT dialog.cmbDIFilter->activated(item);
            return int(QDialog::Accepted);
        });
        w.btnChannel->click();
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        TQlChannelDI onBoard{};
        ASSERT_TRUE(QlSyncGetChannelDI(0, 0, &onBoard));
        EXPECT_EQ(onBoard.Use32bit, c.use32bit);
        EXPECT_EQ(onBoard.BitFilter[c.bits - 1], 5);

        w.txtSamplingRate->setText("1000");
        w.txtScanSize->setText("100");
        w.edDmaBlockCount->setText("8");
        w.chkUseCurrPos->setChecked(false);
        w.FLogFolder = folder.path();
        w.btnConfig->click();
        ASSERT_TRUE(recorder.messages.isEmpty()) << recorder.messages.join(" | ").toStdString();
        showPage(PageDI);
        start();
        feed(1);
        stop();
        const QTableWidgetItem* cell = w.grdDI32->item(0, 1);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(), BitsToText(sim::waveforms::diWord(0, 0, 0, c.use32bit), 32, 4));
        window.reset();
        UnloadBoardLibrary();
    }
}

QL_BOTH_PROGRAMS(DIPage);

} // namespace
