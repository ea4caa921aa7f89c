/*
 * Checks the text conversions of a lookup: percent encoding for queries and form fields, text
 * extraction from an HTML page, UTF-8 decoding, clean-up of scraped results, and the code page 932
 * conversion with the byte counts and Japanese test that go with it. Apart from the round trip,
 * the tests walk a table of inputs and expected outputs and trace the current row, so a failure
 * names its data. Texts are UTF-16 views with an explicit length, which lets rows hold NULs and
 * lone surrogates. The round trip feeds the encoder's output to the decoder to show that the two
 * agree.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "lookup/ansi_code_page.h"
#include "lookup/html_text.h"
#include "lookup/url_encode.h"

namespace mirulex {
namespace {

using namespace std::string_view_literals;

// The length is passed along, so an embedded NUL does not cut the text, and the cast works because
// a QChar holds one UTF-16 code unit. The string copies the units and keeps lone surrogates as
// they are.
QString qs(const std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// Two hex digits make one byte, so "c3a9" gives C3 A9, and an empty string gives an empty array.
QByteArray hexBytes(const char* hex) {
    return QByteArray::fromHex(hex);
}

// --- fUrlEncode ----------------------------------------------------------------------------

struct UrlEncodeCase {
    std::u16string_view text;
    const char* encoded;
};

TEST(UrlEncode, EncodesEachCharacterByItsClass) {
    // The last rows sit on the edges of the UTF-8 lengths: U+0080 and U+07FF are the first and
    // last two-byte characters, U+0800 and U+FFFF the first and last three-byte ones. For é,
    // U+00E9, the top bits give C0 + 3 = C3 and the low six give 80 + 29 = A9 in hex.
    const UrlEncodeCase cases[] = {
        {u""sv, ""},
        {u" "sv, "+"},
        {u"a b"sv, "a+b"},
        {u"%"sv, "%25"},
        {u"+"sv, "%2B"},
        {u"~"sv, "%7E"},
        {u"\r\n"sv, "%0D%0A"},
        {u"\x01"sv, "%01"},
        {u"/?&="sv, "%2F%3F%26%3D"},
        {u"@*-._AZaz09"sv, "@*-._AZaz09"},
        {u"v1.2.3"sv, "v1.2.3"},
        {u"\u0080"sv, "%C2%80"},
        {u"é"sv, "%C3%A9"},
        {u"\u07FF"sv, "%DF%BF"},
        {u"\u0800"sv, "%E0%A0%80"},
        {u"日"sv, "%E6%97%A5"},
        {u"\uFFFF"sv, "%EF%BF%BF"},
    };
    for (const auto& [text, encoded] : cases) {
        SCOPED_TRACE(qs(text).toStdString());
        EXPECT_EQ(fUrlEncode(text).toStdString(), encoded);
    }
}

TEST(UrlEncode, SurrogatePairBecomesOneFourByteSequenceAndLoneSurrogatesStandAlone) {
    // The pair D83D DE00 is joined before encoding: 10000 + (3D << 10) + 200 = 1F600 in hex, hence
    // four bytes. In the last row the first D83D is followed by another high half, so it is
    // written alone as three bytes and the second one still finds its partner.
    const UrlEncodeCase cases[] = {
        {u"𠮷"sv, "%F0%A0%AE%B7"},
        {u"😀"sv, "%F0%9F%98%80"},
        {u"𠮷田 様"sv, "%F0%A0%AE%B7%E7%94%B0+%E6%A7%98"},
        {u"\xD800"sv, "%ED%A0%80"},
        {u"\xDC00"sv, "%ED%B0%80"},
        {u"\xD800 a"sv, "%ED%A0%80+a"},
        // A low half before a high half is no pair.
        {u"\xDC00\xD800"sv, "%ED%B0%80%ED%A0%80"},
        {u"\xD83D\xD83D\xDE00"sv, "%ED%A0%BD%F0%9F%98%80"},
    };
    for (const auto& [text, encoded] : cases) {
        // The encoded form is plain ASCII, so it can label a row whose text has a lone surrogate
        // and thus no valid UTF-8 form.
        SCOPED_TRACE(encoded);
        EXPECT_EQ(fUrlEncode(text).toStdString(), encoded);
    }
}

// A form field as a browser posts it: what differs from a query value.
TEST(FormFieldEncode, EncodesAsABrowsersFormDoes) {
    // Unlike fUrlEncode, this escapes "@", turns a lone CR or LF into CR LF, and replaces a lone
    // surrogate with U+FFFD (EF BF BD). The run \r\r\n counts as two breaks, a lone CR and then a
    // CR LF. The last text is split into two literals because the hex escape would otherwise take
    // the "a" as a further digit.
    const UrlEncodeCase cases[] = {
        {u"a b+c"sv, "a+b%2Bc"},
        {u"@*-._AZaz09~"sv, "%40*-._AZaz09%7E"},
        {u"a\r\nb\nc\rd\r\r\ne"sv, "a%0D%0Ab%0D%0Ac%0D%0Ad%0D%0A%0D%0Ae"},
        {u"&=%"sv, "%26%3D%25"},
        {u"日😀"sv, "%E6%97%A5%F0%9F%98%80"},
        {u"\xD800"
         u"a\xDC00"sv,
         "%EF%BF%BDa%EF%BF%BD"},
    };
    for (const auto& [text, encoded] : cases) {
        SCOPED_TRACE(encoded);
        EXPECT_EQ(formFieldEncode(text).toStdString(), encoded);
    }
}

// --- elementTextById -----------------------------------------------------------------------

TEST(ElementTextById, TakesTheTextOfTheElementWithThatIdAndDecodesIt) {
    // An empty text means the element was found but holds nothing, while nullopt means no closed
    // element has that id. The match is on a whole attribute: data-id, name, a longer id value or
    // an id quoted inside a title do not count. References that name no usable character stay as
    // written, such as &#1114112;, which is 110000 in hex and one past the last code point.
    const struct {
        std::u16string_view page;
        std::optional<std::u16string_view> text;
    } cases[] = {
        {u"<div id=\"after\" class=\"r\">a &amp; b &lt;i&gt; &quot;c&#39;s&#x27; &#26085;</div>"sv,
         u"a & b <i> \"c's' 日"sv},
        {u"<div id='after'>x\r\ny\rz\n</div>"sv, u"x\ny\nz\n"sv},
        {u"<p data-id=\"after\">no</p><div\nid=\"after\">yes</div>"sv, u"yes"sv},
        {u"<textarea name=\"after\">no</textarea>"sv, std::nullopt},
        {u"<p title='id=\"after\"'>no</p>"sv, std::nullopt},
        {u"<div id=\"after\"></div>"sv, u""sv},
        {u"<div id=\"after\">cut off"sv, std::nullopt},
        {u"<div id=\"afterwards\">no</div>"sv, std::nullopt},
        {u"<div id=\"after\">&unknown; &#0; &#xD800; &#1114112; & &amp</div>"sv,
         u"&unknown; &#0; &#xD800; &#1114112; & &amp"sv},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qs(c.page).toStdString());
        const std::optional<QString> text = elementTextById(qs(c.page), u"after");
        // This must be an ASSERT: it leaves the test on a mismatch, so the expected text below is
        // read only when it exists.
        ASSERT_EQ(text.has_value(), c.text.has_value());
        if (text) {
            EXPECT_EQ(text->toStdU16String(), *c.text);
        }
    }
}

// --- fUTF8ToString -------------------------------------------------------------------------

struct Utf8Case {
    const char* hex;
    std::u16string_view text;
};

void expectDecodes(const Utf8Case& c) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(fUTF8ToString(hexBytes(c.hex)).toStdU16String(), c.text);
}

TEST(Utf8ToString, DecodesOneToThreeByteSequencesAndSkipsTheRest) {
    // A byte that starts no valid sequence is dropped alone and decoding resumes at the next one,
    // so C2 41 still yields "A", and so does E3 81 41. The "\0" rows expect a text of length one,
    // not an empty text.
    const Utf8Case cases[] = {
        {"", u""sv},
        {"41", u"A"sv},
        {"00", u"\0"sv},
        {"7f", u"\x7F"sv},
        {"c3a9", u"é"sv},
        {"e38182", u"あ"sv},
        {"e381", u""sv},
        {"41ff42", u"AB"sv},
        {"c2", u""sv},
        {"c241", u"A"sv},
        {"c080", u""sv},
        {"80bf", u""sv},
        {"e38141", u"A"sv},
        // No overlong or surrogate check in the three-byte form.
        {"e08080", u"\0"sv},
        {"eda080", u"\xD800"sv},
    };
    for (const auto& c : cases) {
        expectDecodes(c);
    }
}

TEST(Utf8ToString, FourByteSequenceBecomesSurrogatePair) {
    // F0 90 80 80 and F4 8F BF BF are the first and last code points that need a pair, and F4 90
    // 80 80 is the first value beyond them. In the last row three bytes are skipped before 41 is
    // read as "A".
    const Utf8Case cases[] = {
        {"f09f9880", u"😀"sv},
        {"f0a0aeb7e794b0", u"𠮷田"sv},
        {"f0908080", u"\U00010000"sv},
        {"f48fbfbf", u"\U0010FFFF"sv},
        // Out of range, overlong, cut short or with a bad continuation: each byte is skipped.
        {"f4908080", u""sv},
        {"f0808080", u""sv},
        {"f5808080", u""sv},
        {"f09f98", u""sv},
        {"f09f9841", u"A"sv},
    };
    for (const auto& c : cases) {
        expectDecodes(c);
    }
}

TEST(Utf8ToString, DecodesWhatUrlEncodeWrites) {
    for (const auto text : {u"日本語 and English, 😀 𠮷田 ～é"sv, u"\xD800 lone"sv}) {
        const QString encoded = fUrlEncode(text);
        // Percent decoding leaves "+" alone, so it becomes a space first. In the other order, a
        // "+" decoded from %2B would also turn into a space.
        const QByteArray bytes =
            QByteArray::fromPercentEncoding(encoded.toLatin1().replace('+', ' '));
        EXPECT_EQ(fUTF8ToString(bytes).toStdU16String(), text);
    }
}

// --- fUnescapeResult -----------------------------------------------------------------------

TEST(UnescapeResult, ReplacesTheFewEscapesInOrder) {
    // A coded line feed becomes a line break only right after "。" and is dropped elsewhere, so of
    // two in a row only the first survives. The break case has to be handled before the dropping,
    // or it would find nothing left to replace. Tags and entities are matched whole and with their
    // case.
    const struct {
        std::u16string_view scraped;
        std::u16string_view cleaned;
    } cases[] = {
        {u"a&lt;br&gt;b"sv, u"a\r\nb"sv},
        {u"&amp;quot;x&amp;quot;"sv, u"\"x\""sv},
        {u"it&amp;#39;s"sv, u"it's"sv},
        {u"です。&#010;次"sv, u"です。\r\n次"sv},
        {u"a&#010;b"sv, u"ab"sv},
        {u"。&#010;&#010;"sv, u"。\r\n"sv},
        {u"&lt; &gt; &amp; &quot;"sv, u"&lt; &gt; &amp; &quot;"sv},
        {u"&LT;BR&GT;"sv, u"&LT;BR&GT;"sv},
        {u""sv, u""sv},
    };
    for (const auto& [scraped, cleaned] : cases) {
        SCOPED_TRACE(qs(scraped).toStdString());
        EXPECT_EQ(fUnescapeResult(qs(scraped)).toStdU16String(), cleaned);
    }
}

// --- code page 932 -------------------------------------------------------------------------

TEST(AnsiCodePage, ConvertsToCodePage932WithOneQuestionMarkPerMissingCharacter) {
    // Each UTF-16 code unit that the code page lacks becomes one 3F, so an emoji, being a
    // surrogate pair, gives two. The expected digits are lower case because toHex writes them that
    // way.
    const struct {
        std::u16string_view text;
        const char* hex;
    } cases[] = {
        {u""sv, ""},
        {u"abc"sv, "616263"},
        {u"日本"sv, "93fa967b"},
        {u"ｶ"sv, "b6"},
        {u"한"sv, "3f"},
        {u"é"sv, "3f"},
        {u"a😀b"sv, "613f3f62"},
        {u"a\xD800 b"sv, "613f2062"},
        {u"\xDC00\xD800"sv, "3f3f"},
        // The table maps ～ but has no ¥ or ‾: only the byte counts matter here.
        {u"～"sv, "8160"},
        {u"¥‾"sv, "3f3f"},
        // Invisible format characters are characters the code page lacks, not nothing.
        {u"a\u200B\u200C\u200D\u200E\u200Fb"sv, "613f3f3f3f3f62"},
        {u"\u202A\u202B\u202C\u202D\u202E"sv, "3f3f3f3f3f"},
        {u"\uFEFF\u00AD\uFE0F"sv, "3f3f3f"},
    };
    for (const auto& [text, hex] : cases) {
        SCOPED_TRACE(hex);
        EXPECT_EQ(toAnsiCodePage(text).toHex(), QByteArray(hex));
    }
}

// Mixed text adds up per character: 日本語abc is 3 * 2 + 3 = 9 bytes. A missing character counts as
// its one-byte replacement, so 한국어 is 3.
TEST(AnsiByteLen, CountsBytesInCodePage932) {
    const struct {
        std::u16string_view text;
        int bytes;
    } cases[] = {
        {u""sv, 0},       {u"abc"sv, 3}, {u"日本"sv, 4},   {u"日本語abc"sv, 9},
        {u"한국어"sv, 3}, {u"😀"sv, 2},   {u"😀😀"sv, 4},     {u"é"sv, 1},
        {u"ｶﾞ"sv, 2},     {u"ガ"sv, 2},  {u"\xD800"sv, 1}, {u"hello\u200F"sv, 6},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(qs(text).toStdString());
        EXPECT_EQ(fAnsiByteLen(text), bytes);
    }
}

// Two-byte characters alone do not make a text Japanese, as the full-width Latin row shows. In ｶﾞｷ
// the first two units fold into one two-byte letter and ｷ counts as two bytes as well, so four
// bytes stand against three units and the text reads as Japanese.
TEST(IsJapanese, CountsKanaKanjiAndJapanesePunctuationOnly) {
    const struct {
        std::u16string_view text;
        bool japanese;
    } cases[] = {
        {u""sv, false},
        {u"hello"sv, false},
        {u"ｈｅｌｌｏ　ｗｏｒｌｄ！"sv, false},
        {u"\u3000"sv, false},
        {u"한국어"sv, false},
        {u"café"sv, false},
        {u"日本"sv, true},
        {u"ひらがな"sv, true},
        {u"カタカナ"sv, true},
        {u"ｶﾀｶﾅ"sv, true},
        {u"。"sv, true},
        {u"ｰ"sv, true},
        {u"Hello、world"sv, true},
        // Their hiragana forms are missing from the code page, so they must stay katakana.
        {u"ヴ"sv, true},
        {u"ヵヶ"sv, true},
        {u"ヽヾ"sv, true},
        // A combining mark folds two code units into one two-byte letter: the count matches
        // the length, so a lone voiced half-width letter does not read as Japanese.
        {u"ｶﾞ"sv, false},
        {u"ﾊﾟ"sv, false},
        {u"ｳﾞ"sv, false},
        {u"ｶﾞｷ"sv, true},
        // Marks that do not combine stay marks of their own.
        {u"ｱﾞ"sv, true},
        {u"ｶﾟ"sv, true},
        {u"ﾞ"sv, true},
        // Each half of a supplementary character is one "?", as many bytes as code units.
        {u"😀"sv, false},
        {u"hello 😀"sv, false},
        {u"𠮷"sv, false},
        {u"hello\u200F"sv, false},
        {u"\uFEFFhello"sv, false},
    };
    for (const auto& [text, japanese] : cases) {
        SCOPED_TRACE(qs(text).toStdString());
        EXPECT_EQ(fIsJapanese(text), japanese);
    }
}

}  // namespace
}  // namespace mirulex
