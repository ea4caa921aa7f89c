// The dictd reader on any index and dictionary: the input is the index's text, a NUL, and the
// inflated dictionary. No article reaches outside the dictionary, and every article parses.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "offline/dictd_source.h"

using namespace mirulex::service::offline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = input.indexOf('\0');
    const QByteArray index = split < 0 ? input : input.left(split);
    const QByteArray dict = split < 0 ? QByteArray() : input.mid(split + 1);
    for (const DictdArticle& article : parseDictd(index, dict)) {
        (void)japaneseEquivalents(article.text);
        (void)parseJapaneseFrench(article.text);
    }
    return 0;
}
