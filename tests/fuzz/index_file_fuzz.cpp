// The index reader on any bytes: opening checks the layout, and no lookup reads outside the
// file, whatever its records say.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "offline/index_file.h"
#include "offline/index_storage.h"

using namespace mirulex::service::offline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    QString error;
    const int fd = memoryIndexFile(bytes, error);
    if (fd < 0) {
        return 0;
    }
    // Only the layout: a checksum would turn away nearly every input before the lookups.
    const IndexFile::Opening opening =
        IndexFile::open(fd, QStringLiteral("fuzz"), std::string(), IndexFile::Check::layoutOnly);
    if (!opening.file) {
        return 0;
    }
    const std::string_view key =
        bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 3));
    for (const Table table :
         {Table::japaneseEntries, Table::englishToJapanese, Table::japaneseToFrench,
          Table::frenchToJapanese, Table::frenchByJapanese}) {
        (void)opening.file->recordCount(table);
        (void)opening.file->values(table, key);
    }
    return 0;
}
