/*
 * Reads a dictd dictionary into articles and picks translations out of their text. readDictd loads
 * the index and inflates the dictionary, then hands both to parseDictd, which cuts one article for
 * each usable index line. The extractors below it take the text of one article and count its first
 * line as the headword, so translations are looked for from the second line on. They keep the
 * article's order and drop repeated translations.
 */
#include "offline/dictd_source.h"

#include <zlib.h>

#include <QFile>
#include <QRegularExpression>
#include <array>

#include "offline/edict_entry.h"

namespace mirulex::service::offline {
namespace {

// dictd writes offsets and lengths in base 64 with this alphabet, most significant digit first.
bool decodeNumber(QStringView digits, qint64& number) {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    // Every further digit multiplies what came before by 64: "Cx" is 2 * 64 + 49 = 177. An empty
    // field is a failure, not zero.
    number = 0;
    for (const QChar digit : digits) {
        const qsizetype value = alphabet.indexOf(digit);
        // The limit is tested before multiplying, so a result stays below 2^57 and parseDictd can
        // add offset and length without overflow.
        if (value < 0 || number > (qint64{1} << 50)) {
            return false;
        }
        number = number * 64 + value;
    }
    return !digits.isEmpty();
}

// A dictzip file is a gzip file; the whole of it fits in memory easily.
QByteArray inflateWhole(const QString& path, QString& error) {
    gzFile file = gzopen(QFile::encodeName(path).constData(), "rb");
    if (file == nullptr) {
        error = QStringLiteral("cannot open %1").arg(path);
        return {};
    }
    QByteArray data;
    std::array<char, 1 << 16> buffer{};
    int got = 0;
    while ((got = gzread(file, buffer.data(), buffer.size())) > 0) {
        data.append(buffer.data(), got);
    }
    // gzread returns 0 at the end and a negative number on an error; what came before the error is
    // dropped, so readDictd does not parse half a dictionary.
    if (got < 0) {
        error = QStringLiteral("cannot decompress %1").arg(path);
        data.clear();
    }
    gzclose(file);
    return data;
}

bool holdsJapanese(QStringView line) {
    return std::any_of(line.begin(), line.end(), isJapaneseLetter);
}

}  // namespace

std::vector<DictdArticle> readDictd(const QString& indexPath, const QString& dictPath,
                                    QString& error) {
    QFile index(indexPath);
    if (!index.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(indexPath);
        return {};
    }
    const QByteArray dict = inflateWhole(dictPath, error);
    if (dict.isEmpty()) {
        return {};
    }
    return parseDictd(index.readAll(), dict);
}

std::vector<DictdArticle> parseDictd(const QByteArray& index, const QByteArray& dict) {
    std::vector<DictdArticle> articles;
    // The fields split off below are views into this string, so it must outlive the loop.
    const QString lines = QString::fromUtf8(index);
    for (const QStringView line : QStringView(lines).split(u'\n')) {
        const QList<QStringView> fields = line.split(u'\t');
        qint64 offset = 0;
        qint64 length = 0;
        // A line that fails one of these tests is skipped and the reading goes on. The field count
        // comes first because the later tests index into the fields; the last test keeps the cut
        // inside `dict`.
        if (fields.size() < 3 || fields[0].isEmpty() || fields[0].startsWith(u"00database") ||
            fields[0].startsWith(u"00-database") || !decodeNumber(fields[1], offset) ||
            !decodeNumber(fields[2], length) || offset + length > dict.size()) {
            continue;
        }
        // Offsets and lengths count bytes, so the piece is cut from the raw bytes and decoded
        // afterwards. In decoded text every kanji would shift the positions behind it.
        articles.push_back(
            {fields[0].toString(), QString::fromUtf8(dict.constData() + offset, length)});
    }
    return articles;
}

QStringList japaneseEquivalents(QStringView articleText) {
    // Takes a number off either end of the line: "1. 傘, 日傘 2." gives 傘 and 日傘.
    static const QRegularExpression senseNumber(QStringLiteral(R"(^\s*\d+\.\s*|\s+\d+\.\s*$)"));
    QStringList equivalents;
    const QList<QStringView> lines = articleText.split(u'\n');
    for (qsizetype at = 1; at < lines.size(); ++at) {
        if (!holdsJapanese(lines[at])) {
            continue;
        }
        QString line = lines[at].toString();
        line.remove(senseNumber);
        for (const QString& word : line.split(u',')) {
            const QString trimmed = word.trimmed();
            if (!trimmed.isEmpty() && !equivalents.contains(trimmed)) {
                equivalents.append(trimmed);
            }
        }
    }
    return equivalents;
}

QStringList latinEquivalents(QStringView articleText) {
    static const QRegularExpression senseNumber(QStringLiteral(R"(^\s*\d+\.\s*)"));
    QStringList equivalents;
    const QList<QStringView> lines = articleText.split(u'\n');
    for (qsizetype at = 1; at < lines.size(); ++at) {
        QString line = lines[at].toString();
        line.remove(senseNumber);
        for (const QString& word : line.split(u',')) {
            const QString trimmed = word.simplified();
            if (!trimmed.isEmpty() && !equivalents.contains(trimmed)) {
                equivalents.append(trimmed);
            }
        }
    }
    return equivalents;
}

JapaneseFrenchArticle parseJapaneseFrench(QStringView articleText) {
    // Takes out bracketed parts, parts between slashes and empty parentheses before the split, so
    // a comma inside them makes no false writing: "行く [いく] /iku/" leaves 行く.
    static const QRegularExpression decorations(QStringLiteral(R"(\[[^\]]*\]|/[^/]*/|\(\))"));
    JapaneseFrenchArticle article;
    const QList<QStringView> lines = articleText.split(u'\n');
    if (lines.isEmpty()) {
        return article;
    }
    QString writings = lines.front().toString();
    writings.remove(decorations);
    for (const QString& writing : writings.split(u',')) {
        if (const QString trimmed = writing.trimmed(); !trimmed.isEmpty()) {
            article.writings.append(trimmed);
        }
    }
    // Grammar notes are bracketed or indented; the French stands alone on its own lines, after
    // a sense number ("2. ") or a cross-reference in braces ("{来る・くる・1}aller") at most.
    static const QRegularExpression lead(QStringLiteral(R"(^(?:\d+\.\s*)?(?:\{[^}]*\})?)"));
    for (qsizetype at = 1; at < lines.size(); ++at) {
        // Indentation marks a note, so it is tested on the untouched line; the test for an empty
        // line has to come before front().
        if (lines[at].isEmpty() || lines[at].front().isSpace()) {
            continue;
        }
        QString line = lines[at].toString();
        line.remove(lead);
        // A line that is one bracketed note is grammar; a note before words belongs to them.
        static const QRegularExpression wholeNote(QStringLiteral(R"(^\((?:[^()]|\([^()]*\))*\)$)"));
        // The number and cross-reference are gone by now, so "1. (note)" is dropped as well. "(a)
        // mot (b)" stays, because its first bracket closes before the end of the line.
        if (line.isEmpty() || wholeNote.match(line).hasMatch() || holdsJapanese(line)) {
            continue;
        }
        for (const QStringView word : QStringView(line).split(u',')) {
            if (const QString trimmed = word.trimmed().toString();
                !trimmed.isEmpty() && !article.french.contains(trimmed)) {
                article.french.append(trimmed);
            }
        }
    }
    return article;
}

}  // namespace mirulex::service::offline
