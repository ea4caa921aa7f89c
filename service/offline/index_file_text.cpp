#include "offline/index_file_text.h"

#include <cstdint>

namespace mirulex::service::offline {
namespace {

// Each character is its first byte telling the length, then the code point high byte first. The
// ranges follow each other in code point order, so the packed bytes sort as the UTF-8 did.
constexpr unsigned kTwoByteLeads = 0x80;  // U+0080-U+07FF: the lead holds the high bits
constexpr unsigned kBeforeKana = 0x88;    // U+0800-U+2FFF in three bytes
constexpr unsigned kKanaAndKanji = 0x89;  // U+3000-U+9FFF: the lead holds the high bits
constexpr unsigned kRestOfPlane = 0xF9;   // U+A000-U+FFFF in three bytes
constexpr unsigned kOtherPlanes = 0xFA;   // U+10000-U+10FFFF in four bytes
constexpr unsigned kByte = 0xFB;          // a byte of no valid UTF-8 character, as it is
constexpr char32_t kKanaStart = 0x3000;
constexpr char32_t kKanjiEnd = 0xA000;

bool continuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// The character at the start of `utf8` and its length in bytes, or a length of 0 when those bytes
// are no shortest UTF-8 form of a code point (a lone surrogate's form counts: it comes back the
// same).
std::size_t characterAt(std::string_view utf8, char32_t& point) {
    const auto at = [&utf8](std::size_t index) { return static_cast<unsigned char>(utf8[index]); };
    const unsigned char lead = at(0);
    if (lead >= 0xC2 && lead <= 0xDF && utf8.size() >= 2 && continuation(at(1))) {
        point = (char32_t{lead & 0x1FU} << 6U) | (at(1) & 0x3FU);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && utf8.size() >= 3 && continuation(at(1)) &&
        continuation(at(2))) {
        point = (char32_t{lead & 0x0FU} << 12U) | (char32_t{at(1) & 0x3FU} << 6U) | (at(2) & 0x3FU);
        return point >= 0x800 ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && utf8.size() >= 4 && continuation(at(1)) &&
        continuation(at(2)) && continuation(at(3))) {
        point = (char32_t{lead & 0x07U} << 18U) | (char32_t{at(1) & 0x3FU} << 12U) |
                (char32_t{at(2) & 0x3FU} << 6U) | (at(3) & 0x3FU);
        return point >= 0x10000 && point <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

void appendUtf8(std::string& out, char32_t point) {
    const auto byte = [&out](std::uint32_t value) { out += static_cast<char>(value & 0xFFU); };
    if (point < 0x800) {
        byte(0xC0U | (point >> 6U));
    } else if (point < 0x10000) {
        byte(0xE0U | (point >> 12U));
        byte(0x80U | ((point >> 6U) & 0x3FU));
    } else {
        byte(0xF0U | (point >> 18U));
        byte(0x80U | ((point >> 12U) & 0x3FU));
        byte(0x80U | ((point >> 6U) & 0x3FU));
    }
    byte(0x80U | (point & 0x3FU));
}

}  // namespace

std::string packedText(std::string_view utf8) {
    std::string packed;
    packed.reserve(utf8.size());
    const auto byte = [&packed](std::uint32_t value) {
        packed += static_cast<char>(value & 0xFFU);
    };
    while (!utf8.empty()) {
        const auto lead = static_cast<unsigned char>(utf8.front());
        char32_t point = 0;
        const std::size_t length = lead < 0x80 ? 1 : characterAt(utf8, point);
        if (length == 1) {
            byte(lead);
        } else if (length == 0) {
            byte(kByte);
            byte(lead);
        } else if (point < 0x800) {
            byte(kTwoByteLeads + (point >> 8U));
            byte(point);
        } else if (point < kKanaStart || (point >= kKanjiEnd && point < 0x10000)) {
            byte(point < kKanaStart ? kBeforeKana : kRestOfPlane);
            byte(point >> 8U);
            byte(point);
        } else if (point < kKanjiEnd) {
            byte(kKanaAndKanji + ((point - kKanaStart) >> 8U));
            byte(point);
        } else {
            byte(kOtherPlanes);
            byte(point >> 16U);
            byte(point >> 8U);
            byte(point);
        }
        utf8.remove_prefix(length == 0 ? 1 : length);
    }
    return packed;
}

bool unpackText(std::string_view packed, std::string& utf8) {
    utf8.reserve(utf8.size() + packed.size() + packed.size() / 2);
    const auto at = [&packed](std::size_t index) {
        return char32_t{static_cast<unsigned char>(packed[index])};
    };
    while (!packed.empty()) {
        const char32_t lead = at(0);
        std::size_t length = 1;
        char32_t point = 0;
        bool valid = true;
        if (lead < kTwoByteLeads) {
            utf8 += static_cast<char>(lead);
        } else if (lead == kByte) {
            length = 2;
            valid = packed.size() >= 2;
            if (valid) {
                utf8 += packed[1];
            }
        } else if (lead < kBeforeKana || (lead >= kKanaAndKanji && lead < kRestOfPlane)) {
            length = 2;
            valid = packed.size() >= 2;
            if (valid) {
                point = lead < kBeforeKana ? ((lead - kTwoByteLeads) << 8U) | at(1)
                                           : kKanaStart + (((lead - kKanaAndKanji) << 8U) | at(1));
                valid = point >= 0x80;
            }
        } else if (lead == kBeforeKana || lead == kRestOfPlane) {
            length = 3;
            valid = packed.size() >= 3;
            if (valid) {
                point = (at(1) << 8U) | at(2);
                valid =
                    lead == kBeforeKana ? point >= 0x800 && point < kKanaStart : point >= kKanjiEnd;
            }
        } else if (lead == kOtherPlanes) {
            length = 4;
            valid = packed.size() >= 4;
            if (valid) {
                point = (at(1) << 16U) | (at(2) << 8U) | at(3);
                valid = point >= 0x10000 && point <= 0x10FFFF;
            }
        } else {
            valid = false;
        }
        if (!valid) {
            return false;
        }
        if (point != 0) {
            appendUtf8(utf8, point);
        }
        packed.remove_prefix(length);
    }
    return true;
}

}  // namespace mirulex::service::offline
