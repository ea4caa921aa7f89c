/*
 * Creates the browser and lays its widget out edge to edge in the parent; the browser gets no
 * QObject parent, so the returned pointer is its sole owner.
 */
#include "host/webengine/webengine_module.h"

#include <QVBoxLayout>
#include <QWidget>

#include "host/webengine/webengine_browser.h"

namespace mirulex::host {

std::unique_ptr<Browser> WebEngineModule::createBrowser(QWidget* parentWidget,
                                                        const BrowserOptions& options) {
    auto browser = std::make_unique<WebEngineBrowser>(parentWidget, options);
    auto* layout = new QVBoxLayout(parentWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser->widget());
    return browser;
}

}  // namespace mirulex::host
