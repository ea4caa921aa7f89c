// The result panes are held back from drawing while a lookup starts, and draw again at its end
// or after a frame at most, whichever comes first; a pane gone meanwhile is passed over.
#include "app/paint_hold.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <memory>

namespace mirulex {
namespace {

TEST(PaintHoldTest, HeldPanesDrawAgainAtTheEndOrAfterAFrame) {
    QWidget output;
    auto dictionary = std::make_unique<QWidget>();
    auto gone = std::make_unique<QWidget>();
    PaintHold hold({&output, dictionary.get(), gone.get()});
    hold.hold();
    EXPECT_FALSE(output.updatesEnabled());
    EXPECT_FALSE(dictionary->updatesEnabled());
    gone.reset();
    hold.release();
    EXPECT_TRUE(output.updatesEnabled());
    EXPECT_TRUE(dictionary->updatesEnabled());

    // A lookup that takes longer shows its emptied panes once the frame is over.
    hold.hold();
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!hold.held() || deadline.hasExpired()) {
            loop.quit();
        }
    });
    poll.start(std::chrono::milliseconds(1));
    loop.exec();
    EXPECT_FALSE(hold.held());
    EXPECT_TRUE(output.updatesEnabled());
    EXPECT_TRUE(dictionary->updatesEnabled());
}

}  // namespace
}  // namespace mirulex
