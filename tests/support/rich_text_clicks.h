#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <optional>

namespace mirulex::test {

// Where in the view's viewport the first link to href is drawn; none when the page has none.
inline std::optional<QPoint> anchorPoint(const QTextBrowser& view, const QString& href) {
    const QTextDocument* document = view.document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment piece = fragment.fragment();
            if (piece.charFormat().isAnchor() && piece.charFormat().anchorHref() == href) {
                QTextCursor cursor(const_cast<QTextDocument*>(document));
                cursor.setPosition(piece.position() + piece.length() / 2);
                return view.cursorRect(cursor).center() + QPoint(1, 0);
            }
        }
    }
    return std::nullopt;
}

// A left click at a point of the viewport, as the user makes it.
inline void clickAt(QTextBrowser& view, QPoint point, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* viewport = view.viewport();
    const QPointF global = viewport->mapToGlobal(QPointF(point));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), global, button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(point), global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

// Clicks the first link to href; false when the page shows none.
inline bool clickAnchor(QTextBrowser& view, const QString& href) {
    const auto point = anchorPoint(view, href);
    if (!point) {
        return false;
    }
    clickAt(view, *point);
    return true;
}

}  // namespace mirulex::test
