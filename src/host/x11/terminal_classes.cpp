#include "host/x11/terminal_classes.h"

#include <QString>
#include <algorithm>
#include <array>

namespace mirulex {

bool isTerminalClass(QStringView windowClass) {
    // Class names as the terminals of Debian set them, in lower case. st and its patched builds
    // name themselves "st-256color" and the like, hence the prefix rule below.
    static constexpr std::array<QStringView, 26> kTerminals = {
        u"xterm",
        u"uxterm",
        u"rxvt",
        u"urxvt",
        u"urxvt-unicode",
        u"gnome-terminal",
        u"gnome-terminal-server",
        u"konsole",
        u"xfce4-terminal",
        u"lxterminal",
        u"mate-terminal",
        u"terminator",
        u"tilix",
        u"alacritty",
        u"kitty",
        u"sakura",
        u"terminology",
        u"qterminal",
        u"guake",
        u"tilda",
        u"eterm",
        u"org.wezfurlong.wezterm",
        u"cool-retro-term",
        u"yakuake",
        u"kgx",
        u"x-terminal-emulator",
    };
    const QString name = windowClass.toString().toLower();
    return std::ranges::find(kTerminals, QStringView(name)) != kTerminals.end() || name == u"st" ||
           name.startsWith(u"st-");
}

}  // namespace mirulex
