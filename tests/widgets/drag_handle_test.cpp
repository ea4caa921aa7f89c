/*
 * Drags a label with synthetic mouse events and checks what DragHandle passes on at the release
 * when the desktop sees no windows. A FakeDesktop supplies the selection, and the callbacks write
 * into locals that are compared afterwards. Each case builds its own window, desktop and drag, so
 * no state carries over to the next.
 */
#include "capture/drag_handle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>
#include <optional>
#include <vector>

#include "capture/capture_notes.h"
#include "support/fake_desktop.h"

namespace mirulex {
namespace {

void sendMouse(QLabel& handle, QEvent::Type type, Qt::MouseButton button, QPoint at) {
    // A release reports the buttons still down after it, hence none; press and move report the
    // button as held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, at, handle.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&handle, &event);
}

// A desktop that shows no other windows (Wayland): the release takes another application's
// selected text; a read that finds none leaves the pane as it was and says why.
TEST(DragHandleTest, WithoutOtherWindowsTheReleaseTakesTheSelectionOrLeavesThePane) {
    struct Case {
        const char* what;
        // Without a value, no selection is found; an expected input without a value means that the
        // text callback must not run at all.
        std::optional<QString> selection;
        std::optional<QString> expectedInput;
        QString expectedTip;
    };
    const std::vector<Case> cases = {
        {"selection elsewhere", QStringLiteral("選択 word"), QStringLiteral("選択 word"), {}},
        {"nothing selected", std::nullopt, std::nullopt, noSelectionFoundNote()},
    };
    for (const Case& c : cases) {
        QWidget window;
        QLabel handle(&window);
        handle.resize(32, 32);
        window.show();
        test::FakeDesktop desktop;
        desktop.seesWindows = false;
        desktop.focusedSelection = c.selection;
        std::optional<QString> input;
        QString tip;
        DragHandle drag(
            handle, window, desktop, [&](const QString& text) { input = text; }, [] {},
            [&](const QString& note) { tip = note; });

        sendMouse(handle, QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
        // The point lies far outside the 32 by 32 handle, so the gesture is a drag and not a
        // click.
        sendMouse(handle, QEvent::MouseMove, Qt::LeftButton, {300, 200});
        QApplication::processEvents();
        sendMouse(handle, QEvent::MouseButtonRelease, Qt::LeftButton, {300, 200});
        QApplication::processEvents();

        EXPECT_EQ(input, c.expectedInput) << c.what;
        EXPECT_EQ(tip, c.expectedTip) << c.what;
        EXPECT_EQ(desktop.applicationQuestions, 0) << c.what;  // no point is asked about
        EXPECT_FALSE(drag.dragging()) << c.what;
    }
}

}  // namespace
}  // namespace mirulex
