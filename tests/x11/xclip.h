#pragma once

#include <QByteArray>
#include <QString>

namespace mirulex::test {

// The clipboard through xclip, a real owner and reader of the tests' X display.

// xclip takes the selection with the data as that target and serves it from the background
// until another program takes the selection.
void ownSelection(const QString& target, const QByteArray& data,
                  const QString& selection = QStringLiteral("clipboard"));
// The same without a failure: false when xclip did not come to serve the data (another program
// took the selection first, or xclip failed).
[[nodiscard]] bool ownsSelection(const QString& target, const QByteArray& data,
                                 const QString& selection = QStringLiteral("clipboard"));
// What the selection's owner gives for the target; empty when it gives nothing.
[[nodiscard]] QByteArray selectionAs(const QString& target,
                                     const QString& selection = QStringLiteral("clipboard"));
// A small PNG picture.
[[nodiscard]] QByteArray pngPicture();

}  // namespace mirulex::test
