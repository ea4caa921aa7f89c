#pragma once

#include <QtPlugin>
#include <memory>

#include "host/browser.h"

class QWidget;

namespace mirulex::host {

struct BrowserOptions {
    // Scripts of the page itself; the program's own document operations run either way.
    bool pageJavaScript = true;
    // Only navigations that BeforeNavigate2 was asked about load: sub-frames and automatic
    // redirects (meta refresh, script, server) load nothing.
    bool askedNavigationsOnly = false;
    // The browser starts with a blank document already loaded, as after Navigate2("about:blank").
    bool startsOnBlankPage = false;
};

// Browsers on a real engine, as the browser module makes them. The module is loaded at first
// use, so the engine's libraries and helper processes stay out of the program's start.
class BrowserEngine {
  public:
    BrowserEngine() = default;
    virtual ~BrowserEngine() = default;
    Q_DISABLE_COPY_MOVE(BrowserEngine)

    // A browser whose view fills parentWidget, which has no layout yet.
    [[nodiscard]] virtual std::unique_ptr<Browser> createBrowser(QWidget* parentWidget,
                                                                 const BrowserOptions& options) = 0;
};

}  // namespace mirulex::host

#define MIRULEX_BROWSER_ENGINE_IID "org.mirulex.BrowserEngine/1"
Q_DECLARE_INTERFACE(mirulex::host::BrowserEngine, MIRULEX_BROWSER_ENGINE_IID)
