/*
 * Carries out one lookup from start to finish. sTranslate settles the mode key, reads the input,
 * enters the busy state, shows the surface for the mode and lets runRoute pass the text to the
 * matching route. The request that enterBusyState hands out serves the whole lookup, and its
 * time-out flag is read after the route returns, before the idle state is restored. The routes
 * write their results through the shared host.
 */
#include "lookup/lookup_engine.h"

#include "core/logging.h"
#include "lookup/ansi_code_page.h"
#include "lookup/busy_state.h"
#include "lookup/encyclopedia_route.h"
#include "lookup/language_route.h"
#include "lookup/mode_table.h"
#include "lookup/reading_route.h"

namespace mirulex::lookup {

namespace {

// Everything before the first CR LF; a lone CR or LF does not end a line.
QString firstLine(const QString& text) {
    const qsizetype end = text.indexOf(QStringLiteral("\r\n"));
    return end < 0 ? text : text.left(end);
}

bool hasRoute(const QString& key, RouteKind route) {
    const std::optional<Mode> mode = findMode(key);
    return mode && mode->route == route;
}

ResultSurface surfaceFor(const QString& key) {
    if (hasRoute(key, RouteKind::Dictionary)) {
        return ResultSurface::Dictionary;
    }
    if (hasRoute(key, RouteKind::Encyclopedia)) {
        return ResultSurface::Encyclopedia;
    }
    return ResultSurface::OutputPane;
}

}  // namespace

// The engine keeps only a reference to the host, so the host must outlive it.
LookupEngine::LookupEngine(LookupHost& host, QObject* parent)
    : QObject(parent), host_(host), translation_(host), dictionary_(host) {}

void LookupEngine::sTranslate(int lngIndex, QString& strKey) {
    if (lngIndex >= 0) {
        if (!host_.selectTab(lngIndex)) {
            enterIdleState(host_);
            return;
        }
        // The key goes back to the caller through strKey, replacing whatever was passed in.
        strKey = host_.selectedTabKey();
    } else if (strKey.isEmpty()) {
        return;
    }
    // A dictionary lookup takes a single line, and the shortened text is written back to the input
    // pane: "cat\r\ndog" leaves "cat" there. The text is read from the pane again below, so this
    // must come first.
    if (hasRoute(strKey, RouteKind::Dictionary)) {
        const QString line = firstLine(host_.inputText());
        host_.setInputText(line);
    }
    const QString text = host_.inputText();
    if (text.isEmpty()) {
        return;
    }
    const std::unique_ptr<HttpRequest> request = enterBusyState(host_);
    if (!request) {
        return;
    }
    host_.showSurface(surfaceFor(strKey));
    runRoute(strKey, *request, text);
    // A blank result would say nothing of why.
    if (request->timedOut()) {
        host_.showSurface(ResultSurface::OutputPane);
        host_.setOutputText(kTimedOutMessage);
    }
    enterIdleState(host_);
}

void LookupEngine::runRoute(const QString& key, HttpRequest& request, const QString& text) {
    const std::optional<Mode> mode = findMode(key);
    // An unknown key is only logged; control returns to sTranslate, which still restores the idle
    // state.
    if (!mode) {
        qCInfo(lcLookup) << "No lookup mode is called" << key;
        return;
    }
    switch (mode->route) {
        case RouteKind::English:
            translation_.sTranslateEnglish(request, text, mode->direction);
            break;
        // The script of the input picks the prefix, but it matters only for two-way modes, as
        // one-way modes hold the same prefix in both fields.
        case RouteKind::Page:
            translation_.sTranslatePage(
                request,
                fIsJapanese(host_.inputText()) ? mode->prefixFromJapanese : mode->prefixToJapanese,
                text);
            break;
        case RouteKind::Dictionary:
            dictionary_.run(request, text);
            break;
        case RouteKind::Reading:
            runReadingRoute(host_, text);
            break;
        case RouteKind::LanguageIdentification:
            runLanguageRoute(host_, request, text);
            break;
        case RouteKind::Encyclopedia:
            runEncyclopediaRoute(host_, text);
            break;
    }
}

}  // namespace mirulex::lookup
