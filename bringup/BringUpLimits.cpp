/*
 * Reads an ini-style limits file into a table of default limits and one set per model. Each key
 * line is checked when read and becomes a TSetting closure stored under its section. Only after
 * the whole file is read are the default settings applied; each model then copies the finished
 * defaults and applies its own settings on top. The first bad line stops the load, with its line
 * number, in error. A model's repeated sections add to one list, and repeated keys apply in file
 * order, so the last one wins.
 */
#include "bringup/BringUpLimits.h"

#include "acquisition/BoardKinds.h"

#include <QFile>
#include <QStringList>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// A key of a section, applied once every section is known, so that [default] may follow the
// models it is the base of.
using TSetting = std::function<void(TBringUpLimits&)>;

// A positive, finite decimal number.
std::optional<double> PositiveNumber(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0) return std::nullopt;
    return v;
}

// Hexadecimal, with or without 0x, up to 32 bits.
std::optional<uint32_t> HexWord(QString text) {
    // Without this strip, toULongLong would not accept the prefix; the isEmpty test below rejects
    // a bare "0x".
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) text = text.mid(2);
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok, 16);
    // Anything above 32 bits, such as 1FFFFFFFF, is refused.
    if (!ok || text.isEmpty() || v > 0xFFFFFFFFull) return std::nullopt;
    return uint32_t(v);
}

// Empty when the value is good, else what is wrong with it.
QString Setting(const QString& key, const QString& value, TSetting& apply) {
    if (key == QLatin1String("flash_checksum")) {
        const auto v = HexWord(value);
        if (!v) return QStringLiteral("flash_checksum needs a hexadecimal word: ") + value;
        // The optional itself is stored, so flashChecksum is set only where a file gives the key.
        apply = [v](TBringUpLimits& l) { l.flashChecksum = v; };
    } else if (key == QLatin1String("counter_tolerance_ppm")) {
        const auto v = PositiveNumber(value);
        if (!v) return QStringLiteral("counter_tolerance_ppm needs a positive number: ") + value;
        apply = [v](TBringUpLimits& l) { l.counterTolerancePpm = *v; };
    } else if (key == QLatin1String("ai_tolerance_percent")) {
        const auto v = PositiveNumber(value);
        if (!v) return QStringLiteral("ai_tolerance_percent needs a positive number: ") + value;
        apply = [v](TBringUpLimits& l) { l.aiTolerancePercent = *v; };
    } else {
        return QStringLiteral("unknown key: ") + key;
    }
    return {};
}

// The model a section names: a model name of the program's board list, or a number
// (0x1120 or 4384).
std::optional<uint32_t> SectionModel(Program program, const QString& name) {
    // Model names are matched case-insensitively first; otherwise "0x" selects hexadecimal and
    // anything else is read as decimal.
    for (const TBoardKind& kind : BoardKinds(program))
        if (name.compare(QLatin1String(kind.Name), Qt::CaseInsensitive) == 0) return kind.ModelNo;
    bool ok = false;
    const uint32_t number = name.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                                ? name.mid(2).toUInt(&ok, 16)
                                : name.toUInt(&ok, 10);
    if (ok) return number;
    return std::nullopt;
}

} // namespace

std::optional<TLimitsTable> LoadBringUpLimits(Program program, const QString& path,
                                              QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read the limits file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const auto fail = [&](int line, const QString& what) {
        error = QStringLiteral("limits file %1, line %2: %3").arg(path).arg(line).arg(what);
        return std::nullopt;
    };
    std::vector<TSetting> defaults;
    std::map<uint32_t, std::vector<TSetting>> models;
    std::vector<TSetting>* section = nullptr;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int line = i + 1;
        QString text = lines[i];
        // A # or ; anywhere ends the line's content, including inside a value.
        for (qsizetype c = 0; c < text.size(); ++c)
            if (text[c] == QLatin1Char('#') || text[c] == QLatin1Char(';')) text.truncate(c);
        text = text.trimmed();
        if (text.isEmpty()) continue;
        if (text.startsWith(QLatin1Char('['))) {
            if (!text.endsWith(QLatin1Char(']')))
                return fail(line, QStringLiteral("expected [section]"));
            const QString name = text.mid(1, text.size() - 2).trimmed();
            if (name.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0) {
                section = &defaults;
            } else if (const auto model = SectionModel(program, name)) {
                // Indexing creates the model's entry, so even an empty section yields a model
                // entry equal to the defaults.
                section = &models[*model];
            } else {
                return fail(line, QStringLiteral("unknown model: ") + name);
            }
            continue;
        }
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        // The = test comes first, so a line without = is reported as such even before any section.
        if (eq < 0) return fail(line, QStringLiteral("expected key = value"));
        if (!section) return fail(line, QStringLiteral("a key before the first [section]"));
        TSetting setting;
        const QString problem =
            Setting(text.left(eq).trimmed(), text.mid(eq + 1).trimmed(), setting);
        if (!problem.isEmpty()) return fail(line, problem);
        section->push_back(std::move(setting));
    }
    TLimitsTable table;
    // Defaults are applied here whatever their place in the file, so a [default] after a model
    // section still forms that model's base.
    for (const TSetting& s : defaults)
        s(table.defaults);
    for (const auto& [model, settings] : models) {
        // Each model starts from a copy of the complete defaults.
        TBringUpLimits limits = table.defaults;
        for (const TSetting& s : settings)
            s(limits);
        table.byModel[model] = limits;
    }
    return table;
}
