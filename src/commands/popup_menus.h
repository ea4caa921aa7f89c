#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "commands/menu_tree.h"
#include "commands/mode_tabs.h"

class QAction;
class QMenu;

namespace mirulex::commands {

// The three popup menus mnuPop, mnuPop2 and mnuPop3 built from the menu tree. The check marks
// of the entries are the options' run-time state; they are read and written here.
class PopupMenus : public QObject {
    Q_OBJECT

  public:
    using CaptionSink = std::function<void(const QString&)>;

    // applicationFolder holds "ReadMe.txt" and "Update.exe"; homePage is named by the help
    // text of "作者のHPへ(&H)"; setCaption receives the main window's caption while the menus are
    // used.
    PopupMenus(QString applicationFolder, const QString& homePage, const CaptionSink& setCaption,
               QObject* parent = nullptr);
    ~PopupMenus() override;
    Q_DISABLE_COPY_MOVE(PopupMenus)

    // mnuPop, mnuPop2 or mnuPop3.
    [[nodiscard]] QMenu& menu(MenuControl popup) const;
    // The entry, or nullptr when it does not exist.
    [[nodiscard]] QAction* action(MenuControl control, int index = kNoIndex) const;

    [[nodiscard]] bool isChecked(MenuControl control, int index) const;
    // False, changing nothing, when the entry does not exist.
    bool setChecked(MenuControl control, int index, bool checked);
    // The highest checked element of an array control, 0 when none is checked.
    [[nodiscard]] int checkedIndex(MenuControl control) const;

    void setDirectionCaptions(const DirectionCaptions& captions);
    // The history submenu shows these captions, at most menu::kHistoryEntries; it and the entry
    // that clears the history are greyed while there are none.
    void setHistoryCaptions(const QStringList& captions);

    // Runs an entry as if it had been chosen: applies its check-mark rule (and for
    // menu::kEx shows the auto-translation submenu of the new mode), then emits chosen.
    // False, doing nothing, when the entry does not exist.
    bool click(MenuControl control, int index);

    // Shows a popup menu at the mouse cursor.
    void popupAtCursor(MenuControl popup) const;

  signals:
    // After click's check-mark rule: the caller runs the entry's command.
    void chosen(mirulex::commands::MenuControl control, int index);

  private:
    void build(const QString& homePage, const CaptionSink& setCaption);
    void onTriggered(QAction& action);
    void applyCheckRule(const MenuEntry& entry);
    void showAutoTranslationSubmenu(bool exMode);
    void updateLaunchEntries();
    [[nodiscard]] std::vector<QAction*> elementsOf(MenuControl control) const;

    QString applicationFolder_;
    std::array<std::unique_ptr<QMenu>, 3> popups_;
    std::vector<QAction*> actions_;  // by command identifier - 1, owned by the menus
};

}  // namespace mirulex::commands
