#pragma once

// How a clipboard keeper goes on serving after the program that started it saw it take the
// clipboard.
namespace mirulex::host::keeper {

// Forks: the first process exits 0 at once (its exit tells the program the clipboard is taken,
// and it leaves the connection, now the child's, untouched); the child leaves the caller's
// session and standard streams, so that neither a closed terminal nor a reader waiting for end
// of output depends on it, and returns true. False, in the first process, when no child could be
// made.
bool serveFromDetachedChild();

}  // namespace mirulex::host::keeper
