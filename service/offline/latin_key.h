#pragma once

#include <QString>
#include <string>

namespace mirulex::service::offline {

// How English and French words are keyed in the index: lower case, single spaces.
[[nodiscard]] std::string latinKey(const QString& text);

}  // namespace mirulex::service::offline
