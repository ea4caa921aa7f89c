#pragma once

namespace mirulex::host {

// Keeps the whole program off OpenGL; before the QApplication exists. The window and the
// browsers draw in software, so the display's OpenGL driver is never loaded, neither at start
// nor when the first browser arrives. A choice the user made in the environment stands.
void drawWithoutOpenGL();

}  // namespace mirulex::host
