#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "commands/wnd_proc.h"

class QAction;
class QMenu;

namespace mirulex::commands {

// Shows the help text of the highlighted entry of a popup menu in the main window's caption,
// and the application title again when the menu closes. Entries carry their command identifier
// as QAction::data().
class MenuHelpTips : public QObject {
    Q_OBJECT

  public:
    using CaptionSink = std::function<void(const QString&)>;

    // Follows topMenu and every submenu it holds at this moment.
    MenuHelpTips(QMenu& topMenu, QString homePage, CaptionSink setCaption);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watch(QMenu& menu);
    void highlight(const QAction& action);
    void menuSelect(std::int32_t wParam);

    WndProcState state_;
    CaptionSink setCaption_;
};

}  // namespace mirulex::commands
