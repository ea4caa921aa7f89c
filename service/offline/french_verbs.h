#pragma once

#include <QString>

namespace mirulex::service::offline {

// The infinitive of a form of a common irregular French verb ("vont" -> "aller", "pris" ->
// "prendre"), empty for any other word. The dictionaries list verbs by their infinitive only.
[[nodiscard]] QString frenchInfinitive(const QString& form);

// A subject pronoun or a form of avoir or être: what makes the next word a verb ("il a fait":
// faire, not the noun "fait").
[[nodiscard]] bool isFrenchVerbContext(const QString& word);

}  // namespace mirulex::service::offline
