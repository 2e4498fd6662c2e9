/*
 * Builds the widget groups the register windows share. It returns plain structs of raw pointers,
 * which each window copies into its own fields. The data-type and board groups come with a layout
 * already set on their box. The read/write group's form layout is returned unattached, so the
 * window decides how to wrap it. HexEntry and ThrowEepromNotReady give all windows one entry rule
 * and one error text.
 */
#include "registers/RegisterForm.h"

#include "platform/Convert.h"
#include "platform/WindowKit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

TReadWriteGroup MakeReadWriteGroup() {
    TReadWriteGroup g;
    g.box = named<QGroupBox>("grpReadWrite", QStringLiteral("Read/Write"));
    g.txtAddr = named<QLineEdit>("txtAddr");
    g.txtData = named<QLineEdit>("txtData");
    g.btnRead = named<QPushButton>("btnRead", QStringLiteral("Read"));
    g.btnWrite = named<QPushButton>("btnWrite", QStringLiteral("Write"));
    // Not installed on the box here: the caller must add it to a layout on the box, or the fields
    // never appear.
    g.fields = new QFormLayout;
    g.fields->addRow(QStringLiteral("Reg. Addr:"), g.txtAddr);
    g.fields->addRow(QStringLiteral("Data:"), g.txtData);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(g.btnRead);
    buttons->addWidget(g.btnWrite);
    g.fields->addRow(buttons);
    // Enter in the address reads it; in the data field it does nothing, so what was typed
    // there stays for the write.
    QObject::connect(g.txtAddr, &QLineEdit::returnPressed, g.btnRead, &QPushButton::click);
    return g;
}

TRegDataType TDataTypeGroup::selected() const {
    // DWORD is the fallback, so a group with nothing checked reads as Dword.
    if (rbByte->isChecked()) return TRegDataType::Byte;
    if (rbWord->isChecked()) return TRegDataType::Word;
    return TRegDataType::Dword;
}

TDataTypeGroup MakeDataTypeGroup(TRegDataType initial) {
    TDataTypeGroup g;
    g.box = named<QGroupBox>("grpDataType", QStringLiteral("Data Type"));
    g.rbByte = named<QRadioButton>("rbByte", QStringLiteral("BYTE"));
    g.rbWord = named<QRadioButton>("rbWord", QStringLiteral("WORD"));
    g.rbDword = named<QRadioButton>("rbDword", QStringLiteral("DWORD"));
    // Setting the layout on the box makes the box the parent of the buttons added below.
    auto* layout = new QVBoxLayout(g.box);
    for (QRadioButton* b : {g.rbByte, g.rbWord, g.rbDword})
        layout->addWidget(b);
    (initial == TRegDataType::Byte   ? g.rbByte
     : initial == TRegDataType::Word ? g.rbWord
                                     : g.rbDword)
        ->setChecked(true);
    return g;
}

TBoardSelectGroup MakeBoardSelectGroup() {
    TBoardSelectGroup g;
    g.box = named<QGroupBox>("grpBoardSel", QStringLiteral("Board Select"));
    g.rbMain = named<QRadioButton>("rbMain", QStringLiteral("Main"));
    g.rbSub = named<QRadioButton>("rbSub", QStringLiteral("Sub"));
    g.rbMain->setChecked(true);
    auto* layout = new QVBoxLayout(g.box);
    layout->addWidget(g.rbMain);
    layout->addWidget(g.rbSub);
    return g;
}

uint32_t HexEntry(const QLineEdit* edit) {
    // Blanks around the digits are dropped first, so " 1F " reads as 0x1F.
    return uint32_t(HexToInt(edit->text().trimmed()));
}

void ThrowEepromNotReady() {
    // A plain std::runtime_error with a fixed text, whichever device failed.
    throw std::runtime_error("EEPROM is not ready");
}
