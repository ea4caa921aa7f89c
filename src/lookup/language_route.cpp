/*
 * Asks the language identification service which language a text is in and shows the answer under
 * its Japanese name. runLanguageRoute sends the request and passes the response text to
 * languageNameFromAnswer, which finds the value by plain string search instead of a JSON parser.
 * The name found there is trimmed, then looked up in the table. The output pane is written only
 * when the send succeeds and a text to show comes back.
 */
#include "lookup/language_route.h"

#include <QStringView>
#include <array>
#include <utility>

#include "lookup/url_encode.h"

namespace mirulex::lookup {

namespace {

using LanguageRow = std::pair<QStringView, QStringView>;

// Searched in this order; the first row whose English name matches wins.
constexpr std::array<LanguageRow, 47> kLanguageTable{{
    {u"albanian", u"アルバニア語"},
    {u"arabic", u"アラビア語"},
    {u"basque", u"バスク語"},
    {u"breton", u"ブルトン語"},
    {u"bulgarian", u"ブルガリア語"},
    {u"catalan", u"カタロニア語"},
    {u"chinese", u"中国語"},
    {u"croatian", u"クロアチア語"},
    {u"czech", u"チェコ語"},
    {u"danish", u"デンマーク語"},
    {u"dutch", u"オランダ語"},
    {u"english", u"英語"},
    {u"esperanto", u"エスペラント語"},
    {u"estonian", u"エストニア語"},
    {u"finnish", u"フィンランド語"},
    {u"french", u"フランス語"},
    {u"georgian", u"グルジア語"},
    {u"german", u"ドイツ語"},
    {u"greek", u"ギリシャ語"},
    {u"hebrew", u"ヘブライ語"},
    {u"hungarian", u"ハンガリー語"},
    {u"icelandic", u"アイスランド語"},
    {u"indonesian", u"インドネシア語"},
    {u"irish", u"アイルランド語"},
    {u"italian", u"イタリア語"},
    {u"japanese", u"日本語"},
    {u"korean", u"韓国語"},
    {u"latin", u"ラテン語"},
    {u"latvian", u"ラトビア語"},
    {u"lithuanian", u"リトアニア語"},
    {u"malay", u"マレー語"},
    {u"maltese", u"マルタ語"},
    {u"norwegian", u"ノルウェー語"},
    {u"polish", u"ポーランド語"},
    {u"portuguese", u"ポルトガル語"},
    {u"romanian", u"ルーマニア語"},
    {u"russian", u"ロシア語"},
    {u"slovakian", u"スロバキア語"},
    {u"slovenian", u"スロベニア語"},
    {u"spanish", u"スペイン語"},
    {u"swahili", u"スワヒリ語"},
    {u"swedish", u"スウェーデン語"},
    {u"thai", u"タイ語"},
    {u"turkish", u"トルコ語"},
    {u"ukrainian", u"ウクライナ語"},
    {u"vietnamese", u"ベトナム語"},
    {u"welsh", u"ウェルシュ語"},
}};

const QString kFullNameField = QStringLiteral("full-name");
// "full-name" and the quote, colon and quote that open its value.
constexpr qsizetype kValueOffset = 12;

// Only spaces are trimmed; other white space belongs to the name.
QString trimSpaces(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The begin < end test stops at the end of a text made only of spaces; the second loop then
    // has nothing to do and the result is empty.
    while (begin < end && text[begin] == QLatin1Char(' ')) {
        ++begin;
    }
    while (end > begin && text[end - 1] == QLatin1Char(' ')) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// Lower-cases the name because the table's keys are lower case and are compared whole: "German"
// becomes "german" and yields ドイツ語. A name without a row comes back in its original spelling, not
// lower-cased.
QString shownLanguageName(const QString& name) {
    const QString lower = name.toLower();
    for (const auto& [english, shown] : kLanguageTable) {
        if (lower == english) {
            return shown.toString();
        }
    }
    return name;
}

}  // namespace

std::optional<QString> languageNameFromAnswer(const QString& answer) {
    const qsizetype field = answer.indexOf(kFullNameField);
    if (field < 0) {
        return kLanguageIdentificationFailure;
    }
    // The fixed offset needs a compact answer, without spaces around the colon. In
    // {"full-name":"German"} the field is found at 2, so the value starts at 14 and reads
    // German"}; its first quote is at 6, which leaves German.
    const QString value = answer.mid(field + kValueOffset);
    const qsizetype closingQuote = value.indexOf(QLatin1Char('"'));
    if (closingQuote < 0) {
        return std::nullopt;
    }
    return shownLanguageName(trimSpaces(value.left(closingQuote)));
}

void runLanguageRoute(LookupHost& host, HttpRequest& request, const QString& text) {
    request.Open(QStringLiteral("GET"),
                 host.services().languageIdentification + QStringLiteral("/identify.json?string=") +
                     fUrlEncode(text),
                 false);
    // A failed send leaves the output pane alone; sTranslate checks the request for a time-out
    // once the route has returned.
    if (!request.send()) {
        return;
    }
    if (const auto name = languageNameFromAnswer(request.responseText())) {
        host.setOutputText(*name);
    }
}

}  // namespace mirulex::lookup
