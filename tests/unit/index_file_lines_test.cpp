// A table of EDICT lines kept by where they start: which lines a key gives, read from the file,
// and that a changed source or a damaged table answers nothing rather than wrong lines.
#include "offline/index_file_lines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <functional>

namespace mirulex::service::offline {
namespace {

const QStringList kLines{
    QStringLiteral("傘 [からかさ] /(n) paper umbrella/"),
    QStringLiteral("傘 [かさ] /(n) umbrella/(P)/"), QStringLiteral("かさ /(n) bulk/"),
    QStringLiteral("猫 [ねこ] /(n) cat/(P)/"),  // the last, without a line end
};

class LineTableTest : public testing::Test {
  protected:
    LineTableTest() : path_(scratch_.path() + QStringLiteral("/edict")) {
        QByteArray bytes;
        for (const QString& line : kLines) {
            starts_.push_back(static_cast<std::uint32_t>(bytes.size()));
            QStringEncoder encoder("EUC-JP");
            bytes += encoder.encode(line) + (line == kLines.back() ? "" : "\n");
        }
        write(bytes);
    }

    void write(const QByteArray& bytes) const {
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    [[nodiscard]] LineSource source() const {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path_).constData(), &info), 0);
        return {QFile::encodeName(path_).toStdString(), static_cast<std::uint64_t>(info.st_size),
                std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
    }

    // Every line under its headword and reading, as the index builder adds them, and `extra`.
    [[nodiscard]] std::string stored(
        const std::vector<std::pair<std::string, std::uint32_t>>& extra = {}) const {
        LineTableWriter writer(source());
        writer.add("傘", starts_[0]);
        writer.add("からかさ", starts_[0]);
        writer.add("傘", starts_[1]);
        writer.add("かさ", starts_[1]);
        writer.add("かさ", starts_[2]);
        writer.add("猫", starts_[3]);
        writer.add("ねこ", starts_[3]);
        for (const auto& [key, offset] : extra) {
            writer.add(key, offset);
        }
        return writer.bytes();
    }

    [[nodiscard]] std::vector<std::string> lines(std::initializer_list<int> numbers) const {
        std::vector<std::string> utf8;
        for (const int number : numbers) {
            utf8.push_back(kLines[number].toStdString());
        }
        return utf8;
    }

    QTemporaryDir scratch_;
    QString path_;
    std::vector<std::uint32_t> starts_;
};

TEST_F(LineTableTest, GivesTheLinesOfAKeyInTheOrderOfTheFile) {
    // A line stored under a key it does not have (a hash collision, or a table built from
    // another file) is read and left out: からかさ holds かさ, but not as its reading.
    const std::string bytes = stored({{"かさ", starts_[0]},
                                      {"犬", starts_[1] + 3},
                                      {"犬", 1U << 30U},
                                      {"ねこ", starts_[3] + 100}});
    QString error;
    const std::optional<LineTable> table = LineTable::read(bytes, error);
    ASSERT_TRUE(table) << error.toStdString();
    ASSERT_TRUE(table->sourceMatches());
    const struct {
        std::string key;
        std::vector<std::string> lines;
    } cases[] = {
        {"傘", lines({0, 1})},
        {"かさ", lines({1, 2})},
        {"からかさ", lines({0})},
        {"ねこ", lines({3})},  // the last line, which has no line end
        {"犬", {}},            // starts inside a line and past the end of the file
        {"か", {}},
        {"", {}},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(table->lines(key), expected) << key;
    }
}

TEST_F(LineTableTest, AnotherSourceFileAnswersNothing) {
    const std::string bytes = stored();
    QByteArray changed;
    for (const QString& line : kLines) {
        QStringEncoder encoder("EUC-JP");
        changed += "犬 [いぬ] /(n) dog/\n" + encoder.encode(line) + '\n';
    }
    write(changed);
    QString error;
    const std::optional<LineTable> table = LineTable::read(bytes, error);
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->sourceMatches());
    EXPECT_TRUE(table->lines("傘").empty());
    ASSERT_TRUE(QFile::remove(path_));
    EXPECT_FALSE(LineTable::read(bytes, error)->sourceMatches());
}

TEST_F(LineTableTest, DamagedTableIsRefused) {
    const std::string valid = stored();
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"cut in its header", [](std::string& bytes) { bytes.resize(20); }},
        {"bucket count not a power of two", [](std::string& bytes) { bytes[16] = 65; }},
        {"too few buckets", [](std::string& bytes) { bytes[16] = 32; }},
        {"path longer than the table", [](std::string& bytes) { bytes[23] = 0x7F; }},
        {"Rice parameter past a word", [](std::string& bytes) { bytes[24] = 32; }},
        {"a line start past the end of the source",
         [this](std::string& bytes) { bytes[32 + QFile::encodeName(path_).size() + 3] = 1; }},
        {"groups cut off",
         [this](std::string& bytes) { bytes.resize(36 + QFile::encodeName(path_).size()); }},
    };
    for (const auto& [name, damage] : cases) {
        std::string bytes = valid;
        damage(bytes);
        QString error;
        EXPECT_FALSE(LineTable::read(bytes, error)) << name;
        EXPECT_FALSE(error.isEmpty()) << name;
    }
}

}  // namespace
}  // namespace mirulex::service::offline
