#pragma once

class QWebEnginePage;

namespace mirulex::host {

// The engine's page actions, which its context menus are made of, with Japanese captions (Qt
// has no Japanese catalogue for the engine); the ones this program cannot carry out (saving,
// downloads, new windows, the page source, the inspector) are hidden.
void prepareMenuActions(QWebEnginePage& page);

}  // namespace mirulex::host
