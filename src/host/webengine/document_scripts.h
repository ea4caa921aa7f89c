#pragma once

#include <QString>

// Scripts for the document operations of the browser. Every value goes in JSON-encoded, so no
// text can break out of its string literal. Scripts that answer give null when the document or
// the element is missing.
namespace mirulex::host::scripts {

[[nodiscard]] QString bodyInnerHtml();
[[nodiscard]] QString setBodyInnerHtml(const QString& html);
// Appends a <style> element to the head; later sheets win. The name goes into a data attribute:
// a title attribute would make the sheets alternatives of each other and switch all but one off.
[[nodiscard]] QString appendStyleSheet(const QString& name, const QString& css);
// The element of document.all by name or id; a form field gets its value, any other its text.
// Answers true when the element exists.
[[nodiscard]] QString setInnerTextByName(const QString& name, const QString& text);
[[nodiscard]] QString innerTextById(const QString& id);
// Answers true when the element exists.
[[nodiscard]] QString clickById(const QString& id);

// Installed in every document: remembers the address of the link last clicked as the page wrote
// it, before the engine resolves it and lowercases its host.
[[nodiscard]] QString rememberFollowedLinks();
// The address rememberFollowedLinks kept, forgotten once read; null when no link was clicked.
[[nodiscard]] QString takeFollowedLink();

}  // namespace mirulex::host::scripts
