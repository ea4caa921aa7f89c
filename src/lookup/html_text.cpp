/*
 * Extracts one element's text by searching the page as a string, without building a tree.
 * elementTextById finds the id attribute, checks that it lies inside a tag and cuts out the text
 * up to the next "<"; decodeText then makes a single pass over that slice, with numericReference
 * reading the numbered references.
 */
#include "lookup/html_text.h"

#include <array>
#include <utility>

namespace mirulex {
namespace {

// The named references a page's plain text needs; others stay as written.
constexpr std::array<std::pair<QStringView, char16_t>, 6> kNamedReferences{{
    {u"amp", u'&'},
    {u"lt", u'<'},
    {u"gt", u'>'},
    {u"quot", u'"'},
    {u"apos", u'\''},
    {u"nbsp", u'\u00A0'},
}};

constexpr qsizetype kLongestReference = 10;  // "&#x10FFFF;" less its ampersand, and more

// The code point of a numeric reference's digits ("#38", "#x26"); none when it is none.
std::optional<char32_t> numericReference(QStringView digits) {
    if (!digits.startsWith(u'#')) {
        return std::nullopt;
    }
    const bool hex = digits.size() > 1 && (digits[1] == u'x' || digits[1] == u'X');
    bool ok = false;
    // For "#x26" the digits begin at index 2 and base 16 gives 38; for "#38" they begin at index 1
    // in base 10.
    const uint value = digits.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
    // No sign, and nothing a browser would not give back as that character.
    if (!ok || digits.mid(hex ? 2 : 1).startsWith(u'+') || value == 0 || value > 0x10FFFFU ||
        (value >= 0xD800U && value <= 0xDFFFU)) {
        return std::nullopt;
    }
    return static_cast<char32_t>(value);
}

QString decodeText(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out.append(u'\n');
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            continue;
        }
        const qsizetype end = c == u'&' ? text.indexOf(u';', i) : -1;
        // An ampersand with no semicolon near enough is ordinary text; for "&amp;" the distance is
        // 4.
        if (end < 0 || end - i > kLongestReference) {
            out.append(c);
            continue;
        }
        const QStringView name = text.mid(i + 1, end - i - 1);
        std::optional<char32_t> decoded = numericReference(name);
        for (const auto& [reference, character] : kNamedReferences) {
            if (name == reference) {
                decoded = character;
            }
        }
        if (!decoded) {
            // Just the ampersand is written here; the loop then copies the rest of the unknown
            // name.
            out.append(c);
            continue;
        }
        out += QChar::fromUcs4(*decoded);
        // Resuming after the semicolon keeps a decoded character from being decoded again:
        // "&amp;lt;" becomes "&lt;".
        i = end;
    }
    return out;
}

}  // namespace

std::optional<QString> elementTextById(QStringView page, QStringView id) {
    // The double-quoted form is tried over the whole page first, so it wins over an earlier
    // single-quoted one.
    for (const QChar quote : {QChar(u'"'), QChar(u'\'')}) {
        QString attribute = QStringLiteral("id=");
        attribute += quote;
        attribute += id;
        attribute += quote;
        for (qsizetype at = page.indexOf(attribute); at > 0;
             at = page.indexOf(attribute, at + attribute.size())) {
            // An attribute of its own, inside a tag.
            if (!page[at - 1].isSpace()) {
                continue;
            }
            const qsizetype tagStart = page.lastIndexOf(u'<', at);
            const qsizetype tagEnd = page.indexOf(u'>', at);
            // A ">" between the last "<" and the match means that tag has already closed, so the
            // match is page text.
            if (tagStart < 0 || tagEnd < 0 || page.lastIndexOf(u'>', at) > tagStart) {
                continue;
            }
            const qsizetype textEnd = page.indexOf(u'<', tagEnd);
            if (textEnd < 0) {
                return std::nullopt;
            }
            return decodeText(page.mid(tagEnd + 1, textEnd - tagEnd - 1));
        }
    }
    return std::nullopt;
}

}  // namespace mirulex
