#pragma once

namespace mirulex {

// Qt's own texts (the text fields' context menus, the dialogs' buttons) in Japanese, from the
// catalogue of the Qt installation. Called once, after the application object exists and
// before any window; a missing catalogue leaves them in English.
void installQtTranslations();

}  // namespace mirulex
