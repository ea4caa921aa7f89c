#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace mirulex::history {

// One lookup: the mode it ran in (a tab's key) and the text it looked up.
struct HistoryEntry {
    QString modeKey;
    QString text;
    QDateTime time;  // UTC, to the second

    [[nodiscard]] bool sameLookup(const HistoryEntry& other) const {
        return modeKey == other.modeKey && text == other.text;
    }
    friend bool operator==(const HistoryEntry&, const HistoryEntry&) = default;
};

inline constexpr qsizetype kMaxEntries = 1000;
// Longer texts are not kept: replaying a cut text would look up something else.
inline constexpr qsizetype kMaxTextLength = 2000;
// Every entry at its longest, with room for the escapes.
inline constexpr qint64 kMaxFileBytes = qint64{16} * 1024 * 1024;

// How an entry reads in the history menu: its mode, then its text on one line, cut to a length
// a menu can show.
[[nodiscard]] QString menuCaption(const HistoryEntry& entry);

// The file: the line "mirulex-history 1", then one line per entry, most recent first:
//   TIME <TAB> MODE <TAB> TEXT
// TIME is ISO 8601 in UTC ("2026-12-26T01:40:00Z"), MODE a tab's key; in TEXT a backslash, a
// tab, a line feed and a carriage return are written \\, \t, \n and \r. UTF-8, LF line ends.
[[nodiscard]] QByteArray serializeHistory(const QList<HistoryEntry>& entries);

// The entries of a file, or none when it is not one of ours or is damaged anywhere: a file that
// is wrong in one place is not trusted in the others.
[[nodiscard]] std::optional<QList<HistoryEntry>> parseHistory(QByteArrayView bytes);

}  // namespace mirulex::history
