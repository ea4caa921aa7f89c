/*
 * Paints the handle's pictures and the drag pointer in code, each on a pixmap first filled with
 * transparency, since a new QPixmap holds undefined pixels. Later strokes cover earlier ones, so
 * the drawing order matters.
 */
#include "capture/handle_pictures.h"

#include <QPainter>

namespace mirulex {

QPixmap emptyWindowPicture() {
    QPixmap picture(32, 28);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QRect frame(3, 3, 26, 22);
    painter.fillRect(frame, Qt::white);
    painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), 5), QColor(0, 0, 128));
    painter.setPen(Qt::black);
    // With a one-pixel pen drawRect reaches one pixel past the rectangle, to column 29 and row 25,
    // still inside the picture.
    painter.drawRect(frame);
    return picture;
}

QPixmap crosshairPicture() {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 1));
    const QPoint centre(16, 17);
    painter.drawEllipse(centre, 6, 6);
    painter.drawLine(centre.x(), centre.y() - 9, centre.x(), centre.y() + 9);
    painter.drawLine(centre.x() - 9, centre.y(), centre.x() + 9, centre.y());
    return picture;
}

QPixmap dragCursorPicture() {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    const QPoint centre = kDragCursorHotSpot;
    const auto drawCross = [&](const QPen& pen) {
        painter.setPen(pen);
        painter.drawLine(centre.x(), 2, centre.x(), 30);
        painter.drawLine(2, centre.y(), 30, centre.y());
        painter.drawEllipse(centre, 8, 8);
    };
    // The wide white pass goes first; the thin black one then leaves a white pixel on either side,
    // keeping the cross visible on dark ground.
    drawCross(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap));
    drawCross(QPen(Qt::black, 1));
    return picture;
}

}  // namespace mirulex
