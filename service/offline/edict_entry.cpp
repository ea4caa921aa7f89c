/*
 * Parses lines of the Japanese-English dictionary into a headword, a reading and numbered senses.
 * parseEdictLine splits a line at its slashes, and takeTag peels the bracketed codes off the front
 * of each field until a gloss is left. The script test at the end is separate from the parsing and
 * also serves the dictd reader.
 */
#include "offline/edict_entry.h"

#include <algorithm>

namespace mirulex::service::offline {
namespace {

// A tag is a short code in brackets before a gloss: "(n)", "(adj-na)", "(1)". Glosses that
// start with a bracketed word of their own, "(addressee's) name", are not tags.
bool takeTag(QStringView& field, QString& tag) {
    if (!field.startsWith(u'(')) {
        return false;
    }
    const qsizetype close = field.indexOf(u')');
    // Covers both a missing bracket (-1) and an empty "()" (1). On failure `field` and `tag` stay
    // as they were, which ends the caller's loop.
    if (close < 2) {
        return false;
    }
    const QStringView code = field.sliced(1, close - 1);
    const bool isCode = std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u',' || c == u'-';
    });
    if (!isCode) {
        return false;
    }
    tag = code.toString();
    field = field.sliced(close + 1).trimmed();
    return true;
}

bool isSenseNumber(const QString& tag) {
    bool number = false;
    (void)tag.toInt(&number);
    return number;
}

}  // namespace

std::optional<EdictEntry> parseEdictLine(QStringView line) {
    const qsizetype firstSlash = line.indexOf(u'/');
    const qsizetype lastSlash = line.lastIndexOf(u'/');
    if (firstSlash <= 0 || lastSlash <= firstSlash) {
        return std::nullopt;
    }
    EdictEntry entry;
    const QStringView head = line.first(firstSlash).trimmed();
    const qsizetype bracket = head.indexOf(u'[');
    if (bracket > 0 && head.endsWith(u']')) {
        entry.headword = head.first(bracket).trimmed().toString();
        // The 2 stands for both brackets: "傘 [かさ]" has 6 characters and its bracket at 2, so the
        // reading is 2 long.
        entry.reading = head.sliced(bracket + 1, head.size() - bracket - 2).toString();
    } else {
        entry.headword = head.toString();
    }
    if (entry.headword.isEmpty()) {
        return std::nullopt;
    }
    const QStringView body = line.sliced(firstSlash + 1, lastSlash - firstSlash - 1);
    for (QStringView field : body.split(u'/')) {
        if (field == u"(P)") {
            entry.common = true;
            continue;
        }
        QStringList tags;
        bool newSense = entry.senses.empty();
        for (QString tag; takeTag(field, tag);) {
            if (isSenseNumber(tag)) {
                newSense = true;
            } else {
                tags.append(tag);
            }
        }
        // A number opens a new sense only when the last one has glosses, so "(n)/(1) umbrella"
        // gives one sense, not an empty one and a full one. The first field always opens one,
        // which makes back() valid below.
        if (newSense && (entry.senses.empty() || !entry.senses.back().glosses.isEmpty())) {
            entry.senses.emplace_back();
        }
        entry.senses.back().tags += tags;
        if (const QStringView gloss = field.trimmed(); !gloss.isEmpty()) {
            entry.senses.back().glosses.append(gloss.toString());
        }
    }
    return entry;
}

// Passes over senses that hold tags alone.
QString firstGloss(const EdictEntry& entry) {
    for (const EdictSense& sense : entry.senses) {
        if (!sense.glosses.isEmpty()) {
            return sense.glosses.front();
        }
    }
    return {};
}

bool isJapaneseLetter(QChar character) {
    // The long-vowel mark is shared by both kana, so its Unicode script is Common and it has to be
    // named.
    const QChar::Script script = character.script();
    return script == QChar::Script_Han || script == QChar::Script_Hiragana ||
           script == QChar::Script_Katakana || character == u'ー' || character == u'々';
}

}  // namespace mirulex::service::offline
