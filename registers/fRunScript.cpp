/*
 * Lists the *.txt files of FFolder other than the programs' own logs, and loads the selected one
 * as Latin-1 into the editor. Saves go through QSaveFile. Execute passes the editor text to
 * RunRegisterScript for FCurrBoardNo and shows the returned lines in the log. File failures throw
 * a std::runtime_error built by fileError. Execute and Save are enabled only after a non-empty
 * file is loaded, and Save As lists the folder again.
 */
#include "registers/fRunScript.h"

#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/WindowKeys.h"
#include "platform/WindowKit.h"
#include "registers/RegisterScript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Text files the programs write themselves; they are logs, not scripts.
const QStringList kOwnLogs = {QStringLiteral("log_1616.txt"), QStringLiteral("log_1616_reg.txt"),
                              QStringLiteral("log_1616_can.txt")};

// E.g. ("open", "a.txt", reason) gives: Cannot open file "a.txt". followed by the reason.
[[noreturn]] void fileError(const char* what, const QString& file, const QString& reason) {
    throw std::runtime_error(
        QStringLiteral("Cannot %1 file \"%2\". %3").arg(what, file, reason).toStdString());
}

} // namespace

QString TfrmRunScript::ScriptFolder() {
    return writableProgramFolder();
}

TfrmRunScript::TfrmRunScript(Program program, QWidget* parent, QString folder)
    : QDialog(parent), FProgram(program), FFolder(std::move(folder)) {
    setObjectName(QStringLiteral("frmRunScript"));
    setWindowTitle(QStringLiteral("Run Script"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    lstFileList = named<QListWidget>("lstFileList");
    lstFileList->setMinimumWidth(160);
    lstFileList->setMaximumWidth(220);
    txtScript = named<QPlainTextEdit>("txtScript");
    txtScript->setFont(fixed);
    txtScript->setLineWrapMode(QPlainTextEdit::NoWrap);
    lblHelp = named<QLabel>("lblHelp", QStringLiteral("Read:    <bar#>:<addr>\n"
                                                      "Write:    <bar#>:<addr>:<data>"));
    lblHelp->setTextFormat(Qt::PlainText);
    txtLog = named<QPlainTextEdit>("txtLog");
    txtLog->setFont(fixed);
    txtLog->setReadOnly(true);
    txtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    btnExec = named<QPushButton>("btnExec", QStringLiteral("&Execute"));
    btnSave = named<QPushButton>("btnSave", QStringLiteral("&Save"));
    // Save waits for a loaded file, while Execute starts enabled.
    btnSave->setEnabled(false);
    btnSaveAs = named<QPushButton>("btnSaveAs", QStringLiteral("Save &as..."));
    btnClearLog = named<QPushButton>("btnClearLog", QStringLiteral("C&lear"));
    btnClose = named<QPushButton>("btnClose", QStringLiteral("&Close"));

    auto* files = new QVBoxLayout;
    files->addWidget(new QLabel(QStringLiteral("File List (*.txt):")));
    files->addWidget(lstFileList, 1);
    auto* script = new QVBoxLayout;
    script->addWidget(txtScript, 1);
    script->addWidget(lblHelp);
    auto* log = new QVBoxLayout;
    log->addWidget(new QLabel(QStringLiteral("Log:")));
    log->addWidget(txtLog, 1);
    auto* panes = new QHBoxLayout;
    panes->addLayout(files);
    panes->addLayout(script, 2);
    panes->addLayout(log, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnExec, btnSave, btnSaveAs, btnClearLog})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(panes, 1);
    outer->addLayout(buttons);
    resize(820, 420);

    onSignal(this, lstFileList, &QListWidget::currentRowChanged, [this] { lstFileListClick(); });
    onSignal(this, btnExec, &QPushButton::clicked, [this] { btnExecClick(); });
    onSignal(this, btnSave, &QPushButton::clicked, [this] { btnSaveClick(); });
    onSignal(this, btnSaveAs, &QPushButton::clicked, [this] { btnSaveAsClick(); });
    onSignal(this, btnClearLog, &QPushButton::clicked, [this] { btnClearLogClick(); });
    onSignal(this, btnClose, &QPushButton::clicked, [this] { close(); });

    RefreshFileList();
    setWindowKeys(this);
}

void TfrmRunScript::RefreshFileList() {
    // Blocking signals keeps the clear and refill from running lstFileListClick and loading a
    // file.
    const QSignalBlocker quiet(lstFileList);
    lstFileList->clear();
    const QStringList names =
        QDir(FFolder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        if (!kOwnLogs.contains(name, Qt::CaseInsensitive)) lstFileList->addItem(name);
}

QString TfrmRunScript::SelectedFile() const {
    const QListWidgetItem* item = lstFileList->currentItem();
    // An empty string means no selection, and the callers test for it.
    return item ? QDir(FFolder).filePath(item->text()) : QString();
}

void TfrmRunScript::lstFileListClick() {
    // Both buttons go off first, so a missing, unreadable or empty file leaves them off; an open
    // failure throws with the editor's old text kept.
    btnExec->setEnabled(false);
    btnSave->setEnabled(false);
    const QString name = SelectedFile();
    if (name.isEmpty() || !QFileInfo::exists(name)) return;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) fileError("open", name, file.errorString());
    // Latin-1 here matches the toLatin1 in SaveTo, so bytes pass through unchanged.
    txtScript->setPlainText(QString::fromLatin1(file.readAll()));
    if (!txtScript->toPlainText().isEmpty()) {
        btnExec->setEnabled(true);
        btnSave->setEnabled(true);
    }
}

void TfrmRunScript::btnExecClick() {
    txtLog->clear();
    // Runs the editor's current text, saved or not.
    const QStringList log = RunRegisterScript(FProgram, FCurrBoardNo, txtScript->toPlainText());
    txtLog->setPlainText(log.join(u'\n'));
}

void TfrmRunScript::SaveTo(const QString& name) {
    QSaveFile file(name);
    // QSaveFile writes a temporary file that commit puts in place, so a failed save leaves any
    // existing file as it was; a failed write also makes commit return false.
    if (!file.open(QIODevice::WriteOnly)) fileError("create", name, file.errorString());
    file.write(txtScript->toPlainText().toLatin1());
    if (!file.commit()) fileError("write", name, file.errorString());
}

void TfrmRunScript::btnSaveClick() {
    const QString name = SelectedFile();
    if (!name.isEmpty()) SaveTo(name);
}

void TfrmRunScript::btnSaveAsClick() {
    QString name = dialogs().saveFileName(this, QStringLiteral("Save As"), FFolder,
                                          QStringLiteral("Text Files (*.txt);;All Files (*.*)"));
    if (!name.isEmpty()) {
        // A name without a suffix gets ".txt", e.g. "init" becomes "init.txt", which the list's
        // *.txt filter can then show.
        if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".txt");
        if (QFileInfo::exists(name) &&
            !dialogs().askYesNo(this, QStringLiteral("File exists. Overwrite?")))
            return;
        SaveTo(name);
    }
    // Runs on cancel too; the list loses its selection but the editor keeps its text.
    RefreshFileList();
}

void TfrmRunScript::btnClearLogClick() {
    txtLog->clear();
}
