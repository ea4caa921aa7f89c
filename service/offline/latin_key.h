#pragma once

#include <QString>
#include <string>

namespace mirulex::service::offline {

// How English and French words are keyed in the index: lower case, single spaces.
[[nodiscard]] std::string latinKey(const QString& text);

// A French word as dictd keys its headwords, without apostrophes and hyphens: "aujourd'hui"
// under "aujourdhui", "week-end" under "weekend". English keeps them: "I'm" is no "im".
[[nodiscard]] std::string frenchKey(const QString& text);

}  // namespace mirulex::service::offline
