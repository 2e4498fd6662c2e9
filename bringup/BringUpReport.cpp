/*
 * Turns one board's TBoardReport into three things: the lines printed during a run, an indented
 * JSON document, and a printable, self-contained HTML page. It writes the JSON and HTML files side
 * by side under a name that never replaces an earlier report. Both formats share the run header
 * (program, version, start time with its UTC offset, and host) and each check's name, result,
 * measured, expected and detail. Only the HTML adds each check's time and a list of the failed
 * checks. Texts from the board and its checks are HTML-escaped before they enter the page.
 */
#include "bringup/BringUpReport.h"

#include "platform/Paths.h"
#include "platform/Version.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString StartedText(const TBringUpRun& run) {
    // Re-expressing the time at its own offset makes Qt::ISODate write the offset, not a bare
    // local time.
    return run.started.toOffsetFromUtc(run.started.offsetFromUtc()).toString(Qt::ISODate);
}

QString Cell(const QString& text) {
    return QStringLiteral("<td>%1</td>").arg(text.toHtmlEscaped());
}

// Opens a file that must not exist yet; false when it does or cannot be made.
bool CreateNew(QFile& file, QString& error) {
    // NewOnly makes the open fail when the file exists, so an existing report is never truncated.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return true;
    error = QStringLiteral("%1: %2").arg(file.fileName(), file.errorString());
    return false;
}

QString BoardLabel(const TBoardReport& board) {
    const QString number = QStringLiteral("board %1").arg(board.board);
    // Gives "board 3", or "board 3 (<serial>)" once the serial is known.
    return board.serial.isEmpty() ? number : number + QStringLiteral(" (%1)").arg(board.serial);
}

} // namespace

QString BringUpLine(const TBoardReport& board, const TCheck& check) {
    QString line = QStringLiteral("%1: %2: %3")
                       .arg(BoardLabel(board), check.name, CheckResultText(check.result));
    // Empty measured or detail parts are left out, so the shortest line is "board 3: name:
    // result".
    for (const QString& part : {check.measured, check.detail})
        if (!part.isEmpty()) line += QStringLiteral(" - ") + part;
    return line;
}

QString BoardResultLine(const TBoardReport& board, const QString& reportBase) {
    return QStringLiteral("%1: %2, report %3.json")
        .arg(BoardLabel(board), CheckResultText(board.result()), reportBase);
}

QString ProgramName(Program program) {
    return isDsa(program) ? QStringLiteral("QLdsaTest") : QStringLiteral("QLdaqTest");
}

// The document holds a "boards" array with this one board, built from the same check fields as the
// HTML rows.
QByteArray BringUpJson(const TBringUpRun& run, const TBoardReport& board) {
    QJsonArray checks;
    for (const TCheck& check : board.checks)
        checks.append(QJsonObject{
            {QStringLiteral("name"), check.name},
            {QStringLiteral("result"), CheckResultText(check.result)},
            {QStringLiteral("measured"), check.measured},
            {QStringLiteral("expected"), check.expected},
            {QStringLiteral("detail"), check.detail},
        });
    const QJsonObject boardObject{
        {QStringLiteral("serial"), board.serial},
        {QStringLiteral("model"), board.model},
        {QStringLiteral("slot"), board.slot},
        {QStringLiteral("result"), CheckResultText(board.result())},
        {QStringLiteral("checks"), checks},
    };
    const QJsonObject root{
        {QStringLiteral("program"), ProgramName(run.program)},
        {QStringLiteral("version"), VersionText()},
        {QStringLiteral("started"), StartedText(run)},
        {QStringLiteral("host"), run.host},
        {QStringLiteral("boards"), QJsonArray{boardObject}},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QString BringUpHtml(const TBringUpRun& run, const TBoardReport& board) {
    QString rows;
    QString toLookAt;
    for (const TCheck& check : board.checks) {
        const QString result = CheckResultText(check.result);
        // Each row's class is the result text, which the style sheet's tr.pass, tr.fail and
        // tr.skipped rules colour when it matches. The time is shown in milliseconds with one
        // decimal, so 0.01234 s becomes "12.3 ms".
        rows += QStringLiteral("<tr class=\"%1\">").arg(result) + Cell(check.name) + Cell(result) +
                Cell(check.measured) + Cell(check.expected) + Cell(check.detail) +
                Cell(QStringLiteral("%1 ms").arg(check.seconds * 1000, 0, 'f', 1)) +
                QStringLiteral("</tr>\n");
        // A failed check with no detail is still listed, as "no reason given".
        if (check.result == CheckResult::Fail)
            toLookAt +=
                QStringLiteral("<li><b>%1</b>: %2</li>\n")
                    .arg(check.name.toHtmlEscaped(),
                         (check.detail.isEmpty() ? QStringLiteral("no reason given") : check.detail)
                             .toHtmlEscaped());
    }
    // The failed checks first, each with what to look at, so that a printed page shows them
    // without reading the table.
    if (!toLookAt.isEmpty())
        toLookAt =
            QStringLiteral("<h2>To look at</h2>\n<ul class=\"fail\">\n%1</ul>\n").arg(toLookAt);
    // The page takes eleven arguments; %11 is the board result again, used as the identity table's
    // Result row class, so that row is coloured like a check row.
    const QString title = QStringLiteral("Bring-up test of %1 %2").arg(board.model, board.serial);
    // Printed, a row is never cut across pages, the header row repeats, long values wrap, and
    // the colours are kept; the result is also written in each row for black-and-white print.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
               "<style>\n"
               "body { font-family: sans-serif; margin: 1.5em; }\n"
               "table { border-collapse: collapse; width: 100%; }\n"
               "th, td { border: 1px solid #999; padding: 0.3em 0.5em; text-align: left; "
               "vertical-align: top; overflow-wrap: anywhere; }\n"
               "thead { display: table-header-group; }\n"
               "tr.pass td { background-color: #d9f2d9; }\n"
               "tr.fail td { background-color: #f8d0d0; font-weight: bold; }\n"
               "tr.skipped td { background-color: #eeeeee; }\n"
               "ul.fail li { margin-bottom: 0.3em; }\n"
               "@media print {\n"
               "  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }\n"
               "  body { margin: 0; font-size: 10pt; }\n"
               "  tr, li { page-break-inside: avoid; break-inside: avoid; }\n"
               "  h1, h2 { page-break-after: avoid; break-after: avoid; }\n"
               "}\n"
               "</style></head><body>\n"
               "<h1>%1</h1>\n<table class=\"identity\">\n"
               "<tr><th>Model</th>%2</tr><tr><th>Serial</th>%3</tr><tr><th>Slot</th>%4</tr>"
               "<tr "
               "class=\"%11\"><th>Result</th>%5</tr><tr><th>Program</th>%6</tr><tr><th>Started</"
               "th>%7</tr>"
               "<tr><th>Host</th>%8</tr>\n</table>\n%9<h2>Checks</h2>\n<table>\n"
               "<thead><tr><th>Check</th><th>Result</th><th>Measured</th><th>Expected</th>"
               "<th>Detail</th><th>Time</th></tr></thead>\n<tbody>\n%10</tbody></table>\n"
               "</body></html>\n")
        .arg(title.toHtmlEscaped(), Cell(board.model), Cell(board.serial),
             Cell(QString::number(board.slot)), Cell(CheckResultText(board.result())),
             Cell(ProgramName(run.program) + QLatin1Char(' ') + VersionText()),
             Cell(StartedText(run)), Cell(run.host), toLookAt, rows,
             CheckResultText(board.result()));
}

QString BringUpReportFolder() {
    return QDir(writableProgramFolder()).filePath(QStringLiteral("bring-up"));
}

// Returns the base path; BoardResultLine appends ".json" to it.
QString WriteBringUpReports(const QString& folder, const TBringUpRun& run,
                            const TBoardReport& board, QString& error) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create the report folder %1").arg(folder);
        return {};
    }
    // A board whose identity block could not be read is named by its number.
    const QString serial =
        board.serial.isEmpty() ? QStringLiteral("board%1").arg(board.board) : board.serial;
    // The name has one-second resolution, so two runs of one board in the same second share a stem
    // until the loop below tells them apart.
    const QString stem = QDir(folder).filePath(QStringLiteral("%1-%2").arg(
        serial, run.started.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    QString base = stem;
    // Tries stem, then stem-2, stem-3, and so on; a base counts as taken if either extension
    // exists, so the pair always share one base.
    for (int n = 2; QFile::exists(base + QStringLiteral(".json")) ||
                    QFile::exists(base + QStringLiteral(".html"));
         ++n)
        base = QStringLiteral("%1-%2").arg(stem).arg(n);
    QFile json(base + QStringLiteral(".json"));
    QFile html(base + QStringLiteral(".html"));
    // NewOnly also catches a file appearing between the exists test above and this open.
    if (!CreateNew(json, error) || !CreateNew(html, error)) return {};
    const QByteArray page = BringUpHtml(run, board).toUtf8();
    if (json.write(BringUpJson(run, board)) < 0 || html.write(page) < 0) {
        error = QStringLiteral("cannot write %1: %2").arg(base, json.errorString());
        return {};
    }
    return base;
}
