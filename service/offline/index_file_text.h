#pragma once

#include <string>
#include <string_view>

namespace mirulex::service::offline {

// How the index stores the text of its keys and values: UTF-8 with each character in fewer bytes
// where it was long, kana and kanji in two bytes rather than three, which also compresses better.
// Any bytes go in and come out the same.
[[nodiscard]] std::string packedText(std::string_view utf8);
// The bytes packedText was given, appended to `utf8`; false when `packed` is not its output.
[[nodiscard]] bool unpackText(std::string_view packed, std::string& utf8);

}  // namespace mirulex::service::offline
