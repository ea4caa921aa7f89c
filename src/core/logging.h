#pragma once

#include <QLoggingCategory>
#include <QStringList>

namespace mirulex {

// Why a capture, a lookup, a browser, the local service, the history or speech did nothing, for
// a bug report. Only
// warnings show by default; QT_LOGGING_RULES (for example "mirulex.*=true") or --verbose show
// the rest.
Q_DECLARE_LOGGING_CATEGORY(lcCapture)
Q_DECLARE_LOGGING_CATEGORY(lcLookup)
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)
Q_DECLARE_LOGGING_CATEGORY(lcService)
Q_DECLARE_LOGGING_CATEGORY(lcHistory)
Q_DECLARE_LOGGING_CATEGORY(lcSpeech)

inline constexpr QStringView kVerboseOption = u"--verbose";

// Shows every message of the program's categories when the arguments hold --verbose.
// QT_LOGGING_RULES still has the last word.
void applyVerboseOption(const QStringList& arguments);

}  // namespace mirulex
