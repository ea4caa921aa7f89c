#pragma once

#include <QObject>

#include "host/browser_engine.h"

namespace mirulex::host {

// The browser module's entry: browsers on Qt WebEngine behind the program's browser interface.
class WebEngineModule final : public QObject, public BrowserEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MIRULEX_BROWSER_ENGINE_IID)
    Q_INTERFACES(mirulex::host::BrowserEngine)

  public:
    [[nodiscard]] std::unique_ptr<Browser> createBrowser(QWidget* parentWidget,
                                                         const BrowserOptions& options) override;
};

}  // namespace mirulex::host
