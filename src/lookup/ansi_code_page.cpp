#include "lookup/ansi_code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <QString>
#include <memory>
#include <string_view>

namespace mirulex {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// ICU's own substitute callback drops default-ignorable characters (U+200B, U+FEFF, U+00AD...)
// without a trace; the system writes a substitute for every character the code page lacks.
void substituteEveryMissingCharacter(const void* /*context*/, UConverterFromUnicodeArgs* args,
                                     const UChar* /*units*/, int32_t /*length*/,
                                     UChar32 /*codePoint*/, UConverterCallbackReason reason,
                                     UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) {
        return;  // reset, close and clone carry no character
    }
    *status = U_ZERO_ERROR;
    ucnv_cbFromUWriteSub(args, 0, status);
}

ConverterPtr openCodePage932() {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open("windows-31j", &status));
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // The table's own substitute is a two-byte character; the system's is a single "?".
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    ucnv_setFromUCallBack(converter.get(), substituteEveryMissingCharacter, nullptr, nullptr,
                          nullptr, &status);
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

// Half-width katakana U+FF61..U+FF9F in code point order, as their full-width forms.
constexpr std::u16string_view kFullWidthOfHalfWidthKana =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノ"
    u"ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
static_assert(kFullWidthOfHalfWidthKana.size() == 0xFF9F - 0xFF61 + 1);

constexpr char16_t kHalfWidthVoicedMark = u'\uFF9E';
constexpr char16_t kHalfWidthSemiVoicedMark = u'\uFF9F';

constexpr std::u16string_view kVoiceable = u"カキクケコサシスセソタチツテトハヒフヘホウ";
constexpr std::u16string_view kVoiced = u"ガギグゲゴザジズゼゾダヂヅデドバビブベボヴ";
constexpr std::u16string_view kSemiVoiceable = u"ハヒフヘホ";
constexpr std::u16string_view kSemiVoiced = u"パピプペポ";
static_assert(kVoiceable.size() == kVoiced.size() && kSemiVoiceable.size() == kSemiVoiced.size());

// The single full-width letter of a letter and a following half-width mark, or 0 when the
// mark does not combine with it.
char16_t combinedWithMark(const char16_t letter, const char16_t mark) {
    const auto lookUp = [letter](const std::u16string_view bases,
                                 const std::u16string_view marked) {
        const auto at = bases.find(letter);
        return at == std::u16string_view::npos ? u'\0' : marked[at];
    };
    if (mark == kHalfWidthVoicedMark) {
        return lookUp(kVoiceable, kVoiced);
    }
    if (mark == kHalfWidthSemiVoicedMark) {
        return lookUp(kSemiVoiceable, kSemiVoiced);
    }
    return u'\0';
}

QString toFullWidth(const QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ') {
            out.append(QChar(u'\u3000'));
        } else if (c >= 0x21 && c <= 0x7E) {
            out.append(QChar(static_cast<char16_t>(c + 0xFEE0)));
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            const char16_t full = kFullWidthOfHalfWidthKana[c - 0xFF61U];
            const char16_t combined =
                i + 1 < text.size() ? combinedWithMark(full, text[i + 1].unicode()) : u'\0';
            if (combined != u'\0') {
                out.append(QChar(combined));
                ++i;
            } else {
                out.append(QChar(full));
            }
        } else {
            out.append(QChar(c));
        }
    }
    return out;
}

// ヴヵヶ stay katakana: their hiragana forms are not in code page 932.
QString toHiragana(QString text) {
    for (QChar& ch : text) {
        const char16_t c = ch.unicode();
        if ((c >= u'ァ' && c <= u'ン') || c == u'ヽ' || c == u'ヾ') {
            ch = QChar(static_cast<char16_t>(c - 0x60));
        }
    }
    return text;
}

QString toHalfWidth(QString text) {
    for (QChar& ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\u3000') {
            ch = QChar(u' ');
        } else if (c >= 0xFF01 && c <= 0xFF5E) {
            ch = QChar(static_cast<char16_t>(c - 0xFEE0));
        }
    }
    return text;
}

// A character here is one UTF-16 unit, so each half of a surrogate pair is a character the code
// page lacks; converting the pair as one would make "😀" count as one byte and so as Japanese.
QString withSurrogatesReplaced(const QStringView text) {
    QString out = text.toString();
    for (QChar& ch : out) {
        if (ch.isSurrogate()) {
            ch = QLatin1Char('?');
        }
    }
    return out;
}

}  // namespace

QByteArray toAnsiCodePage(const QStringView original) {
    thread_local const ConverterPtr converter = openCodePage932();
    if (!converter || original.isEmpty()) {
        return {};
    }
    const QString text = withSurrogatesReplaced(original);
    // ucnv_fromUChars resets the converter, so the cached one carries no state between calls.
    // Each UTF-16 unit gives at most two bytes, and every substitute is one byte.
    QByteArray out(UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(converter.get())),
                   Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written =
        ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()),
                        QStringView(text).utf16(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        return {};
    }
    out.truncate(written);
    return out;
}

int fAnsiByteLen(const QStringView text) {
    return static_cast<int>(toAnsiCodePage(text).size());
}

bool fIsJapanese(const QStringView text) {
    const QString normalised = toHalfWidth(toHiragana(toFullWidth(text)));
    return fAnsiByteLen(normalised) != text.size();
}

}  // namespace mirulex
