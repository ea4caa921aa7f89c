/*
 * Defines the program's logging categories and the switch that opens them all.
 */
#include "core/logging.h"

namespace mirulex {

// QtWarningMsg is the lowest level enabled by default, so debug and info messages stay silent
// until a rule enables them.
Q_LOGGING_CATEGORY(lcCapture, "mirulex.capture", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLookup, "mirulex.lookup", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrowser, "mirulex.browser", QtWarningMsg)
Q_LOGGING_CATEGORY(lcService, "mirulex.service", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHistory, "mirulex.history", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSpeech, "mirulex.speech", QtWarningMsg)

void applyVerboseOption(const QStringList& arguments) {
    // Only a whole argument matches, so "--verbose=1" changes nothing.
    if (arguments.contains(kVerboseOption)) {
        QLoggingCategory::setFilterRules(QStringLiteral("mirulex.*=true"));
    }
}

}  // namespace mirulex
