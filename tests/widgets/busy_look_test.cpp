// A lookup's busy caption and pointer: none for a lookup that ends within a frame, both once it
// has taken longer, and the idle look back at once at its end.
#include "app/busy_look.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "support/wait_until.h"

namespace mirulex {
namespace {

const QString kIdle = QStringLiteral("Idle");
const QString kBusy = QStringLiteral("Busy");

class BusyLookTest : public testing::Test {
  protected:
    BusyLookTest() {
        window.setWindowTitle(kIdle);
        QObject::connect(&window, &QWidget::windowTitleChanged,
                         [this](const QString& title) { titles << title; });
    }

    QWidget window;
    QStringList titles;
    BusyLook look{window, kIdle, nullptr};
};

TEST_F(BusyLookTest, ALookupEndedWithinAFrameShowsNothing) {
    look.setPointer(true);
    look.setCaption(kBusy);
    look.setCaption(kIdle);
    look.setPointer(false);
    EXPECT_FALSE(test::waitUntil([&] { return !titles.isEmpty(); }, 100));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BusyLookTest, ALongerLookupShowsBothUntilItEnds) {
    look.setPointer(true);
    look.setCaption(kBusy);
    ASSERT_TRUE(test::waitUntil([&] { return window.windowTitle() == kBusy; }));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Shown already, so a new caption meanwhile shows at once.
    look.setCaption(QStringLiteral("Busy again"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Busy again"));

    look.setCaption(kIdle);
    look.setPointer(false);
    EXPECT_EQ(window.windowTitle(), kIdle);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(titles, (QStringList{kBusy, QStringLiteral("Busy again"), kIdle}));
}

}  // namespace
}  // namespace mirulex
