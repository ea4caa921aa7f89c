// Prints what the offline dictionaries answer for every headword of their sources: the records of
// each table, and the service's answers for a share of the words. Two builds of the service that
// must answer alike (a change of how the index is stored) print the same bytes; compare with
// bench/offline_answers_same.sh.
// Usage: offline_answers_dump INDEX [EVERY]   (the index is built at INDEX when it is missing;
//        the service's answers are asked for every EVERY-th word, 20 by default)
#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <cstdio>
#include <set>

#include "offline/edict_entry.h"
#include "offline/offline_answers.h"

namespace {

using namespace mirulex::service;
using namespace mirulex::service::offline;

// Write errors are not looked at here; main learns of them from its final flush.
void print(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<std::size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
}

// One entry on one line, such as "headword|reading|P|tag,tag:gloss;gloss", with "-" in place of
// "P" for an entry that is not common and one more "|" part for each sense.
QString shown(const EdictEntry& entry) {
    QString text = entry.headword + u'|' + entry.reading +
                   (entry.common ? QStringLiteral("|P") : QStringLiteral("|-"));
    for (const EdictSense& sense : entry.senses) {
        text += QStringLiteral("|") + sense.tags.join(u',') + u':' + sense.glosses.join(u';');
    }
    return text;
}

// Headwords and readings share one set, so a word that is both is asked about once, and the order
// is the same on each run. A source that cannot be opened gives an empty set, not an error.
std::set<QString> edictWords() {
    std::set<QString> words;
    QFile file(SourceFiles::installed().edict);
    if (!file.open(QIODevice::ReadOnly)) {
        return words;
    }
    QStringDecoder decoder("EUC-JP");
    const QString text = decoder.decode(file.readAll());
    // The lines are views into text, which has to stay alive and unchanged through the loop.
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        if (const auto entry = parseEdictLine(line)) {
            words.insert(entry->headword);
            if (!entry->reading.isEmpty()) {
                words.insert(entry->reading);
            }
        }
    }
    return words;
}

std::set<QString> dictdWords(const QString& indexPath) {
    std::set<QString> words;
    QFile file(indexPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return words;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The headword is what stands before the first tab. Names beginning with "00" are dictd's
        // entries about the dictionary itself, not words.
        if (const QByteArray word = line.left(line.indexOf('\t')); !word.startsWith("00")) {
            words.insert(QString::fromUtf8(word));
        }
    }
    return words;
}

}  // namespace

// Asks in two passes, first the Japanese words and then those of the four other indexes. Answers
// go to standard output and messages to standard error, so that messages do not disturb a
// comparison of the output.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s INDEX [EVERY]\n", argv[0]);
        return 2;
    }
    // At least 1, because the value is a divisor below: "0" or text that is no number becomes 1,
    // which asks for every word.
    const std::size_t every = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const SourceFiles sources = SourceFiles::installed();
    auto opened = OfflineDictionary::open(
        sources, IndexPlaces{{}, QString::fromLocal8Bit(argv[1]), {}},
        [](const QString& line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); });
    opened->waitUntilChecked();
    // Taken before the pointer is moved into answers. The loops read the tables through this
    // reference, so they rely on answers keeping the dictionary alive.
    const OfflineDictionary& dictionary = *opened;
    OfflineAnswers answers(std::move(opened));

    std::set<QString> japanese = edictWords();
    for (const QString& word : dictdWords(sources.japaneseFrenchIndex)) {
        japanese.insert(word);
    }
    // Runs on through both loops. With 45 Japanese words and a step of 20, words 0, 20 and 40 are
    // asked there, and the first Latin word asked is the one at 15, where the count is 60.
    std::size_t count = 0;
    for (const QString& word : japanese) {
        print(QStringLiteral("ja ") + word);
        for (const EdictEntry& entry : dictionary.japaneseEntries(word)) {
            print(shown(entry));
        }
        // The line is printed even when there is no answer, so a lost answer changes a line
        // instead of removing one.
        print(QStringLiteral("fr ") + dictionary.japaneseToFrench(word).join(u'\t'));
        print(QStringLiteral("by ") + dictionary.frenchGiving(word).join(u'\t'));
        if (count++ % every == 0) {
            print(QStringLiteral("JAEN ") + answers.translation(QStringLiteral("JAEN"), word));
            print(QStringLiteral("JAFR ") + answers.translation(QStringLiteral("JAFR"), word));
            // A word without an entry prints no line at all here, unlike the tables above.
            if (const auto entry = answers.dictionaryEntry(word)) {
                print(QStringLiteral("entry ") + entry->headword + u'|' + entry->reading + u'|' +
                      entry->source + u'|' + entry->definitions.join(u'\n'));
            }
        }
    }
    // The words of all four indexes are merged, and each is then put to all four tables, including
    // those whose index does not list it.
    std::set<QString> latin;
    for (const QString* index : {&sources.englishJapaneseIndex, &sources.frenchJapaneseIndex,
                                 &sources.englishFrenchIndex, &sources.frenchEnglishIndex}) {
        for (const QString& word : dictdWords(*index)) {
            latin.insert(word);
        }
    }
    for (const QString& word : latin) {
        print(QStringLiteral("latin ") + word);
        print(QStringLiteral("ej ") + dictionary.englishToJapanese(word).join(u'\t'));
        print(QStringLiteral("fj ") + dictionary.frenchToJapanese(word).join(u'\t'));
        print(QStringLiteral("ef ") + dictionary.englishToFrench(word).join(u'\t'));
        print(QStringLiteral("fe ") + dictionary.frenchToEnglish(word).join(u'\t'));
        if (count++ % every == 0) {
            print(QStringLiteral("ENJA ") + answers.translation(QStringLiteral("ENJA"), word));
            print(QStringLiteral("FRJA ") + answers.translation(QStringLiteral("FRJA"), word));
        }
    }
    // Output still in the buffer is written here; a failure, on a full disk for instance, gives
    // exit status 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
