// The channel dialog's "DI" page: the digital inputs, each one's width and the filter of
// each of its bits. The page edits the DI entries of the window's channel tables in place.

#include "setup/fChAdd.h"

#include "platform/WindowKit.h"
#include "setup/ChAddParts.h"
#include "setup/CheckListBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace chadd;

void TfrmChAdd::buildDIPage(QWidget* page) {
    lstChannelListDI = newChannelList("lstChannelListDI");
    lstChannelListDI->setMinimumWidth(160);
    lblDiChannelNo = named<QLabel>("lblDiChannelNo", channelText(0));
    QFont bold = lblDiChannelNo->font();
    bold.setBold(true);
    bold.setUnderline(true);
    lblDiChannelNo->setFont(bold);
    chkUse32bit = named<QCheckBox>("chkUse32bit", QStringLiteral("Enable EXP-DI 32bit"));
    grpDIFilter = named<QGroupBox>("grpDIFilter", QStringLiteral("Filter Settings"));
    lstDIBits = named<QListWidget>("lstDIBits");
    // Two columns of 16 bits, top to bottom: room for all 32 without scrolling.
    const QSize cell(lstDIBits->fontMetrics().horizontalAdvance(QStringLiteral("DI #00")) + 24,
                     lstDIBits->fontMetrics().height() + 4);
    lstDIBits->setFlow(QListView::TopToBottom);
    lstDIBits->setWrapping(true);
    lstDIBits->setGridSize(cell);
    lstDIBits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstDIBits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int frame = 2 * lstDIBits->frameWidth() + 4;
    // The frame term covers both borders plus 4 pixels of slack. For example, with "DI #00" 40
    // pixels wide and a font 14 pixels high, the cell is 64×18 and the list is 128+frame wide and
    // 288+frame tall, exactly two columns of 16 rows.
    lstDIBits->setFixedSize(2 * cell.width() + frame, 16 * cell.height() + frame);
    cmbDIFilter = named<QComboBox>("cmbDIFilter");

    auto* settings = new QGroupBox(QStringLiteral("Settings"));
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->addWidget(chkUse32bit);
    auto* filter = new QGridLayout(grpDIFilter);
    filter->addWidget(new QLabel(QStringLiteral("Bits:")), 0, 0, Qt::AlignTop);
    filter->addWidget(lstDIBits, 0, 1);
    filter->addWidget(new QLabel(QStringLiteral("Filter:")), 1, 0);
    filter->addWidget(cmbDIFilter, 1, 1);
    filter->setColumnStretch(2, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(lblDiChannelNo);
    right->addWidget(settings);
    right->addWidget(grpDIFilter);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(lstChannelListDI, 1);
    layout->addLayout(right, 2);

    // Changing the channel row re-reads that channel's record into the page, see ShowChannelDI.
    onSignal(this, lstChannelListDI, &QListWidget::currentRowChanged,
             [this] { lstChannelListDIClick(); });
    onSignal(this, chkUse32bit, &QCheckBox::clicked, [this] { chkUse32bitClick(); });
    onSignal(this, lstDIBits, &QListWidget::currentRowChanged, [this] { lstDIBitsClick(); });
    // Only activated is hooked, which Qt emits for a user's choice, so the setCurrentIndex in
    // lstDIBitsClick does not write a code back into the record.
    onSignal(this, cmbDIFilter, &QComboBox::activated, [this] { cmbDIFilterChange(); });
}

// Maps the channel list's current row to the same index in the DSA or DAQ table, as isDsa()
// selects. It returns nullptr when no row is current (-1) or the row lies past the table. The
// pointer aims into the table element itself, so edits through it change the window's tables in
// place.
TQlChannelDI* TfrmChAdd::SelectedRecordDI() {
    const int n = lstChannelListDI->currentRow();
    TChannelTables& t = FHost.ChannelTables();
    if (n < 0) return nullptr;
    if (isDsa()) return n < int(t.DIDsa.size()) ? &t.DIDsa[size_t(n)].ChannelDI : nullptr;
    return n < int(t.DIDaq.size()) ? &t.DIDaq[size_t(n)].ChannelDI : nullptr;
}

bool TfrmChAdd::SelectedDIFilterSupported() {
    // A row of -1 converts to the largest size_t, so "no channel" fails the bounds test below and
    // reports no filter support.
    const auto n = size_t(lstChannelListDI->currentRow());
    const TChannelTables& t = FHost.ChannelTables();
    if (isDsa()) return n < t.DIDsa.size() && t.DIDsa[n].PropDI.DiFilterSupported != 0;
    return n < t.DIDaq.size() && t.DIDaq[n].PropDI.DiFilterSupported != 0;
}

void TfrmChAdd::lstChannelListDIClick() {
    ShowChannelDI();
}

// A non-null record proves the row is inside the table, so the direct indexing of PropDI below
// stays in range.
void TfrmChAdd::ShowChannelDI() {
    const int n = lstChannelListDI->currentRow();
    const TQlChannelDI* r = SelectedRecordDI();
    if (!r) return;
    const TChannelTables& t = FHost.ChannelTables();
    const bool support32 = isDsa() ? t.DIDsa[size_t(n)].PropDI.Support32bit != 0
                                   : t.DIDaq[size_t(n)].PropDI.Support32bit != 0;
    chkUse32bit->setEnabled(support32);
    // The filter group's visibility must be set before chkUse32bitClick runs, because that method
    // skips rebuilding the bit list while the group is hidden.
    grpDIFilter->setVisible(SelectedDIFilterSupported());
    chkUse32bit->setChecked(r->Use32bit != 0);
    // setChecked does not emit clicked, so the handler is called by hand to rebuild the bit list
    // for the record's width. It also writes the same Use32bit value back into the record.
    chkUse32bitClick();
    lblDiChannelNo->setText(channelText(n));
}

// Stores the width flag, then refills the bit list with 16 or 32 rows. For example, 32 rows run
// "DI #0" to "DI #31".
void TfrmChAdd::chkUse32bitClick() {
    TQlChannelDI* r = SelectedRecordDI();
    if (!r) return;
    r->Use32bit = chkUse32bit->isChecked();
    // The codes of bits the list no longer shows stay in the record and are sent.
    if (grpDIFilter->isHidden()) return;
    // Blocking signals keeps clear() and addItem from firing currentRowChanged, and with it
    // lstDIBitsClick, on a half-built list.
    const QSignalBlocker quiet(lstDIBits);
    lstDIBits->clear();
    for (int b = 0; b < (r->Use32bit ? 32 : 16); ++b)
        lstDIBits->addItem(QStringLiteral("DI #%1").arg(b));
}

// For a channel that supports filters, shows the stored filter code of the selected bit. findData
// gives -1 for a code the list does not hold, which leaves the combo with no selection. Rows
// outside 0..31 change nothing.
void TfrmChAdd::lstDIBitsClick() {
    if (!SelectedDIFilterSupported()) {
        grpDIFilter->hide();
        return;
    }
    grpDIFilter->show();
    const int b = lstDIBits->currentRow();
    const TQlChannelDI* r = SelectedRecordDI();
    if (r && b >= 0 && b < 32) cmbDIFilter->setCurrentIndex(cmbDIFilter->findData(r->BitFilter[b]));
}

// Writes the chosen item's data into the selected bit's filter slot. The write is skipped when no
// channel, no bit in 0..31 or no item is selected.
void TfrmChAdd::cmbDIFilterChange() {
    TQlChannelDI* r = SelectedRecordDI();
    const int b = lstDIBits->currentRow();
    if (r && b >= 0 && b < 32 && cmbDIFilter->currentIndex() >= 0)
        r->BitFilter[b] = cmbDIFilter->currentData().toInt();
}
