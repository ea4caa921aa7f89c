/*
 * Packs values into a flat byte string and takes them off its front again in the same order; a
 * field "ab" takes six bytes, four for the length and two for the text. The reader holds only a
 * view, so the bytes must outlive it.
 */
#include "host/keeper/keeper_input.h"

#include <cstring>

namespace mirulex::host::keeper {

void appendU32(std::string& out, std::uint32_t value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof bytes);
    out.append(bytes, sizeof bytes);
}

void appendField(std::string& out, std::string_view field) {
    appendU32(out, static_cast<std::uint32_t>(field.size()));
    out.append(field);
}

std::optional<InputReader> InputReader::after(std::string_view magic, std::string_view bytes) {
    if (!bytes.starts_with(magic)) {
        return std::nullopt;
    }
    return InputReader(bytes.substr(magic.size()));
}

bool InputReader::readU32(std::uint32_t& value) {
    if (rest_.size() < sizeof value) {
        return false;
    }
    std::memcpy(&value, rest_.data(), sizeof value);
    rest_.remove_prefix(sizeof value);
    return true;
}

bool InputReader::readField(std::string& field) {
    std::uint32_t size = 0;
    // A length larger than what is left fails before anything is copied, but its four bytes are
    // already consumed, so the read cannot be repeated after a failure.
    if (!readU32(size) || rest_.size() < size) {
        return false;
    }
    field.assign(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return true;
}

}  // namespace mirulex::host::keeper
