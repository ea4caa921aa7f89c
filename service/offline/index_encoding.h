#pragma once

// How the index file writes numbers: fixed little-endian fields, so that its layout does not
// depend on struct packing, varints for lengths and deltas, and Rice codes for runs of numbers
// of about the same size.

#include <bit>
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

// Bits written high first into bytes. A Rice code of `number` with parameter k: number >> k in
// unary (that many ones, then a zero), then its low k bits.
class BitWriter {
  public:
    // `bits` at most 32.
    void put(std::uint32_t value, unsigned bits) {
        if (bits == 0) {
            return;
        }
        pending_ = (pending_ << bits) | (value & (~std::uint64_t{0} >> (64 - bits)));
        pendingBits_ += bits;
        bits_ += bits;
        while (pendingBits_ >= 8) {
            pendingBits_ -= 8;
            bytes_ += static_cast<char>((pending_ >> pendingBits_) & 0xFFU);
        }
    }
    void putUnary(std::uint32_t number) {
        for (; number >= 31; number -= 31) {
            put(0x7FFFFFFFU, 31);
        }
        put(((std::uint32_t{1} << number) - 1) << 1U, number + 1);
    }
    void putRice(std::uint32_t number, unsigned k) {
        putUnary(number >> k);
        put(number, k);
    }
    [[nodiscard]] std::uint64_t bitCount() const { return bits_; }
    // The bits so far, the last byte filled up with zeros.
    [[nodiscard]] std::string bytes() const {
        std::string out = bytes_;
        if (pendingBits_ > 0) {
            out += static_cast<char>((pending_ << (8 - pendingBits_)) & 0xFFU);
        }
        return out;
    }

  private:
    std::string bytes_;
    std::uint64_t pending_ = 0;  // the low pendingBits_ bits are not in bytes_ yet
    unsigned pendingBits_ = 0;
    std::uint64_t bits_ = 0;
};

// Reads what BitWriter wrote from `bytes`, starting at bit `at`; every read fails once the bytes
// end rather than reading past them.
class BitReader {
  public:
    BitReader(std::string_view bytes, std::uint64_t at) : bytes_(bytes), at_(at) {}

    [[nodiscard]] bool take(unsigned bits, std::uint32_t& value) {
        if (bits > 32 || at_ + bits > std::uint64_t{bytes_.size()} * 8) {
            return false;
        }
        // The bits sit in the eight bytes from the one `at_` points into: 64 - 7 >= 32 + 7.
        std::uint64_t window = 0;
        const std::size_t first = at_ / 8;
        for (std::size_t byte = 0; byte < 8; ++byte) {
            window <<= 8U;
            if (first + byte < bytes_.size()) {
                window |= static_cast<unsigned char>(bytes_[first + byte]);
            }
        }
        window <<= at_ % 8;
        value = bits == 0 ? 0 : static_cast<std::uint32_t>(window >> (64 - bits));
        at_ += bits;
        return true;
    }
    // A unary number of at most `most`; false past it, or when the bytes end first.
    [[nodiscard]] bool takeUnary(std::uint32_t most, std::uint32_t& number) {
        number = 0;
        for (;;) {
            if (at_ >= std::uint64_t{bytes_.size()} * 8) {
                return false;
            }
            // The ones left in this byte are counted at once.
            const auto byte = static_cast<unsigned char>(static_cast<unsigned char>(bytes_[at_ / 8])
                                                         << (at_ % 8));
            const auto ones = static_cast<unsigned>(std::countl_one(byte));
            const unsigned left = 8 - at_ % 8;
            if (ones < left) {
                number += ones;
                at_ += ones + 1;
                return number <= most;
            }
            number += left;
            at_ += left;
            if (number > most) {
                return false;
            }
        }
    }
    [[nodiscard]] bool takeRice(unsigned k, std::uint32_t most, std::uint32_t& number) {
        std::uint32_t high = 0;
        std::uint32_t low = 0;
        if (k >= 32 || !takeUnary(most >> k, high) || !take(k, low)) {
            return false;
        }
        number = (high << k) | low;
        return number <= most;
    }

  private:
    std::string_view bytes_;
    std::uint64_t at_;
};

}  // namespace mirulex::service::offline
