// Writes a small valid index as the first input of the index reader's fuzzing, so the layout of
// the seed always follows the writer's, and the EDICT file its table of lines is read from.
#include <sys/stat.h>

#include <QFile>
#include <cstdio>

#include "offline/index_file.h"

using namespace mirulex::service::offline;

namespace {

bool written(const QString& path, std::string_view bytes) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly) &&
           out.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size()) &&
           out.flush();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT EDICT\n", argv[0]);
        return 2;
    }
    // EUC-JP: 傘 [かさ] /(n) umbrella/(P)/ and 猫 [ねこ] /(n) cat/(P)/
    const std::string edict =
        "\xBB\xB1 [\xA4\xAB\xA4\xB5] /(n) umbrella/(P)/\n"
        "\xC7\xAD [\xA4\xCD\xA4\xB3] /(n) cat/(P)/\n";
    const QString edictPath = QString::fromLocal8Bit(argv[2]);
    struct stat info {};
    if (!written(edictPath, edict) || ::stat(argv[2], &info) != 0) {
        std::fprintf(stderr, "cannot write the seed's EDICT file\n");
        return 1;
    }
    IndexWriter writer;
    writer.addLines(Table::japaneseEntries,
                    {argv[2], static_cast<std::uint64_t>(info.st_size),
                     std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec});
    writer.addLine(Table::japaneseEntries, {"傘", "かさ"}, 0);
    writer.addLine(Table::japaneseEntries, {"猫", "ねこ"},
                   static_cast<std::uint32_t>(edict.find('\n') + 1));
    writer.add(Table::englishToJapanese, "umbrella", "傘\t蝙蝠傘");
    writer.add(Table::japaneseToFrench, "猫", "chat");
    writer.add(Table::frenchToJapanese, "chat", "猫");
    QString error;
    const std::string bytes = writer.bytes("seed", error);
    if (bytes.empty() || !written(QString::fromLocal8Bit(argv[1]), bytes)) {
        std::fprintf(stderr, "cannot write the seed\n");
        return 1;
    }
    return 0;
}
