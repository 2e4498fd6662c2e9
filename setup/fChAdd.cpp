/*
 * Builds the channel dialog and runs its AI page for both programs. The constructor builds the
 * three tab pages and the button row, connects each control to its handler, then calls FormCreate,
 * which reads the board count and SpecInfo records into FBoardInfo4CTR. On the first show,
 * FormActivate selects row 0 of each list with signals blocked and shows that item. The AI
 * handlers edit the host's channel tables in place through SelectedEntryDaq/SelectedEntryDsa,
 * keyed by the AI list's current row. Settings reach the board here only through Apply and Set
 * Gain All Channels.
 */
#include "setup/fChAdd.h"

#include "board/BoardLibrary.h"
#include "board/ParamIds.h"
#include "platform/Convert.h"
#include "platform/Dialogs.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"
#include "setup/ChAddParts.h"
#include "setup/CheckListBox.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <iterator>

using namespace chadd;

namespace {

// Item k of the gain list is code k; the data-acquisition program lists the first four.
constexpr int32_t kGainCodes[] = {0, 1, 2, 3, 4};
// Text k goes with kGainCodes[k]. GainItemCount is at most 5, so gainList never reads past this
// array.
const char* const kGainTexts[] = {"x1", "x2", "x4", "x8", "x16"};

// AmpComboChange stores an item's index as the setting, so the order of items here is the order of
// codes. Item 0 starts selected.
QComboBox* dropDown(const char* name, std::initializer_list<const char*> items) {
    auto* c = named<QComboBox>(name);
    for (const char* text : items)
        c->addItem(QString::fromLatin1(text));
    c->setCurrentIndex(0);
    return c;
}

// The "Gain:" list of a program, first item chosen.
QComboBox* gainList(Program program) {
    // The Daq list takes the first four texts and the Dsa list all five, so a Daq combo can never
    // have index 4.
    auto* c = named<QComboBox>("cmbGain");
    for (int k = 0; k < GainItemCount(program); ++k)
        c->addItem(QString::fromLatin1(kGainTexts[k]));
    c->setCurrentIndex(0);
    return c;
}

// An edit for one DAC value, 0..255.
QLineEdit* dacEdit(const char* name) {
    auto* e = named<QLineEdit>(name);
    // Five zero digits plus 16 pixels for the frame, enough room for a three-digit DAC value.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    return e;
}

// A panel that comes and goes with the selected channel keeps its room, so the fixed-size
// dialog does not jump while the user walks through the list.
void keepRoomWhenHidden(QWidget* w) {
    // sizePolicy returns a copy, so the changed policy has to be set back on the widget.
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

} // namespace

int GainItemCount(Program program) {
    return isDsa(program) ? 5 : 4;
}

int32_t GainCodeOfItem(int item) {
    // Any index outside the table gives -1. An empty combo's currentIndex of -1 is one such case,
    // and callers return on a negative code. The item index is not checked against the program's
    // count because the combo's own size already limits it.
    return item >= 0 && item < int(std::size(kGainCodes)) ? kGainCodes[item] : -1;
}

// Searches only the items the program lists. For example, Daq with code 4 checks k = 0..3, finds
// no match and returns -1. The callers pass that to setCurrentIndex, which leaves the Gain combo
// with no item selected.
int GainItemOfCode(Program program, int32_t code) {
    for (int k = 0; k < GainItemCount(program); ++k)
        if (kGainCodes[k] == code) return k;
    return -1;
}

// Writes the amplifier combo's index, converted to the field's type, into the selected entry only.
// Nothing is sent to the board. Entries without SupportAiAmp are left unchanged.
template <class Field>
void TfrmChAdd::AmpComboChange(QComboBox* combo, Field dsa::TChannelEntryAI::*field) {
    dsa::TChannelEntryAI* e = SelectedEntryDsa();
    if (e && e->SupportAiAmp) e->*field = Field(combo->currentIndex());
}

// The build functions must run before the connects and before FormCreate, because they create
// every control those steps use, including pnlSubCounter and the counter list. The controls of the
// other program stay nullptr, which is why the connects are split by isDsa.
TfrmChAdd::TfrmChAdd(Program program, ToolHost& host, QWidget* parent)
    : QDialog(parent), FProgram(program), FHost(host) {
    setObjectName(QStringLiteral("frmChAdd"));
    setWindowTitle(QStringLiteral("Channel Add"));

    lblChannelList = named<QLabel>("lblChannelList", QStringLiteral("Channel List:"));
    PageControl = named<QTabWidget>("PageControl");
    tsAI = named<QWidget>("tsAI");
    tsCTR = named<QWidget>("tsCTR");
    tsDI = named<QWidget>("tsDI");
    PageControl->addTab(tsAI, QStringLiteral("AI"));
    PageControl->addTab(tsCTR, QStringLiteral("CTR"));
    PageControl->addTab(tsDI, QStringLiteral("DI"));

    btnOk = named<QPushButton>("btnOk", QStringLiteral("&Ok"));
    btnOk->setDefault(true);
    btnCancel = button("btnCancel", QStringLiteral("&Cancel"));
    btnSelectAll = button("btnSelectAll", QStringLiteral("Select &All"));

    // The Daq page adds the calibration DAC edits. The Dsa page adds the amplifier panel.
    if (isDsa())
        buildAIPageDsa(tsAI);
    else
        buildAIPageDaq(tsAI);
    buildCTRPage(tsCTR);
    buildDIPage(tsDI);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSelectAll);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* body = new QWidget;
    auto* pages = new QVBoxLayout(body);
    pages->setContentsMargins(0, 0, 0, 0);
    pages->addWidget(lblChannelList);
    pages->addWidget(PageControl, 1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(scrollingBody(body), 1);
    top->addLayout(buttons);
    fitToScreen(this);

    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    onSignal(this, btnSelectAll, &QPushButton::clicked, [this] { btnSelectAllClick(); });
    onSignal(this, lstChannelListAI, &QListWidget::currentRowChanged,
             [this] { lstChannelListAIClick(); });
    onSignal(this, cmbGain, &QComboBox::currentIndexChanged, [this] { cmbGainChange(); });
    onSignal(this, btnSetAllChannelsAI, &QPushButton::clicked,
             [this] { btnSetAllChannelsAIClick(); });
    onSignal(this, btnApplyAI, &QPushButton::clicked, [this] { btnApplyAIClick(); });
    if (isDsa()) {
        using E = dsa::TChannelEntryAI;
        onSignal(this, cmbAcFreqCh, &QComboBox::currentIndexChanged,
                 [this] { AmpComboChange(cmbAcFreqCh, &E::AcCoupling); });
        onSignal(this, cmbGainCh, &QComboBox::currentIndexChanged,
                 [this] { AmpComboChange(cmbGainCh, &E::AmpGain); });
        onSignal(this, cmbIcpCh, &QComboBox::currentIndexChanged,
                 [this] { AmpComboChange(cmbIcpCh, &E::CurrentOnOff); });
        onSignal(this, cmbSingleCh, &QComboBox::currentIndexChanged,
                 [this] { AmpComboChange(cmbSingleCh, &E::SingleEnded); });
        onSignal(this, cmbIcpControlCh, &QComboBox::currentIndexChanged,
                 [this] { cmbIcpControlChChange(); });
        onSignal(this, btSelAllAiAmpCh, &QPushButton::clicked, [this] { btSelAllAiAmpChClick(); });
    } else {
        using E = daq::TChannelEntryAI;
        // Each DAC edit is paired with the entry field it writes. ShowChannelAI blocks these
        // edits' signals while it fills them, so showing a channel does not write its values back.
        const std::pair<QLineEdit*, uint8_t E::*> edits[] = {
            {txtOffsetGnd, &E::OffsetGnd},   {txtOffsetSen, &E::OffsetSen},
            {txtReference, &E::Reference},   {txtOffsetGnd2, &E::OffsetGnd2},
            {txtOffsetSen2, &E::OffsetSen2}, {txtReference2, &E::Reference2},
        };
        for (const auto& [edit, field] : edits)
            onSignal(this, edit, &QLineEdit::textChanged,
                     [this, edit = edit, field = field] { DacEditChange(edit, field); });
    }

    // Runs after every control exists and is connected, so the panel changes FormCreate makes
    // apply to the finished form.
    FormCreate();
    setWindowKeys(this);
}

void TfrmChAdd::buildAIPageDaq(QWidget* page) {
    lstChannelListAI = newChannelList("lstChannelListAI");

    // pnlAIProp holds the channel number, the DAC edits and the gain row.
    pnlAIProp = panel("pnlAIProp");
    lblChNo = named<QLabel>("lblChNo", channelText(0));
    txtOffsetGnd = dacEdit("txtOffsetGnd");
    txtOffsetSen = dacEdit("txtOffsetSen");
    txtReference = dacEdit("txtReference");
    cmbGain = gainList(Program::Daq);
    btnSetAllChannelsAI = button("btnSetAllChannelsAI", QStringLiteral("Set Gain All Channels"));
    btnApplyAI = button("btnApplyAI", QStringLiteral("&Apply Selected CH."));

    pnlExtInfo = named<QFrame>("pnlExtInfo");
    lblChNo2 = named<QLabel>("lblChNo2", channelText(0));
    txtOffsetGnd2 = dacEdit("txtOffsetGnd2");
    txtOffsetSen2 = dacEdit("txtOffsetSen2");
    txtReference2 = dacEdit("txtReference2");

    // One column of DAC edits per channel: the selected one, then its partner.
    const auto dacColumn = [](QGridLayout* grid, QLabel* channel, QLineEdit* gnd, QLineEdit* sen,
                              QLineEdit* ref) {
        grid->addWidget(channel, 0, 0, 1, 2);
        const std::pair<const char*, QLineEdit*> rows[] = {
            {"Offset(G):", gnd}, {"Offset(S):", sen}, {"Referece:", ref}};
        int row = 1;
        for (const auto& [caption, edit] : rows) {
            auto* label = new QLabel(QString::fromLatin1(caption));
            label->setBuddy(edit);
            grid->addWidget(label, row, 0);
            grid->addWidget(edit, row++, 1);
        }
    };
    auto* own = new QGridLayout;
    dacColumn(own, lblChNo, txtOffsetGnd, txtOffsetSen, txtReference);
    auto* partner = new QGridLayout(pnlExtInfo);
    partner->setContentsMargins(0, 0, 0, 0);
    dacColumn(partner, lblChNo2, txtOffsetGnd2, txtOffsetSen2, txtReference2);
    // Hidden until ShowChannelAI shows a channel with HasPair. Because the panel keeps its room,
    // the own column does not shift when the panel appears.
    keepRoomWhenHidden(pnlExtInfo);
    pnlExtInfo->hide();

    auto* dacs = new QHBoxLayout;
    dacs->addLayout(own);
    dacs->addSpacing(24);
    dacs->addWidget(pnlExtInfo);
    dacs->addStretch(1);

    auto* gainRow = new QHBoxLayout;
    auto* gainLabel = new QLabel(QStringLiteral("Gain:"));
    gainLabel->setBuddy(cmbGain);
    gainRow->addWidget(gainLabel);
    gainRow->addWidget(cmbGain);
    gainRow->addStretch(1);
    gainRow->addWidget(btnSetAllChannelsAI);
    gainRow->addWidget(btnApplyAI);

    auto* props = new QVBoxLayout(pnlAIProp);
    props->addLayout(dacs);
    props->addLayout(gainRow);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lstChannelListAI, 1);
    layout->addWidget(pnlAIProp);
}

void TfrmChAdd::buildAIPageDsa(QWidget* page) {
    lstChannelListAI = newChannelList("lstChannelListAI");

    pnlAIProp = panel("pnlAIProp");
    lblChNo = named<QLabel>("lblChNo", channelText(0));
    cmbGain = gainList(Program::Dsa);
    btnSetAllChannelsAI = button("btnSetAllChannelsAI", QStringLiteral("Set Gain All Channels"));
    btnApplyAI = button("btnApplyAI", QStringLiteral("&Apply Selected CH."));
    // On the Dsa page the channel number, the gain list and both buttons share one row laid
    // directly on pnlAIProp.
    auto* gainRow = new QHBoxLayout(pnlAIProp);
    gainRow->addWidget(lblChNo);
    gainRow->addSpacing(12);
    auto* gainLabel = new QLabel(QStringLiteral("Gain:"));
    gainLabel->setBuddy(cmbGain);
    gainRow->addWidget(gainLabel);
    gainRow->addWidget(cmbGain);
    gainRow->addStretch(1);
    gainRow->addWidget(btnSetAllChannelsAI);
    gainRow->addWidget(btnApplyAI);

    pnlAiAmpProp = panel("pnlAiAmpProp");
    cmbAcFreqCh = dropDown("cmbAcFreqCh", {"3.4 Hz", "0.15 Hz", "DC Coupling"});
    cmbGainCh = dropDown("cmbGainCh", {"1", "5", "20", "100"});
    cmbIcpCh = dropDown("cmbIcpCh", {"ON", "OFF"});
    cmbSingleCh = dropDown("cmbSingleCh", {"Differential", "Single Ended"});
    cmbIcpControlCh = dropDown("cmbIcpControlCh", {"4mV", "8mV"});
    edIcpStatusCh = named<QLineEdit>("edIcpStatusCh");
    edIcpStatusCh->setReadOnly(true);
    edIcpStatusCh->setEnabled(false);
    edIcpStatusCh->setFixedWidth(
        edIcpStatusCh->fontMetrics().horizontalAdvance(QStringLiteral("0xWWWW")) + 16);
    btSelAllAiAmpCh = button("btSelAllAiAmpCh", QStringLiteral("Set All Channels"));
    btApplyAiAmpCh = button("btApplyAiAmpCh", QStringLiteral("&Apply Selected CH."));
    // Kept on the form but hidden, and not connected in this file.
    btApplyAiAmpCh->hide();

    auto* amp = new QGridLayout(pnlAiAmpProp);
    const std::pair<const char*, QComboBox*> rows[] = {
        {"AC Coupling : ", cmbAcFreqCh}, {"Gain : ", cmbGainCh},
        {"ICP ON/OFF : ", cmbIcpCh},     {"Single/Differential : ", cmbSingleCh},
        {"4/8mV : ", cmbIcpControlCh},
    };
    // Places two settings per grid row, with each label at column (k%2)*2 and its combo just right
    // of it. For example, k=3 (Single/Differential) goes to row 1, columns 2 and 3. k=4 (4/8mV)
    // goes to row 2, columns 0 and 1, which leaves row 2, column 3 free for the status edit.
    for (int k = 0; k < int(std::size(rows)); ++k) {
        auto* label = new QLabel(QString::fromLatin1(rows[k].first));
        label->setBuddy(rows[k].second);
        amp->addWidget(label, k / 2, (k % 2) * 2);
        amp->addWidget(rows[k].second, k / 2, (k % 2) * 2 + 1);
    }
    amp->addWidget(edIcpStatusCh, 2, 3, Qt::AlignLeft);
    auto* ampButtons = new QHBoxLayout;
    ampButtons->addStretch(1);
    ampButtons->addWidget(btApplyAiAmpCh);
    ampButtons->addWidget(btSelAllAiAmpCh);
    amp->addLayout(ampButtons, 3, 0, 1, 4);
    // Only the combo columns grow, so the labels keep their natural width.
    amp->setColumnStretch(1, 1);
    amp->setColumnStretch(3, 1);
    // Only boards with input amplifiers show it: elsewhere it takes no room.
    pnlAiAmpProp->hide();

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lstChannelListAI, 1);
    layout->addWidget(pnlAIProp);
    layout->addWidget(pnlAiAmpProp);
}

void TfrmChAdd::FormCreate() {
    // Resetting FFirst makes the next show repeat the first-time selection in FormActivate.
    FFirst = true;
    FSelectAll = false;
    PageControl->setCurrentWidget(tsAI);

    // A negative count from the library becomes 0, which keeps the vector sizes below valid and
    // skips the loops.
    FBoardCount = std::max(QlGetBoardCount(), 0);
    // A board whose SpecInfo record cannot be read keeps board number 0.
    if (isDsa()) {
        // Default records come first, so an index the library fails on still has an entry.
        FBoardInfo4CTR.Dsa.assign(size_t(FBoardCount), dsa::TBoardInfo4CTR{});
        for (int i = 0; i < FBoardCount; ++i)
            if (QlGetSpecInfoExDsa(uint32_t(i), &FBoardInfo4CTR.Dsa[size_t(i)].SpecInfo))
                FBoardInfo4CTR.Dsa[size_t(i)].BoardNo = uint32_t(i);
    } else {
        FBoardInfo4CTR.Daq.assign(size_t(FBoardCount), daq::TBoardInfo4CTR{});
        for (int i = 0; i < FBoardCount; ++i)
            if (QlGetSpecInfoExDaq(uint32_t(i), &FBoardInfo4CTR.Daq[size_t(i)].SpecInfo))
                FBoardInfo4CTR.Daq[size_t(i)].BoardNo = uint32_t(i);
    }

    // Any board with counter clock outputs shows the counter-board panel.
    for (const TBoardInfo* info : FHost.BoardObjects())
        if (info->SpecInfo.SupportCTR_ClkOut) pnlSubCounter->show();

    // The last board of the list decides whether the gain panel shows.
    if (isDsa()) {
        // BoardObjects is taken by value here, so back() reads the copy.
        const std::vector<TBoardInfo*> boards = FHost.BoardObjects();
        if (!boards.empty()) pnlAIProp->setVisible(boards.back()->UsePacked);
    }
}

void TfrmChAdd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    runGuarded(this, [this] { FormActivate(); });
}

void TfrmChAdd::FormActivate() {
    // Everything below runs once per FFirst cycle, not on every show.
    if (!FFirst) return;
    const auto showFirstCounter = [this] {
        if (lstChannelListCTR->count() == 0) return;
        {
            // Blocking signals keeps setCurrentRow from running the row-change handler. The Show
            // function is then called once directly.
            const QSignalBlocker quiet(lstChannelListCTR);
            lstChannelListCTR->setCurrentRow(0);
        }
        ShowCounter();
    };
    // The counter detail panel starts enabled only when a first counter exists and is ticked.
    pnlCtrInfo->setEnabled(lstChannelListCTR->count() > 0 && lstChannelListCTR->checked(0));
    showFirstCounter();
    if (lstChannelListAI->count() > 0) {
        {
            const QSignalBlocker quiet(lstChannelListAI);
            lstChannelListAI->setCurrentRow(0);
        }
        ShowChannelAI();
    }
    showFirstCounter();
    // Only the data-acquisition program selects a counter board here.
    if (!isDsa() && lstCounterBoardList->count() > 0) {
        {
            const QSignalBlocker quiet(lstCounterBoardList);
            lstCounterBoardList->setCurrentRow(0);
        }
        lstCounterBoardListClick();
    }
    if (lstChannelListDI->count() > 0) {
        // Clearing first keeps the filter items from being added twice. Each item carries its
        // filter code as data, in row order.
        cmbDIFilter->clear();
        for (int code = 0; code < CounterFilterCount(); ++code)
            cmbDIFilter->addItem(CounterFilterText(code), code);
        {
            const QSignalBlocker quiet(lstChannelListDI);
            lstChannelListDI->setCurrentRow(0);
        }
        ShowChannelDI();
    }
    FFirst = false;
}

TCheckListBox* TfrmChAdd::ChannelListOfPage(int page) const {
    // Compares the page widgets rather than the index, so the mapping holds whatever order the
    // tabs are in.
    const QWidget* sheet = PageControl->widget(page);
    if (sheet == tsAI) return lstChannelListAI;
    if (sheet == tsCTR) return lstChannelListCTR;
    if (sheet == tsDI) return lstChannelListDI;
    return nullptr;
}

// For example, Select All on AI sets FSelectAll to true and ticks every AI item. Switching to DI
// and pressing it again sets it to false and unticks every DI item.
void TfrmChAdd::btnSelectAllClick() {
    // One toggle for all pages: it flips on every press, whichever page is showing.
    FSelectAll = !FSelectAll;
    // A page without a check list still flips the flag.
    TCheckListBox* list = ChannelListOfPage(PageControl->currentIndex());
    if (!list) return;
    for (int i = 0; i < list->count(); ++i)
        list->setChecked(i, FSelectAll);
}

daq::TChannelEntryAI* TfrmChAdd::SelectedEntryDaq() {
    const int n = lstChannelListAI->currentRow();
    auto& table = FHost.ChannelTables().AIDaq;
    // A row of -1 (no selection), or one past the host table's end, gives nullptr.
    return n >= 0 && n < int(table.size()) ? &table[size_t(n)] : nullptr;
}

dsa::TChannelEntryAI* TfrmChAdd::SelectedEntryDsa() {
    const int n = lstChannelListAI->currentRow();
    auto& table = FHost.ChannelTables().AIDsa;
    return n >= 0 && n < int(table.size()) ? &table[size_t(n)] : nullptr;
}

void TfrmChAdd::lstChannelListAIClick() {
    ShowChannelAI();
}

void TfrmChAdd::ShowChannelAI() {
    const int n = lstChannelListAI->currentRow();
    if (isDsa()) {
        const dsa::TChannelEntryAI* e = SelectedEntryDsa();
        if (!e) return;
        // FormCreate hides pnlAIProp when the last board does not use UsePacked. In that case the
        // channel number and gain list are left as they are.
        if (!pnlAIProp->isHidden()) {
            lblChNo->setText(channelText(n));
            const QSignalBlocker quiet(cmbGain);
            cmbGain->setCurrentIndex(GainItemOfCode(FProgram, e->GainMode));
        }
        if (e->SupportAiAmp) {
            pnlAiAmpProp->show();
            // Each stored value is used directly as an item index, matching the item order of
            // dropDown.
            const std::pair<QComboBox*, int> combos[] = {
                {cmbAcFreqCh, e->AcCoupling},     {cmbGainCh, e->AmpGain},
                {cmbIcpCh, e->CurrentOnOff},      {cmbSingleCh, e->SingleEnded},
                {cmbIcpControlCh, e->ICPControl},
            };
            for (const auto& [combo, index] : combos) {
                const QSignalBlocker quiet(combo);
                combo->setCurrentIndex(index);
            }
            // IcpStatus is shown as four hex digits after "0x".
            edIcpStatusCh->setText(QStringLiteral("0x") + IntToHex(e->IcpStatus, 4));
        } else {
            pnlAiAmpProp->hide();
        }
        return;
    }

    const daq::TChannelEntryAI* e = SelectedEntryDaq();
    if (!e) return;
    lblChNo->setText(channelText(n));
    const auto showDac = [](QLineEdit* edit, uint8_t value) {
        const QSignalBlocker quiet(edit);
        edit->setText(QString::number(value));
    };
    showDac(txtOffsetGnd, e->OffsetGnd);
    showDac(txtOffsetSen, e->OffsetSen);
    showDac(txtReference, e->Reference);
    {
        const QSignalBlocker quiet(cmbGain);
        cmbGain->setCurrentIndex(GainItemOfCode(FProgram, e->GainMode));
    }
    // For example, selecting channel 2 shows the partner's values under channel 10.
    if (e->HasPair) {
        pnlExtInfo->show();
        // The partner is the channel eight numbers higher.
        lblChNo2->setText(channelText(n + 8));
        showDac(txtOffsetGnd2, e->OffsetGnd2);
        showDac(txtOffsetSen2, e->OffsetSen2);
        showDac(txtReference2, e->Reference2);
    } else {
        pnlExtInfo->hide();
    }
}

// The base values and then the partner's values are read into the same cal record, each result
// going through FHost.Check. The entry's GainMode must already hold the gain whose values are
// wanted.
void TfrmChAdd::ReadCalDac(uint32_t n, daq::TChannelEntryAI& entry) {
    const auto board = uint32_t(FMasterBoardNo);
    daq::TQlChannelCalDac cal{};
    FHost.Check(QlSyncGetChannelCalDacDaq(board, n, entry.GainMode, &cal));
    entry.Reference = cal.Reference;
    entry.OffsetGnd = cal.OffsetGnd;
    entry.OffsetSen = cal.OffsetSen;
    if (!entry.HasPair) return;
    FHost.Check(QlSyncGetChannelCalDacPair(board, n, entry.GainMode, &cal));
    entry.Reference2 = cal.Reference;
    entry.OffsetGnd2 = cal.OffsetGnd;
    entry.OffsetSen2 = cal.OffsetSen;
}

void TfrmChAdd::WriteChannelDaq(uint32_t n, const daq::TChannelEntryAI& entry) const {
    const auto board = uint32_t(FMasterBoardNo);
    FHost.Check(QlSyncSetChannelPropDaq(board, n, entry.GainMode));
    // Aggregate initialisation, so the values land in TQlChannelCalDac in its declared member
    // order.
    const daq::TQlChannelCalDac cal{entry.Reference, entry.OffsetGnd, entry.OffsetSen};
    FHost.Check(QlSyncSetChannelCalDacDaq(board, n, entry.GainMode, &cal));
    if (!entry.HasPair) return;
    const daq::TQlChannelCalDac pair{entry.Reference2, entry.OffsetGnd2, entry.OffsetSen2};
    FHost.Check(QlSyncSetChannelCalDacPair(board, n, entry.GainMode, &pair));
}

// The gain changes only in the table entry here. In the data-acquisition program, the DAC values
// for the new gain are also read from the board. ShowChannelAI then redisplays the whole panel.
void TfrmChAdd::cmbGainChange() {
    const int n = lstChannelListAI->currentRow();
    const int32_t code = GainCodeOfItem(cmbGain->currentIndex());
    if (code < 0) return;
    if (isDsa()) {
        dsa::TChannelEntryAI* e = SelectedEntryDsa();
        if (!e) return;
        e->GainMode = code;
    } else {
        daq::TChannelEntryAI* e = SelectedEntryDaq();
        if (!e) return;
        e->GainMode = uint8_t(code);
        // The DAC values belong to a gain: show those of the new one.
        ReadCalDac(uint32_t(n), *e);
    }
    ShowChannelAI();
}

// Runs on every keystroke. The low-8-bit mask keeps the value in the uint8_t range; for example,
// "300" stores 44.
void TfrmChAdd::DacEditChange(QLineEdit* edit, uint8_t daq::TChannelEntryAI::*field) {
    if (daq::TChannelEntryAI* e = SelectedEntryDaq())
        e->*field = uint8_t(StrToIntDef(edit->text(), 0) & 0xFF);
}

void TfrmChAdd::cmbIcpControlChChange() {
    const dsa::TChannelEntryAI* e = SelectedEntryDsa();
    if (!e || !e->SupportAiAmp) return;
    // The excitation level is one setting for the whole board.
    const auto level = uint16_t(cmbIcpControlCh->currentIndex());
    auto& table = FHost.ChannelTables().AIDsa;
    for (int i = 0; i < lstChannelListAI->count() && i < int(table.size()); ++i)
        table[size_t(i)].ICPControl = level;
}

// Copies the indexes of all five amplifier combos into every listed channel's entry. This runs
// only when the selected channel has an amplifier, and nothing is written to the board.
void TfrmChAdd::btSelAllAiAmpChClick() {
    const dsa::TChannelEntryAI* e = SelectedEntryDsa();
    if (!e || !e->SupportAiAmp) return;
    auto& table = FHost.ChannelTables().AIDsa;
    for (int i = 0; i < lstChannelListAI->count() && i < int(table.size()); ++i) {
        dsa::TChannelEntryAI& t = table[size_t(i)];
        t.AcCoupling = uint16_t(cmbAcFreqCh->currentIndex());
        t.AmpGain = uint16_t(cmbGainCh->currentIndex());
        t.CurrentOnOff = uint8_t(cmbIcpCh->currentIndex());
        t.SingleEnded = uint8_t(cmbSingleCh->currentIndex());
        t.ICPControl = uint16_t(cmbIcpControlCh->currentIndex());
    }
}

void TfrmChAdd::btnApplyAIClick() {
    const auto board = uint32_t(FMasterBoardNo);
    // A row of -1 wraps here, but the entry lookup below returns nullptr for it first, so it is
    // never sent.
    const auto n = uint32_t(lstChannelListAI->currentRow());
    if (isDsa()) {
        const dsa::TChannelEntryAI* e = SelectedEntryDsa();
        if (!e) return;
        // The channel's stored properties are sent with only the gain replaced by the entry's
        // GainMode, narrowed to 8 bits.
        dsa::TQlChannelProp prop = e->Prop;
        prop.GainMode = uint8_t(e->GainMode);
        FHost.Check(QlSyncSetChannelPropDsa(board, n, prop));
    } else {
        const daq::TChannelEntryAI* e = SelectedEntryDaq();
        if (!e) return;
        WriteChannelDaq(n, *e);
    }
    // The board takes the changed channel properties over at once.
    FHost.Check(QlSyncUpdateParams(board, QlUpdate::AiChannelProps));
}

void TfrmChAdd::btnSetAllChannelsAIClick() {
    // A selected row is required even though every row is written.
    if (lstChannelListAI->currentRow() < 0) return;
    const int32_t code = GainCodeOfItem(cmbGain->currentIndex());
    if (code < 0) return;
    const auto board = uint32_t(FMasterBoardNo);
    // Every channel in the list, ticked or not; each write goes to the board at once.
    if (isDsa()) {
        auto& table = FHost.ChannelTables().AIDsa;
        for (int i = 0; i < lstChannelListAI->count() && i < int(table.size()); ++i) {
            dsa::TChannelEntryAI& e = table[size_t(i)];
            dsa::TQlChannelProp prop = e.Prop;
            prop.GainMode = uint8_t(code);
            FHost.Check(QlSyncSetChannelPropDsa(board, uint32_t(i), prop));
            e.GainMode = code;
        }
        return;
    }
    auto& table = FHost.ChannelTables().AIDaq;
    // Each channel's gain goes to the board first. Its DAC values for that gain are then read back
    // into the entry. ShowChannelAI runs on each pass, so the selected channel's panel tracks the
    // new values.
    for (int i = 0; i < lstChannelListAI->count() && i < int(table.size()); ++i) {
        daq::TChannelEntryAI& e = table[size_t(i)];
        FHost.Check(QlSyncSetChannelPropDaq(board, uint32_t(i), uint8_t(code)));
        e.GainMode = uint8_t(code);
        ReadCalDac(uint32_t(i), e);
        ShowChannelAI();
    }
}
