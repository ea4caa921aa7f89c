// mirulex-clipboard-keeper: serves the clipboard content given on standard input from a process
// of its own, so that it outlives the program that put it there, as X11 clipboards require. It
// owns the clipboard before its first process exits (exit code 0; 1 when it could not take the
// clipboard, 2 on bad input), then serves from a detached child until another program takes the
// clipboard, or hands the content to a running clipboard manager and ends once that manager
// serves it back.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/keeper/keeper_detach.h"
#include "host/x11/clipboard_keeper.h"

int main() {
    const std::string input{std::istreambuf_iterator<char>(std::cin),
                            std::istreambuf_iterator<char>()};
    std::optional<std::vector<mirulex::host::x11::SelectionFormat>> formats =
        mirulex::host::x11::decodeFormats(input);
    if (!formats) {
        std::fputs("mirulex-clipboard-keeper: unreadable clipboard content\n", stderr);
        return 2;
    }
    // Declared before the keeper, so that the keeper's window goes before the connection.
    const mirulex::host::x11::DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        std::fputs("mirulex-clipboard-keeper: cannot open the display\n", stderr);
        return 1;
    }
    mirulex::host::x11::ClipboardKeeper keeper(display.get(), std::move(*formats));
    if (!keeper.own()) {
        return 1;
    }
    XSync(display.get(), False);
    if (!mirulex::host::keeper::serveFromDetachedChild()) {
        return 1;
    }
    if (!keeper.handToManager()) {
        keeper.serve();
    }
    return 0;
}
