#pragma once

#include <QString>
#include <optional>

#include "lookup/lookup_host.h"

namespace mirulex::lookup {

inline const QString kLanguageIdentificationFailure =
    QStringLiteral("判別エラー：判別不能、または入力文字が短い可能性があります");

// The text to show for an answer of the language identification service: the Japanese name of
// its "full-name", the name itself when the table lacks it, or the failure text when the answer
// has no "full-name". None when the value has no closing quote.
[[nodiscard]] std::optional<QString> languageNameFromAnswer(const QString& answer);

// The "言語識別" route.
void runLanguageRoute(LookupHost& host, HttpRequest& request, const QString& text);

}  // namespace mirulex::lookup
