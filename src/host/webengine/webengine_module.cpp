// The browser module: browsers on Qt WebEngine behind the program's browser interface.
#include <QObject>
#include <QVBoxLayout>
#include <QWidget>

#include "host/browser_engine.h"
#include "host/webengine/webengine_browser.h"

namespace mirulex::host {

class WebEngineModule final : public QObject, public BrowserEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MIRULEX_BROWSER_ENGINE_IID)
    Q_INTERFACES(mirulex::host::BrowserEngine)

  public:
    std::unique_ptr<Browser> createBrowser(QWidget* parentWidget,
                                           const BrowserOptions& options) override {
        auto browser = std::make_unique<WebEngineBrowser>(parentWidget, options);
        auto* layout = new QVBoxLayout(parentWidget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser->widget());
        return browser;
    }
};

}  // namespace mirulex::host

#include "webengine_module.moc"
