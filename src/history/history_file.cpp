/*
 * Turns the lookup history into the text of its file and back, and shortens an entry for a menu.
 * Writing escapes the looked-up text, which leaves raw tabs and line feeds free to separate fields
 * and entries; reading therefore splits on the raw characters first and unescapes the text field
 * last. Reading is all or nothing: a wrong header or one bad line gives none, not a partial list.
 */
#include "history/history_file.h"

#include <QStringDecoder>

namespace mirulex::history {

namespace {

// Compared whole when reading, so after a change here parseHistory refuses the files written
// before it.
constexpr QByteArrayView kHeader = "mirulex-history 1";

QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'\\':
                out += QStringLiteral("\\\\");
                break;
            case u'\t':
                out += QStringLiteral("\\t");
                break;
            case u'\n':
                out += QStringLiteral("\\n");
                break;
            case u'\r':
                out += QStringLiteral("\\r");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Undoes escaped(); none for a backslash at the very end or before a character that escaped()
// never puts there.
std::optional<QString> unescaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return std::nullopt;
        }
        switch (text[i].unicode()) {
            case u'\\':
                out += u'\\';
                break;
            case u't':
                out += u'\t';
                break;
            case u'n':
                out += u'\n';
                break;
            case u'r':
                out += u'\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

bool isControl(QChar c) {
    return c.category() == QChar::Other_Control;
}

std::optional<HistoryEntry> parseLine(QStringView line) {
    const qsizetype firstTab = line.indexOf(u'\t');
    // No third tab is looked for: one would stay part of the text.
    const qsizetype secondTab = firstTab < 0 ? -1 : line.indexOf(u'\t', firstTab + 1);
    if (secondTab < 0) {
        return std::nullopt;
    }
    const QStringView time = line.first(firstTab);
    const QStringView modeKey = line.sliced(firstTab + 1, secondTab - firstTab - 1);
    const std::optional<QString> text = unescaped(line.sliced(secondTab + 1));
    // Only the form this program writes: "Z" and whole seconds.
    const QDateTime when = QDateTime::fromString(time.toString(), Qt::ISODate);
    // The mode key is written unescaped, so control characters in it are refused here. The length
    // limit applies to the unescaped text, the same measure record() uses.
    if (!time.endsWith(u'Z') || !when.isValid() || modeKey.isEmpty() ||
        std::any_of(modeKey.begin(), modeKey.end(), isControl) || !text || text->isEmpty() ||
        text->size() > kMaxTextLength) {
        return std::nullopt;
    }
    return HistoryEntry{modeKey.toString(), *text, when.toUTC()};
}

}  // namespace

QString menuCaption(const HistoryEntry& entry) {
    constexpr qsizetype kShownLength = 30;
    QString text = entry.text.simplified();
    // A text of 31 becomes its first 29 and the ellipsis, 30 in all. Ampersands are doubled only
    // afterwards, so the cut cannot split a pair.
    if (text.size() > kShownLength) {
        text = text.first(kShownLength - 1) + u'…';
    }
    // A single ampersand would mark the next letter as the entry's key.
    return entry.modeKey + QStringLiteral("  ") + text.replace(u'&', QStringLiteral("&&"));
}

QByteArray serializeHistory(const QList<HistoryEntry>& entries) {
    QString out = QString::fromLatin1(kHeader) + u'\n';
    for (const HistoryEntry& entry : entries) {
        // ISODate leaves out milliseconds and ends a UTC time in "Z", which parseLine insists on.
        out += entry.time.toUTC().toString(Qt::ISODate) + u'\t' + entry.modeKey + u'\t' +
               escaped(entry.text) + u'\n';
    }
    return out.toUtf8();
}

std::optional<QList<HistoryEntry>> parseHistory(QByteArrayView bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error instead of holding it
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError() || !text.endsWith(u'\n')) {
        return std::nullopt;
    }
    const QStringView all(text);
    // The final line feed is taken off first, or split would add an empty last line that parseLine
    // refuses. The header alone gives one line and so an empty list.
    const QList<QStringView> lines = all.first(all.size() - 1).split(u'\n');
    if (lines.front() != QLatin1StringView(kHeader.data(), kHeader.size()) ||
        lines.size() - 1 > kMaxEntries) {
        return std::nullopt;
    }
    QList<HistoryEntry> entries;
    entries.reserve(lines.size() - 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        std::optional<HistoryEntry> entry = parseLine(lines[i]);
        if (!entry) {
            return std::nullopt;
        }
        // A lookup listed twice keeps its first line; the repeat is skipped and does not count as
        // damage.
        const bool repeated =
            std::any_of(entries.cbegin(), entries.cend(),
                        [&](const HistoryEntry& e) { return e.sameLookup(*entry); });
        if (!repeated) {
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

}  // namespace mirulex::history
