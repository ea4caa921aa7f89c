#pragma once

#include <QString>
#include <optional>

namespace mirulex::lookup {

// The reading (kana) service of an input method, shaped like the Japanese input method's
// language object: opened for one lookup, asked for the reading of a whole text, closed.
class ReadingProvider {
  public:
    ReadingProvider() = default;
    virtual ~ReadingProvider() = default;
    Q_DISABLE_COPY_MOVE(ReadingProvider)

    // False when the service or its dictionary is missing.
    virtual bool Open() = 0;
    // start counts from 1; length -1 means to the end of the text.
    [[nodiscard]] virtual std::optional<QString> GetPhonetic(const QString& text, int start,
                                                             int length) = 0;
    virtual void Close() = 0;
};

}  // namespace mirulex::lookup
