/*
 * Shows the DIO channels of one board and, for a channel whose property record marks it
 * output-capable, eight checkable bits labelled 8 to 15. Get reads the channel's record from the
 * library and ticks the bits from its mask byte. Set builds a mask from the ticks, stores it with
 * an enable byte in the same record, and passes the record's head to the library. Record decides
 * where those bytes live: the host's channel-table entry, or the window's single private copy. The
 * window must select a channel first, because the Get and Set buttons are enabled only after that
 * channel's record is read and found output-capable.
 */
#include "terminals/fDoTerm.h"

#include "acquisition/ToolHost.h"
#include "board/BoardLibrary.h"
#include "board/DioOutputBytes.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The data-acquisition library's setter takes a copy of the record's head up to the mask.
constexpr size_t kDaqHeadBytes = 6;
// Bit k of the mask belongs to list item k, which is labelled "Bit #(8+k)". Mask bit 0 is
// therefore the board's bit 8.
constexpr int kHighBits = 8;

// Picks the table entry only when the table holds this board and ch is inside it. Otherwise it
// uses `own`, one record shared by every channel, which therefore holds whichever channel was read
// last. Example: with 4 table entries, ch 5 falls back to `own`.
template <class Entry, class Prop>
uint8_t* entryOrOwn(std::vector<Entry>& table, Prop& own, bool tableBoard, int ch) {
    Prop& record = tableBoard && size_t(ch) < table.size() ? table[size_t(ch)].PropDI : own;
    // A byte view, so that the offsets from kOutputCapableByte and outputBytes index into either
    // program's record type.
    return reinterpret_cast<uint8_t*>(&record);
}

} // namespace

TfrmDOTerm::TfrmDOTerm(ToolHost& host, QWidget* parent)
    : QDialog(parent), FHost(host), FProgram(host.program()) {
    setObjectName(QStringLiteral("frmDOTerm"));
    setWindowTitle(QStringLiteral("DO Terminal"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    // The data-acquisition program makes a new window after each closing.
    if (isDaq(FProgram)) setAttribute(Qt::WA_DeleteOnClose);

    grpHiByte = named<QGroupBox>("grpHiByte", QStringLiteral("High Byte Output"));
    lstChannelListDI = named<QListWidget>("lstChannelListDI");
    lstHiByte = named<QListWidget>("lstHiByte");
    btnGetDO = named<QPushButton>("btnGetDO", QStringLiteral("&Get"));
    btnSetDO = named<QPushButton>("btnSetDO", QStringLiteral("&Set"));
    btnCancel = named<QPushButton>("btnCancel", QStringLiteral("&Close"));
    // These stay disabled until a selected channel's record proves it can output.
    btnGetDO->setEnabled(false);
    btnSetDO->setEnabled(false);

    auto* grid = new QGridLayout(grpHiByte);
    grid->addWidget(new QLabel(QStringLiteral("DO Channels:")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Bits:")), 0, 1);
    grid->addWidget(lstChannelListDI, 1, 0);
    grid->addWidget(lstHiByte, 1, 1);
    auto* transfer = new QHBoxLayout;
    transfer->addWidget(btnGetDO);
    transfer->addWidget(btnSetDO);
    grid->addLayout(transfer, 2, 1);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpHiByte);
    layout->addLayout(closeRow);

    // RefreshDOChanState's setCurrentRow(0) also fires this, so the first channel is read as soon
    // as the list is built.
    onSignal(this, lstChannelListDI, &QListWidget::currentRowChanged,
             [this] { lstChannelListDIClick(); });
    onSignal(this, btnGetDO, &QPushButton::clicked, [this] { btnGetDOClick(); });
    onSignal(this, btnSetDO, &QPushButton::clicked, [this] { btnSetDOClick(); });
    onSignal(this, btnCancel, &QPushButton::clicked, [this] { close(); });
    setWindowKeys(this);
}

void TfrmDOTerm::Open(int32_t board) {
    FCurrBoardNo = board;
    // In the data-acquisition program a later Open changes only FCurrBoardNo. Get and Set then use
    // the new board number with the channel rows built for the first board.
    if (!isDaq(FProgram) || !FListBuilt) {
        RefreshDOChanState();
        FListBuilt = true;
    }
    show();
    raise();
}

void TfrmDOTerm::RefreshDOChanState() {
    // Clearing the list emits currentRowChanged(-1), which the handler ignores through its ch < 0
    // check.
    lstChannelListDI->clear();
    lstHiByte->clear();
    // A count of zero or less leaves the channel list empty.
    const int32_t count = QlGetMaxChannelCountDI(uint32_t(FCurrBoardNo));
    for (int32_t i = 0; i < count; ++i)
        lstChannelListDI->addItem(QStringLiteral("DIO #%1").arg(i));
    if (lstChannelListDI->count() > 0) lstChannelListDI->setCurrentRow(0);
}

uint8_t* TfrmDOTerm::Record(int ch) {
    // The table holds the channels of the selected board, numbered as the board numbers them
    // only when that board leads the group (its channels come first).
    const bool tableBoard =
        FCurrBoardNo == FHost.SelectedBoard() && FCurrBoardNo == FHost.GroupBoard();
    TChannelTables& tables = FHost.ChannelTables();
    return isDaq(FProgram) ? entryOrOwn(tables.DIDaq, FOwnDaq, tableBoard, ch)
                           : entryOrOwn(tables.DIDsa, FOwnDsa, tableBoard, ch);
}

void TfrmDOTerm::ReadRecord(int ch) {
    const auto board = uint32_t(FCurrBoardNo);
    uint8_t* record = Record(ch);
    // The record is read in place. For the table board this updates the main window's entry
    // itself.
    FHost.Check(isDaq(FProgram)
                    ? QlGetChannelPropDIDaq(board, uint32_t(ch),
                                            reinterpret_cast<daq::TQlChannelPropDI*>(record))
                    : QlGetChannelPropDIDsa(board, uint32_t(ch),
                                            reinterpret_cast<dsa::TQlChannelPropDI*>(record)));
}

void TfrmDOTerm::lstChannelListDIClick() {
    const int ch = lstChannelListDI->currentRow();
    // -1 means no row is selected.
    if (ch < 0) return;
    ReadRecord(ch);
    lstHiByte->clear();
    btnGetDO->setEnabled(false);
    btnSetDO->setEnabled(false);
    // A zero at this byte means the channel cannot output. The bit list then stays empty and both
    // buttons stay disabled.
    if (!Record(ch)[kOutputCapableByte]) return;
    for (int k = 0; k < kHighBits; ++k) {
        auto* item = new QListWidgetItem(QStringLiteral("Bit #%1").arg(8 + k), lstHiByte);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    btnGetDO->setEnabled(true);
    btnSetDO->setEnabled(true);
}

void TfrmDOTerm::btnGetDOClick() {
    const int ch = lstChannelListDI->currentRow();
    if (ch < 0) return;
    ReadRecord(ch);
    // The mask byte's offset depends on the program. Example: a mask of 0x05 ticks "Bit #8" and
    // "Bit #10".
    const uint8_t mask = Record(ch)[outputBytes(FProgram).mask];
    for (int k = 0; k < lstHiByte->count(); ++k)
        lstHiByte->item(k)->setCheckState((mask >> k) & 1 ? Qt::Checked : Qt::Unchecked);
}

void TfrmDOTerm::btnSetDOClick() {
    const int ch = lstChannelListDI->currentRow();
    if (ch < 0) return;
    // Example: ticking items 0 and 2 gives 1 | 4 = 0x05.
    uint8_t mask = 0;
    for (int k = 0; k < lstHiByte->count(); ++k)
        if (lstHiByte->item(k)->checkState() == Qt::Checked) mask |= uint8_t(1u << k);
    uint8_t* record = Record(ch);
    const TOutputBytes at = outputBytes(FProgram);
    // Both bytes change in the record itself, before the library call and whatever its result. For
    // the table board that record is the main window's entry.
    record[at.enable] = 1;
    record[at.mask] = mask;
    const auto board = uint32_t(FCurrBoardNo);
    if (isDaq(FProgram)) {
        // The data-acquisition setter receives only the first kDaqHeadBytes bytes of the record.
        std::array<uint8_t, kDaqHeadBytes> head{};
        std::copy_n(record, head.size(), head.begin());
        FHost.Check(QlSetChannelPropDIDaq(board, uint32_t(ch), head.data()));
        return;
    }
    // The dynamic-signal setter takes its own head type, filled with as many bytes as its Bytes
    // array holds.
    dsa::TQlChannelPropDIHead head{};
    std::memcpy(head.Bytes, record, sizeof head.Bytes);
    FHost.Check(QlSetChannelPropDIDsa(board, uint32_t(ch), head));
}
