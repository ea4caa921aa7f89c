/*
 * Converts text on its way to and from the translation pages. Both encoders share one loop and
 * differ by Flavour in how they treat "@", line breaks and lone surrogates. In the other
 * direction, fUTF8ToString turns a response body into UTF-16 without ever failing, and
 * fUnescapeResult then cleans the piece cut out of the page.
 */
#include "lookup/url_encode.h"

#include <array>
#include <cstdint>
#include <utility>

namespace mirulex {

namespace {

// ASCII only, unlike QChar::isLetterOrNumber, which would let kana through unescaped.
bool isLetterOrDigit(const char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Expects a value up to 0xFF: 0xE3 gives "%E3".
void appendEscape(QString& out, const std::uint32_t byte) {
    constexpr std::array<char16_t, 16> kHexDigits = {u'0', u'1', u'2', u'3', u'4', u'5',
                                                     u'6', u'7', u'8', u'9', u'A', u'B',
                                                     u'C', u'D', u'E', u'F'};
    out.append(u'%');
    out.append(QChar(kHexDigits.at((byte >> 4U) & 0x0FU)));
    out.append(QChar(kHexDigits.at(byte & 0x0FU)));
}

// Writes one code point (a lone surrogate included) as its UTF-8 bytes.
void appendUtf8Escapes(QString& out, const std::uint32_t cp) {
    // There is no one-byte form, as encode handles ASCII before it calls this. U+3042 takes the
    // three-byte branch and gives "%E3%81%82".
    if (cp < 0x800U) {
        appendEscape(out, 0xC0U | (cp >> 6U));
        appendEscape(out, 0x80U | (cp & 0x3FU));
    } else if (cp < 0x10000U) {
        appendEscape(out, 0xE0U | (cp >> 12U));
        appendEscape(out, 0x80U | ((cp >> 6U) & 0x3FU));
        appendEscape(out, 0x80U | (cp & 0x3FU));
    } else {
        appendEscape(out, 0xF0U | (cp >> 18U));
        appendEscape(out, 0x80U | ((cp >> 12U) & 0x3FU));
        appendEscape(out, 0x80U | ((cp >> 6U) & 0x3FU));
        appendEscape(out, 0x80U | (cp & 0x3FU));
    }
}

// True for 0x80 to 0xBF, the bytes that can only follow a lead byte.
bool isContinuation(const std::uint8_t byte) {
    return (byte & 0xC0U) == 0x80U;
}

// A query value as the lookups put it in an address, or a form field as a browser sends it.
enum class Flavour { query, form };

QString encode(const QStringView text, const Flavour flavour) {
    const bool form = flavour == Flavour::form;
    QString out;
    // Three characters cover an escaped ASCII character; a kana needs nine, and the string then
    // grows by itself.
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A lone CR, a lone LF and a CR LF pair each give one "%0D%0A"; the LF of a pair is
        // skipped so that it isn't counted twice. In a query a line feed is escaped below as plain
        // "%0A".
        if (form && (c == u'\r' || c == u'\n')) {
            out.append(QStringLiteral("%0D%0A"));
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
        } else if (c == u' ') {
            out.append(u'+');
        } else if (isLetterOrDigit(c) || c == u'*' || c == u'-' || c == u'.' || c == u'_' ||
                   (!form && c == u'@')) {
            out.append(QChar(c));
        } else if (c < 0x80U) {
            // Takes in "&", "=", "%" and "+", which would otherwise end the value or be read as an
            // escape or a space.
            appendEscape(out, c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   text[i + 1].isLowSurrogate()) {
            appendUtf8Escapes(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            // The low surrogate went into the same code point.
            ++i;
        } else {
            // A browser sends a lone surrogate as U+FFFD.
            appendUtf8Escapes(out, form && QChar::isSurrogate(c) ? 0xFFFDU : c);
        }
    }
    return out;
}

}  // namespace

QString fUrlEncode(const QStringView text) {
    return encode(text, Flavour::query);
}

QString formFieldEncode(const QStringView text) {
    return encode(text, Flavour::form);
}

// A byte order mark is kept: EF BB BF becomes U+FEFF.
QString fUTF8ToString(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto byteAt = [&bytes](const qsizetype i) { return static_cast<std::uint8_t>(bytes[i]); };
    const auto continues = [&](const qsizetype from, const qsizetype count) {
        // The length check comes first, so a sequence cut off at the end of the body is never read
        // past it.
        if (from + count > bytes.size()) {
            return false;
        }
        for (qsizetype k = from; k < from + count; ++k) {
            if (!isContinuation(byteAt(k))) {
                return false;
            }
        }
        return true;
    };

    qsizetype i = 0;
    while (i < bytes.size()) {
        const std::uint32_t b0 = byteAt(i);
        if (b0 < 0x80U) {
            // Pages are mostly markup: a run of ASCII goes in at once.
            qsizetype end = i + 1;
            while (end < bytes.size() && byteAt(end) < 0x80U) {
                ++end;
            }
            out.append(QLatin1StringView(bytes.constData() + i, end - i));
            i = end;
        } else if (b0 >= 0xC2U && b0 <= 0xDFU && continues(i + 1, 1)) {
            // C3 A9 gives U+00E9. Lead bytes C0 and C1 are left out, as they could only begin
            // overlong forms of ASCII.
            out.append(
                QChar(static_cast<char16_t>(((b0 & 0x1FU) << 6U) | (byteAt(i + 1) & 0x3FU))));
            i += 2;
        } else if (b0 >= 0xE0U && b0 <= 0xEFU && continues(i + 1, 2)) {
            // Overlong forms and surrogate values pass unchecked (ED A0 80 gives a lone U+D800).
            out.append(QChar(static_cast<char16_t>(((b0 & 0x0FU) << 12U) |
                                                   ((byteAt(i + 1) & 0x3FU) << 6U) |
                                                   (byteAt(i + 2) & 0x3FU))));
            i += 3;
        } else if (b0 >= 0xF0U && b0 <= 0xF4U && continues(i + 1, 3)) {
            const char32_t cp = ((b0 & 0x07U) << 18U) | ((byteAt(i + 1) & 0x3FU) << 12U) |
                                ((byteAt(i + 2) & 0x3FU) << 6U) | (byteAt(i + 3) & 0x3FU);
            // F0 80 80 80 would give 0 and F4 90 80 80 would give 0x110000. Neither passes: the
            // lead byte is dropped here and the three after it one by one below.
            if (cp >= 0x10000U && cp <= 0x10FFFFU) {
                out.append(QChar(QChar::highSurrogate(cp)));
                out.append(QChar(QChar::lowSurrogate(cp)));
                i += 4;
            } else {
                i += 1;
            }
        } else {
            // Stepping a single byte keeps what follows a broken sequence: E3 41 still yields "A".
            i += 1;
        }
    }
    return out;
}

QString fUnescapeResult(QString text) {
    using namespace Qt::Literals::StringLiterals;
    // The order matters: "。&#010;" keeps its line break before the bare "&#010;" go.
    static const std::array<std::pair<QString, QString>, 5> kReplacements = {{
        {u"&lt;br&gt;"_s, u"\r\n"_s},
        {u"&amp;quot;"_s, u"\""_s},
        {u"&amp;#39;"_s, u"'"_s},
        {u"。&#010;"_s, u"。\r\n"_s},
        {u"&#010;"_s, QString()},
    }};
    // Each pair runs over the whole text, including what earlier pairs put in.
    for (const auto& [find, replacement] : kReplacements) {
        text.replace(find, replacement);
    }
    return text;
}

}  // namespace mirulex
