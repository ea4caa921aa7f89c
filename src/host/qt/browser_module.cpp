/*
 * Loads the browser plugin at most once and hands out the engine it finds. The path, the attempt
 * and the result share one function-local state, so a path set after the first browserEngine()
 * changes nothing.
 */
#include "host/qt/browser_module.h"

#include <QPluginLoader>
#include <QtDebug>

#include "core/logging.h"
#include "core/part_paths.h"
#include "host/browser_engine.h"

namespace mirulex::host {

namespace {

struct ModuleState {
    QString path;
    bool tried = false;
    BrowserEngine* engine = nullptr;
};

ModuleState& moduleState() {
    static ModuleState state;
    return state;
}

}  // namespace

void setBrowserModulePath(const QString& path) {
    moduleState().path = path;
}

BrowserEngine* browserEngine() {
    ModuleState& state = moduleState();
    // The attempt is marked before loading, so a failure is remembered too and later calls return
    // the stored null.
    if (std::exchange(state.tried, true)) {
        return state.engine;
    }
    const QString path = state.path.isEmpty() ? partPath(kBrowserModuleName) : state.path;
    // The loader keeps the module loaded for the rest of the process; its root object owns the
    // engine.
    QPluginLoader loader(path);
    state.engine = qobject_cast<BrowserEngine*>(loader.instance());
    if (state.engine == nullptr) {
        qCWarning(lcBrowser).noquote()
            << QStringLiteral("No browser available: %1 is not a browser module (%2)")
                   .arg(path, loader.errorString());
    }
    return state.engine;
}

}  // namespace mirulex::host
