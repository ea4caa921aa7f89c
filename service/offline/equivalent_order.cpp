#include "offline/equivalent_order.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

#include "offline/edict_tags.h"

namespace mirulex::service::offline {
namespace {

constexpr int kUncommon = 10;
constexpr int kUnmatched = 8;  // offered by FreeDict, not confirmed by EDICT's glosses
constexpr int kMarginal = 20;

const QRegularExpression& bracketedNote() {
    static const QRegularExpression note(QStringLiteral(R"(\s*\([^()]*\))"));
    return note;
}

// A note that only clarifies ("(esp. ...)", "(e.g. ...)", "(clothes, shoes, etc.)") leaves the
// gloss as general as it is.
bool restricts(const QString& gloss) {
    static const QRegularExpression clarifying(
        QStringLiteral(R"(\((?:esp|e\.g|i\.e|usu|incl|etc|[a-z]{3}:)[^()]*\)|\([^()]*\betc\.\))"));
    QString rest = gloss;
    rest.remove(clarifying);
    return rest.contains(u'(');
}

bool isKatakanaWord(const QString& word) {
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), [](QChar c) {
        return c.script() == QChar::Script_Katakana || c == u'ー' || c == u'・';
    });
}

struct Judged {
    QString shown;
    int level;
    // An everyday word has many senses: of two equally good answers, the one with more wins.
    std::size_t senses;
    qsizetype order;
    std::optional<int> frequency;
    bool expression = false;  // a set phrase or an interjection: またね, お願いします
    bool affix = false;       // a prefix or suffix (大 of 大型), which builds compounds
};

struct Match {
    int level;
    bool inKana;
    bool expression;
    bool affix;
};

// How well `entry` gives `english`; nullopt when none of its senses does.
std::optional<Match> matchOf(const EdictEntry& entry, const QString& english) {
    std::optional<Match> best;
    const qsizetype spaces = english.count(u' ');
    for (std::size_t at = 0; at < entry.senses.size(); ++at) {
        const EdictSense& sense = entry.senses[at];
        for (qsizetype gloss = 0; gloss < sense.glosses.size(); ++gloss) {
            const QString& text = sense.glosses[gloss];
            const QString core = glossCore(text);
            // "in front (of)" reads "in front of" too.
            const bool exact =
                core == english || glossCore(QString(text).remove(u'(').remove(u')')) == english;
            const bool head = !exact && core.endsWith(u' ' + english) &&
                              core.count(u' ') == spaces + 1;  // "railway station"
            // "see you later" for "see you": a phrase with one word more.
            const bool longer = !exact && spaces > 0 && core.startsWith(english + u' ') &&
                                core.count(u' ') == spaces + 1;
            if (!exact && !head && !longer) {
                continue;
            }
            int level = at == 0 ? (gloss == 0 ? 0 : 2) : 4;
            level += head || longer ? 1 : 0;
            level += restricts(text) ? 1 : 0;
            level += isField(sense.tags) ? 1 : 0;
            level += isRegister(sense.tags) ? 1 : 0;
            // An exclamation is a step behind the word the English one names when alone.
            level += isInterjection(sense.tags) && !english.contains(u' ') ? 1 : 0;
            // "CAT" for "cat": an acronym is not the word.
            const QString bare = QString(text).remove(bracketedNote()).trimmed();
            level += bare.size() > 1 && bare == bare.toUpper() && english != english.toUpper()
                         ? kMarginal
                         : 0;
            level += isMarginal(sense.tags) ? kMarginal : 0;
            if (!best || level < best->level) {
                best = Match{level, isUsuallyKana(sense.tags), isExpression(sense.tags),
                             isAffix(sense.tags)};
            }
        }
    }
    return best;
}

constexpr int kClassWeight = 3;
constexpr int kUsageStep = 10;

// The conversion dictionary's frequencies come in classes with gaps between them (95 to 99,
// 87 to 92, 71 to 81, 56 to 65, ...): a class apart is a clear difference in use, a few points
// within one are not. A word it does not list counts as the rarest; a set phrase it does not list
// (it lists words, not phrases) as usual, if not as usual as the most frequent words.
int usageClass(const Judged& judged) {
    static constexpr std::array kClassFloors{93, 85, 68, 54, 45, 33, 20};
    if (!judged.frequency) {
        return judged.expression ? 1 : static_cast<int>(kClassFloors.size());
    }
    return static_cast<int>(std::count_if(kClassFloors.begin(), kClassFloors.end(),
                                          [&](int floor) { return *judged.frequency < floor; }));
}

// True when `compound` is `word` with kanji or katakana before or after it: 夜間 and 一晩 are
// compounds of 夜 and 晩, 小さい is no compound of 小.
bool isCompoundOf(const QString& compound, const QString& word) {
    if (compound.size() <= word.size() || word.isEmpty()) {
        return false;
    }
    const QString added = compound.startsWith(word) ? compound.mid(word.size())
                          : compound.endsWith(word) ? compound.chopped(word.size())
                                                    : QString();
    return !added.isEmpty() && std::none_of(added.begin(), added.end(), [](QChar c) {
        return c.script() == QChar::Script_Hiragana;
    });
}

// A compound is the more specific word (夜間 "nighttime" of 夜): the word it is built on goes
// as far as beside it when the dictionaries give it nearly as well and it is as usual.
void preferSimpleWords(std::vector<Judged>& judged) {
    constexpr int kNearly = 2;
    for (Judged& word : judged) {
        for (const Judged& compound : judged) {
            if (compound.level < word.level && word.level <= compound.level + kNearly &&
                word.level < kUnmatched && !word.affix &&
                usageClass(word) <= usageClass(compound) &&
                isCompoundOf(compound.shown, word.shown)) {
                // Its score (level and class) then equals the compound's.
                word.level = std::min(
                    word.level,
                    compound.level + kClassWeight * (usageClass(compound) - usageClass(word)));
            }
        }
    }
}

int usage(const Judged& judged) {
    constexpr int kSenseWeight = 3;
    return judged.frequency.value_or(0) + kSenseWeight * static_cast<int>(judged.senses);
}

Judged judge(const QString& candidate, qsizetype order, const std::optional<QString>& english,
             const Lexicon& lexicon) {
    Judged judged{candidate, kUnmatched + kUncommon, 0, order, lexicon.frequencyOf(candidate)};
    for (const EdictEntry& entry : lexicon.entriesOf(candidate)) {
        if (entry.headword != candidate && entry.reading != candidate) {
            continue;
        }
        bool inKana = false;
        bool expression = false;
        bool affix = false;
        int level = 0;
        if (english) {
            const std::optional<Match> matched = matchOf(entry, *english);
            level = matched ? matched->level : kUnmatched;
            inKana = matched && matched->inKana;
            expression = matched && matched->expression;
            affix = matched && matched->affix;
        } else {
            const bool everyday =
                std::any_of(entry.senses.begin(), entry.senses.end(),
                            [](const EdictSense& sense) { return !isMarginal(sense.tags); });
            level = everyday ? 0 : kMarginal;
            if (!entry.senses.empty()) {
                inKana = isUsuallyKana(entry.senses.front().tags);
                expression = isExpression(entry.senses.front().tags);
                affix = isAffix(entry.senses.front().tags);
                level += isRegister(entry.senses.front().tags) ? 1 : 0;
            }
        }
        level += entry.common ? 0 : kUncommon;
        level += isKatakanaWord(candidate) ? 3 : 0;
        // Kana that is only the reading of a word written in kanji (うち for 家) is ambiguous.
        const bool onlyReading = entry.headword != candidate && !entry.senses.empty() &&
                                 !isUsuallyKana(entry.senses.front().tags);
        level += onlyReading ? 2 : 0;
        // Shown in kana only when every entry as good as the best one is written so.
        const bool kana = inKana && !entry.reading.isEmpty() && entry.headword == candidate;
        if (level < judged.level) {
            judged.level = level;
            judged.senses = entry.senses.size();
            judged.expression = expression;
            judged.affix = affix;
            judged.shown = kana ? entry.reading : candidate;
        } else if (level == judged.level) {
            judged.senses = std::max(judged.senses, entry.senses.size());
            if (!kana) {
                judged.shown = candidate;
            }
        }
    }
    if (judged.shown != candidate) {
        const std::optional<int> shown = lexicon.frequencyOf(judged.shown);
        judged.frequency = std::max(judged.frequency, shown);
    }
    return judged;
}

}  // namespace

QString hiraganaOf(const QString& katakana) {
    QString hiragana;
    for (const QChar c : katakana) {
        hiragana += c >= u'ァ' && c <= u'ヶ' ? QChar(c.unicode() - 0x60) : c;
    }
    return hiragana;
}

QString glossCore(const QString& gloss) {
    QString core = gloss;
    core.remove(bracketedNote());
    core = core.simplified().toLower();
    if (core.startsWith(QLatin1String("to ")) && core.size() > 3) {
        core = core.mid(3);
    }
    return core;
}

QStringList orderEquivalents(const QStringList& candidates, const std::optional<QString>& english,
                             const Lexicon& lexicon, qsizetype kept) {
    const std::optional<QString> key =
        english ? std::optional<QString>(glossCore(*english)) : std::nullopt;
    std::vector<Judged> judged;
    for (qsizetype at = 0; at < candidates.size(); ++at) {
        judged.push_back(judge(candidates[at], at, key, lexicon));
    }
    preferSimpleWords(judged);
    const bool phrase = key && key->contains(u' ');
    std::stable_sort(judged.begin(), judged.end(), [phrase](const Judged& a, const Judged& b) {
        // A word the dictionaries give only doubtfully, or mark as rare, stays behind however
        // usual it is.
        const bool aWeak = a.level >= kUnmatched;
        const bool bWeak = b.level >= kUnmatched;
        if (aWeak != bWeak) {
            return bWeak;
        }
        // Among the others a class of usage weighs as much as a sense further down: 肉 before
        // 食肉 for "meat", though "meat" is the second sense of 肉.
        const int aScore = a.level + (aWeak ? 0 : kClassWeight * usageClass(a));
        const int bScore = b.level + (bWeak ? 0 : kClassWeight * usageClass(b));
        if (aScore != bScore) {
            return aScore < bScore;
        }
        // A phrase is best given by an entry that is that phrase alone (ありがとう), not by a
        // word that has it among other senses (どうも: "very", "somehow", ...).
        if (const bool aAlone = a.senses == 1, bAlone = b.senses == 1; phrase && aAlone != bAlone) {
            return aAlone;
        }
        // Clearly more senses and more use mark the everyday word ("go": 行く over まいる); a
        // little more says nothing against the order the dictionaries agree on.
        if (const int aUsage = usage(a) / kUsageStep, bUsage = usage(b) / kUsageStep;
            aUsage != bUsage) {
            return aUsage > bUsage;
        }
        return a.order < b.order;
    });
    QStringList shown;
    QStringList readings;  // of the words shown: 水 makes みず a repetition
    for (const Judged& one : judged) {
        if (shown.size() == kept) {
            break;
        }
        if (shown.contains(one.shown) || readings.contains(one.shown)) {
            continue;
        }
        shown.append(one.shown);
        for (const EdictEntry& entry : lexicon.entriesOf(one.shown)) {
            if (entry.headword == one.shown && entry.common) {
                readings.append(entry.reading);
            }
        }
    }
    return shown;
}

QStringList everydayGlosses(const std::vector<EdictEntry>& entries, const QString& word,
                            const QString& reading) {
    const QString hiragana = hiraganaOf(reading);
    const EdictEntry* chosen = nullptr;
    int chosenRank = 0;
    for (const EdictEntry& entry : entries) {
        if (entry.headword != word && entry.reading != word) {
            continue;
        }
        const int rank =
            (entry.common ? 0 : 2) +
            (hiragana.isEmpty() || entry.reading.isEmpty() || entry.reading == hiragana ? 0 : 1);
        if (chosen == nullptr || rank < chosenRank) {
            chosen = &entry;
            chosenRank = rank;
        }
    }
    if (chosen == nullptr && !entries.empty()) {
        chosen = &entries.front();
    }
    if (chosen == nullptr) {
        return {};
    }
    const EdictSense* first = nullptr;
    for (const EdictSense& sense : chosen->senses) {
        if (sense.glosses.isEmpty()) {
            continue;
        }
        if (first == nullptr) {
            first = &sense;
        }
        if (!isMarginal(sense.tags) && !isAffixOnly(sense.tags)) {
            return sense.glosses;
        }
    }
    return first != nullptr ? first->glosses : QStringList{};
}

}  // namespace mirulex::service::offline
