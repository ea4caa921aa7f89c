/*
 * Translates Qt's menu events into menu-select arguments and passes them to fWndProc, whose answer
 * may set the caption. Hover signals cover the enabled entries, an event filter covers the ones Qt
 * leaves out, and both meet in highlight.
 */
#include "commands/menu_help_tips.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <utility>

#include "commands/menu_help.h"

namespace mirulex::commands {

// Being a child of topMenu, the object is deleted together with the menu it follows.
MenuHelpTips::MenuHelpTips(QMenu& topMenu, QString homePage, CaptionSink setCaption)
    : QObject(&topMenu),
      state_{.homePage = std::move(homePage)},
      setCaption_(std::move(setCaption)) {
    watch(topMenu);
    // findChildren searches recursively, so submenus inside submenus are followed as well. One
    // added later is not.
    for (QMenu* submenu : topMenu.findChildren<QMenu*>()) {
        watch(*submenu);
    }
    connect(&topMenu, &QMenu::aboutToHide, this, [this] { menuSelect(kMenuClosedArgument); });
}

void MenuHelpTips::watch(QMenu& menu) {
    connect(&menu, &QMenu::hovered, this, [this](const QAction* action) { highlight(*action); });
    // Qt reports neither separators nor disabled entries as hovered.
    menu.installEventFilter(this);
}

bool MenuHelpTips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        const auto& menu = static_cast<const QMenu&>(*watched);
        const auto* move = static_cast<QMouseEvent*>(event);
        const QAction* action = menu.actionAt(move->position().toPoint());
        // Enabled entries are left to the hovered signal, so that one movement does not report
        // them twice. actionAt gives null where the mouse is over no entry.
        if (action != nullptr && (action->isSeparator() || !action->isEnabled())) {
            highlight(*action);
        }
    }
    // The event is only observed here; the menu still has to receive it.
    return QObject::eventFilter(watched, event);
}

void MenuHelpTips::highlight(const QAction& action) {
    // Qt's hover comes from the mouse or the keyboard alike; it is read as the mouse, so that an
    // entry opening a submenu shows the title.
    auto flags = static_cast<std::uint16_t>(kMfHilite | kMfMouseSelect);
    // With the popup flag the word becomes 0x8080 | 0x0010 = 0x8090, which read as a signed 16-bit
    // number is -32624, the value of kPopupWithMouse.
    if (action.menu() != nullptr) {
        flags |= kMfPopup;
    } else if (action.isSeparator()) {
        flags |= kMfSeparator;
    }
    menuSelect(menuSelectArgument(flags, static_cast<std::uint16_t>(action.data().toInt())));
}

void MenuHelpTips::menuSelect(std::int32_t wParam) {
    const WndProcAction action = fWndProc(kWmMenuSelect, wParam, false, state_);
    if (action.kind == WndProcAction::Kind::SetCaption) {
        setCaption_(action.caption);
    }
}

}  // namespace mirulex::commands
