#pragma once

// How the index file writes numbers: fixed little-endian fields, so that its layout does not
// depend on struct packing, and varints for lengths and deltas.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirulex::service::offline {

template <std::integral Number>
void put(std::string& out, std::size_t at, Number value) {
    for (std::size_t byte = 0; byte < sizeof(Number); ++byte) {
        out[at + byte] =
            static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * byte)) & 0xFF);
    }
}

template <std::integral Number>
void append(std::string& out, Number value) {
    for (std::size_t byte = 0; byte < sizeof(Number); ++byte) {
        out += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * byte)) & 0xFF);
    }
}

template <std::integral Number>
[[nodiscard]] Number get(const unsigned char* data) {
    std::uint64_t value = 0;
    for (std::size_t byte = 0; byte < sizeof(Number); ++byte) {
        value |= static_cast<std::uint64_t>(data[byte]) << (8 * byte);
    }
    return static_cast<Number>(value);
}

// Seven bits a byte, low first, the high bit set on every byte but the last.
template <std::unsigned_integral Number>
void putVarint(std::string& out, Number number) {
    while (number >= 0x80) {
        out += static_cast<char>((number & 0x7FU) | 0x80U);
        number >>= 7;
    }
    out += static_cast<char>(number);
}

// Takes one number off the front; false when the bytes end first or it has more than five bytes.
template <std::unsigned_integral Number>
[[nodiscard]] bool takeVarint(std::string_view& from, Number& number) {
    number = 0;
    for (int shift = 0; shift < 35 && !from.empty(); shift += 7) {
        const auto byte = static_cast<unsigned char>(from.front());
        from.remove_prefix(1);
        number |= Number{byte & 0x7FU} << shift;
        if ((byte & 0x80U) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace mirulex::service::offline
