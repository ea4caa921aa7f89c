/*
 * Answers translation, dictionary, encyclopedia and language-detection requests from installed
 * dictionaries and a morphological analyser. A translation first looks the whole text up as one
 * entry, then tries less direct routes, and glosses it word by word when these give nothing. The
 * cached public methods hand the dictionary's generation, the request and a function to a cache;
 * the private counterpart named in that function does the work. Helpers at the top supply
 * inflected forms, voting between word lists and the building of gloss lines. The analyser is
 * shared by the methods and loaded on first use.
 */
#include "offline/offline_answers.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>

#include "html.h"
#include "identify_page.h"
#include "language_identification.h"
#include "offline/edict_tags.h"
#include "offline/equivalent_order.h"
#include "offline/french_verbs.h"

namespace mirulex::service::offline {
namespace {

// Shown above every word-by-word gloss, so nobody takes it for a translation.
const QString kGlossLabel =
    QStringLiteral("【逐語訳】翻訳エンジンがないため、単語ごとに辞書の訳語を並べています。");

// Words the Japanese-French dictionary lacks, found as the French-Japanese one's equivalents.
const QString kReverseLabel = QStringLiteral("（仏日辞書の逆引き）");
// Words neither French dictionary gives, reached through their English equivalents.
const QString kEnglishBridgeLabel = QStringLiteral("（英語経由）");

// Markup rather than plain text: the dictionary cells and the footer insert it without escaping,
// so whatever is added here must already be valid HTML.
const QString kEdictCredit = QStringLiteral(
    "<a href=\"https://www.edrdg.org/edrdg/licence.html\">EDICT</a>"
    "（© Electronic Dictionary Research and Development Group、"
    "<a href=\"https://creativecommons.org/licenses/by-sa/3.0/\">CC BY-SA 3.0</a>）");
const QString kFreedictCredit = QStringLiteral(
    "<a href=\"https://freedict.org/\">FreeDict</a>"
    "（<a href=\"https://creativecommons.org/licenses/by-sa/3.0/\">CC BY-SA 3.0</a>、"
    "英仏・仏英は<a href=\"https://www.gnu.org/licenses/old-licenses/gpl-2.0.html\">GPL 2.0"
    "以降</a>）");

QString noDataMessage(const QString& language) {
    return QStringLiteral("%1のオフライン辞書がないため、翻訳できません。").arg(language);
}

// Trims the ends and turns CRLF into LF, but keeps the line breaks inside the text, which the two
// gloss methods split on. "a\r\nb\r\n" becomes "a\nb" and is glossed as two lines.
QString oneLine(const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return line.trimmed();
}

// Limits the Japanese equivalents of an English or French word. The French lists given for a
// Japanese word are not cut by it.
constexpr qsizetype kEquivalentsShown = 6;
// At each position the gloss tries runs of four, three and two words before the single word, so
// raising this adds another round of lookups per position.
constexpr int kLongestPhrase = 4;  // words

// English words whose base form no ending rule finds.
const QHash<QString, QString>& irregularBases() {
    // The lambda fills the table on the first call. Initialising a local static is thread-safe in
    // C++, and the table is only read after that. Its keys are lower case, so callers lower-case a
    // word before looking it up.
    static const QHash<QString, QString> bases = [] {
        QHash<QString, QString> table;
        // A new pair whose first word is not a past tense or participle, such as a plural, also
        // has to go into `notVerbs` in isEnglishPast. Otherwise the gloss would take the word for
        // a past and put a Japanese verb found for it into the past.
        const char* const pairs[][2] = {{"went", "go"},
                                        {"gone", "go"},
                                        {"children", "child"},
                                        {"better", "good"},
                                        {"best", "good"},
                                        {"worse", "bad"},
                                        {"worst", "bad"},
                                        {"men", "man"},
                                        {"women", "woman"},
                                        {"feet", "foot"},
                                        {"teeth", "tooth"},
                                        {"mice", "mouse"},
                                        {"people", "person"},
                                        {"seen", "see"},
                                        {"ate", "eat"},
                                        {"eaten", "eat"},
                                        {"took", "take"},
                                        {"taken", "take"},
                                        {"came", "come"},
                                        {"gave", "give"},
                                        {"given", "give"},
                                        {"made", "make"},
                                        {"said", "say"},
                                        {"got", "get"},
                                        {"bought", "buy"},
                                        {"thought", "think"},
                                        {"knew", "know"},
                                        {"known", "know"},
                                        {"had", "have"},
                                        {"has", "have"},
                                        {"did", "do"},
                                        {"does", "do"},
                                        {"done", "do"},
                                        {"ran", "run"},
                                        {"wrote", "write"},
                                        {"written", "write"},
                                        {"spoke", "speak"},
                                        {"told", "tell"},

                                        {"brought", "bring"},
                                        {"began", "begin"},
                                        {"sat", "sit"},
                                        {"stood", "stand"},
                                        {"met", "meet"},
                                        {"slept", "sleep"},
                                        {"drank", "drink"},
                                        {"swam", "swim"},
                                        {"flew", "fly"},
                                        {"broke", "break"},
                                        {"chose", "choose"},
                                        {"held", "hold"},
                                        {"kept", "keep"},
                                        {"lost", "lose"},
                                        {"paid", "pay"},
                                        {"sent", "send"},
                                        {"sold", "sell"},
                                        {"taught", "teach"},
                                        {"understood", "understand"},
                                        {"won", "win"},
                                        {"heard", "hear"},
                                        {"built", "build"},
                                        {"caught", "catch"},
                                        {"drove", "drive"},
                                        {"driven", "drive"},
                                        {"forgot", "forget"},
                                        {"grew", "grow"},
                                        {"meant", "mean"},
                                        {"rode", "ride"},
                                        {"sang", "sing"},
                                        {"spent", "spend"},
                                        {"threw", "throw"},
                                        {"wore", "wear"},
                                        {"woke", "wake"},
                                        {"saw", "see"},
                                        {"became", "become"},
                                        {"felt", "feel"},
                                        {"found", "find"},
                                        {"fell", "fall"},
                                        {"fallen", "fall"},
                                        {"fled", "flee"},
                                        {"bled", "bleed"},
                                        {"fed", "feed"},
                                        {"led", "lead"},
                                        {"bred", "breed"},
                                        {"fought", "fight"},
                                        {"sought", "seek"},
                                        {"dealt", "deal"},
                                        {"dug", "dig"},
                                        {"hid", "hide"},
                                        {"hidden", "hide"},
                                        {"tore", "tear"},
                                        {"torn", "tear"},
                                        {"struck", "strike"},
                                        {"stuck", "stick"},
                                        {"swept", "sweep"},
                                        {"wept", "weep"},
                                        {"hung", "hang"},
                                        {"shook", "shake"},
                                        {"shaken", "shake"},
                                        {"froze", "freeze"},
                                        {"frozen", "freeze"},
                                        {"stole", "steal"},
                                        {"stolen", "steal"},
                                        {"blew", "blow"},
                                        {"blown", "blow"},
                                        {"drew", "draw"},
                                        {"drawn", "draw"},
                                        {"forgave", "forgive"},
                                        {"forgiven", "forgive"},
                                        {"lent", "lend"},
                                        {"bent", "bend"},
                                        {"sank", "sink"},
                                        {"rang", "ring"},
                                        {"swore", "swear"},
                                        {"withdrew", "withdraw"}};
        for (const auto& pair : pairs) {
            table.insert(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
        }
        return table;
    }();
    return bases;
}

// Words a gloss has no equivalent for: articles, the copula, "to" before a verb; shown bare.
bool isBareWord(const QString& word, bool french) {
    static const QSet<QString> english{
        QStringLiteral("a"),    QStringLiteral("an"),   QStringLiteral("the"),
        QStringLiteral("to"),   QStringLiteral("be"),   QStringLiteral("is"),
        QStringLiteral("am"),   QStringLiteral("are"),  QStringLiteral("was"),
        QStringLiteral("were"), QStringLiteral("been"), QStringLiteral("being")};
    static const QSet<QString> frenchWords{
        QStringLiteral("le"),   QStringLiteral("la"),   QStringLiteral("les"),
        QStringLiteral("l"),    QStringLiteral("un"),   QStringLiteral("une"),
        QStringLiteral("des"),  QStringLiteral("de"),   QStringLiteral("du"),
        QStringLiteral("d"),    QStringLiteral("est"),  QStringLiteral("sont"),
        QStringLiteral("suis"), QStringLiteral("es"),   QStringLiteral("sommes"),
        QStringLiteral("êtes"), QStringLiteral("être"), QStringLiteral("ce"),
        QStringLiteral("c")};
    // A trailing apostrophe is dropped, so "L'" standing alone is found as "l". In "l'eau" the
    // apostrophe is not at the end, so that word stays whole and does not count as bare.
    QString key = word.toLower();
    key.remove(QRegularExpression(QStringLiteral("['’]$")));
    return french ? frenchWords.contains(key) : english.contains(key);
}

// With an apostrophe after the first character, only the part behind the last one is judged:
// "they're" gives "re" and counts, "don't" gives "t" and does not. Without one, the whole
// lower-cased word has to be in the set. The gloss asks this of the word before an -ing form.
bool isFormOfBe(const QString& word) {
    static const QSet<QString> forms{
        QStringLiteral("is"),   QStringLiteral("am"), QStringLiteral("are"), QStringLiteral("was"),
        QStringLiteral("were"), QStringLiteral("be"), QStringLiteral("been")};
    QString key = word.toLower();
    // "I'm", "she's", "they're"
    if (const qsizetype apostrophe = key.lastIndexOf(QRegularExpression(QStringLiteral("['’]")));
        apostrophe > 0) {
        key = key.mid(apostrophe + 1);
        return key == u"m" || key == u"s" || key == u"re";
    }
    return forms.contains(key);
}

// Prepositions, conjunctions and pronouns: EDICT glosses particles with them in every order,
// so its markers say nothing here and the bilingual dictionary's order stands.
bool isStructureWord(const QString& word) {
    // One set serves both languages, so callers pass none: "on" is treated alike as an English
    // preposition and as a French pronoun. For these words japaneseOfWord skips its ordering step
    // and returns the dictionary's list as it comes.
    static const QSet<QString> words{
        QStringLiteral("in"),   QStringLiteral("on"),   QStringLiteral("at"),
        QStringLiteral("of"),   QStringLiteral("for"),  QStringLiteral("with"),
        QStringLiteral("from"), QStringLiteral("by"),   QStringLiteral("and"),
        QStringLiteral("to"),   QStringLiteral("or"),   QStringLiteral("but"),
        QStringLiteral("so"),   QStringLiteral("i"),    QStringLiteral("you"),
        QStringLiteral("he"),   QStringLiteral("she"),  QStringLiteral("we"),
        QStringLiteral("they"), QStringLiteral("it"),   QStringLiteral("this"),
        QStringLiteral("that"), QStringLiteral("et"),   QStringLiteral("ou"),
        QStringLiteral("mais"), QStringLiteral("dans"), QStringLiteral("sur"),
        QStringLiteral("avec"), QStringLiteral("pour"), QStringLiteral("je"),
        QStringLiteral("tu"),   QStringLiteral("il"),   QStringLiteral("elle"),
        QStringLiteral("nous"), QStringLiteral("vous"), QStringLiteral("ils"),
        QStringLiteral("elles")};
    return words.contains(word.toLower());
}

// A past tense or participle whose base the lookup used: "went", "stopped", "played".
bool isEnglishPast(const QString& word) {
    // The irregular table decides first, and the spelling rule is for words it lacks. "went" has a
    // base and is a past; "mice" has one too but is ruled out below; "played" is not in the table
    // and passes by its ending; "red" has three letters and fails both length tests.
    const QString lower = word.toLower();
    const QString base = irregularBases().value(lower);
    if (!base.isEmpty()) {
        // Plurals and comparatives in the table are no past.
        static const QSet<QString> notVerbs{
            QStringLiteral("children"), QStringLiteral("better"), QStringLiteral("best"),
            QStringLiteral("worse"),    QStringLiteral("worst"),  QStringLiteral("men"),
            QStringLiteral("women"),    QStringLiteral("feet"),   QStringLiteral("teeth"),
            QStringLiteral("mice"),     QStringLiteral("people"), QStringLiteral("has"),
            QStringLiteral("does")};
        return !notVerbs.contains(lower);
    }
    // Four letters are a past too ("used", "tied"), but not "need" or "seed".
    return lower.endsWith(QLatin1String("ed")) &&
           (lower.size() > 4 || (lower.size() == 4 && !lower.endsWith(QLatin1String("eed"))));
}

// The words most of `sources` share, from the lists `wordsOf` gives each: "road, route, way"
// all give 道. A list's words vote alike, or `byPlace`, more the earlier it lists them. Ties go
// to the earlier source, then the earlier place in its list.
QStringList mostShared(const QStringList& sources,
                       const std::function<QStringList(const QString&)>& wordsOf, bool byPlace) {
    // These two limits bound the work and the result: at most 6 sources are looked up and 3 words
    // taken from each, so no more than 18 different words come back. Callers that show a short
    // list cut it further.
    constexpr qsizetype kSourcesAsked = 6;
    constexpr qsizetype kWordsPerSource = 3;
    struct Shared {
        QString word;
        int votes;
        qsizetype first;
    };
    std::vector<Shared> shared;
    for (qsizetype source = 0; source < std::min(sources.size(), kSourcesAsked); ++source) {
        const QStringList words = wordsOf(sources[source]).mid(0, kWordsPerSource);
        for (qsizetype at = 0; at < words.size(); ++at) {
            const auto known = std::find_if(shared.begin(), shared.end(), [&](const Shared& one) {
                return one.word == words[at];
            });
            // By place, the first three words of a source get 3, 2 and 1 votes. A word that two
            // sources list third then has 1 + 1 = 2 and loses to a word that one source lists
            // first, with 3. When votes are alike, the shared word wins by 2 to 1.
            const int vote = byPlace ? static_cast<int>(kWordsPerSource - at) : 1;
            if (known != shared.end()) {
                known->votes += vote;
            } else {
                // The place is one number that orders by source first and then by position: the
                // second word of the third source gets 2 * 3 + 1 = 7. A word met again gains votes
                // but keeps its first place, which settles ties in the sort below.
                shared.push_back({words[at], vote, source * kWordsPerSource + at});
            }
        }
    }
    std::stable_sort(shared.begin(), shared.end(), [](const Shared& a, const Shared& b) {
        return a.votes != b.votes ? a.votes > b.votes : a.first < b.first;
    });
    QStringList words;
    for (const Shared& one : shared) {
        words.append(one.word);
    }
    return words;
}

// `candidates` with those `preferred` also holds first, in `preferred`'s order.
QStringList agreeingFirst(const QStringList& candidates, const QStringList& preferred) {
    // A word of `preferred` that `candidates` lacks is left out, so this reorders and brings in
    // nothing new: candidates a, b, c with preferred c, x, a give c, a, b. The first loop does not
    // look for repeats, so `preferred` must hold each word once, as the lists from frenchOfWriting
    // and mostShared do.
    QStringList ordered;
    for (const QString& word : preferred) {
        if (candidates.contains(word)) {
            ordered.append(word);
        }
    }
    for (const QString& word : candidates) {
        if (!ordered.contains(word)) {
            ordered.append(word);
        }
    }
    return ordered;
}

// A French word without the elided article or pronoun before it: "j'ai" -> "ai".
QString elided(const QString& word) {
    // The pattern is tied to the start of the word, so "qu'il" becomes "il" while the inner "d'"
    // of "aujourd'hui" stays. Both the plain and the typographic apostrophe are matched.
    static const QRegularExpression elision(QStringLiteral(R"(^(?:[ldjnmstc]|qu)['’])"),
                                            QRegularExpression::CaseInsensitiveOption);
    return QString(word).remove(elision);
}

// English and French inflections and elisions, tried in turn when a word itself is missing.
QStringList wordForms(const QString& word, bool french) {
    // The order of the returned forms is their order of preference: the lookups take the first
    // form that has an entry and ignore the rest. The word itself is always among them, so the
    // list is never empty, which japaneseOfRun needs when it moves the first element.
    QStringList forms{word};
    const QString lower = word.toLower();
    // "went" is an entry of its own (いらした), but the reader means "go".
    if (const QString base = irregularBases().value(lower); !base.isEmpty() && !french) {
        forms.prepend(base);
    }
    if (french) {
        const QString bare = elided(lower);
        forms << bare;
        // Irregular verbs after the word itself, which may be a noun too ("été": summer).
        if (const QString infinitive = frenchInfinitive(bare); !infinitive.isEmpty()) {
            forms << infinitive;
        }
        // A word ending in -s or -x is tried without that letter. The added -s is for phrases with
        // a space that do not already end in one of these letters.
        if (bare.endsWith(u's') || bare.endsWith(u'x')) {
            forms << bare.chopped(1);
        } else if (bare.contains(u' ')) {
            forms << bare + u's';  // "salle de bain", an entry as "salle de bains"
        }
        // Verbs of the first group: "mangent", "mangeons", "mangé" -> "manger".
        for (const char* ending : {"ent", "ons", "ez", "ées", "és", "ée", "é", "e", "es"}) {
            // The first ending that matches stops the loop, so longer endings have to precede the
            // shorter ones they contain: if "e" came before "ée", "mangée" would give "mangéer"
            // instead of "manger". The length test keeps the rule off short words: "cent" ends in
            // "ent" but has just four letters.
            if (bare.endsWith(QString::fromUtf8(ending)) && bare.size() > 4) {
                // The length comes from the converted QString and not from the char array, because
                // "é" is one character there but two bytes in UTF-8. "mangé" loses one character
                // and gains "er".
                forms << bare.chopped(QString::fromUtf8(ending).size()) + QStringLiteral("er");
                break;
            }
        }
        // The French list is returned with its repeats: a word without elision that is already in
        // lower case stands in it twice. A repeat costs another lookup and does not change which
        // form is found first.
        return forms;
    }
    // The suffix tests below do not exclude each other, since a word ending in "ies" also ends in
    // "es" and "s". "studies" adds "study", "studi" and "studie" in that order. Stems that are no
    // words are harmless where they have no entry: the lookup goes on to the next form.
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
    // "stopped", "running": the doubled consonant is the base's one.
    const auto undoubled = [](const QString& stem) {
        // Shortens a stem that ends in two equal characters. The callers put the uncut stem before
        // this one, so "falling" offers "fall" ahead of "fal", while "running" offers "runn" and
        // "runne" before it reaches "run".
        return stem.size() > 2 && stem.back() == stem[stem.size() - 2] ? stem.chopped(1) : stem;
    };
    if (ending("ied")) {
        forms << lower.chopped(3) + u'y';
    }
    // Three guesses at the base: the ending cut off ("played", "play"), just the -d cut off
    // ("baked", "bake"), and the doubled consonant reduced ("stopped", "stop").
    if (ending("ed")) {
        forms << lower.chopped(2) << lower.chopped(1) << undoubled(lower.chopped(2));
    }
    if (ending("ing")) {
        forms << lower.chopped(3) << lower.chopped(3) + u'e' << undoubled(lower.chopped(3));
    }
    if (ending("er") || ending("est")) {
        const QString stem = lower.chopped(ending("er") ? 2 : 3);
        forms << stem << stem + u'e' << undoubled(stem);
    }
    // The first of equal forms is kept, so the order of preference survives: "nicer" collects
    // "nicer", "nic", "nice", "nic" and is left with the first three.
    forms.removeDuplicates();
    return forms;
}

// Pieces of a gloss: a word with its equivalent in brackets, punctuation as it stands.
class GlossLine {
  public:
    // Words are separated by one space whatever stood between them in the text, and a word without
    // an equivalent appears without brackets. The space comes before the word and not after it, so
    // a comma added next stays attached to the word it follows.
    void addWord(const QString& word, const QString& equivalent) {
        separate();
        // Both values go in through one arg call. With chained calls, a "%1" or "%2" inside the
        // word itself would be taken for a placeholder.
        text_ += equivalent.isEmpty() ? word : QStringLiteral("%1(%2)").arg(word, equivalent);
    }
    // Trimming drops the spaces around the mark, since the next word brings its own. A gap of ", "
    // adds just the comma, and a gap of one space adds nothing.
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

// The tag names and glosses are escaped piece by piece before the line breaks are joined in, so
// the dictionary's text cannot add markup while the breaks remain markup. Senses are numbered from
// 1, and just when the entry has more than one.
QString sensesHtml(const EdictEntry& entry) {
    QStringList senses;
    for (std::size_t at = 0; at < entry.senses.size(); ++at) {
        const EdictSense& sense = entry.senses[at];
        QString line = entry.senses.size() > 1 ? QStringLiteral("(%1) ").arg(at + 1) : QString();
        if (const QStringList names = japaneseTagNames(sense.tags); !names.isEmpty()) {
            line += QStringLiteral("〔%1〕").arg(escapeHtml(names.join(u'・')));
        }
        senses.append(line + escapeHtml(sense.glosses.join(QStringLiteral("; "))));
    }
    return senses.join(QStringLiteral("<br>"));
}

// The result is already escaped HTML and goes into the entry as it is; escaping it again would
// show the entities. An entry without a reading gets no brackets.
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

// Budgets of the answers kept: some thousands of words, some hundreds of entries.
constexpr std::size_t kTranslationCacheBytes = std::size_t{512} << 10;
constexpr std::size_t kEntryCacheBytes = std::size_t{512} << 10;
constexpr std::size_t kIdentificationCacheBytes = std::size_t{128} << 10;

// Takes ownership of the dictionary, which must not be null because the answering methods use it
// unchecked. The analyser is not created here, so construction does not wait for its data to load.
OfflineAnswers::OfflineAnswers(std::unique_ptr<OfflineDictionary> dictionary)
    : dictionary_(std::move(dictionary)),
      translations_(kTranslationCacheBytes),
      entries_(kEntryCacheBytes),
      identifications_(kIdentificationCacheBytes) {}

OfflineAnswers::~OfflineAnswers() = default;

// call_once lets several threads enter the const methods at once and still build a single
// analyser, which is not replaced afterwards. If its dictionary cannot be loaded, the object
// exists all the same and split returns no words, so callers have to cope with an empty result.
const Morphology& OfflineAnswers::morphology() const {
    std::call_once(morphologyLoaded_, [this] { morphology_ = std::make_unique<Morphology>(); });
    return *morphology_;
}

// The notice is checked before the cache and returned outside it. An earlier answer therefore
// cannot hide a notice, and the notice is not kept as the translation of this text.
QString OfflineAnswers::translation(const QString& pairCode, const QString& text) const {
    if (QString notice = dictionary_->notice(); !notice.isEmpty()) {
        return notice;
    }
    return translations_.answer(dictionary_->generation(), pairCode, text,
                                [&] { return translated(pairCode, text); });
}

// The codes are compared exactly, and whatever no branch names ends at the message about Chinese.
// A further language pair needs its own branch before that last return.
QString OfflineAnswers::translated(const QString& pairCode, const QString& text) const {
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

// Gives a reading only when the analyser sees the word as a single unit. For a compound, a
// sentence or an analyser that did not load, the result is empty, and the callers then work
// without a reading. The reading is in katakana, so frenchOfWord converts it before using it as a
// key.
QString OfflineAnswers::readingOf(const QString& word) const {
    const std::vector<Morpheme> morphemes = morphology().split(word);
    return morphemes.size() == 1 ? morphemes.front().reading : QString();
}

QString OfflineAnswers::englishOfWord(const QString& word) const {
    return everydayGlosses(dictionary_->japaneseEntries(word), word, readingOf(word))
        .join(QStringLiteral("; "));
}

// Looks up the base form but shows the surface: 飲んだ is split into 飲ん and だ, 飲ん is shown with the
// equivalent of 飲む, and だ stays bare as an auxiliary. Lines are split separately, so the gloss has
// as many lines as the trimmed text. An empty string from `equivalentOf` leaves the word without
// brackets.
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
    // The whole text is first treated as one word and answered with all its glosses. An empty
    // result sends the text on to the gloss, where each word gets just its first equivalent.
    if (QString whole = englishOfWord(oneLine(text)); !whole.isEmpty()) {
        return whole;
    }
    return glossJapanese(text, [this](const QString& word) {
        // Remarks in brackets are cut from the gloss because the equivalent is itself set in
        // brackets there: "to take (a bath)" becomes "to take". The answer for a single word above
        // keeps them.
        static const QRegularExpression note(QStringLiteral(R"(\s*\([^()]*\))"));
        return everydayGlosses(dictionary_->japaneseEntries(word), word, readingOf(word))
            .value(0)
            .remove(note)
            .trimmed();
    });
}

QStringList OfflineAnswers::frenchOfWriting(const QString& writing) const {
    // The data numbers its senses and keeps JMdict's English part-of-speech notes among the
    // French words: "1. (noun (common) (futsuumeishi))", "2. amas".
    static const QRegularExpression senseNumber(QStringLiteral(R"(^\s*\d+\.\s*)"));
    // The pattern allows one level of brackets inside the note. It takes "(noun (common)
    // (futsuumeishi))" as a whole, which leaves the first item of the example empty, so it is
    // dropped at the end of the loop.
    static const QRegularExpression note(QStringLiteral(R"(\s*\((?:[^()]|\([^()]*\))*\))"));
    QStringList french;
    for (QString item : dictionary_->japaneseToFrench(writing)) {
        item.remove(senseNumber);
        item.remove(note);
        // A note the data's commas cut in two: "froid (temps", "...)".
        if (const qsizetype open = item.indexOf(u'('); open >= 0) {
            // Complete notes have been removed by now, so an opening bracket still here has no
            // partner and everything behind it belongs to the note: "froid (temps" leaves "froid".
            item.truncate(open);
        }
        // A closing bracket left alone marks the second half of a cut note. It holds no French
        // word, so the whole item is skipped.
        if (item.contains(u')')) {
            continue;
        }
        // The singular is taken before the duplicate check, so "fleur" and "fleurs" end up as one
        // item once the plural has been reduced. The non-empty check below also matters to
        // frenchOfWord, which reads the first letter of each item.
        item = singularOf(item.simplified());
        if (!item.isEmpty() && !french.contains(item)) {
            french.append(item);
        }
    }
    return french;
}

QString OfflineAnswers::singularOf(const QString& french) const {
    // "fleurs" for 花: the singular where the French dictionaries know it and not the plural.
    if (french.contains(u' ') || !(french.endsWith(u's') || french.endsWith(u'x'))) {
        // Phrases are left alone, since cutting the last letter would change just their last word.
        return french;
    }
    const QString singular = french.chopped(1);
    const auto known = [this](const QString& word) {
        return !dictionary_->frenchToEnglish(word).isEmpty() ||
               !dictionary_->frenchToJapanese(word).isEmpty();
    };
    // Both conditions are needed. A word that has an entry as it stands keeps its final letter
    // even if the shorter spelling is a word too, and a word whose shorter form is unknown is not
    // cut to something that may not exist: "chevaux" does not become "chevau".
    return !known(french) && known(singular) ? singular : french;
}

QStringList OfflineAnswers::frenchOfWord(const QString& word) const {
    const QStringList french = frenchOfWriting(word);
    if (french.isEmpty()) {
        return {};
    }
    // One writing stands for words of several readings (本: ほん "livre", もと "origine");
    // the words also listed under the reading MeCab gives come first, in that list's order.
    const QString reading = hiraganaOf(readingOf(word));
    QStringList ordered = reading.isEmpty() || reading == word
                              ? french
                              : agreeingFirst(french, frenchOfWriting(reading));
    // crossChecked sorts the list again and uses the order it receives as its last criterion. What
    // the reading contributed above therefore decides just between words that are equal in both of
    // its ranks.
    ordered = crossChecked(word, ordered);
    // A name ("La Poste" for 郵便局) after the common words.
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const QString& item) { return !item.front().isUpper(); });
    return ordered;
}

QStringList OfflineAnswers::crossChecked(const QString& word, const QStringList& french) const {
    // The French-Japanese dictionary says which French words have `word` as their own everyday
    // equivalent ("livre" gives 本 early, "base" does not): those come first, the earlier it
    // stands there the better. Its list is ranked; the Japanese-French one is alphabetical.
    // Of two listed as early, the one whose English (French-English data) is the earlier of
    // EDICT's everyday glosses of `word` wins: 車 is "car" before "vehicle", so "voiture".
    constexpr qsizetype kNotListed = 1000;
    // The everyday glosses reduced to their core, best first: the index of a match serves as the
    // English rank below, so their order matters.
    QStringList glosses;
    for (const QString& gloss :
         everydayGlosses(dictionary_->japaneseEntries(word), word, readingOf(word))) {
        glosses.append(glossCore(gloss));
    }
    // place of `word`, place of the English, original place
    std::vector<std::tuple<qsizetype, qsizetype, qsizetype>> ranks;
    // For each French word: where its own Japanese list has `word`, the best place any of its
    // English equivalents reaches among the glosses, and where it stood before. The first two
    // become 1000 when nothing matches, which puts the word behind those that matched earlier than
    // that.
    for (qsizetype at = 0; at < french.size(); ++at) {
        const qsizetype place = dictionary_->frenchToJapanese(french[at]).indexOf(word);
        qsizetype english = kNotListed;
        for (const QString& equivalent : dictionary_->frenchToEnglish(french[at])) {
            if (const qsizetype gloss = glosses.indexOf(glossCore(equivalent)); gloss >= 0) {
                english = std::min(english, gloss);
            }
        }
        ranks.emplace_back(place < 0 ? kNotListed : place, english, at);
    }
    // Tuples compare from left to right, so a later number matters just when the ones before it
    // are equal: (0, 2, 1) comes before (0, 5, 0), and both before (1000, 0, 2), although the last
    // has the best English. The original place differs for each word, so no two tuples are equal.
    std::stable_sort(ranks.begin(), ranks.end());
    QStringList ordered;
    for (const auto& [place, english, at] : ranks) {
        ordered.append(french[at]);
    }
    return ordered;
}

QStringList OfflineAnswers::frenchGiving(const QString& word) const {
    // French words of the French-English dictionary before the others: "professeur" before the
    // loanword "sensei".
    QStringList known;
    QStringList others;
    // The conditional picks the list to append to. Both lists keep the order of the reverse
    // lookup, and joining them moves the words with an English entry to the front without dropping
    // any.
    for (const QString& french : dictionary_->frenchGiving(word)) {
        (dictionary_->frenchToEnglish(french).isEmpty() ? others : known).append(french);
    }
    return known + others;
}

QStringList OfflineAnswers::frenchThroughEnglish(const QString& word) const {
    QStringList english;
    for (const QString& gloss :
         everydayGlosses(dictionary_->japaneseEntries(word), word, readingOf(word))) {
        english.append(glossCore(gloss));
    }
    // Votes count alike here: if one gloss gave "chemin, route" and another "voie, chemin",
    // "chemin" would lead with two votes, and the others would follow in the order they were met.
    return mostShared(
        english, [this](const QString& one) { return dictionary_->englishToFrench(one); }, false);
}

// The routes run from the most direct to the least: the Japanese-French data, then French words
// whose Japanese equivalents include the text, then the English glosses. The first that gives
// anything ends the search, and the two indirect ones add a label that tells the reader where the
// words come from.
QString OfflineAnswers::japaneseToFrench(const QString& text) const {
    const QString line = oneLine(text);
    if (const QStringList whole = frenchOfWord(line); !whole.isEmpty()) {
        return whole.join(QStringLiteral(", "));
    }
    if (const QStringList reverse = frenchGiving(line); !reverse.isEmpty()) {
        return reverse.join(QStringLiteral(", ")) + kReverseLabel;
    }
    if (const QStringList bridged = frenchThroughEnglish(line); !bridged.isEmpty()) {
        return bridged.join(QStringLiteral(", ")) + kEnglishBridgeLabel;
    }
    // Each word goes through the same three routes in the same order but gives just its first
    // result, without the label of its route. value(0) on an empty list is an empty string, which
    // leaves the word bare.
    return glossJapanese(text, [this](const QString& word) {
        if (const QStringList french = frenchOfWord(word); !french.isEmpty()) {
            return french.front();
        }
        if (const QStringList reverse = frenchGiving(word); !reverse.isEmpty()) {
            return reverse.front();
        }
        return frenchThroughEnglish(word).value(0);
    });
}

QStringList OfflineAnswers::englishEquivalents(const QStringList& japanese,
                                               const QString& english) const {
    // Already cut to the number shown, while `japanese` still holds the phrase's full list. The
    // check for "at" below looks in the full list, so it can bring back a word that was cut here.
    QStringList ordered = orderEquivalents(japanese, english, lexicon(), kEquivalentsShown);
    // "look at": "at" only marks what the verb is aimed at, which a Japanese verb takes with を
    // or に, so the verb's own everyday equivalent where the dictionaries give it for the
    // phrase too (見る, not 眺める "gaze at").
    static const QRegularExpression verbAt(QStringLiteral(R"(^(\p{L}+) at$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = verbAt.match(english); match.hasMatch()) {
        const QString verb = QStringLiteral("to ") + match.captured(1).toLower();
        const QStringList own =
            orderEquivalents(dictionary_->englishToJapanese(verb), verb, lexicon(), 1);
        // The verb's own equivalent is used just when the dictionary lists it for the phrase too,
        // so no foreign word enters the list. It is removed before it is put in front, to avoid a
        // repeat. If it had been cut off above, the list now has seven words, and the last line
        // cuts it back to six.
        if (!own.isEmpty() && japanese.contains(own.front())) {
            ordered.removeAll(own.front());
            ordered.prepend(own.front());
            ordered = ordered.mid(0, kEquivalentsShown);
        }
    }
    return ordered;
}

// The ordering functions reach the dictionary through these two callbacks. Both hold `this`, so
// the returned object must not outlive this one.
Lexicon OfflineAnswers::lexicon() const {
    return {[this](const QString& word) { return dictionary_->japaneseEntries(word); },
            [this](const QString& word) { return dictionary_->wordFrequency(word); }};
}

QStringList OfflineAnswers::japaneseOfWord(const QString& word, bool french,
                                           bool* throughEnglish) const {
    QStringList forms = wordForms(word, french);
    // "studied": the past of a common verb before the adjective the participle is too
    // (わざとらしい).
    if (const QString base = !french && isEnglishPast(word) ? verbBaseOf(word) : QString();
        !base.isEmpty() && isCommonVerb(base)) {
        // Removed first and then put in front, so the base is looked up once and before the
        // others: for "studied", "study" is then tried ahead of "studied" itself.
        forms.removeAll(base);
        forms.prepend(base);
    }
    // The first form with an entry ends the search, and later forms are not merged in. A structure
    // word returns at once even when its list is empty, so it reaches neither the remaining forms
    // nor the way through English.
    for (const QString& form : forms) {
        const QStringList japanese =
            french ? dictionary_->frenchToJapanese(form) : dictionary_->englishToJapanese(form);
        if (isStructureWord(form)) {
            return japanese.mid(0, kEquivalentsShown);
        }
        if (japanese.isEmpty()) {
            continue;
        }
        return french ? frenchEquivalents(japanese, form) : englishEquivalents(japanese, form);
    }
    if (french) {
        // A second pass, made when no form has a direct French-Japanese entry. Bridging inside the
        // first loop would let an English detour for an early form win over a direct entry for a
        // later one.
        for (const QString& form : forms) {
            if (QStringList bridged = japaneseOfEnglish(dictionary_->frenchToEnglish(form));
                !bridged.isEmpty()) {
                // The pointer is optional, and the flag is set here but not cleared on the other
                // paths, so a caller that passes it has to start with false.
                if (throughEnglish != nullptr) {
                    *throughEnglish = true;
                }
                return bridged.mid(0, kEquivalentsShown);
            }
        }
    }
    return {};
}

QStringList OfflineAnswers::frenchEquivalents(const QStringList& japanese,
                                              const QString& french) const {
    // The French-Japanese lists are in no useful order: the everyday Japanese of the word's
    // English equivalents comes first ("chien": dog, 犬 before 戌). Only the order of the
    // data's own words is at stake, so a word one English equivalent lists first counts
    // more than one that two list third (merci: "thank you" ありがとう, ..., どうも; "thanks"
    // お礼, 感謝, どうも).
    QStringList ordered =
        agreeingFirst(orderEquivalents(japanese, std::nullopt, lexicon(), japanese.size()),
                      japaneseOfEnglish(dictionary_->frenchToEnglish(french), Votes::byPlace));
    // A phrase of several words is a set phrase: a set phrase or an interjection answers it
    // before a word of another kind (à bientôt: またね, not じゃあ "well then").
    if (french.contains(u' ')) {
        std::stable_partition(ordered.begin(), ordered.end(), [this](const QString& one) {
            const std::vector<EdictEntry> entries = dictionary_->japaneseEntries(one);
            return std::any_of(entries.begin(), entries.end(), [&one](const EdictEntry& entry) {
                // The word must be the entry's headword or reading, the entry must be marked
                // common, and its first sense must be tagged as an expression; a later sense of
                // that kind does not count. The partition is stable, so the order found above
                // holds within both groups.
                return (entry.headword == one || entry.reading == one) && entry.common &&
                       !entry.senses.empty() && isExpression(entry.senses.front().tags);
            });
        });
    }
    // Cut at the end because the ordering above ran over the full list: a word far down in the
    // French data can still be brought forward by the English equivalents or by being a set
    // phrase.
    return ordered.mid(0, kEquivalentsShown);
}

QStringList OfflineAnswers::japaneseOfEnglish(const QStringList& english, Votes votes) const {
    // Each equivalent is looked up as a phrase, so "the station" or "to go" can still be found
    // without its first word. Passing false for `french` also ends the recursion: the way through
    // English is open to French words alone, so an English lookup does not come back here.
    return mostShared(
        english, [this](const QString& one) { return japaneseOfPhrase(one, false); },
        votes == Votes::byPlace);
}

QStringList OfflineAnswers::japaneseOfPhrase(const QString& text, bool french,
                                             bool* throughEnglish) const {
    if (QStringList whole = japaneseOfWord(text, french, throughEnglish); !whole.isEmpty()) {
        return whole;
    }
    // "the station", "les enfants", "to go": the word without its article.
    static const QRegularExpression leading(
        QStringLiteral(R"(^(?:(?:the|a|an|to|le|la|les|un|une|des)\s+|[ld]['’]))"),
        QRegularExpression::CaseInsensitiveOption);
    // The words in the pattern need white space after them, so "together" does not lose its "to",
    // while "l'" and "d'" need none. Comparing with the original avoids a second, identical lookup
    // when nothing was removed, and a text that was nothing but "l'" is not looked up as an empty
    // word.
    if (QString bare = QString(text).remove(leading); bare != text && !bare.isEmpty()) {
        return japaneseOfWord(bare, french, throughEnglish);
    }
    return {};
}

// Gives `japanese` unchanged when the form is plain, when no entry matches, or when the class of
// the word does not allow the form. toJapanese depends on this: it recognises a verb by whether
// the progressive differs from the word passed in.
QString OfflineAnswers::shownAs(const QString& japanese, EnglishForm form) const {
    // The past of a verb by its conjugation class in EDICT: 行く -> 行った, 飲む -> 飲んだ.
    static const QHash<QString, QString> godan{{QStringLiteral("v5u"), QStringLiteral("った")},
                                               {QStringLiteral("v5t"), QStringLiteral("った")},
                                               {QStringLiteral("v5r"), QStringLiteral("った")},
                                               {QStringLiteral("v5k-s"), QStringLiteral("った")},
                                               {QStringLiteral("v5k"), QStringLiteral("いた")},
                                               {QStringLiteral("v5g"), QStringLiteral("いだ")},
                                               {QStringLiteral("v5s"), QStringLiteral("した")},
                                               {QStringLiteral("v5m"), QStringLiteral("んだ")},
                                               {QStringLiteral("v5b"), QStringLiteral("んだ")},
                                               {QStringLiteral("v5n"), QStringLiteral("んだ")},
                                               {QStringLiteral("v1"), QStringLiteral("た")}};
    if (form == EnglishForm::plain) {
        return japanese;
    }
    for (const EdictEntry& entry : dictionary_->japaneseEntries(japanese)) {
        // An entry counts when the word is its headword or its reading, and it needs at least one
        // sense, since the first one's tags are read below. The first entry that passes decides
        // the answer, even if its class offers no such form.
        if ((entry.headword != japanese && entry.reading != japanese) || entry.senses.empty()) {
            continue;
        }
        QString past;
        bool adjective = false;
        for (const QString& tag : entry.senses.front().tags) {
            for (const QString& code : tag.split(u',')) {
                if (const QString ending = godan.value(code); !ending.isEmpty()) {
                    // The last kana is replaced by the ending of the class: 飲む (v5m) gives 飲 + んだ,
                    // 食べる (v1) gives 食べ + た. The irregular 行く has a class of its own, which yields
                    // 行った where the ordinary class would yield 行いた.
                    past = japanese.chopped(1) + ending;
                } else if (code == u"vk" && japanese.endsWith(u"来る")) {
                    past = japanese.chopped(1) + QStringLiteral("た");  // 来た
                } else if (code == u"vs-i" && japanese.endsWith(u"する")) {
                    past = japanese.chopped(2) + QStringLiteral("した");
                } else if (code == u"vs" && past.isEmpty()) {
                    // Applies when no earlier code has given a past. する is not part of a word of
                    // this class, so nothing is cut off before した is added.
                    past = japanese + QStringLiteral("した");  // 料理 -> 料理した
                }
                adjective = adjective || code == u"adj-i" || code == u"adj-ix" || code == u"adj-na";
            }
        }
        switch (form) {
            case EnglishForm::past:
                return past.isEmpty() ? japanese : past;
            case EnglishForm::progressive:
            case EnglishForm::pastProgressive:
                // The te-form of the past with いる: 飲んだ -> 飲んでいる, 飲んでいた.
                return past.isEmpty()
                           ? japanese
                           : past.chopped(1) + (past.endsWith(u'だ') ? u'で' : u'て') +
                                 (form == EnglishForm::progressive ? QStringLiteral("いる")
                                                                   : QStringLiteral("いた"));
            case EnglishForm::comparative:
                return adjective ? QStringLiteral("より") + japanese : japanese;
            case EnglishForm::superlative:
                return adjective ? QStringLiteral("一番") + japanese : japanese;
            // Plain has returned at the top, so this case just completes the switch.
            case EnglishForm::plain:
                break;
        }
        return japanese;
    }
    return japanese;
}

OfflineAnswers::EnglishForm OfflineAnswers::englishFormOf(const QString& word) const {
    // The comparatives and superlatives that no ending rule covers are named first. The past comes
    // next and is judged without the dictionary; the -ing, -er and -est endings count just when
    // the word has no entry of its own.
    const QString lower = word.toLower();
    if (lower == u"better" || lower == u"worse") {
        return EnglishForm::comparative;
    }
    if (lower == u"best" || lower == u"worst") {
        return EnglishForm::superlative;
    }
    if (isEnglishPast(lower)) {
        return EnglishForm::past;
    }
    // An entry of its own ("morning", "teacher", "interest") is no inflection.
    const auto inflected = [&](const char* ending, qsizetype shortest) {
        // The minimum length keeps short words that merely end in these letters from being taken
        // for inflections: "sing" has four letters and needs five, "test" has four and needs six.
        return lower.size() >= shortest && lower.endsWith(QLatin1String(ending)) &&
               dictionary_->englishToJapanese(lower).isEmpty();
    };
    if (inflected("ing", 5)) {
        return EnglishForm::progressive;
    }
    if (inflected("er", 5)) {
        return EnglishForm::comparative;
    }
    if (inflected("est", 6)) {
        return EnglishForm::superlative;
    }
    return EnglishForm::plain;
}

bool OfflineAnswers::isInfinitiveMarker(const QString& word, const QString& next) const {
    // "to go": EDICT glosses verbs as "to ...", so a verb after "to" is a gloss of its own.
    return word.compare(QLatin1String("to"), Qt::CaseInsensitive) == 0 &&
           (next.compare(QLatin1String("be"), Qt::CaseInsensitive) == 0 ||
            !dictionary_->englishToJapanese(QStringLiteral("to ") + next).isEmpty());
}

QString OfflineAnswers::verbBaseOf(const QString& word) const {
    // Every form but the word itself, an irregular base first: "found" is "find", though "to
    // found" is a verb too.
    QStringList forms = wordForms(word, false);
    // The word is removed in lower case and as it was written, because wordForms starts from the
    // written spelling: "Found" has to go just as "found" does.
    forms.removeAll(word.toLower());
    forms.removeAll(word);
    // The question is whether "to" plus the form has an entry, so a stem counts as a base just
    // when the dictionary knows it as a verb. For "studied" the first candidate is "study", tried
    // as "to study". Without any match the result is empty, which callers take as "not a verb
    // form".
    for (const QString& form : std::as_const(forms)) {
        if (!dictionary_->englishToJapanese(QStringLiteral("to ") + form).isEmpty()) {
            return form;
        }
    }
    return {};
}

// Judges an English verb by its best Japanese equivalent: the verb is common when any entry found
// for that word is marked so. A verb with no equivalent is not common.
bool OfflineAnswers::isCommonVerb(const QString& base) const {
    const QString verb = QStringLiteral("to ") + base;
    const QStringList first =
        orderEquivalents(dictionary_->englishToJapanese(verb), verb, lexicon(), 1);
    if (first.isEmpty()) {
        return false;
    }
    const std::vector<EdictEntry> entries = dictionary_->japaneseEntries(first.front());
    return std::any_of(entries.begin(), entries.end(),
                       [](const EdictEntry& entry) { return entry.common; });
}

QStringList OfflineAnswers::japaneseOfRun(const QString& run, const QString& firstWord,
                                          bool french) const {
    // "looking for", "took off": the phrase of the first word's base form.
    const QString rest = run.mid(firstWord.size());
    QStringList forms = wordForms(firstWord, french);
    forms.move(0, forms.size() - 1);  // the base form's phrase before the inflected one's
    // A comparison is no form of the phrase: "best day" is not "good day".
    if (!french && (englishFormOf(firstWord) == EnglishForm::comparative ||
                    englishFormOf(firstWord) == EnglishForm::superlative)) {
        forms = QStringList{firstWord};
    }
    for (const QString& form : forms) {
        const QString phrase = form + rest;
        const QStringList japanese =
            french ? dictionary_->frenchToJapanese(phrase) : dictionary_->englishToJapanese(phrase);
        if (!japanese.isEmpty()) {
            return french ? frenchEquivalents(japanese, phrase)
                          : englishEquivalents(japanese, phrase);
        }
    }
    // A French phrase the French-Japanese data lacks, through its English ("tout de suite":
    // "at once", "immediately").
    return french ? japaneseOfEnglish(dictionary_->frenchToEnglish(run)).mid(0, kEquivalentsShown)
                  : QStringList{};
}

QString OfflineAnswers::toJapanese(const QString& text, bool french) const {
    bool throughEnglish = false;
    if (const QStringList whole = japaneseOfPhrase(oneLine(text), french, &throughEnglish);
        !whole.isEmpty()) {
        return whole.join(u'、') + (throughEnglish ? kEnglishBridgeLabel : QString());
    }
    static const QRegularExpression wordPattern(QStringLiteral(R"(\p{L}[\p{L}\p{M}\d'’-]*)"));
    QStringList lines;
    for (const QString& line : oneLine(text).split(u'\n')) {
        std::vector<QRegularExpressionMatch> words;
        for (const QRegularExpressionMatch& match : wordPattern.globalMatch(line)) {
            words.push_back(match);
        }
        GlossLine gloss;
        qsizetype copiedUpTo = 0;
        for (std::size_t at = 0; at < words.size();) {
            // The longest run of words that is an entry wins: "good morning", "look for".
            std::size_t length = std::min<std::size_t>(kLongestPhrase, words.size() - at);
            QStringList japanese;
            for (; length > 1; --length) {
                const qsizetype start = words[at].capturedStart();
                const QString run = line.mid(start, words[at + length - 1].capturedEnd() - start);
                // Articles, the copula and "to" neither begin nor end a phrase ("go to").
                if (isBareWord(words[at].captured(), french) ||
                    isBareWord(words[at + length - 1].captured(), french) ||
                    run.contains(QRegularExpression(QStringLiteral(R"([^\p{L}\p{M}\d'’ -])")))) {
                    continue;
                }
                japanese = japaneseOfRun(run, words[at].captured(), french);
                if (!japanese.isEmpty()) {
                    break;
                }
            }
            const QRegularExpressionMatch& first = words[at];
            const QRegularExpressionMatch& last = words[at + length - 1];
            gloss.addPunctuation(line.mid(copiedUpTo, first.capturedStart() - copiedUpTo));
            const QString surface =
                line.mid(first.capturedStart(), last.capturedEnd() - first.capturedStart());
            if (length == 1) {
                // "to" before a verb has no equivalent; before anything else it is a
                // preposition ("to the park").
                const bool bare =
                    french ? isBareWord(surface, true)
                           : (isBareWord(surface, false) && surface.toLower() != u"to") ||
                                 isInfinitiveMarker(surface, at + 1 < words.size()
                                                                 ? words[at + 1].captured()
                                                                 : QString());
                // After a subject or an auxiliary an irregular verb's form is the verb: "il a
                // fait" is faire, not the noun "fait".
                const QString infinitive =
                    french && at > 0 && isFrenchVerbContext(elided(words[at - 1].captured()))
                        ? frenchInfinitive(elided(surface))
                        : QString();
                japanese =
                    bare ? QStringList{}
                         : japaneseOfWord(infinitive.isEmpty() ? surface : infinitive, french);
            }
            EnglishForm form = french ? EnglishForm::plain : englishFormOf(first.captured());
            // "is eating": the verb, though "eating" is an entry of its own (食); "was
            // eating": its past.
            if (!french && at > 0 && isFormOfBe(words[at - 1].captured()) &&
                first.captured().endsWith(QLatin1String("ing"), Qt::CaseInsensitive)) {
                const QString verb = length == 1 ? verbBaseOf(surface) : QString();
                if (!verb.isEmpty()) {
                    // The everyday verb among the equivalents ("cook": 料理する, not 料理人).
                    japanese = japaneseOfWord(verb, false);
                    const auto isVerb = [this](const QString& word) {
                        return shownAs(word, EnglishForm::progressive) != word;
                    };
                    if (const auto found = std::find_if(japanese.begin(), japanese.end(), isVerb);
                        found != japanese.end()) {
                        japanese.move(found - japanese.begin(), 0);
                    }
                }
                if (length > 1 || !verb.isEmpty()) {
                    const QString be = words[at - 1].captured().toLower();
                    form = be == u"was" || be == u"were" ? EnglishForm::pastProgressive
                                                         : EnglishForm::progressive;
                }
            }
            QString shown = japanese.value(0);
            // "went", "came home", "eating", "bigger": the form EDICT's classes give.
            if (!shown.isEmpty()) {
                shown = shownAs(shown, form);
            }
            gloss.addWord(surface, shown);
            copiedUpTo = last.capturedEnd();
            at += length;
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
    return entries_.answer(dictionary_->generation(), {}, word,
                           [&] { return dictionaryEntryOf(word); });
}

std::optional<DictionaryEntry> OfflineAnswers::dictionaryEntryOf(const QString& word) const {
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
        } else if (!oneWord) {
            return sentenceEntry(key, morphemes);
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

std::optional<DictionaryEntry> OfflineAnswers::sentenceEntry(
    const QString& text, const std::vector<Morpheme>& morphemes) const {
    QStringList rows;
    QStringList seen;
    for (const Morpheme& morpheme : morphemes) {
        if (!morpheme.contentWord || seen.contains(morpheme.baseForm)) {
            continue;
        }
        seen.append(morpheme.baseForm);
        const std::vector<EdictEntry> entries = dictionary_->japaneseEntries(morpheme.baseForm);
        if (entries.empty()) {
            continue;
        }
        const QStringList glosses = everydayGlosses(entries, morpheme.baseForm, morpheme.reading);
        rows.append(link(morpheme.baseForm) + QStringLiteral("：") +
                    escapeHtml(glosses.mid(0, 3).join(QStringLiteral("; "))));
    }
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    const QString cell = QStringLiteral("文中の語：<br>") + rows.join(QStringLiteral("<br>")) +
                         QStringLiteral("<br><small>出典：%1</small>").arg(kEdictCredit);
    return DictionaryEntry{escapeHtml(text), {}, QStringLiteral("EDICT"), {cell}};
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
    return identifications_.answer(dictionary_->generation(), {}, text,
                                   [&] { return identified(text); });
}

QByteArray OfflineAnswers::identified(const QString& text) const {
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
