#include "offline/index_builder.h"

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <future>
#include <iterator>
#include <limits>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "offline/dictd_source.h"
#include "offline/edict_entry.h"
#include "offline/index_file.h"
#include "offline/latin_key.h"
#include "offline/parallel.h"
#include "offline/word_frequency.h"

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

// A gloss without its notes in brackets ("umbrella (for rain)" -> "umbrella"), as the key
// it is looked up by.
QString withoutNotes(const QString& gloss) {
    QString key;
    key.reserve(gloss.size());
    for (qsizetype at = 0; at < gloss.size(); ++at) {
        const qsizetype close = gloss[at] == u'(' ? gloss.indexOf(u')', at) : -1;
        if (close < 0) {
            key += gloss[at];
            continue;
        }
        while (!key.isEmpty() && key.back().isSpace()) {
            key.chop(1);
        }
        at = close;
    }
    return key.simplified();
}

// A gloss as an English key: notes in brackets dropped; "to read" also keys "read".
QStringList glossKeys(const QString& gloss) {
    const QString key = withoutNotes(gloss);
    if (key.isEmpty() || key.count(u' ') >= kLongestGlossKey) {
        return {};
    }
    QStringList keys{key};
    if (key.startsWith(QStringLiteral("to ")) && key.size() > 3) {
        keys.append(key.mid(3));
    }
    return keys;
}

// Keys are dealt into shards by their hash, so the tables from English and French can be worked
// out shard by shard side by side: every record of one key falls into the same shard.
constexpr std::size_t kShards = 16;

std::size_t shardOf(const std::string& key) {
    return std::hash<std::string>{}(key) % kShards;
}

// An English gloss of a Japanese word, as the EDICT file gives it.
struct GlossOffer {
    std::string key;
    QString japanese;
    int rank;
    std::size_t shard;
};

struct JapaneseEnglish {
    QSet<QString> commonWords;
    QSet<QString> commonWritings;                  // headwords and readings of common words
    std::vector<std::vector<GlossOffer>> glosses;  // in the file's order
};

// What one stretch of the EDICT file gives, in the file's order.
struct EdictPart {
    struct Entry {
        std::vector<std::string> keys;  // headword, reading
        std::uint32_t offset;           // where its line starts in the file
    };
    std::vector<Entry> entries;
    std::vector<QString> commonWords;
    std::vector<QString> commonWritings;
    std::vector<GlossOffer> glosses;
    bool decoded = true;
};

// Ranks of the English side: a common word whose first gloss it is, a common word, the rest.
// `start` is where the stretch starts in the file.
EdictPart readEdictPart(QByteArrayView bytes, std::uint32_t start) {
    EdictPart part;
    QStringDecoder decoder("EUC-JP");
    const QString text = decoder.decode(bytes);
    part.decoded = !decoder.hasError();
    // Every line end of the text is one of the bytes: the lines are walked in both at once.
    qsizetype lineStart = 0;
    const auto nextLineStart = [&bytes, &lineStart] {
        while (lineStart < bytes.size() && bytes[lineStart] == '\n') {
            ++lineStart;
        }
        const qsizetype found = lineStart;
        const qsizetype end = bytes.indexOf('\n', lineStart);
        lineStart = end < 0 ? bytes.size() : end;
        return found;
    };
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype offset = nextLineStart();
        if (offset >= bytes.size()) {
            part.decoded = false;
            break;
        }
        const std::optional<EdictEntry> entry = parseEdictLine(line);
        // The first line describes the file itself under a headword of question marks.
        if (!entry || entry->headword.startsWith(u'　')) {
            continue;
        }
        std::vector<std::string> keys{entry->headword.toStdString()};
        if (!entry->reading.isEmpty()) {
            keys.push_back(entry->reading.toStdString());
        }
        part.entries.push_back({std::move(keys), start + static_cast<std::uint32_t>(offset)});
        if (entry->common) {
            part.commonWords.push_back(entry->headword);
            part.commonWritings.push_back(entry->headword);
            if (!entry->reading.isEmpty()) {
                part.commonWritings.push_back(entry->reading);
            }
        }
        for (std::size_t sense = 0; sense < entry->senses.size(); ++sense) {
            const QStringList& glosses = entry->senses[sense].glosses;
            for (qsizetype gloss = 0; gloss < glosses.size(); ++gloss) {
                const bool first = sense == 0 && gloss == 0;
                const int rank = (entry->common ? 0 : 4) + (first ? 0 : 1);
                for (const QString& key : glossKeys(glosses[gloss])) {
                    std::string latin = latinKey(key);
                    const std::size_t shard = shardOf(latin);
                    part.glosses.push_back({std::move(latin), entry->headword, rank, shard});
                }
            }
        }
    }
    return part;
}

// The file is cut at line ends into stretches read side by side, then joined in order. A line
// end is a line end in EUC-JP too: no byte of a two-byte character is below 0x80.
JapaneseEnglish readEdict(const QString& path, IndexWriter& index, QString& error) {
    constexpr std::size_t kParts = 16;
    JapaneseEnglish data;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(path);
        return data;
    }
    const QByteArray bytes = file.readAll();
    // The lines stay in the file: the index keeps where they start, and which file that is.
    struct stat info {};
    if (fstat(file.handle(), &info) != 0 || static_cast<qint64>(info.st_size) != bytes.size() ||
        bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        error = QStringLiteral("%1 changed while it was read, or is over 4 GiB").arg(path);
        return data;
    }
    index.addLines(Table::japaneseEntries,
                   {QFile::encodeName(path).toStdString(), static_cast<std::uint64_t>(info.st_size),
                    std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec});
    std::vector<QByteArrayView> stretches;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype cut = bytes.indexOf('\n', start + bytes.size() / qsizetype{kParts});
        const qsizetype end = cut < 0 ? bytes.size() : cut + 1;
        stretches.emplace_back(bytes.constData() + start, end - start);
        start = end;
    }
    std::vector<EdictPart> parts(stretches.size());
    parallelFor(parts.size(), [&](std::size_t at) {
        const auto start = static_cast<std::uint32_t>(stretches[at].data() - bytes.constData());
        parts[at] = readEdictPart(stretches[at], start);
    });
    std::size_t entries = 0;
    for (const EdictPart& part : parts) {
        entries += part.entries.size();
    }
    if (entries == 0 || std::any_of(parts.begin(), parts.end(),
                                    [](const EdictPart& part) { return !part.decoded; })) {
        error = QStringLiteral("%1 is not EUC-JP text").arg(path);
        return data;
    }
    for (EdictPart& part : parts) {
        for (EdictPart::Entry& entry : part.entries) {
            index.addLine(Table::japaneseEntries, entry.keys, entry.offset);
        }
        for (QString& word : part.commonWords) {
            data.commonWords.insert(std::move(word));
        }
        for (QString& word : part.commonWritings) {
            data.commonWritings.insert(std::move(word));
        }
        data.glosses.push_back(std::move(part.glosses));
    }
    return data;
}

using Records = std::vector<std::pair<std::string, std::string>>;

// English or French to Japanese: the dictd article's equivalents, common words first; for
// English the glosses of the Japanese-English dictionary join in.
Records toJapanese(const std::vector<DictdArticle>& articles, const QSet<QString>& commonWords,
                   const std::vector<std::vector<GlossOffer>>& glosses) {
    struct ArticleWords {
        std::string key;
        std::size_t shard;
        QStringList japanese;
    };
    std::vector<ArticleWords> words(articles.size());
    parallelFor(articles.size(), [&](std::size_t at) {
        std::string key = latinKey(articles[at].headword);
        const std::size_t shard = shardOf(key);
        words[at] = {std::move(key), shard, japaneseEquivalents(articles[at].text)};
    });
    std::vector<Records> shards(kShards);
    parallelFor(kShards, [&](std::size_t shard) {
        CandidateMap byGloss;
        for (const std::vector<GlossOffer>& part : glosses) {
            for (const GlossOffer& gloss : part) {
                if (gloss.shard == shard) {
                    offer(byGloss, gloss.key, gloss.japanese, gloss.rank);
                }
            }
        }
        CandidateMap candidates;
        for (const ArticleWords& article : words) {
            if (article.shard != shard) {
                continue;
            }
            const auto glossed = byGloss.find(article.key);
            for (const QString& japanese : article.japanese) {
                const bool common = commonWords.contains(japanese);
                const bool alsoGlossed =
                    common && glossed != byGloss.end() &&
                    std::any_of(glossed->second.begin(), glossed->second.end(),
                                [&](const Candidate& c) { return c.japanese == japanese; });
                offer(candidates, article.key, japanese, common ? (alsoGlossed ? 0 : 1) : 3);
            }
        }
        for (const auto& [key, list] : byGloss) {
            for (const Candidate& candidate : list) {
                // Common first glosses rank just below the words both dictionaries agree on.
                offer(candidates, key, candidate.japanese,
                      candidate.rank == 0 ? 2 : 3 + candidate.rank);
            }
        }
        for (auto& [key, list] : candidates) {
            shards[shard].emplace_back(key, joined(std::move(list)));
        }
    });
    Records records;
    for (Records& shard : shards) {
        std::move(shard.begin(), shard.end(), std::back_inserter(records));
    }
    return records;
}

// The French-Japanese dictionary read backwards, for the Japanese words the Japanese-French one
// lacks (先生): the French words listing it, those listing it earliest first.
Records frenchByJapanese(const std::vector<DictdArticle>& articles) {
    std::unordered_map<std::string, std::vector<Candidate>> byJapanese;
    for (const DictdArticle& article : articles) {
        const QStringList japanese = japaneseEquivalents(article.text);
        for (qsizetype at = 0; at < japanese.size(); ++at) {
            offer(byJapanese, japanese[at].toStdString(), article.headword, static_cast<int>(at));
        }
    }
    Records records;
    for (auto& [key, list] : byJapanese) {
        records.emplace_back(key, joined(std::move(list)));
    }
    return records;
}

Records japaneseToFrench(const std::vector<DictdArticle>& articles) {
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
    Records records;
    for (const QString& writing : order) {
        if (const QStringList& words = french[writing]; !words.isEmpty()) {
            records.emplace_back(writing.toStdString(), words.join(u'\t').toStdString());
        }
    }
    return records;
}

// English-French and French-English: the articles of one headword joined, in the file's order.
Records bridge(const std::vector<DictdArticle>& articles) {
    std::unordered_map<std::string, std::size_t> at;
    Records records;
    for (const DictdArticle& article : articles) {
        const QStringList words = latinEquivalents(article.text);
        if (words.isEmpty()) {
            continue;
        }
        std::string key = latinKey(article.headword);
        const auto [known, added] = at.try_emplace(key, records.size());
        if (added) {
            records.emplace_back(std::move(key), words.join(u'\t').toStdString());
        } else {
            records[known->second].second += '\t' + words.join(u'\t').toStdString();
        }
    }
    return records;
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
    // The dictd files are read while the EDICT file is.
    const auto read = [](const QString& indexPath, const QString& dictPath) {
        return std::async(std::launch::async,
                          [indexPath, dictPath] { return readOptionalDictd(indexPath, dictPath); });
    };
    auto englishJapanese = read(sources.englishJapaneseIndex, sources.englishJapaneseDict);
    auto frenchJapanese = read(sources.frenchJapaneseIndex, sources.frenchJapaneseDict);
    auto japaneseFrench = read(sources.japaneseFrenchIndex, sources.japaneseFrenchDict);
    auto englishFrench = std::async(std::launch::async, [&sources] {
        return bridge(readOptionalDictd(sources.englishFrenchIndex, sources.englishFrenchDict));
    });
    auto frenchEnglish = std::async(std::launch::async, [&sources] {
        return bridge(readOptionalDictd(sources.frenchEnglishIndex, sources.frenchEnglishDict));
    });
    auto frequencies = std::async(std::launch::async, [&sources] {
        QString ignored;  // without it, the dictionaries' own markers rank alone
        return sources.wordFrequencies.isEmpty() || !QFileInfo::exists(sources.wordFrequencies)
                   ? WordFrequencies{}
                   : readWordFrequencies(sources.wordFrequencies, ignored);
    });
    auto writer = std::make_unique<IndexWriter>();
    IndexWriter& index = *writer;
    JapaneseEnglish edict = readEdict(sources.edict, index, report.error);
    if (!report.error.isEmpty() || cancelled()) {
        return report;
    }
    std::vector<DictdArticle> frenchArticles = frenchJapanese.get();
    auto fromFrench = std::async(std::launch::async,
                                 [&] { return toJapanese(frenchArticles, edict.commonWords, {}); });
    auto byJapanese =
        std::async(std::launch::async, [&] { return frenchByJapanese(frenchArticles); });
    auto toFrench =
        std::async(std::launch::async, [&] { return japaneseToFrench(japaneseFrench.get()); });
    // Each table is laid out in the background while the next ones are worked out.
    index.finish(Table::japaneseEntries);
    for (auto& [key, value] : toJapanese(englishJapanese.get(), edict.commonWords, edict.glosses)) {
        index.add(Table::englishToJapanese, std::move(key), std::move(value));
    }
    index.finish(Table::englishToJapanese);
    for (auto& [key, value] : fromFrench.get()) {
        index.add(Table::frenchToJapanese, std::move(key), std::move(value));
    }
    index.finish(Table::frenchToJapanese);
    for (auto& [key, value] : byJapanese.get()) {
        index.add(Table::frenchByJapanese, std::move(key), std::move(value));
    }
    index.finish(Table::frenchByJapanese);
    for (auto& [key, value] : toFrench.get()) {
        index.add(Table::japaneseToFrench, std::move(key), std::move(value));
    }
    for (auto& [key, value] : englishFrench.get()) {
        index.add(Table::englishToFrench, std::move(key), std::move(value));
    }
    for (auto& [key, value] : frenchEnglish.get()) {
        index.add(Table::frenchToEnglish, std::move(key), std::move(value));
    }
    // Only the common words of the Japanese-English dictionary are ever asked about: the others
    // come after them however usual they are.
    const WordFrequencies usual = frequencies.get();
    for (const QString& word : std::as_const(edict.commonWritings)) {
        std::string utf8 = word.toStdString();
        if (const std::optional<int> known = usual.of(utf8)) {
            index.add(Table::wordFrequency, std::move(utf8), std::to_string(*known));
        }
    }
    if (cancelled()) {
        return report;
    }
    report.bytes = index.bytes(sources.fingerprint(), report.error);
    report.built = !report.bytes.empty();
    report.milliseconds = timer.elapsed();
    // Freeing millions of records takes a while: it is done while the index is stored.
    report.release = std::jthread([records = std::make_tuple(std::move(writer), std::move(edict),
                                                             std::move(frenchArticles))] {});
    return report;
}

}  // namespace mirulex::service::offline
