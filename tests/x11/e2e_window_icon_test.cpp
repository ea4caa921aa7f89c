// Taskbars and window lists read the window's icon from _NET_WM_ICON: the window carries the
// program's own picture, from the theme when installed and the built-in one otherwise.
#include <gtest/gtest.h>

#include "x11/e2e_session.h"

namespace mirulex::test {
namespace {

TEST(WindowIconTest, TheWindowCarriesTheProgramsIcon) {
    MirulexSession session(QStringLiteral("http://127.0.0.1:9"), quietOptions());
    ASSERT_TRUE(session.start());
    // xprop writes the sizes first: "Icon (16 x 16):" and its rows.
    const QString icon = session.windowProperty(QStringLiteral("_NET_WM_ICON"));
    EXPECT_TRUE(icon.contains(QStringLiteral("Icon (48 x 48)"))) << icon.left(200).toStdString();
    session.pressKeys({QStringLiteral("Escape")});
    EXPECT_TRUE(session.endsCleanly());
}

}  // namespace
}  // namespace mirulex::test
