#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The fields a clipboard keeper reads on its standard input: 32-bit values in host order and
// byte strings behind their 32-bit length. Both keepers write and read their formats with these;
// no Qt, as the keepers link none.
namespace mirulex::host::keeper {

void appendU32(std::string& out, std::uint32_t value);
void appendField(std::string& out, std::string_view field);

// Reads the fields written by appendU32 and appendField, failing once the bytes run out.
class InputReader {
  public:
    // A reader of what follows `magic`; nothing when the bytes do not start with it.
    [[nodiscard]] static std::optional<InputReader> after(std::string_view magic,
                                                          std::string_view bytes);

    bool readU32(std::uint32_t& value);
    bool readField(std::string& field);
    [[nodiscard]] bool atEnd() const { return rest_.empty(); }

  private:
    explicit InputReader(std::string_view rest) : rest_(rest) {}

    std::string_view rest_;
};

}  // namespace mirulex::host::keeper
