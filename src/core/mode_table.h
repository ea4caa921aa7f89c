#pragma once

#include <QStringView>
#include <array>
#include <optional>

namespace mirulex::modes {

// What a lookup of the mode does.
enum class Route { English, Page, Dictionary, Reading, LanguageIdentification, Encyclopedia };

// The foreign language of a translation mode.
enum class Language { None, English, French, Korean, Chinese };

// Which way a translation goes; TwoWay chooses by whether the text is Japanese.
enum class Direction { None, TwoWay, ToJapanese, FromJapanese };

// Where a mode shows in one layout (Ex mode on or off): a tab of the tab strip, an entry of that
// layout's auto-translation submenu, hidden or shown. Every tab has its entry.
enum class Placement { Absent, TabAndEntry, TabAndHiddenEntry, HiddenEntry };

// One lookup mode. Its caption is its key wherever one is passed around: the tab's key, the
// menu entry's caption, the dispatcher's key.
struct Mode {
    QStringView caption;
    Route route;
    Language language;
    Direction direction;
    Placement exLayout;
    Placement normalLayout;

    [[nodiscard]] constexpr Placement placement(bool exMode) const {
        return exMode ? exLayout : normalLayout;
    }
};

[[nodiscard]] constexpr bool hasTab(Placement placement) {
    return placement == Placement::TabAndEntry || placement == Placement::TabAndHiddenEntry;
}

[[nodiscard]] constexpr bool hasEntry(Placement placement) {
    return placement != Placement::Absent;
}

// Every mode. In each layout the tabs, left to right, and the submenu entries, top to bottom,
// follow this order; an entry's index in its submenu is what the settings store.
inline constexpr std::array kModes = [] {
    using enum Route;
    using enum Placement;
    using L = Language;
    using D = Direction;
    return std::array{
        Mode{u"日⇔英", English, L::English, D::TwoWay, TabAndEntry, Absent},
        Mode{u"英→日", English, L::English, D::ToJapanese, Absent, TabAndEntry},
        Mode{u"日→英", English, L::English, D::FromJapanese, Absent, TabAndEntry},
        Mode{u"日⇔仏", Page, L::French, D::TwoWay, TabAndEntry, Absent},
        Mode{u"仏→日", Page, L::French, D::ToJapanese, Absent, TabAndEntry},
        Mode{u"日→仏", Page, L::French, D::FromJapanese, Absent, TabAndEntry},
        Mode{u"日⇔韓", Page, L::Korean, D::TwoWay, TabAndEntry, Absent},
        Mode{u"韓→日", Page, L::Korean, D::ToJapanese, Absent, TabAndEntry},
        Mode{u"日→韓", Page, L::Korean, D::FromJapanese, Absent, TabAndEntry},
        Mode{u"日⇔中", Page, L::Chinese, D::TwoWay, TabAndHiddenEntry, Absent},
        Mode{u"中→日", Page, L::Chinese, D::ToJapanese, Absent, TabAndHiddenEntry},
        Mode{u"日→中", Page, L::Chinese, D::FromJapanese, Absent, TabAndHiddenEntry},
        // Reached only by the start-up lookup: it has no tab and its entries are hidden.
        Mode{u"言語識別", LanguageIdentification, L::None, D::None, HiddenEntry, HiddenEntry},
        Mode{u"国語辞書", Dictionary, L::None, D::None, TabAndEntry, TabAndEntry},
        Mode{u"読み仮名", Reading, L::None, D::None, TabAndEntry, TabAndEntry},
        Mode{u"Wikipedia", Encyclopedia, L::None, D::None, TabAndEntry, TabAndEntry},
    };
}();

// The mode of a key (compared whole and case-sensitively), or none.
[[nodiscard]] std::optional<Mode> findMode(QStringView key);

// The mode of the same language going the given way, or none for a mode without a language.
[[nodiscard]] std::optional<Mode> sameLanguage(const Mode& mode, Direction direction);

}  // namespace mirulex::modes
