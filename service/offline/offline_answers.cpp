#include "offline/offline_answers.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

#include "html.h"
#include "identify_page.h"
#include "language_identification.h"

namespace mirulex::service::offline {
namespace {

// Shown above every word-by-word gloss, so nobody takes it for a translation.
const QString kGlossLabel =
    QStringLiteral("【逐語訳】翻訳エンジンがないため、単語ごとに辞書の訳語を並べています。");

const QString kEdictCredit = QStringLiteral(
    "<a href=\"https://www.edrdg.org/edrdg/licence.html\">EDICT</a>"
    "（© Electronic Dictionary Research and Development Group、"
    "<a href=\"https://creativecommons.org/licenses/by-sa/3.0/\">CC BY-SA 3.0</a>）");
const QString kFreedictCredit = QStringLiteral(
    "<a href=\"https://freedict.org/\">FreeDict</a>"
    "（<a href=\"https://creativecommons.org/licenses/by-sa/3.0/\">CC BY-SA 3.0</a>）");

QString noDataMessage(const QString& language) {
    return QStringLiteral("%1のオフライン辞書がないため、翻訳できません。").arg(language);
}

QString oneLine(const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return line.trimmed();
}

// English and French inflections and elisions, tried in turn when a word itself is missing.
QStringList wordForms(const QString& word, bool french) {
    static const QRegularExpression elision(QStringLiteral(R"(^(?:[ldjnmstc]|qu)['’])"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList forms{word};
    const QString lower = word.toLower();
    if (french) {
        QString bare = lower;
        bare.remove(elision);
        forms << bare;
        if (bare.endsWith(u's') || bare.endsWith(u'x')) {
            forms << bare.chopped(1);
        }
        return forms;
    }
    const auto ending = [&lower](const char* suffix) {
        return lower.endsWith(QLatin1String(suffix));
    };
    if (ending("'s") || ending("’s")) {
        forms << lower.chopped(2);
    }
    if (ending("ies")) {
        forms << lower.chopped(3) + u'y';
    }
    if (ending("es")) {
        forms << lower.chopped(2);
    }
    if (ending("s")) {
        forms << lower.chopped(1);
    }
    if (ending("ed")) {
        forms << lower.chopped(2) << lower.chopped(1);
    }
    if (ending("ing")) {
        forms << lower.chopped(3) << lower.chopped(3) + u'e';
    }
    return forms;
}

// Pieces of a gloss: a word with its equivalent in brackets, punctuation as it stands.
class GlossLine {
  public:
    void addWord(const QString& word, const QString& equivalent) {
        separate();
        text_ += equivalent.isEmpty() ? word : QStringLiteral("%1(%2)").arg(word, equivalent);
    }
    void addPunctuation(const QString& punctuation) { text_ += punctuation.trimmed(); }
    [[nodiscard]] const QString& text() const { return text_; }

  private:
    void separate() {
        if (!text_.isEmpty()) {
            text_ += u' ';
        }
    }
    QString text_;
};

QString labelled(const QStringList& lines) {
    return kGlossLabel + u'\n' + lines.join(u'\n');
}

QString sensesHtml(const EdictEntry& entry) {
    QStringList senses;
    for (std::size_t at = 0; at < entry.senses.size(); ++at) {
        const EdictSense& sense = entry.senses[at];
        QString line = entry.senses.size() > 1 ? QStringLiteral("(%1) ").arg(at + 1) : QString();
        if (!sense.tags.isEmpty()) {
            line += QStringLiteral("〔%1〕").arg(escapeHtml(sense.tags.join(u',')));
        }
        senses.append(line + escapeHtml(sense.glosses.join(QStringLiteral("; "))));
    }
    return senses.join(QStringLiteral("<br>"));
}

QString headwordHtml(const EdictEntry& entry) {
    return escapeHtml(entry.headword) +
           (entry.reading.isEmpty() ? QString()
                                    : QStringLiteral("【%1】").arg(escapeHtml(entry.reading)));
}

// [[word]] is how the dictionary pages write a link to another entry.
QString link(const QString& word) {
    return QStringLiteral("[[%1]]").arg(word);
}

}  // namespace

OfflineAnswers::OfflineAnswers(std::unique_ptr<OfflineDictionary> dictionary)
    : dictionary_(std::move(dictionary)) {}

OfflineAnswers::~OfflineAnswers() = default;

const Morphology& OfflineAnswers::morphology() const {
    std::call_once(morphologyLoaded_, [this] { morphology_ = std::make_unique<Morphology>(); });
    return *morphology_;
}

QString OfflineAnswers::translation(const QString& pairCode, const QString& text) const {
    if (const QString notice = dictionary_->notice(); !notice.isEmpty()) {
        return notice;
    }
    if (pairCode == u"JAEN") {
        return japaneseToEnglish(text);
    }
    if (pairCode == u"ENJA" || pairCode == u"FRJA") {
        return toJapanese(text, pairCode == u"FRJA");
    }
    if (pairCode == u"JAFR") {
        return japaneseToFrench(text);
    }
    if (pairCode == u"JAKO" || pairCode == u"KOJA") {
        return noDataMessage(QStringLiteral("韓国語"));
    }
    return noDataMessage(QStringLiteral("中国語"));
}

QString OfflineAnswers::englishOfWord(const QString& word) const {
    const std::vector<EdictEntry> entries = dictionary_->japaneseEntries(word);
    for (const EdictEntry& entry : entries) {
        if (!entry.senses.empty() && !entry.senses.front().glosses.isEmpty()) {
            return entry.senses.front().glosses.join(QStringLiteral("; "));
        }
    }
    return {};
}

QString OfflineAnswers::glossJapanese(
    const QString& text, const std::function<QString(const QString&)>& equivalentOf) const {
    QStringList lines;
    for (const QString& line : oneLine(text).split(u'\n')) {
        GlossLine gloss;
        for (const Morpheme& morpheme : morphology().split(line)) {
            if (morpheme.symbol) {
                gloss.addPunctuation(morpheme.surface);
            } else {
                // Particles and auxiliaries stay bare: their glosses only say what they do.
                gloss.addWord(morpheme.surface,
                              morpheme.functionWord ? QString() : equivalentOf(morpheme.baseForm));
            }
        }
        lines.append(gloss.text());
    }
    return labelled(lines);
}

QString OfflineAnswers::japaneseToEnglish(const QString& text) const {
    if (QString whole = englishOfWord(oneLine(text)); !whole.isEmpty()) {
        return whole;
    }
    return glossJapanese(text, [this](const QString& word) {
        const std::vector<EdictEntry> entries = dictionary_->japaneseEntries(word);
        return entries.empty() ? QString() : firstGloss(entries.front());
    });
}

QString OfflineAnswers::japaneseToFrench(const QString& text) const {
    if (const QStringList whole = dictionary_->japaneseToFrench(oneLine(text)); !whole.isEmpty()) {
        return whole.join(QStringLiteral(", "));
    }
    return glossJapanese(
        text, [this](const QString& word) { return dictionary_->japaneseToFrench(word).value(0); });
}

QString OfflineAnswers::japaneseOfWord(const QString& word, bool french) const {
    for (const QString& form : wordForms(word, french)) {
        const QStringList japanese =
            french ? dictionary_->frenchToJapanese(form) : dictionary_->englishToJapanese(form);
        if (!japanese.isEmpty()) {
            return japanese.join(u'、');
        }
    }
    return {};
}

QString OfflineAnswers::toJapanese(const QString& text, bool french) const {
    if (QString whole = japaneseOfWord(oneLine(text), french); !whole.isEmpty()) {
        return whole;
    }
    static const QRegularExpression word(QStringLiteral(R"(\p{L}[\p{L}\p{M}\d'’-]*)"));
    QStringList lines;
    for (const QString& line : oneLine(text).split(u'\n')) {
        GlossLine gloss;
        qsizetype copiedUpTo = 0;
        for (const QRegularExpressionMatch& match : word.globalMatch(line)) {
            gloss.addPunctuation(line.mid(copiedUpTo, match.capturedStart() - copiedUpTo));
            const QString japanese = japaneseOfWord(match.captured(), french);
            gloss.addWord(match.captured(), japanese.section(u'、', 0, 0));
            copiedUpTo = match.capturedEnd();
        }
        gloss.addPunctuation(line.mid(copiedUpTo));
        lines.append(gloss.text());
    }
    return labelled(lines);
}

std::optional<DictionaryEntry> OfflineAnswers::dictionaryEntry(const QString& word) const {
    // The notice stands where the headword would, with no senses: the pane shows that one line.
    if (const QString notice = dictionary_->notice(); !notice.isEmpty()) {
        return DictionaryEntry{notice, {}, siteName(Site::dictionary), {}};
    }
    QString key = word.trimmed();
    std::vector<EdictEntry> entries = dictionary_->japaneseEntries(key);
    if (entries.empty()) {
        // An inflected word (読んだ: 読ん + だ): the dictionary form of the word itself.
        const std::vector<Morpheme> morphemes = morphology().split(key);
        const bool oneWord =
            !morphemes.empty() && !morphemes.front().functionWord &&
            std::all_of(morphemes.begin() + 1, morphemes.end(),
                        [](const Morpheme& morpheme) { return morpheme.functionWord; });
        if (oneWord && morphemes.front().baseForm != key) {
            key = morphemes.front().baseForm;
            entries = dictionary_->japaneseEntries(key);
        }
    }
    if (entries.empty()) {
        return std::nullopt;
    }
    const EdictEntry& main = entries.front();
    QString cell = sensesHtml(main);

    QStringList parts;
    const std::vector<Morpheme> morphemes = morphology().split(main.headword);
    if (morphemes.size() > 1) {
        for (const Morpheme& morpheme : morphemes) {
            if (!morpheme.symbol && !morpheme.functionWord &&
                !parts.contains(link(morpheme.baseForm)) &&
                !dictionary_->japaneseEntries(morpheme.baseForm).empty()) {
                parts.append(link(morpheme.baseForm));
            }
        }
    }
    if (parts.size() > 1) {
        cell += QStringLiteral("<br>構成語：") + parts.join(u'・');
    }
    QStringList others;
    for (std::size_t at = 1; at < entries.size(); ++at) {
        const EdictEntry& other = entries[at];
        const QString target = other.headword == main.headword ? other.reading : other.headword;
        if (!target.isEmpty() && target != key) {
            others.append(link(target));
        }
    }
    others.removeDuplicates();
    if (!others.isEmpty()) {
        cell += QStringLiteral("<br>ほかの項目：") + others.join(u'・');
    }
    cell += QStringLiteral("<br><small>出典：%1</small>").arg(kEdictCredit);
    return DictionaryEntry{headwordHtml(main), main.reading, QStringLiteral("EDICT"), {cell}};
}

std::optional<Article> OfflineAnswers::article(const QString& title) const {
    QString address = title;
    address.replace(u' ', u'_');
    const QString online = QStringLiteral("https://ja.wikipedia.org/wiki/") +
                           QString::fromLatin1(QUrl::toPercentEncoding(address));
    return Article{
        title, QStringLiteral("<p class=\"offline\">オフラインでは百科事典の記事を表示できません。"
                              "</p>\n<p><a href=\"%1\">「%2」の記事をオンラインで読む</a></p>")
                   .arg(online, escapeHtml(title))};
}

QByteArray OfflineAnswers::identification(const QString& text) const {
    return identificationJson(text, detectLanguage(text, [this](const QString& word) {
                                  return !dictionary_->japaneseEntries(word).empty();
                              }));
}

QString OfflineAnswers::siteName(Site site) const {
    return QStringLiteral("オフライン") + siteKind(site);
}

QString OfflineAnswers::footerHtml(Site site) const {
    switch (site) {
        case Site::translation:
            return QStringLiteral("辞書データ：%1、%2").arg(kEdictCredit, kFreedictCredit);
        case Site::dictionary:
            return QStringLiteral("辞書データ：%1").arg(kEdictCredit);
        case Site::encyclopedia:
            break;
    }
    return escapeHtml(siteName(site));
}

}  // namespace mirulex::service::offline
