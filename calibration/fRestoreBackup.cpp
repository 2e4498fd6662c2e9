/*
 * Lists one board's backup entries in a five-column table, one row per entry, in the order the
 * caller gives. An entry that loaded shows its time, block, serial number and address range. One
 * that did not shows "damaged" and its error. Each row keeps its file's full path in user data,
 * and SelectedPath reads it back. Restore or a double-click accepts the dialog. The first row
 * starts selected, so Restore is usable at once whenever there is at least one entry.
 */
#include "calibration/fRestoreBackup.h"

#include "platform/WindowKit.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmRestoreBackup::TfrmRestoreBackup(const QString& board, const std::vector<TBackupEntry>& backups,
                                     QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmRestoreBackup"));
    setWindowTitle(QStringLiteral("Restore EEPROM Backup"));
    lblBoard = named<QLabel>("lblBoard", QStringLiteral("Backups of %1:").arg(board));
    lstBackups = named<QTreeWidget>("lstBackups");
    lstBackups->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Block"),
                                 QStringLiteral("Serial"), QStringLiteral("Range"),
                                 QStringLiteral("File")});
    lstBackups->setRootIsDecorated(false);
    lstBackups->setUniformRowHeights(true);
    for (const TBackupEntry& e : backups) {
        auto* item = new QTreeWidgetItem(lstBackups);
        if (e.Backup) {
            item->setText(0, e.Backup->Time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
            item->setText(1, e.Backup->Block);
            item->setText(2, e.Backup->Board.SerialNo);
            item->setText(3, AddressRange(e.Backup->Words));
        } else {
            item->setText(0, QStringLiteral("damaged"));
            item->setText(1, e.Error.mid(e.Path.size() + 2)); // the line and what is wrong
            item->setToolTip(1, e.Error);
        }
        item->setText(4, QFileInfo(e.Path).fileName());
        // Only the file name is displayed, so the full path is kept here for SelectedPath.
        item->setData(0, Qt::UserRole, e.Path);
    }
    // Column 4, the file name, is left out so it takes the header's remaining width.
    for (int c = 0; c < 4; ++c)
        lstBackups->resizeColumnToContents(c);
    if (lstBackups->topLevelItemCount() > 0)
        lstBackups->setCurrentItem(lstBackups->topLevelItem(0));

    btnRestore = named<QPushButton>("btnRestore", QStringLiteral("&Restore..."));
    btnCancel = named<QPushButton>("btnCancel", QStringLiteral("Cancel"));
    btnRestore->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    // With no entries there is no current row, so Restore stays disabled and a double-click has no
    // item to act on; only Cancel remains.
    btnRestore->setEnabled(lstBackups->currentItem() != nullptr);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblBoard);
    layout->addWidget(lstBackups, 1);
    layout->addLayout(buttons);
    resize(roomOnScreen(this, QSize(760, 360)));
    connect(btnRestore, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstBackups, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
}

// A damaged row returns its path like any other. The result is empty only when no row is current.
QString TfrmRestoreBackup::SelectedPath() const {
    const QTreeWidgetItem* item = lstBackups->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}
