#pragma once

#include <QString>

#include "lookup/lookup_host.h"

namespace mirulex::lookup {

// The article address of a lookup text: CR LF pairs removed, spaces as "_", URL-encoded.
[[nodiscard]] QString encyclopediaAddress(const QString& base, const QString& text);

// The "Wikipedia" route: navigates wiki to the article and returns at once.
void runEncyclopediaRoute(LookupHost& host, const QString& text);

}  // namespace mirulex::lookup
