// The EDICT reader on any text, decoded as the index build decodes the file.
#include <QStringDecoder>
#include <cstddef>
#include <cstdint>

#include "offline/edict_entry.h"

using namespace mirulex::service::offline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QStringDecoder decoder("EUC-JP");
    const QString text = decoder.decode(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        if (const auto entry = parseEdictLine(line)) {
            (void)firstGloss(*entry);
        }
    }
    return 0;
}
