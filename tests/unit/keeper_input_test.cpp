/*
 * Checks the bytes in which the X11 and Wayland keepers are handed clipboard formats. Lists built
 * by two helpers are encoded and must decode to equal lists. Then such bytes are cut short, given
 * bad fields or passed to the other keeper's decoder, and the decoders must return no list. The
 * last test uses the reader of single fields directly, with a length written by hand.
 */
#include "host/keeper/keeper_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/wayland/data_control.h"
#include "host/x11/x11_selection.h"

namespace mirulex::host {
namespace {

using wayland::MimeData;
using x11::SelectionFormat;

std::vector<SelectionFormat> selectionFormats() {
    return {{"UTF8_STRING", "UTF8_STRING", 8, "辞書"},
            {"TARGETS", "ATOM", 32, std::string(8, '\x01')},
            {"text/x-empty", "STRING", 8, ""}};
}

std::vector<MimeData> mimeData() {
    // The picture's length is given because its data begins with a NUL, at which a plain literal
    // would end: 5 bytes, not 0.
    return {{"text/plain;charset=utf-8", "辞書"}, {"image/png", std::string("\0\x89PNG", 5)}};
}

TEST(KeeperInput, RoundTripsBothKeepersFormats) {
    EXPECT_EQ(x11::decodeFormats(x11::encodeFormats(selectionFormats())), selectionFormats());
    EXPECT_EQ(wayland::decodeMimeData(wayland::encodeMimeData(mimeData())), mimeData());
}

// A keeper reads what another process wrote: cut short anywhere, it is refused, not read past.
TEST(KeeperInput, RefusesEveryTruncation) {
    const std::string x11Input = x11::encodeFormats(selectionFormats());
    for (std::size_t size = 0; size < x11Input.size(); ++size) {
        EXPECT_FALSE(x11::decodeFormats(std::string_view(x11Input).substr(0, size))) << size;
    }
    // The Wayland list has no count: a cut between two whole formats leaves a shorter list.
    const std::string waylandInput = wayland::encodeMimeData(mimeData());
    // Encoding a shorter list gives the size at which a cut falls between formats: the magic plus
    // the first format here, the magic alone below. At those two sizes a prefix is itself a whole
    // list.
    const std::size_t firstEnd = wayland::encodeMimeData({mimeData().front()}).size();
    const std::size_t magicEnd = wayland::encodeMimeData({}).size();
    for (std::size_t size = 0; size < waylandInput.size(); ++size) {
        const std::optional<std::vector<MimeData>> decoded =
            wayland::decodeMimeData(std::string_view(waylandInput).substr(0, size));
        if (size == magicEnd) {
            EXPECT_EQ(decoded, std::vector<MimeData>{});
        } else if (size == firstEnd) {
            EXPECT_EQ(decoded, std::vector<MimeData>{mimeData().front()});
        } else {
            EXPECT_FALSE(decoded) << size;
        }
    }
}

TEST(KeeperInput, RefusesMalformedFields) {
    struct Case {
        const char* what;
        std::vector<SelectionFormat> formats;
    };
    const Case cases[] = {
        {"an item size other than 8, 16 or 32 bits", {{"A", "A", 24, "abc"}}},
        {"16-bit items in an odd number of bytes", {{"A", "A", 16, "abc"}}},
        {"32-bit items in a partial item", {{"A", "A", 32, "abcdef"}}},
    };
    // The encoder is used to build the bad input, so the refusal has to come from the decoder: 3
    // bytes are not a whole number of 16-bit items.
    for (const Case& c : cases) {
        EXPECT_FALSE(x11::decodeFormats(x11::encodeFormats(c.formats))) << c.what;
    }
    EXPECT_FALSE(x11::decodeFormats(x11::encodeFormats(selectionFormats()) + "x"))
        << "bytes after the last format";
    EXPECT_FALSE(x11::decodeFormats("not-the-magic\n")) << "another magic";
    EXPECT_FALSE(wayland::decodeMimeData(wayland::encodeMimeData({{"", "data"}})))
        << "an empty MIME type";
    EXPECT_FALSE(wayland::decodeMimeData(x11::encodeFormats(selectionFormats())))
        << "the other keeper's input";
}

TEST(KeeperInput, FieldLengthBeyondTheBytesIsRefused) {
    std::string input;
    keeper::appendU32(input, 0xFFFFFFFFU);
    input += "short";
    // An empty magic puts the reader at the first byte, so the first field claims 4294967295 bytes
    // where 5 follow.
    std::optional<keeper::InputReader> reader = keeper::InputReader::after("", input);
    ASSERT_TRUE(reader);
    std::string field;
    EXPECT_FALSE(reader->readField(field));
    EXPECT_FALSE(keeper::InputReader::after("magic", "magi"));
}

}  // namespace
}  // namespace mirulex::host
