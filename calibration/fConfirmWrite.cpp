/*
 * Builds the yes/no question shown before a board's EEPROM is written, from the caller's text: a
 * standard warning icon sits beside a selectable, wrapping label. Yes accepts the dialog and No
 * rejects it. No is the default button and starts with focus, so Enter gives No. Escape rejects
 * the dialog, which gives the same result as No.
 */
#include "calibration/fConfirmWrite.h"

#include "platform/WindowKit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfrmConfirmWrite::TfrmConfirmWrite(const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmConfirmWrite"));
    setWindowTitle(QApplication::applicationName());
    auto* icon = new QLabel;
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
    lblQuestion = named<QLabel>("lblQuestion", text);
    lblQuestion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Long descriptions wrap rather than widen the box past a small screen.
    lblQuestion->setWordWrap(true);
    // About fifty average characters keeps a short question from giving a narrow box; longer text
    // wraps and grows downward instead.
    lblQuestion->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    btnYes = named<QPushButton>("btnYes", QStringLiteral("&Yes"));
    btnNo = named<QPushButton>("btnNo", QStringLiteral("&No"));
    // With auto-default off, moving focus to Yes does not make it the default, so Enter still
    // picks No.
    btnYes->setAutoDefault(false);
    btnNo->setDefault(true);
    btnNo->setFocus();

    auto* body = new QHBoxLayout;
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addWidget(lblQuestion, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    connect(btnYes, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
}
