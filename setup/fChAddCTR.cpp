// The channel dialog's "CTR" page: the counter list, each counter's type and the signals,
// filters and options of its inputs, and its sub-counter. The page edits the counter entries
// of the window's channel tables in place.

#include "setup/fChAdd.h"

#include "board/ModelBits.h"
#include "board/ParamIds.h"
#include "platform/Convert.h"
#include "platform/WindowKit.h"
#include "setup/ChAddParts.h"
#include "setup/CheckListBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <span>

using namespace chadd;

namespace {

struct TCounterType {
    // The code stored in a record's Kind field and carried as the item data of cmbCounterType;
    // typeRowOfKind maps it back to a row, since row and kind differ (kind 13 sits in the third
    // row).
    int32_t Kind;
    const char* Desc;
    // Passed to FillPins as "offered": when false, that input's list gets neither its basic pins
    // nor any filters, so the filter selector stays empty.
    bool SourceDefault, GateDefault;
    // Applied in cmbCounterTypeChange: a fixed value forces the INV box and disables it, while -1
    // leaves the box enabled.
    int GateInv; // 0 or 1: fixed to that; -1: the user's choice
    bool AuxDefault;
    // On DSA boards without four pins, an odd-numbered channel (n % 2 == 1) gets an "Internal Pair
    // Pin" item, code 14, at the end of its source and gate lists when this is set.
    bool InternalPair;
    // Read only when the DSA mode is off; the DAQ item goes right after the basic pins, for odd
    // channels, on source and gate only.
    bool InternalPairDaq; // the data-acquisition program's value
};

// The row order is the order of cmbCounterType's items, and the combo's current index is used
// directly as a row here in cmbCounterTypeChange and FillPins, so the two must stay aligned; kinds
// 0 to 13 each appear once.
constexpr TCounterType kCounterTypes[] = {
    {0, "Simpe Event Counting", true, false, 0, true, true, true},
    {1, "Gated Event Counting", true, true, -1, true, true, true},
    {13, "Zero Event Counting", true, true, -1, true, true, true},
    {2, "Time Couting", false, false, -1, true, false, false},
    {3, "Single-Period Measurement", false, true, -1, true, true, true},
    {4, "Single-Period Measurement (Zero transfer)", false, true, -1, true, true, true},
    {5, "Single Pulse-Width Measurement", false, true, -1, true, true, true},
    {6, "Single Pulse-Width Measurement (Zero transfer)", false, true, -1, true, true, true},
    {7, "Two-Signal Edge-Separation Measurement", false, true, -1, true, false, true},
    {8, "Two-Signal Edge-Separation Measurement (Zero transfer)", false, true, -1, true, false,
     true},
    {9, "Position Measurement for X1 Encoders", true, true, -1, true, true, true},
    {10, "Position Measurement for X2 Encoders", true, true, -1, true, true, true},
    {11, "Position Measurement for X4 Encoders", true, true, -1, true, true, true},
    {12, "Two-Pulse Encoders", true, true, 0, true, false, false},
};

// One combo item: Desc is the shown text and Kind the item data that selectCode matches against
// the codes held in a counter record.
struct TCounterPin {
    int32_t Kind;
    const char* Desc;
};

// The DSA basic pins for boards without four pins; kBasicPinsDsa15, chosen when HasFourPins is
// true, keeps only the non-pair pins.
constexpr TCounterPin kBasicPinsDsa[] = {{1, "Souce Pin"}, {2, "Pair Source Pin"},
                                         {3, "Gate Pin"},  {4, "Pair Gate Pin"},
                                         {5, "Aux Pin"},   {6, "Pair Aux Pin"}};
constexpr TCounterPin kBasicPinsDsa15[] = {{1, "Souce Pin"}, {3, "Gate Pin"}, {5, "Aux Pin"}};
// Appended after the basic pins on DSA boards only; OutputPinsFrom returns 0 to keep all three or
// 2 to keep just the last one.
constexpr TCounterPin kOutputPins[] = {{7, "Out0 Pin"}, {8, "Out1 Pin"}, {9, "Adc_clk"}};
// The DAQ list already holds the three output pins, so FillPins adds kOutputPins only in DSA mode.
constexpr TCounterPin kBasicPinsDaq[] = {
    {1, "Souce Pin"},     {2, "Pair Source Pin"}, {3, "Gate Pin"},
    {4, "Pair Gate Pin"}, {5, "Aux Pin"},         {6, "Pair Aux Pin"},
    {7, "Out0 Pin"},      {8, "Out1 Pin"},        {9, "Adc_clk"}};
// Offered on the source input of kinds 0, 1 and 13 only; four-pin boards get the first three rows,
// other boards all four.
constexpr TCounterPin kTestTimebases[] = {{10, "TestMode 40MHz Timebase"},
                                          {11, "TestMode 20MHz Timebase"},
                                          {12, "TestMode 10MHz Timebase"},
                                          {13, "TestMode pair Term_cnt"}};
// Appended to all three selectors when the record's PropCTR.ExtraSignals is non-zero; two rows
// share the text "0" but have distinct codes, and since selection goes by code the shared text
// does no harm.
constexpr TCounterPin kExtraDsa[] = {{255, "2d_12.8MHz"},
                                     {256, "2d_mclk"},
                                     {512, "2d_sclk"},
                                     {768, "2d_lrck_inverted"},
                                     {1024, "0"},
                                     {1280, "0"},
                                     {1536, "2d_ext_acquirei"},
                                     {1792, "2d_ext_clock"},
                                     {2048, "2d_div_ext_clk1"},
                                     {2304, "2d_div_ext_clk2"},
                                     {2560, "2d_fo_int_sig0"},
                                     {2816, "2d_fo_int_sig1"},
                                     {3072, "2d_fo_int_sig2"},
                                     {3328, "mo_src_sel0"},
                                     {3584, "mo_src_sel1"},
                                     {3840, "reserved"},
                                     {4096, "2d_dio_0"},
                                     {4352, "2d_dio_1"},
                                     {4608, "2d_dio_2"},
                                     {4864, "2d_dio_3"},
                                     {5120, "2d_dio_4"},
                                     {5376, "2d_dio_5"},
                                     {5632, "2d_dio_6"},
                                     {5888, "2d_dio_7"}};
constexpr TCounterPin kExtraDsa15[] = {{255, "2d_12.8MHz"},
                                       {256, "2d_mclk"},
                                       {512, "2d_sclk"},
                                       {768, "2d_lrck_inverted"},
                                       {1024, "0"},
                                       {1280, "0"},
                                       {1536, "2d_ext_acquirei"},
                                       {2560, "2d_fo_int_sig0"},
                                       {2816, "2d_fo_int_sig1"},
                                       {3072, "2d_fo_int_sig2"},
                                       {3328, "mo_src_sel0"},
                                       {3840, "reserved"},
                                       {4096, "2d_dio_0"},
                                       {4352, "2d_dio_1"},
                                       {4608, "2d_dio_2"},
                                       {4864, "2d_dio_3"}};
constexpr TCounterPin kExtraDaq[] = {{512, "mo_int_trigger"},
                                     {768, "2d_sync_trigger"},
                                     {1024, "2d_sync_clock"},
                                     {1280, "2d_sync_ls_clock1"},
                                     {1536, "2d_sync_ls_clock2"},
                                     {1792, "2d_ext_acquire"},
                                     {2048, "2d_ext_clock"},
                                     {2304, "2d_div_ext_clk1"},
                                     {2560, "2d_div_ext_clk2"},
                                     {2816, "fo_int_sig1"},
                                     {3072, "fo_int_sig2"},
                                     {3328, "mo_src_sel0"},
                                     {3584, "mo_src_sel1"},
                                     {3840, "adc_clock"},
                                     {4096, "dio_0"},
                                     {4352, "dio_1"},
                                     {4608, "dio_2"},
                                     {4864, "dio_3"},
                                     {5120, "dio_4"},
                                     {5376, "dio_5"},
                                     {5632, "dio_6"},
                                     {5888, "dio_7"}};
// Each code equals its position (0 to 7), which CounterFilterText relies on when it indexes this
// table by code.
constexpr TCounterPin kFilters[] = {{0, "Bypass"}, {1, "100ns"}, {2, "200ns"}, {3, "500ns"},
                                    {4, "1us"},    {5, "2us"},   {6, "4us"},   {7, "5us"}};
// Codes equal positions, so ShowSubCounter and chkSelectSubCTRClick set the current index straight
// from the stored signal code.
constexpr TCounterPin kSubSignals[] = {
    {0, "0 (default)"}, {1, "Filtered Source"}, {2, "Filtered Gate"}, {3, "Encoder Output"}};
// Codes start at 1, so a stored mode m shows at index m - 1; mode 0 means the sub counter is off
// (see chkSelectSubCTRClick).
constexpr TCounterPin kSubModes[] = {
    {1, "Single Period(Zero Transfer)"}, {2, "Two Signal Edge Separation"}, {3, "Reserved"}};

// Only appends; callers clear the combo first when they refill it.
void addPins(QComboBox* combo, std::span<const TCounterPin> pins) {
    for (const TCounterPin& p : pins)
        combo->addItem(QString::fromLatin1(p.Desc), p.Kind);
}

// Selects the item carrying the code; no selection when none does.
void selectCode(QComboBox* combo, int32_t code) {
    // When several items carry the code, findData returns the first, so that is the one selected.
    combo->setCurrentIndex(combo->findData(code));
}

// The drop-down list as wide as its widest item with "WW" to spare.
void fitDropDown(QComboBox* combo) {
    // Only the popup view is widened; the closed combo keeps the width its layout gives it.
    const QFontMetrics metrics(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
        widest =
            std::max(widest, metrics.horizontalAdvance(combo->itemText(i) + QStringLiteral("WW")));
    combo->view()->setMinimumWidth(widest);
}

// Linear search returning the row of a kind, or -1 for an unknown kind; ShowCounter then shows row
// 0.
int typeRowOfKind(int32_t kind) {
    for (size_t r = 0; r < std::size(kCounterTypes); ++r)
        if (kCounterTypes[r].Kind == kind) return int(r);
    return -1;
}

QComboBox* pinList(const char* name, std::span<const TCounterPin> rows) {
    auto* c = named<QComboBox>(name);
    addPins(c, rows);
    return c;
}

QCheckBox* box(const char* name, const char* caption) {
    return named<QCheckBox>(name, QString::fromLatin1(caption));
}

// One input's group: "Select:", "Filter:" and "INV".
QGroupBox* inputGroup(const char* title, QComboBox* sel, QComboBox* filter, QCheckBox* inv) {
    // The selector spans two columns on the first row, and the filter and INV box share the
    // second; column 1 takes the spare width.
    auto* g = new QGroupBox(QString::fromLatin1(title));
    auto* grid = new QGridLayout(g);
    grid->addWidget(new QLabel(QStringLiteral("Select:")), 0, 0);
    grid->addWidget(sel, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Filter:")), 1, 0);
    grid->addWidget(filter, 1, 1);
    grid->addWidget(inv, 1, 2);
    grid->setColumnStretch(1, 1);
    return g;
}

} // namespace

// The number of filter choices, eight.
int CounterFilterCount() {
    return int(std::size(kFilters));
}

// Expects a code from 0 to 7: it is used directly as an index into kFilters, which works because
// every filter's code equals its position.
QString CounterFilterText(int code) {
    return QString::fromLatin1(kFilters[size_t(code)].Desc);
}

// Creates every widget of the page, lays them out, puts the counter-board panel underneath, and
// connects the signals last, because the connections capture widget pointers that must already
// exist.
void TfrmChAdd::buildCTRPage(QWidget* page) {
    lstChannelListCTR = newChannelList("lstChannelListCTR");
    lstChannelListCTR->setMinimumWidth(160);
    pnlCtrInfo = panel("pnlCtrInfo");
    lblCtrChannelNo = named<QLabel>("lblCtrChannelNo", channelText(0));
    QFont bold = lblCtrChannelNo->font();
    bold.setBold(true);
    bold.setUnderline(true);
    lblCtrChannelNo->setFont(bold);
    cmbCounterType = named<QComboBox>("cmbCounterType");
    // Seventeen is more than the fourteen types, so the whole list opens without a scroll bar.
    cmbCounterType->setMaxVisibleItems(17);
    // Each item's data is the type's Kind, and its row is its row in kCounterTypes.
    for (const TCounterType& t : kCounterTypes)
        cmbCounterType->addItem(QString::fromLatin1(t.Desc), t.Kind);
    chkSelectMainCTR = box("chkSelectMainCTR", "Select Main CTR");
    chkSelectSubCTR = box("chkSelectSubCTR", "Select Sub CTR");
    btnSetAdjToAllCh = button("btnSetAdjToAllCh", QStringLiteral("Set Adj to All Ch."));
    cmbSourceSel = named<QComboBox>("cmbSourceSel");
    cmbSourceFilter = named<QComboBox>("cmbSourceFilter");
    chkSourceInv = box("chkSourceInv", "INV");
    cmbGateSel = named<QComboBox>("cmbGateSel");
    cmbGateFilter = named<QComboBox>("cmbGateFilter");
    chkGateInv = box("chkGateInv", "INV");
    cmbAuxSel = named<QComboBox>("cmbAuxSel");
    cmbAuxFilter = named<QComboBox>("cmbAuxFilter");
    chkAuxInv = box("chkAuxInv", "INV");
    chkUseUpdownAux = box("chkUseUpdownAux", "Use UpDown Aux pin");
    chkUseCountDown = box("chkUseCountDown", "Use Count Down");
    chkUseAutoReset = box("chkUseAutoReset", "Use Auto Reset");
    pnlTransferMode = named<QFrame>("pnlTransferMode");
    cmbTransferMode = named<QComboBox>("cmbTransferMode");
    // These items carry no data: the transfer mode is stored as the combo index, 0 to 3, both on
    // edit and on display.
    for (const char* t :
         {"80MHz CTR Value", "40MHz CTR Value", "20MHz CTR Value", "10MHz CTR Value"})
        cmbTransferMode->addItem(QString::fromLatin1(t));
    grpEncoderInfo = named<QGroupBox>("grpEncoderInfo", QStringLiteral("Encoder Counter Settings"));
    chkEncZReload = box("chkEncZReload", "Z Reload Active");
    chkEncChannelAHigh = box("chkEncChannelAHigh", "Channel A High");
    chkEncChannelBHigh = box("chkEncChannelBHigh", "Channel B High");
    grbxSubChan = named<QGroupBox>("grbxSubChan", QStringLiteral("Sub Counter Channel Settings"));
    cmbSubCtrSigType = pinList("cmbSubCtrSigType", kSubSignals);
    cmbSubCtrMode = pinList("cmbSubCtrMode", kSubModes);

    auto* head = new QGridLayout;
    head->addWidget(lblCtrChannelNo, 0, 0, 1, 2);
    head->addWidget(new QLabel(QStringLiteral("Counter Type:")), 1, 0);
    head->addWidget(cmbCounterType, 1, 1);
    auto* selects = new QHBoxLayout;
    selects->addWidget(chkSelectMainCTR);
    selects->addWidget(chkSelectSubCTR);
    selects->addStretch(1);
    selects->addWidget(btnSetAdjToAllCh);
    head->addLayout(selects, 2, 0, 1, 2);
    head->setColumnStretch(1, 1);

    auto* transfer = new QHBoxLayout(pnlTransferMode);
    transfer->setContentsMargins(0, 0, 0, 0);
    transfer->addWidget(new QLabel(QStringLiteral("Transfer Mode:")));
    transfer->addWidget(cmbTransferMode, 1);
    auto* etc = new QGroupBox(QStringLiteral("Etc"));
    auto* etcLayout = new QVBoxLayout(etc);
    for (QWidget* w : std::initializer_list<QWidget*>{chkUseUpdownAux, chkUseCountDown,
                                                      chkUseAutoReset, pnlTransferMode})
        etcLayout->addWidget(w);

    auto* encoder = new QHBoxLayout(grpEncoderInfo);
    for (QCheckBox* b : {chkEncZReload, chkEncChannelAHigh, chkEncChannelBHigh})
        encoder->addWidget(b);
    // Stays hidden until a type of kind 9 to 11 is shown; grbxSubChan likewise stays hidden until
    // a sub counter is selected.
    grpEncoderInfo->hide();
    auto* sub = new QGridLayout(grbxSubChan);
    sub->addWidget(new QLabel(QStringLiteral("SIG : ")), 0, 0);
    sub->addWidget(cmbSubCtrSigType, 0, 1);
    sub->addWidget(new QLabel(QStringLiteral("MOD : ")), 1, 0);
    sub->addWidget(cmbSubCtrMode, 1, 1);
    sub->setColumnStretch(1, 1);
    grbxSubChan->hide();

    // Two columns: the inputs, then the options that come and go with the type.
    auto* inputs = new QVBoxLayout;
    inputs->addWidget(inputGroup("Source", cmbSourceSel, cmbSourceFilter, chkSourceInv));
    inputs->addWidget(inputGroup("Gate", cmbGateSel, cmbGateFilter, chkGateInv));
    inputs->addWidget(inputGroup("Aux", cmbAuxSel, cmbAuxFilter, chkAuxInv));
    inputs->addStretch(1);
    auto* options = new QVBoxLayout;
    options->addWidget(etc);
    options->addWidget(grpEncoderInfo);
    options->addWidget(grbxSubChan);
    options->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(inputs, 1);
    columns->addLayout(options, 1);
    auto* info = new QVBoxLayout(pnlCtrInfo);
    info->addLayout(head);
    info->addLayout(columns, 1);

    auto* lists = new QHBoxLayout;
    lists->addWidget(lstChannelListCTR, 1);
    lists->addWidget(pnlCtrInfo, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(lists, 1);
    // The returned panel starts hidden.
    layout->addWidget(buildCounterBoards());
    connectCTRPage();
}

void TfrmChAdd::connectCTRPage() {
    // Any change of the current channel redraws the whole page from that channel's record.
    onSignal(this, lstChannelListCTR, &QListWidget::currentRowChanged,
             [this] { lstChannelListCTRClick(); });
    // itemChanged also fires for tick changes; CounterItemTicked acts only on the current row.
    onSignal(this, lstChannelListCTR, &QListWidget::itemChanged,
             [this](QListWidgetItem* item) { CounterItemTicked(lstChannelListCTR->row(item)); });
    // activated fires only for a choice made by the user, not for setCurrentIndex, so ShowCounter
    // calls cmbCounterTypeChange itself instead.
    onSignal(this, cmbCounterType, &QComboBox::activated, [this] { cmbCounterTypeChange(); });
    onSignal(this, PageControl, &QTabWidget::currentChanged, [this] { PageControlChange(); });

    // Each edit sets one field of the record, named by an accessor that fits both programs'
    // records. A selection enables its filter, also on boards without filter support.
    const auto selection = [this](QComboBox* sel, QComboBox* filter, auto field) {
        // field is a generic accessor returning a reference, so the same lambda writes the
        // matching member of either program's record inside WithCounter.
        onSignal(this, sel, &QComboBox::activated, [this, sel, filter, field] {
            WithCounter([&](auto& r) { field(r) = sel->currentData().toInt(); });
            filter->setEnabled(true);
        });
    };
    // Stores the filter code taken from the item data, 0 to 7.
    const auto filter = [this](QComboBox* combo, auto field) {
        onSignal(this, combo, &QComboBox::activated, [this, combo, field] {
            WithCounter([&](auto& r) { field(r) = combo->currentData().toInt(); });
        });
    };
    // clicked is emitted only by user action, not by setChecked, so ShowCounterRecord can set
    // these boxes without writing back into the record.
    const auto flag = [this](QCheckBox* check, auto field) {
        onSignal(this, check, &QCheckBox::clicked, [this, check, field] {
            WithCounter([&](auto& r) { field(r) = check->isChecked(); });
        });
    };
// Builds a generic lambda that returns a reference to the named member; it is instantiated
// separately for the DAQ and DSA record types, and is undefined right after its uses.
#define QL_FIELD(name)                                                                             \
    [](auto& r) -> auto& {                                                                         \
        return r.name;                                                                             \
    }
    selection(cmbSourceSel, cmbSourceFilter, QL_FIELD(SourceSel));
    selection(cmbGateSel, cmbGateFilter, QL_FIELD(GateSel));
    selection(cmbAuxSel, cmbAuxFilter, QL_FIELD(AuxSel));
    filter(cmbSourceFilter, QL_FIELD(SourceFilter));
    filter(cmbGateFilter, QL_FIELD(GateFilter));
    filter(cmbAuxFilter, QL_FIELD(AuxFilter));
    flag(chkSourceInv, QL_FIELD(InvertSource));
    flag(chkGateInv, QL_FIELD(InvertGate));
    flag(chkAuxInv, QL_FIELD(InvertAux));
    flag(chkUseCountDown, QL_FIELD(UseCountDown));
    flag(chkUseUpdownAux, QL_FIELD(UseUpdownAux));
    flag(chkUseAutoReset, QL_FIELD(UseAutoReset));
    flag(chkEncZReload, QL_FIELD(EncZReload));
    flag(chkEncChannelAHigh, QL_FIELD(EncChannelAHigh));
    flag(chkEncChannelBHigh, QL_FIELD(EncChannelBHigh));
#undef QL_FIELD
    // Stores the combo index rather than item data, matching ShowCounterRecord, which sets the
    // index from the field.
    onSignal(this, cmbTransferMode, &QComboBox::activated, [this] {
        WithCounter([this](auto& r) { r.TransferMode = cmbTransferMode->currentIndex(); });
    });
    // toggled, unlike clicked, also fires on setChecked, so CounterItemTicked's changes write
    // through to the record; ShowSubCounter blocks these signals for that reason.
    onSignal(this, chkSelectMainCTR, &QCheckBox::toggled, [this] { chkSelectMainCTRClick(); });
    onSignal(this, chkSelectSubCTR, &QCheckBox::toggled, [this] { chkSelectSubCTRClick(); });
    // Either combo writes both the signal and the mode codes.
    onSignal(this, cmbSubCtrSigType, &QComboBox::activated, [this] { cmbSubCtrChange(); });
    onSignal(this, cmbSubCtrMode, &QComboBox::activated, [this] { cmbSubCtrChange(); });
}

// Null in DSA mode, with no current row, or when the row lies past the end of the DAQ table; as
// SelectedCounterDsa requires the opposite mode, at most one of the two returns a record.
daq::TChannelEntryCTR* TfrmChAdd::SelectedCounterDaq() {
    const int n = lstChannelListCTR->currentRow();
    auto& table = FHost.ChannelTables().CTRDaq;
    return !isDsa() && n >= 0 && n < int(table.size()) ? &table[size_t(n)] : nullptr;
}

dsa::TChannelEntryCTR* TfrmChAdd::SelectedCounterDsa() {
    const int n = lstChannelListCTR->currentRow();
    auto& table = FHost.ChannelTables().CTRDsa;
    return isDsa() && n >= 0 && n < int(table.size()) ? &table[size_t(n)] : nullptr;
}

// f runs on at most one record, the one for the current mode, and must compile for both record
// types.
template <class F> void TfrmChAdd::WithCounter(F f) {
    // Both programs' records carry the shared fields under the same names.
    if (auto* e = SelectedCounterDaq()) f(e->ChannelCTR);
    if (auto* e = SelectedCounterDsa()) f(e->ChannelCTR);
}

void TfrmChAdd::lstChannelListCTRClick() {
    ShowCounter();
}

// The per-channel enabling by tick state happens later in ShowCounter and CounterItemTicked.
void TfrmChAdd::PageControlChange() {
    pnlCtrInfo->setEnabled(lstChannelListCTR->count() > 0);
}

// Walks the DSA boards, summing their counter counts, to find the board that holds channel n.
// Boards of 4 and 4 counters with n = 5: the first gives 4 > 5 false, so before becomes 4; the
// second gives 8 > 5, so the index on that board is 1. Past every board, the first board is used
// with before reset to 0. The result is 2 (only the last output pin) when the index is below 2, or
// below 3 on boards with extra counters, and 0 (all three) otherwise.
int TfrmChAdd::OutputPinsFrom(int n) const {
    // The channel's board and its index there: the first counters of a board offer only the
    // conversion clock among the output pins.
    int32_t before = 0;
    const dsa::TBoardInfo4CTR* board = nullptr;
    for (const auto& b : FBoardInfo4CTR.Dsa) {
        if (before + int32_t(b.SpecInfo.MaxChannelCountCTR) > n) {
            board = &b;
            break;
        }
        before += int32_t(b.SpecInfo.MaxChannelCountCTR);
    }
    if (!board) {
        before = 0;
        if (!FBoardInfo4CTR.Dsa.empty()) board = &FBoardInfo4CTR.Dsa.front();
    }
    const int limit = board && board->SpecInfo.SupportExtraCtr ? 3 : 2;
    return n - before < limit ? 2 : 0;
}

// Clears the pin list but not the filter list, so the caller clears the filters first. Items are
// added in order: basic pins (plus the DAQ pair pin), output pins on DSA, test timebases for the
// source of kinds 0, 1 and 13, then the DSA pair pin.
void TfrmChAdd::FillPins(QComboBox* pins, QComboBox* filters, bool offered, int typeRow, int n,
                         bool source) {
    const TCounterType& t = kCounterTypes[size_t(typeRow)];
    // Boards for which HasFourPins is true get the shorter DSA basic list, three test timebases
    // and no DSA pair pin.
    const bool bit15 = HasFourPins(FBoardModelNo);
    pins->clear();
    if (offered) {
        if (isDsa())
            addPins(pins, bit15 ? std::span<const TCounterPin>(kBasicPinsDsa15)
                                : std::span<const TCounterPin>(kBasicPinsDsa));
        else
            addPins(pins, kBasicPinsDaq);
        addPins(filters, kFilters);
        // Only odd channels, and never the aux list, get the internal pair pin.
        if (!isDsa() && pins != cmbAuxSel && n % 2 == 1 && t.InternalPairDaq)
            pins->addItem(QStringLiteral("Internal Pair pin"), 14);
    }
    // On DSA the source and gate lists get output pins even when their basic pins are not offered,
    // while aux gets them only when its pins are.
    if (isDsa() && (offered || pins != cmbAuxSel))
        addPins(pins, std::span<const TCounterPin>(kOutputPins).subspan(size_t(OutputPinsFrom(n))));
    // source is true only for the cmbSourceSel call.
    if (source && (t.Kind == 0 || t.Kind == 1 || t.Kind == 13))
        addPins(pins, std::span<const TCounterPin>(kTestTimebases).first(bit15 ? 3 : 4));
    if (isDsa() && pins != cmbAuxSel && !bit15 && n % 2 == 1 && t.InternalPair)
        pins->addItem(QStringLiteral("Internal Pair Pin"), 14);
}

// Rebuilds the three input lists for the chosen type and channel, stores the type in the record,
// appends the extra signals, and reselects the record's codes. FFirst is true while ShowCounter
// displays a record and false for a user's choice, which here decides whether the kind and the DSA
// selections may be rewritten.
void TfrmChAdd::cmbCounterTypeChange() {
    const int n = lstChannelListCTR->currentRow();
    const int row = cmbCounterType->currentIndex();
    // With no channel or no type selected, nothing changes.
    if (n < 0 || row < 0) return;
    const TCounterType& t = kCounterTypes[size_t(row)];
    // Cleared here because FillPins only appends to the filter lists.
    for (QComboBox* c : {cmbSourceFilter, cmbGateFilter, cmbAuxFilter})
        c->clear();
    FillPins(cmbSourceSel, cmbSourceFilter, t.SourceDefault, row, n, true);
    fitDropDown(cmbSourceSel);
    FillPins(cmbGateSel, cmbGateFilter, t.GateDefault, row, n, false);
    fitDropDown(cmbGateSel);
    if (t.GateInv == 0 || t.GateInv == 1) {
        chkGateInv->setChecked(t.GateInv == 1);
        chkGateInv->setEnabled(false);
    } else {
        chkGateInv->setEnabled(true);
    }
    FillPins(cmbAuxSel, cmbAuxFilter, t.AuxDefault, row, n, false);
    // The aux popup is widened only in DAQ mode.
    if (!isDsa()) fitDropDown(cmbAuxSel);
    // The transfer mode is shown for kinds 2 to 8, the encoder options for kinds 9 to 11.
    pnlTransferMode->setVisible(t.Kind >= 2 && t.Kind <= 8);
    grpEncoderInfo->setVisible(t.Kind >= 9 && t.Kind <= 11);

    bool extra = false;
    // A user's choice always writes the new kind; during display a known kind is written back
    // unchanged.
    WithCounter([&](auto& r) {
        // Showing a counter of a kind the list does not know keeps its kind.
        if (!FFirst || typeRowOfKind(r.Kind) >= 0) r.Kind = t.Kind;
    });
    // Only one of the two records exists at a time, so the flag comes from the current one.
    if (auto* e = SelectedCounterDaq()) extra = e->PropCTR.ExtraSignals != 0;
    if (auto* e = SelectedCounterDsa()) extra = e->PropCTR.ExtraSignals != 0;
    // Extra signals are appended after the type's own items on all three inputs, including aux
    // even when its basic pins were not offered.
    if (extra) {
        const bool bit15 = HasFourPins(FBoardModelNo);
        const auto rows = !isDsa() ? std::span<const TCounterPin>(kExtraDaq)
                          : bit15  ? std::span<const TCounterPin>(kExtraDsa15)
                                   : std::span<const TCounterPin>(kExtraDsa);
        for (QComboBox* c : {cmbSourceSel, cmbGateSel, cmbAuxSel})
            addPins(c, rows);
    }
    // A user's type change on DSA sets all three selections to 0, which no list carries, so the
    // selectors then show nothing; on DAQ the old codes stay and show again where the new lists
    // still offer them.
    if (isDsa() && !FFirst) WithCounter([](auto& r) { r.SourceSel = r.GateSel = r.AuxSel = 0; });
    // The refilled lists show the record's codes, or nothing where a code is not offered.
    WithCounter([this](const auto& r) {
        // Filters are reselected too because their lists were just rebuilt.
        const std::pair<QComboBox*, int32_t> codes[] = {
            {cmbSourceSel, r.SourceSel},   {cmbGateSel, r.GateSel},
            {cmbAuxSel, r.AuxSel},         {cmbSourceFilter, r.SourceFilter},
            {cmbGateFilter, r.GateFilter}, {cmbAuxFilter, r.AuxFilter}};
        for (const auto& [combo, code] : codes)
            selectCode(combo, code);
    });
}

// Displays the current channel: sets the type row, rebuilds the lists with FFirst raised, then
// fills the values, enables the panel by the channel's tick, and shows the sub counter. FFirst is
// restored afterwards so that later user changes behave as such.
void TfrmChAdd::ShowCounter() {
    const int n = lstChannelListCTR->currentRow();
    if (n < 0) return;
    int32_t kind = 0;
    WithCounter([&](const auto& r) { kind = r.Kind; });
    // Without a record, returns before touching any widget.
    if (!SelectedCounterDaq() && !SelectedCounterDsa()) return;
    // An unknown kind shows as row 0, while the FFirst guard keeps the record's kind.
    cmbCounterType->setCurrentIndex(std::max(typeRowOfKind(kind), 0));
    const bool wasFirst = FFirst;
    FFirst = true;
    cmbCounterTypeChange();
    FFirst = wasFirst;

    WithCounter([this](const auto& r) { ShowCounterRecord(r); });
    // The fields are editable only while the channel is ticked.
    pnlCtrInfo->setEnabled(lstChannelListCTR->checked(n));
    lblCtrChannelNo->setText(channelText(n));
    ShowSubCounter(n);
}

// Filter selectors are enabled and set only when the board supports filters; otherwise they keep
// the selection cmbCounterTypeChange made but stay disabled. Every flag is stored as a byte, and
// any non-zero value ticks its box.
template <class Record> void TfrmChAdd::ShowCounterRecord(const Record& r) {
    bool filterSupported = false;
    if (auto* e = SelectedCounterDaq()) filterSupported = e->PropCTR.FilterSupported != 0;
    if (auto* e = SelectedCounterDsa()) filterSupported = e->PropCTR.FilterSupported != 0;
    selectCode(cmbSourceSel, r.SourceSel);
    selectCode(cmbGateSel, r.GateSel);
    selectCode(cmbAuxSel, r.AuxSel);
    for (QComboBox* c : {cmbSourceFilter, cmbGateFilter, cmbAuxFilter})
        c->setEnabled(filterSupported);
    if (filterSupported) {
        selectCode(cmbSourceFilter, r.SourceFilter);
        selectCode(cmbGateFilter, r.GateFilter);
        selectCode(cmbAuxFilter, r.AuxFilter);
    }
    const std::pair<QCheckBox*, uint8_t> flags[] = {
        {chkSourceInv, r.InvertSource},
        {chkGateInv, r.InvertGate},
        {chkAuxInv, r.InvertAux},
        {chkUseCountDown, r.UseCountDown},
        {chkUseUpdownAux, r.UseUpdownAux},
        {chkUseAutoReset, r.UseAutoReset},
        {chkEncZReload, r.EncZReload},
        {chkEncChannelAHigh, r.EncChannelAHigh},
        {chkEncChannelBHigh, r.EncChannelBHigh},
    };
    for (const auto& [check, on] : flags)
        check->setChecked(on != 0);
    cmbTransferMode->setCurrentIndex(r.TransferMode);
    // Taken from the record's kind, so an unknown kind shown as row 0 keeps the encoder group
    // hidden.
    grpEncoderInfo->setVisible(r.Kind >= 9 && r.Kind <= 11);
}

// Signals of both boxes are blocked so that setting them does not run the toggled handlers, which
// would write back and could clear the sub selection. With neither record, sub stays off, the
// signal index is 0 and the mode shows nothing.
void TfrmChAdd::ShowSubCounter(int n) {
    const QSignalBlocker quietMain(chkSelectMainCTR), quietSub(chkSelectSubCTR);
    int sigType = 0, mode = 0;
    bool sub = false;
    if (auto* e = SelectedCounterDsa()) {
        const uint8_t* spare = e->PropCTR.SpareFlags;
        FHost.ShowCounterSpareFlags({spare[0] != 0, spare[1] != 0, spare[2] != 0});
        chkSelectMainCTR->setChecked(e->ChannelCTR.SelectMainCTR != 0);
        sub = e->ChannelCTR.SelectSubCTR != 0;
        sigType = e->ChannelCTR.SubCtrSigType;
        mode = e->ChannelCTR.SubCtrMode;
    } else if (auto* e = SelectedCounterDaq()) {
        // In DAQ mode the sub counter box can be ticked only when the board supports it, and the
        // main box mirrors the channel's tick.
        const bool supported = e->PropSuperCTR.SubCtrSupported != 0;
        chkSelectSubCTR->setEnabled(supported);
        chkSelectMainCTR->setChecked(lstChannelListCTR->checked(n));
        sub = supported && e->PropSuperCTR.SelectSubCTR != 0;
        sigType = e->PropSuperCTR.SubCtrSigType;
        mode = e->PropSuperCTR.SubCtrMode;
    }
    chkSelectSubCTR->setChecked(sub);
    grbxSubChan->setVisible(sub);
    // The signal code is the index; a code past the last item shows no selection.
    cmbSubCtrSigType->setCurrentIndex(sigType < cmbSubCtrSigType->count() ? sigType : -1);
    // Modes start at 1: mode 2 gives index 1, "Two Signal Edge Separation", while mode 0 gives -1
    // and clears the selection.
    cmbSubCtrMode->setCurrentIndex(mode - 1 < cmbSubCtrMode->count() ? mode - 1 : -1);
}

// Acts only on the current row. Ticking sets the main box, unticking clears both boxes, and since
// toggled fires on each real change, the record's main and sub selections are updated through
// chkSelectMainCTRClick and chkSelectSubCTRClick.
void TfrmChAdd::CounterItemTicked(int row) {
    if (row < 0 || row != lstChannelListCTR->currentRow()) return;
    if (lstChannelListCTR->checked(row)) {
        chkSelectMainCTR->setChecked(true);
    } else {
        chkSelectMainCTR->setChecked(false);
        chkSelectSubCTR->setChecked(false);
    }
    pnlCtrInfo->setEnabled(lstChannelListCTR->checked(row));
}

void TfrmChAdd::chkSelectMainCTRClick() {
    // DSA records hold the main selection; DAQ records have no such field here, so unticking main
    // clears the sub selection instead when the board supports sub counters.
    if (auto* e = SelectedCounterDsa()) e->ChannelCTR.SelectMainCTR = chkSelectMainCTR->isChecked();
    if (auto* e = SelectedCounterDaq())
        if (e->PropSuperCTR.SubCtrSupported && !chkSelectMainCTR->isChecked()) {
            chkSelectSubCTR->setChecked(false);
            e->PropSuperCTR.SelectSubCTR = 0;
        }
}

// Ticking stores the selection and makes the mode at least 1, so a stored 0 becomes mode 1 at
// index 0; unticking sets the mode to 0. The signal code is shown but never changed here.
void TfrmChAdd::chkSelectSubCTRClick() {
    const bool on = chkSelectSubCTR->isChecked();
    const auto apply = [&](auto& select, auto& sigType, auto& mode) {
        select = on;
        cmbSubCtrSigType->setCurrentIndex(sigType < cmbSubCtrSigType->count() ? sigType : -1);
        if (on) {
            if (mode == 0) mode = 1;
            cmbSubCtrMode->setCurrentIndex(mode - 1);
        } else {
            mode = 0;
        }
        grbxSubChan->setVisible(on);
    };
    if (auto* e = SelectedCounterDsa())
        apply(e->ChannelCTR.SelectSubCTR, e->ChannelCTR.SubCtrSigType, e->ChannelCTR.SubCtrMode);
    // DAQ boards without sub-counter support keep their record unchanged.
    if (auto* e = SelectedCounterDaq(); e && e->PropSuperCTR.SubCtrSupported)
        apply(e->PropSuperCTR.SelectSubCTR, e->PropSuperCTR.SubCtrSigType,
              e->PropSuperCTR.SubCtrMode);
}

// Writes the item data of each combo that has a selection; a combo showing nothing leaves its
// field as it was.
void TfrmChAdd::cmbSubCtrChange() {
    const auto apply = [this](uint16_t& sigType, uint16_t& mode) {
        if (cmbSubCtrSigType->currentIndex() >= 0)
            sigType = uint16_t(cmbSubCtrSigType->currentData().toInt());
        if (cmbSubCtrMode->currentIndex() >= 0)
            mode = uint16_t(cmbSubCtrMode->currentData().toInt());
    };
    if (auto* e = SelectedCounterDsa())
        apply(e->ChannelCTR.SubCtrSigType, e->ChannelCTR.SubCtrMode);
    if (auto* e = SelectedCounterDaq(); e && e->PropSuperCTR.SubCtrSupported)
        apply(e->PropSuperCTR.SubCtrSigType, e->PropSuperCTR.SubCtrMode);
}

// Builds two identical clock-output columns, k = 0 and 1, whose object names end in k. Each width
// panel stays hidden until its Use box is ticked, and its two radio buttons share that panel as
// parent, so they exclude each other, starting on CONV.
QWidget* TfrmChAdd::buildCounterBoards() {
    pnlSubCounter = named<QFrame>("pnlSubCounter");
    lstCounterBoardList = named<QListWidget>("lstCounterBoardList");
    // High enough for about four rows, each taken as the font height plus 4 pixels.
    lstCounterBoardList->setMaximumHeight(4 * (lstCounterBoardList->fontMetrics().height() + 4));
    auto* group = new QGroupBox(QStringLiteral("ZAR-AZO8 Board"));
    auto* groupLayout = new QHBoxLayout(group);
    for (int k = 0; k < 2; ++k) {
        const auto name = [k](const char* base) {
            return QString::fromLatin1(base) + QString::number(k);
        };
        TClkOutControls& c = CtrClkOut[k];
        c.chkUse = new QCheckBox(QStringLiteral("Use Clock ouput #%1").arg(k));
        c.chkUse->setObjectName(name("chkUseCtrClkOut"));
        c.pnl = new QFrame;
        c.pnl->setObjectName(name("pnlCtrClkOut"));
        c.edHigh = new QLineEdit;
        c.edHigh->setObjectName(name("edCtrClkOutHigh"));
        c.edLow = new QLineEdit;
        c.edLow->setObjectName(name("edCtrClkOutLow"));
        c.chkStartHigh = new QCheckBox(QStringLiteral("Start High"));
        c.chkStartHigh->setObjectName(name("chkCtrClkOutStartHigh"));
        c.rbSourceConv = new QRadioButton(QStringLiteral("Use Source CONV"));
        c.rbSourceConv->setObjectName(name("rbCtrClkOutConv"));
        c.rbSourceConv->setChecked(true);
        c.rbSourceTimebase = new QRadioButton(QStringLiteral("Use Source TIMEBASE 80M"));
        c.rbSourceTimebase->setObjectName(name("rbCtrClkOutTimebase"));
        auto* grid = new QGridLayout(c.pnl);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(new QLabel(QStringLiteral("High width:")), 0, 0);
        grid->addWidget(c.edHigh, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Low width:")), 1, 0);
        grid->addWidget(c.edLow, 1, 1);
        grid->addWidget(c.chkStartHigh, 2, 0, 1, 2);
        grid->addWidget(c.rbSourceConv, 3, 0, 1, 2);
        grid->addWidget(c.rbSourceTimebase, 4, 0, 1, 2);
        c.pnl->hide();
        auto* column = new QVBoxLayout;
        column->addWidget(c.chkUse);
        column->addWidget(c.pnl);
        column->addStretch(1);
        groupLayout->addLayout(column);

        // clicked and textEdited fire only on user input, so lstCounterBoardListClick can fill
        // these widgets without writing back into the board.
        onSignal(this, c.chkUse, &QCheckBox::clicked, [this, k] { chkUseCtrClkOutClick(k); });
        for (QLineEdit* e : {c.edHigh, c.edLow})
            onSignal(this, e, &QLineEdit::textEdited, [this, k] { CtrClkOutEdited(k); });
        for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
                 c.chkStartHigh, c.rbSourceConv, c.rbSourceTimebase})
            onSignal(this, b, &QAbstractButton::clicked, [this, k] { CtrClkOutEdited(k); });
    }
    auto* layout = new QHBoxLayout(pnlSubCounter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lstCounterBoardList, 0, Qt::AlignTop);
    layout->addWidget(group, 1);
    // Starts hidden; ListCounterBoards hides it again when there are no boards.
    pnlSubCounter->hide();
    onSignal(this, lstCounterBoardList, &QListWidget::currentRowChanged,
             [this] { lstCounterBoardListClick(); });
    return pnlSubCounter;
}

TBoardInfo* TfrmChAdd::SelectedCounterBoard() const {
    const int row = lstCounterBoardList->currentRow();
    const auto& boards = FHost.CtrBoardList();
    // Null with no row or a row past the host's list; each entry's second member is the board
    // record that gets edited.
    return row >= 0 && row < int(boards.size()) ? boards[size_t(row)].second : nullptr;
}

void TfrmChAdd::ListCounterBoards() {
    lstCounterBoardList->clear();
    const auto& boards = FHost.CtrBoardList();
    // Row i is named by its index and maps to entry i of CtrBoardList, which SelectedCounterBoard
    // relies on.
    for (size_t i = 0; i < boards.size(); ++i)
        lstCounterBoardList->addItem(QStringLiteral("BOARD #%1").arg(i));
    if (boards.empty()) pnlSubCounter->hide();
}

// Loads both outputs' widgets from the selected board; the timebase flag picks which radio button
// is on.
void TfrmChAdd::lstCounterBoardListClick() {
    const TBoardInfo* info = SelectedCounterBoard();
    if (!info) return;
    for (int k = 0; k < 2; ++k) {
        const TCtrClkOut& out = info->CtrClkOut[k];
        TClkOutControls& c = CtrClkOut[k];
        c.chkUse->setChecked(out.Enable);
        c.pnl->setVisible(out.Enable);
        c.edHigh->setText(QString::number(out.High));
        c.edLow->setText(QString::number(out.Low));
        c.chkStartHigh->setChecked((out.Flags & QlParam::CtrClkOutFlagStartHigh) != 0);
        const bool fast = (out.Flags & QlParam::CtrClkOutFlagTimebase80M) != 0;
        c.rbSourceTimebase->setChecked(fast);
        c.rbSourceConv->setChecked(!fast);
    }
}

void TfrmChAdd::chkUseCtrClkOutClick(int k) {
    // The panel follows the box even with no board selected; the board is updated only when one
    // is.
    const bool on = CtrClkOut[k].chkUse->isChecked();
    CtrClkOut[k].pnl->setVisible(on);
    if (TBoardInfo* info = SelectedCounterBoard()) info->CtrClkOut[k].Enable = on;
}

// Every edit rewrites both widths and both flag bits of output k from all its widgets at once.
void TfrmChAdd::CtrClkOutEdited(int k) {
    TBoardInfo* info = SelectedCounterBoard();
    if (!info) return;
    const TClkOutControls& c = CtrClkOut[k];
    TCtrClkOut& out = info->CtrClkOut[k];
    // A width that is not a number counts as 1; one of 0 or less is refused when sent.
    out.High = StrToIntDef(c.edHigh->text(), 1);
    out.Low = StrToIntDef(c.edLow->text(), 1);
    // Only the two bits this panel owns are cleared before they are set again, so any other bits
    // in Flags survive.
    out.Flags &= ~(QlParam::CtrClkOutFlagStartHigh | QlParam::CtrClkOutFlagTimebase80M);
    if (c.chkStartHigh->isChecked()) out.Flags |= QlParam::CtrClkOutFlagStartHigh;
    if (c.rbSourceTimebase->isChecked()) out.Flags |= QlParam::CtrClkOutFlagTimebase80M;
}
