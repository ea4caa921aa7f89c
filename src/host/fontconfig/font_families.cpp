/*
 * Turns a requested font family into the list of families to draw with by putting two questions to
 * fontconfig: the requested name with English, and sans-serif with Japanese. Both go through
 * matchedFamily, and the combined list is kept in a per-thread cache, so a name is matched only
 * the first time a thread asks for it.
 */
#include "host/fontconfig/font_families.h"

#include <fontconfig/fontconfig.h>

#include <QHash>
#include <memory>

namespace mirulex::host {

namespace {

struct PatternDestroyer {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDestroyer>;

// The family of the font the configuration matches for family and language; empty when none.
QString matchedFamily(const QByteArray& family, const char* language) {
    const PatternPtr pattern(FcPatternCreate());
    if (!pattern) {
        return {};
    }
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
    // Both substitutions have to come before FcFontMatch: the first applies the configuration's
    // rules, the second fills in what the pattern still leaves open.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    FcChar8* matched = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) != FcResultMatch) {
        return {};
    }
    // The matched string belongs to the match pattern, so it is copied into a QString before that
    // pattern is destroyed on return.
    return QString::fromUtf8(reinterpret_cast<const char*>(matched));
}

}  // namespace

QStringList fontFamiliesFor(const QString& requested) {
    // Panes rebuild often and the configuration does not change under a running program.
    thread_local QHash<QString, QStringList> resolved;
    if (const auto known = resolved.constFind(requested); known != resolved.cend()) {
        return *known;
    }
    QStringList families;
    for (const QString& family :
         {matchedFamily(requested.toUtf8(), "en"), matchedFamily("sans-serif", "ja")}) {
        // When both questions lead to the same font, it is listed once.
        if (!family.isEmpty() && !families.contains(family)) {
            families << family;
        }
    }
    // With no match at all the requested name stands for itself, so the list has at least one
    // entry.
    if (families.isEmpty()) {
        families << requested;
    }
    resolved.insert(requested, families);
    return families;
}

}  // namespace mirulex::host
