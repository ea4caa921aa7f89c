// Writes a small valid index as the first input of the index reader's fuzzing, so the layout of
// the seed always follows the writer's.
#include <QFile>
#include <cstdio>

#include "offline/index_file.h"

using namespace mirulex::service::offline;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    IndexWriter writer;
    writer.add(Table::japaneseEntries, std::vector<std::string>{"傘", "かさ"},
               "傘 [かさ] /(n) umbrella/(P)/");
    writer.add(Table::japaneseEntries, std::vector<std::string>{"猫", "ねこ"},
               "猫 [ねこ] /(n) cat/(P)/");
    writer.add(Table::englishToJapanese, "umbrella", "傘\t蝙蝠傘");
    writer.add(Table::japaneseToFrench, "猫", "chat");
    writer.add(Table::frenchToJapanese, "chat", "猫");
    QString error;
    const std::string bytes = writer.bytes("seed", error);
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (bytes.empty() || !out.open(QIODevice::WriteOnly) ||
        out.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !out.flush()) {
        std::fprintf(stderr, "cannot write the seed\n");
        return 1;
    }
    return 0;
}
