/*
 * Builds the Qt menus from the menu tree and keeps their check marks, captions and visibility up
 * to date. actions_ holds one action per tree entry in tree order, so a command identifier minus
 * one is its index, and the lookups by control and index rest on that. A choice by the user and a
 * call to click take the same path: the check rule is applied first, then the chosen signal tells
 * the listeners. Popups are owned here, while submenus and actions belong to their popup.
 */
#include "commands/popup_menus.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <cassert>
#include <utility>

#include "commands/app_folder_files.h"
#include "commands/check_rules.h"
#include "commands/menu_help_tips.h"

namespace mirulex::commands {

namespace {

std::size_t popupSlot(MenuControl popup) {
    switch (popup) {
        case MenuControl::mnuPop:
            return 0;
        case MenuControl::mnuPop2:
            return 1;
        case MenuControl::mnuPop3:
            return 2;
        default:
            assert(false && "not a popup menu");
            return 0;
    }
}

// QList<bool> stores real bools side by side, so it can be passed as a span to the check rules;
// std::vector<bool> could not.
QList<bool> marksOf(const std::vector<QAction*>& elements) {
    QList<bool> marks;
    marks.reserve(static_cast<qsizetype>(elements.size()));
    for (const QAction* element : elements) {
        marks.push_back(element->isChecked());
    }
    return marks;
}

}  // namespace

PopupMenus::PopupMenus(QString applicationFolder, const QString& homePage,
                       const CaptionSink& setCaption, QObject* parent)
    : QObject(parent), applicationFolder_(std::move(applicationFolder)) {
    // Must come first, as the calls below look up actions that build creates. They set the
    // starting state: Ex mode off and an empty history.
    build(homePage, setCaption);
    showAutoTranslationSubmenu(false);
    setHistoryCaptions({});
    // Looks for the files at each opening of the options menu, so one added or removed while the
    // program runs is noticed.
    connect(popups_[popupSlot(MenuControl::mnuPop)].get(), &QMenu::aboutToShow, this,
            &PopupMenus::updateLaunchEntries);
}

// Defined where QMenu is a complete type, which deleting the popups requires.
PopupMenus::~PopupMenus() = default;

// Walks the tree once, with top and submenu remembering the latest parent of each level. This
// works because the tree lists every parent before its children.
void PopupMenus::build(const QString& homePage, const CaptionSink& setCaption) {
    QMenu* top = nullptr;
    QMenu* submenu = nullptr;
    const auto tree = menuTree();
    actions_.reserve(tree.size());
    for (std::size_t position = 0; position < tree.size(); ++position) {
        const MenuEntry& entry = tree[position];
        const int id = static_cast<int>(position) + 1;
        QAction* action = nullptr;
        if (entry.level == 0) {
            auto& slot = popups_[popupSlot(entry.control)];
            slot = std::make_unique<QMenu>(entry.caption.toString());
            top = slot.get();
            // A popup's own action is recorded too; leaving it out would shift the index of every
            // later entry.
            action = top->menuAction();
        } else {
            QMenu* into = entry.level == 1 ? top : submenu;
            // Replaces the previous submenu as the parent, so the second-level entries that follow
            // land in this one.
            if (opensSubmenu(id)) {
                submenu = into->addMenu(entry.caption.toString());
                action = submenu->menuAction();
            } else if (entry.isSeparator()) {
                action = into->addSeparator();
            } else {
                action = into->addAction(entry.caption.toString());
                // Only entries with a check rule can carry a mark; Qt ignores setChecked on the
                // others.
                action->setCheckable(entry.checkRule != CheckRule::None);
                connect(action, &QAction::triggered, this,
                        [this, action] { onTriggered(*action); });
            }
        }
        // onTriggered and MenuHelpTips read the identifier back from here to find the tree entry.
        action->setData(id);
        // Hides only the entries that are never shown. The two that depend on Ex mode are handled
        // by showAutoTranslationSubmenu.
        action->setVisible(entry.shown != Shown::Never);
        actions_.push_back(action);
    }
    // Waits until the menus are complete, because MenuHelpTips follows just the submenus it finds
    // when it is created.
    for (const auto& popup : popups_) {
        new MenuHelpTips(*popup, homePage, setCaption);  // a child of its menu
    }
}

QMenu& PopupMenus::menu(MenuControl popup) const {
    return *popups_[popupSlot(popup)];
}

// Returns null for a control and index that are not in the tree. isChecked reads that as unchecked
// and setChecked reports it as false.
QAction* PopupMenus::action(MenuControl control, int index) const {
    const auto id = commandIdOf(control, index);
    return id ? actions_[static_cast<std::size_t>(*id - 1)] : nullptr;
}

bool PopupMenus::isChecked(MenuControl control, int index) const {
    const QAction* entry = action(control, index);
    return entry != nullptr && entry->isChecked();
}

bool PopupMenus::setChecked(MenuControl control, int index, bool checked) {
    QAction* entry = action(control, index);
    if (entry == nullptr) {
        return false;
    }
    entry->setChecked(checked);
    return true;
}

// Asks for numbers 1, 2, 3 and so on until one is missing, so element n ends up at position n - 1,
// as the check rules expect. A gap in the numbering would cut off everything behind it.
std::vector<QAction*> PopupMenus::elementsOf(MenuControl control) const {
    std::vector<QAction*> elements;
    for (QAction* entry = action(control, 1); entry != nullptr;
         entry = action(control, static_cast<int>(elements.size()) + 1)) {
        elements.push_back(entry);
    }
    return elements;
}

int PopupMenus::checkedIndex(MenuControl control) const {
    // The qualifier is needed because the member of the same name hides the free function.
    return commands::checkedIndex(marksOf(elementsOf(control)));
}

void PopupMenus::setDirectionCaptions(const DirectionCaptions& captions) {
    action(MenuControl::mnuPop2Item, menu::kToJapanese)->setText(captions.toJapanese);
    action(MenuControl::mnuPop2Item, menu::kFromJapanese)->setText(captions.fromJapanese);
}

void PopupMenus::setHistoryCaptions(const QStringList& captions) {
    for (int index = 1; index <= menu::kHistoryEntries; ++index) {
        QAction* entry = action(MenuControl::mnuHistoryItem, index);
        // With three captions, entries 1 to 3 are filled and shown, and 4 to 20 are emptied and
        // hidden. Captions beyond the last entry are not used.
        const bool used = index <= captions.size();
        entry->setText(used ? captions[index - 1] : QString());
        entry->setVisible(used);
    }
    // With no lookups to offer or to clear, both entries stay visible but cannot be chosen.
    action(MenuControl::mnuPopMenu, menu::kHistory)->setEnabled(!captions.isEmpty());
    action(MenuControl::mnuPopMenu, menu::kClearHistory)->setEnabled(!captions.isEmpty());
}

void PopupMenus::onTriggered(QAction& action) {
    // Qt has already flipped a checkable entry; the entry's own rule decides its mark.
    if (action.isCheckable()) {
        // Undoes Qt's flip, so that click starts from the mark before the choice; otherwise an
        // Invert entry would flip twice and never change. setChecked does not emit triggered, so
        // this does not call the handler again.
        action.setChecked(!action.isChecked());
    }
    const MenuEntry& entry = entryById(action.data().toInt());
    click(entry.control, entry.index);
}

bool PopupMenus::click(MenuControl control, int index) {
    const auto id = commandIdOf(control, index);
    if (!id) {
        return false;
    }
    // The marks change before chosen is emitted, so a listener that reads isChecked or
    // checkedIndex sees the new state. For the Ex entry the matching submenu is swapped in before
    // the signal as well.
    applyCheckRule(entryById(*id));
    if (control == MenuControl::mnuPopMenu && index == menu::kEx) {
        showAutoTranslationSubmenu(isChecked(control, index));
    }
    emit chosen(control, index);
    return true;
}

void PopupMenus::applyCheckRule(const MenuEntry& entry) {
    switch (entry.checkRule) {
        case CheckRule::None:
            return;
        case CheckRule::Invert:
            setChecked(entry.control, entry.index, !isChecked(entry.control, entry.index));
            return;
        case CheckRule::ToggleExclusive:
        case CheckRule::ChooseExclusive: {
            // The marks are copied out, changed by the rule and written back to the same
            // positions. Choosing level 3 while level 10 is checked leaves only 3; choosing an
            // auto-translation mode that is already checked leaves none.
            const auto elements = elementsOf(entry.control);
            QList<bool> marks = marksOf(elements);
            if (entry.checkRule == CheckRule::ToggleExclusive) {
                toggleExclusive(marks, entry.index);
            } else {
                chooseExclusive(marks, entry.index);
            }
            for (std::size_t position = 0; position < elements.size(); ++position) {
                elements[position]->setChecked(marks[static_cast<qsizetype>(position)]);
            }
            return;
        }
    }
}

// Exactly one of the two submenus is visible at a time. Their marks are untouched, so each layout
// keeps its choice while hidden.
void PopupMenus::showAutoTranslationSubmenu(bool exMode) {
    action(MenuControl::mnuPopMenu, menu::kExAutoTranslation)->setVisible(exMode);
    action(MenuControl::mnuPopMenu, menu::kAutoTranslation)->setVisible(!exMode);
}

void PopupMenus::updateLaunchEntries() {
    const LaunchEntries available = availableLaunchEntries(applicationFolder_);
    action(MenuControl::mnuPopMenu, menu::kReadMe)->setEnabled(available.readMe);
    action(MenuControl::mnuPopMenu, menu::kUpdater)->setEnabled(available.updater);
}

void PopupMenus::popupAtCursor(MenuControl popup) const {
    // popup returns at once without waiting for a choice, which arrives later through the chosen
    // signal.
    menu(popup).popup(QCursor::pos());
}

}  // namespace mirulex::commands
