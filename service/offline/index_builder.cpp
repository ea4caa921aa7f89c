#include "offline/index_builder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <unordered_map>

#include "offline/dictd_source.h"
#include "offline/edict_entry.h"
#include "offline/index_file.h"
#include "offline/latin_key.h"

namespace mirulex::service::offline {
namespace {

constexpr int kEquivalentsKept = 16;
constexpr qsizetype kLongestGlossKey = 4;  // words

// How well a Japanese word answers an English or French one; lower ranks come first.
struct Candidate {
    QString japanese;
    int rank;
    int order;  // where it was found, for ties
};

using CandidateMap = std::unordered_map<std::string, std::vector<Candidate>>;

// Duplicates are dropped when the list is ranked: the best rank of a word counts.
void offer(CandidateMap& candidates, const std::string& key, const QString& japanese, int rank) {
    auto& list = candidates[key];
    list.push_back({japanese, rank, static_cast<int>(list.size())});
}

std::string joined(std::vector<Candidate> list) {
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.order < b.order;
    });
    QStringList words;
    for (const Candidate& candidate : list) {
        if (words.size() == kEquivalentsKept) {
            break;
        }
        if (!words.contains(candidate.japanese)) {
            words.append(candidate.japanese);
        }
    }
    return words.join(u'\t').toStdString();
}

// A gloss as an English key: notes in brackets dropped; "to read" also keys "read".
QStringList glossKeys(const QString& gloss) {
    static const QRegularExpression notes(QStringLiteral(R"(\s*\([^)]*\))"));
    QString key = gloss;
    key.remove(notes);
    key = key.simplified();
    if (key.isEmpty() || key.count(u' ') >= kLongestGlossKey) {
        return {};
    }
    QStringList keys{key};
    if (key.startsWith(QStringLiteral("to ")) && key.size() > 3) {
        keys.append(key.mid(3));
    }
    return keys;
}

struct JapaneseEnglish {
    QSet<QString> commonWords;
    CandidateMap byGloss;  // English gloss -> the entries that give it
};

// Ranks of the English side: a common word whose first gloss it is, a common word, the rest.
JapaneseEnglish readEdict(const QString& path, IndexWriter& index, QString& error) {
    JapaneseEnglish data;
    constexpr std::size_t kExpectedGlosses = std::size_t{1} << 20;
    data.byGloss.reserve(kExpectedGlosses);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(path);
        return data;
    }
    QStringDecoder decoder("EUC-JP");
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError() || text.isEmpty()) {
        error = QStringLiteral("%1 is not EUC-JP text").arg(path);
        return data;
    }
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const std::optional<EdictEntry> entry = parseEdictLine(line);
        // The first line describes the file itself under a headword of question marks.
        if (!entry || entry->headword.startsWith(u'　')) {
            continue;
        }
        std::vector<std::string> keys{entry->headword.toStdString()};
        if (!entry->reading.isEmpty()) {
            keys.push_back(entry->reading.toStdString());
        }
        index.add(Table::japaneseEntries, keys, line.toString().toStdString());
        if (entry->common) {
            data.commonWords.insert(entry->headword);
        }
        for (std::size_t sense = 0; sense < entry->senses.size(); ++sense) {
            const QStringList& glosses = entry->senses[sense].glosses;
            for (qsizetype gloss = 0; gloss < glosses.size(); ++gloss) {
                const bool first = sense == 0 && gloss == 0;
                const int rank = (entry->common ? 0 : 4) + (first ? 0 : 1);
                for (const QString& key : glossKeys(glosses[gloss])) {
                    offer(data.byGloss, latinKey(key), entry->headword, rank);
                }
            }
        }
    }
    return data;
}

// English or French to Japanese: the dictd article's equivalents, common words first; for
// English the glosses of the Japanese-English dictionary join in.
void addToJapanese(Table table, const std::vector<DictdArticle>& articles,
                   const JapaneseEnglish& edict, const CandidateMap* byGloss, IndexWriter& index) {
    CandidateMap candidates;
    candidates.reserve(articles.size() + (byGloss != nullptr ? byGloss->size() : 0));
    for (const DictdArticle& article : articles) {
        const std::string key = latinKey(article.headword);
        const auto glossed =
            byGloss != nullptr ? byGloss->find(key) : CandidateMap::const_iterator{};
        for (const QString& japanese : japaneseEquivalents(article.text)) {
            const bool common = edict.commonWords.contains(japanese);
            bool alsoGlossed = false;
            if (common && byGloss != nullptr && glossed != byGloss->end()) {
                alsoGlossed =
                    std::any_of(glossed->second.begin(), glossed->second.end(),
                                [&](const Candidate& c) { return c.japanese == japanese; });
            }
            offer(candidates, key, japanese, common ? (alsoGlossed ? 0 : 1) : 3);
        }
    }
    if (byGloss != nullptr) {
        for (const auto& [key, list] : *byGloss) {
            for (const Candidate& candidate : list) {
                // Common first glosses rank just below the words both dictionaries agree on.
                offer(candidates, key, candidate.japanese,
                      candidate.rank == 0 ? 2 : 3 + candidate.rank);
            }
        }
    }
    for (auto& [key, list] : candidates) {
        index.add(table, key, joined(std::move(list)));
    }
}

// The French-Japanese dictionary read backwards, for the Japanese words the Japanese-French one
// lacks (先生): the French words listing it, those listing it earliest first.
void addFrenchByJapanese(const std::vector<DictdArticle>& articles, IndexWriter& index) {
    std::unordered_map<std::string, std::vector<Candidate>> byJapanese;
    for (const DictdArticle& article : articles) {
        const QStringList japanese = japaneseEquivalents(article.text);
        for (qsizetype at = 0; at < japanese.size(); ++at) {
            offer(byJapanese, japanese[at].toStdString(), article.headword, static_cast<int>(at));
        }
    }
    for (auto& [key, list] : byJapanese) {
        index.add(Table::frenchByJapanese, key, joined(std::move(list)));
    }
}

void addJapaneseFrench(const std::vector<DictdArticle>& articles, IndexWriter& index) {
    QHash<QString, QStringList> french;
    QStringList order;
    for (const DictdArticle& dictd : articles) {
        const JapaneseFrenchArticle article = parseJapaneseFrench(dictd.text);
        for (const QString& writing : article.writings) {
            QStringList& known = french[writing];
            if (known.isEmpty()) {
                order.append(writing);
            }
            for (const QString& word : article.french) {
                if (!known.contains(word)) {
                    known.append(word);
                }
            }
        }
    }
    for (const QString& writing : order) {
        if (const QStringList& words = french[writing]; !words.isEmpty()) {
            index.add(Table::japaneseToFrench, writing.toStdString(),
                      words.join(u'\t').toStdString());
        }
    }
}

std::vector<DictdArticle> readOptionalDictd(const QString& indexPath, const QString& dictPath) {
    QString ignored;  // a missing dictionary only leaves its table empty
    return QFileInfo::exists(indexPath) ? readDictd(indexPath, dictPath, ignored)
                                        : std::vector<DictdArticle>{};
}

}  // namespace

BuildReport buildIndex(const SourceFiles& sources, const std::stop_token& stop) {
    QElapsedTimer timer;
    timer.start();
    BuildReport report;
    const auto cancelled = [&stop, &report] {
        report.cancelled = stop.stop_requested();
        return report.cancelled;
    };
    IndexWriter index;
    const JapaneseEnglish edict = readEdict(sources.edict, index, report.error);
    if (!report.error.isEmpty() || cancelled()) {
        return report;
    }
    addToJapanese(Table::englishToJapanese,
                  readOptionalDictd(sources.englishJapaneseIndex, sources.englishJapaneseDict),
                  edict, &edict.byGloss, index);
    if (cancelled()) {
        return report;
    }
    const std::vector<DictdArticle> frenchJapanese =
        readOptionalDictd(sources.frenchJapaneseIndex, sources.frenchJapaneseDict);
    addToJapanese(Table::frenchToJapanese, frenchJapanese, edict, nullptr, index);
    addFrenchByJapanese(frenchJapanese, index);
    addJapaneseFrench(readOptionalDictd(sources.japaneseFrenchIndex, sources.japaneseFrenchDict),
                      index);
    if (cancelled()) {
        return report;
    }
    report.bytes = index.bytes(sources.fingerprint(), report.error);
    report.built = !report.bytes.empty();
    report.milliseconds = timer.elapsed();
    return report;
}

}  // namespace mirulex::service::offline
