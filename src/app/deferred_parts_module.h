/*
 * Declares the plugin object through which the program reaches the module: Qt's plugin loader
 * creates it as the root object, and Q_INTERFACES lets qobject_cast turn it into DeferredParts.
 * moc needs QObject to stay the first base class.
 */
#pragma once

#include <QObject>

#include "app/deferred_parts.h"

namespace mirulex {

// The deferred parts module's entry.
class DeferredPartsModule final : public QObject, public DeferredParts {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MIRULEX_DEFERRED_PARTS_IID)
    Q_INTERFACES(mirulex::DeferredParts)

  public:
    void setInputHold(InputHold* hold) override;
    [[nodiscard]] std::unique_ptr<HttpRequest> newRequest(const HttpLimits& limits) override;
    [[nodiscard]] std::unique_ptr<OwnServiceReach> newOwnServiceReach(
        const settings::ServiceAddresses& services, const QString& iniFile) override;
    [[nodiscard]] std::unique_ptr<lookup::ReadingProvider> newReadingProvider() override;
    [[nodiscard]] std::unique_ptr<host::Speaker> newSpeaker(
        host::Speaker::ProblemSink problems) override;
};

}  // namespace mirulex
