/*
 * Checks how the program reads and writes its INI settings file, down to the exact bytes. Most
 * tests put a file into a temporary folder of their own, call the profile functions on its path
 * and compare the returned value or the whole content afterwards. The rule behind the write tests
 * is that a write changes the line of its key and nothing else, and that a failed or killed write
 * leaves a complete file. The rest covers number formatting, the choice of the settings folder and
 * the service addresses read from the file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "core/ini_path.h"
#include "core/mod_ini.h"
#include "core/settings_keys.h"
#include "support/scoped_tmpfs.h"

namespace mirulex {
namespace {

constexpr QStringView kSection = settings::kDictionarySection;
constexpr int kAbsent = 99;  // a default no case stores
constexpr qsizetype kMegabyte = qsizetype{1024} * 1024;

// QTemporaryDir replaces the six X with characters that make the name unique, so tests running at
// the same time do not share a folder.
QString scratchTemplate() {
    return qEnvironmentVariable("MIRULEX_TEST_SCRATCH", QDir::tempPath()) +
           QStringLiteral("/settings-XXXXXX");
}

// A failed ASSERT leaves this helper but not the test that called it. The destructor of the QFile
// closes it, so the bytes are in place when the helper returns.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads like an empty one; tests that care about the difference also
// check whether the file exists.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files are byte strings with NULs and CRs in them, so cases spell them with their length.
template <std::size_t N>
QByteArray bytesOf(const char (&text)[N]) {
    // N includes the terminating NUL of the literal, hence N - 1: \"4\\0\" \"5\" has N = 4 and
    // gives three bytes. Building from the plain pointer would stop at the first NUL.
    return QByteArray(text, static_cast<qsizetype>(N - 1));
}

class ProfileFileTest : public testing::Test {
  protected:
    [[nodiscard]] QString filePath(const QString& name) const { return dir_.filePath(name); }

    // Declared before path_, which is made from it. Its destructor removes the folder with
    // whatever the test has left in it.
    QTemporaryDir dir_{scratchTemplate()};
    const QString path_ = dir_.filePath(QStringLiteral("setting.ini"));
};

// --- reading --------------------------------------------------------------------------------

struct IntReadCase {
    QByteArray value;
    int expected;
};

class IntReadingTest : public ProfileFileTest, public testing::WithParamInterface<IntReadCase> {};

TEST_P(IntReadingTest, ReadsLeadingIntegerOfTheValue) {
    writeBytes(path_, "[Dictionary]\nBoot=" + GetParam().value + "\n");
    // The default of 99 separates two results: a key that exists but holds no number reads as 0,
    // while a key that is not found reads as 99.
    EXPECT_EQ(readProfileInt(kSection, u"Boot", kAbsent, path_), GetParam().expected);
}

// Parsing takes an optional minus and then decimal digits, and stops at the first other character:
// 12.75 gives 12, 0x10 gives 0 and +5 gives 0. Blanks and a pair of quotes go first. Values beyond
// the range of int stop at its limits. The lower limit is written as a subtraction because
// 2147483648 does not fit an int literal, and the NUL case is split in two because \\05 would be a
// single octal escape.
INSTANTIATE_TEST_SUITE_P(Values, IntReadingTest,
                         testing::Values(IntReadCase{"12", 12}, IntReadCase{"-1", -1},
                                         IntReadCase{"0", 0}, IntReadCase{"12.75", 12},
                                         IntReadCase{"7x", 7}, IntReadCase{"abc", 0},
                                         IntReadCase{"", 0}, IntReadCase{"-", 0},
                                         IntReadCase{"+5", 0}, IntReadCase{"--1", 0},
                                         IntReadCase{"0x10", 0}, IntReadCase{" \t 42 ", 42},
                                         IntReadCase{"\"-3\"", -3}, IntReadCase{"'8'", 8},
                                         IntReadCase{"2147483647", 2147483647},
                                         IntReadCase{"99999999999999999999", 2147483647},
                                         IntReadCase{"-2147483648", -2147483647 - 1},
                                         IntReadCase{"-99999999999999999999", -2147483647 - 1},
                                         IntReadCase{bytesOf("4\0"
                                                             "5"),
                                                     4},
                                         IntReadCase{"\xef\xbc\x91", 0}));

struct LookupCase {
    const char* label;
    QByteArray file;
    int expected;
};

// GoogleTest finds this overload through the namespace of the type and prints the label instead of
// the raw bytes of the file.
void PrintTo(const LookupCase& lookup, std::ostream* out) {
    *out << lookup.label;
}

class KeyLookupTest : public ProfileFileTest, public testing::WithParamInterface<LookupCase> {};

TEST_P(KeyLookupTest, FindsTheKeyOnlyInItsSection) {
    writeBytes(path_, GetParam().file);
    EXPECT_EQ(readProfileInt(kSection, u"Boot", kAbsent, path_), GetParam().expected)
        << GetParam().label;
}

// The search goes through the first section of the name and ends there: with [Dictionary] twice
// and Boot in the second, the result is the default 99. A header without its closing bracket is an
// ordinary line, so it neither opens a section nor ends the current one.
INSTANTIATE_TEST_SUITE_P(
    Files, KeyLookupTest,
    testing::Values(
        LookupCase{"empty file", "", kAbsent},
        LookupCase{"other section only", "[Other]\nBoot=1\n", kAbsent},
        LookupCase{"key before any section", "Boot=1\n[Dictionary]\nWeb=1\n", kAbsent},
        LookupCase{"key missing", "[Dictionary]\nWeb=1\n", kAbsent},
        LookupCase{"names in other case", "[dICTIONARY]\nBOOT=3\n", 3},
        LookupCase{"blanks around names", "  [ Dictionary ]  \n\t Boot  =  4  \n", 4},
        LookupCase{"CRLF line breaks", "[Dictionary]\r\nBoot=5\r\n", 5},
        LookupCase{"no break after the last line", "[Dictionary]\nBoot=6", 6},
        LookupCase{"line without equals sign", "[Dictionary]\nBoot\nBoot=7\n", 7},
        LookupCase{"comment line", "[Dictionary]\n;Boot=1\nBoot=8\n", 8},
        LookupCase{"unterminated header opens nothing", "[Dictionary]\n[Other\nBoot=9\n", 9},
        LookupCase{"first of two keys", "[Dictionary]\nBoot=10\nBoot=1\n", 10},
        LookupCase{"first of two sections", "[Dictionary]\nWeb=0\n[X]\n[Dictionary]\nBoot=1\n",
                   kAbsent},
        LookupCase{"key after the section ended", "[Dictionary]\n[Other]\nBoot=1\n", kAbsent}));

TEST_F(ProfileFileTest, MissingFileGivesDefaults) {
    EXPECT_EQ(readProfileInt(kSection, u"W", 7305, path_), 7305);
    EXPECT_EQ(readProfileString(kSection, u"W", QStringLiteral("none"), path_), u"none");
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(QFileInfo::exists(path_));
}

struct StringReadCase {
    QByteArray value;
    const char16_t* expected;
};

class StringReadingTest : public ProfileFileTest,
                          public testing::WithParamInterface<StringReadCase> {};

TEST_P(StringReadingTest, TrimsBlanksAndOnePairOfQuotes) {
    writeBytes(path_, "[Services]\r\nHomePage=" + GetParam().value + "\r\n");
    EXPECT_EQ(readProfileString(u"Services", u"HomePage", QStringLiteral("default"), path_),
              QString::fromUtf16(GetParam().expected));
}

// Outer blanks go first and then one matching pair of quotes, so blanks inside the quotes survive,
// and a doubly quoted a keeps its inner pair. Quotes that do not match, or a single one, stay. A
// key with nothing after the equals sign gives an empty string and not the default.
INSTANTIATE_TEST_SUITE_P(
    Values, StringReadingTest,
    testing::Values(StringReadCase{"http://h/a b", u"http://h/a b"},
                    StringReadCase{"  spaced \t", u"spaced"}, StringReadCase{"", u""},
                    StringReadCase{"\" quoted \"", u" quoted "}, StringReadCase{"'x'", u"x"},
                    StringReadCase{"\"mixed'", u"\"mixed'"}, StringReadCase{"\"", u"\""},
                    StringReadCase{"\"\"a\"\"", u"\"a\""}, StringReadCase{"a=b", u"a=b"},
                    StringReadCase{"\xe8\xbe\x9e\xe6\x9b\xb8", u"辞書"}));

TEST_F(ProfileFileTest, BinaryGarbageReadsAsDefault) {
    // The fixed seed yields the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray garbage(3 * kMegabyte, '\0');
    for (char& byte : garbage) {
        byte = static_cast<char>(random());
    }
    writeBytes(path_, garbage);
    EXPECT_EQ(readProfileInt(kSection, u"Boot", kAbsent, path_), kAbsent);
    EXPECT_EQ(readProfileString(kSection, u"Boot", QStringLiteral("d"), path_), u"d");
}

TEST_F(ProfileFileTest, KeyAfterHugeLineIsFound) {
    // The line of four megabytes consists of NULs, so a reader that stopped at a NUL or gave up on
    // long lines would miss the key behind it.
    writeBytes(path_, "[Dictionary]\n" + QByteArray(4 * kMegabyte, '\0') + "\nBoot=3\n");
    EXPECT_EQ(readProfileInt(kSection, u"Boot", kAbsent, path_), 3);
}

// --- writing --------------------------------------------------------------------------------

struct WriteCase {
    const char* label;
    QByteArray before;
    const char16_t* key;
    // No value asks for the key to be deleted.
    std::optional<QString> value;
    QByteArray after;
};

void PrintTo(const WriteCase& write, std::ostream* out) {
    *out << write.label;
}

class WritingTest : public ProfileFileTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(WritingTest, ChangesOnlyTheKeyLine) {
    writeBytes(path_, GetParam().before);
    // Deleting a key that is not there counts as success too, as its table row expects the file
    // unchanged.
    EXPECT_TRUE(writeProfileString(kSection, GetParam().key, GetParam().value, path_));
    EXPECT_EQ(readBytes(path_), GetParam().after) << GetParam().label;
}

const QString kSet = QStringLiteral("-1");

// A new key goes after the last key line of the first matching section, so in the third case
// Web=-1 lands above the blank line and the note. New lines take the line break of the file. An
// open last line gets a break when something is added behind it, but stays open when it is itself
// replaced. Replacing changes the first line of the key, whereas deleting removes each of its
// lines in that section, in whatever case it is spelled.
INSTANTIATE_TEST_SUITE_P(
    Files, WritingTest,
    testing::Values(
        WriteCase{"empty file", "", u"Boot", kSet, "[Dictionary]\nBoot=-1\n"},
        WriteCase{"in place among comments, foreign sections and non-ASCII bytes",
                  "; \x90\xdd\x92\xe8\n[Other]\nBoot=5\n[Dictionary]\nBoot=0\nWeb=0\n"
                  "\xff\xfe\x00junk\n[Tail]\nX=1\n",
                  u"Boot", kSet,
                  "; \x90\xdd\x92\xe8\n[Other]\nBoot=5\n[Dictionary]\nBoot=-1\nWeb=0\n"
                  "\xff\xfe\x00junk\n[Tail]\nX=1\n"},
        WriteCase{"after the last key line, before trailing comments",
                  "[Dictionary]\nBoot=0\n\n; note\n[Other]\nX=1\n", u"Web", kSet,
                  "[Dictionary]\nBoot=0\nWeb=-1\n\n; note\n[Other]\nX=1\n"},
        WriteCase{"after a line without equals sign's key", "[Dictionary]\nBoot=0\nplain\n", u"Web",
                  kSet, "[Dictionary]\nBoot=0\nWeb=-1\nplain\n"},
        WriteCase{"section without keys", "[Dictionary]\n[Other]\n", u"Boot", kSet,
                  "[Dictionary]\nBoot=-1\n[Other]\n"},
        WriteCase{"new section after an open last line", "[Other]\nX=1", u"Boot", kSet,
                  "[Other]\nX=1\n[Dictionary]\nBoot=-1\n"},
        WriteCase{"append after an open last line", "[Dictionary]\nBoot=0", u"Web", kSet,
                  "[Dictionary]\nBoot=0\nWeb=-1\n"},
        WriteCase{"replace an open last line", "[Dictionary]\nBoot=0", u"Boot", kSet,
                  "[Dictionary]\nBoot=-1"},
        WriteCase{"CRLF append", "[Dictionary]\r\nBoot=0\r\n", u"Web", kSet,
                  "[Dictionary]\r\nBoot=0\r\nWeb=-1\r\n"},
        WriteCase{"CRLF new section", "[Other]\r\nX=1\r\n", u"Boot", kSet,
                  "[Other]\r\nX=1\r\n[Dictionary]\r\nBoot=-1\r\n"},
        WriteCase{"CRLF replace keeps LF lines elsewhere", "[Dictionary]\r\nBoot=0\r\nA=1\n",
                  u"Boot", kSet, "[Dictionary]\r\nBoot=-1\r\nA=1\n"},
        WriteCase{"other case keeps the file's spelling", "[dictionary]\nBOOT=0\n", u"Boot", kSet,
                  "[dictionary]\nBOOT=-1\n"},
        WriteCase{"blanks around the old line", "[Dictionary]\n  Boot = 0  \n", u"Boot", kSet,
                  "[Dictionary]\nBoot=-1\n"},
        WriteCase{"key before any section is not the key", "Boot=1\n[Dictionary]\n", u"Boot", kSet,
                  "Boot=1\n[Dictionary]\nBoot=-1\n"},
        WriteCase{"unterminated header keeps the section open", "[Dictionary]\n[Other\nX=1\n",
                  u"Boot", kSet, "[Dictionary]\n[Other\nX=1\nBoot=-1\n"},
        WriteCase{"first of two sections", "[Dictionary]\nA=1\n[Dictionary]\nBoot=0\n", u"Boot",
                  kSet, "[Dictionary]\nA=1\nBoot=-1\n[Dictionary]\nBoot=0\n"},
        WriteCase{"first of two keys", "[Dictionary]\nBoot=0\nBoot=1\n", u"Boot", kSet,
                  "[Dictionary]\nBoot=-1\nBoot=1\n"},
        WriteCase{"delete", "[Dictionary]\nTrans=3\nWeb=0\n", u"Trans", std::nullopt,
                  "[Dictionary]\nWeb=0\n"},
        WriteCase{"delete every line of the key in its section",
                  "[Other]\nTrans=1\n[Dictionary]\nTrans=3\ntrans=4\nWeb=0", u"Trans", std::nullopt,
                  "[Other]\nTrans=1\n[Dictionary]\nWeb=0"},
        WriteCase{"delete a missing key", "[Dictionary]\r\nWeb=0", u"Trans", std::nullopt,
                  "[Dictionary]\r\nWeb=0"}));

TEST_F(ProfileFileTest, DeletingFromMissingFileCreatesNothing) {
    // The key is already absent, so the call reports success without making an empty file.
    EXPECT_TRUE(writeProfileString(kSection, u"Trans", std::nullopt, path_));
    EXPECT_FALSE(QFileInfo::exists(path_));
}

TEST_F(ProfileFileTest, WrittenValuesReadBack) {
    // Boot is written first and again at the end. The second write has to replace the first in
    // place, so Boot stays at the top of the expected file instead of moving to its end.
    const std::vector<std::pair<settings::IntKey, QString>> values = {
        {settings::kBoot, QStringLiteral("0")}, {settings::kWinState, QStringLiteral("2")},
        {settings::kW, measureText(7305.0F)},   {settings::kSplitbar, measureText(12.75F)},
        {settings::kX, measureText(-1234.5F)},  {settings::kTrans2, QStringLiteral("8")},
        {settings::kBoot, QStringLiteral("-1")}};
    for (const auto& [key, value] : values) {
        EXPECT_TRUE(writeProfileString(kSection, key.name, value, path_));
    }
    EXPECT_EQ(readProfileInt(kSection, u"Boot", kAbsent, path_), -1);
    EXPECT_EQ(readProfileInt(kSection, u"WinState", kAbsent, path_), 2);
    EXPECT_EQ(readProfileInt(kSection, u"W", kAbsent, path_), 7305);
    // The file keeps the fraction and reading as an integer cuts it off towards zero: 12.75 gives
    // 12 and -1234.5 gives -1234.
    EXPECT_EQ(readProfileInt(kSection, u"Splitbar", kAbsent, path_), 12);
    EXPECT_EQ(readProfileInt(kSection, u"X", kAbsent, path_), -1234);
    EXPECT_EQ(readProfileInt(kSection, u"Trans2", kAbsent, path_), 8);
    EXPECT_EQ(readBytes(path_),
              "[Dictionary]\nBoot=-1\nWinState=2\nW=7305\nSplitbar=12.75\n"
              "X=-1234.5\nTrans2=8\n");

    // The address contains a blank and a second equals sign; only the first equals sign of the
    // line separates key and value.
    const QString address = QStringLiteral("http://127.0.0.1:9/a b?q=1");
    EXPECT_TRUE(writeProfileString(u"Services", u"HomePage", address, path_));
    EXPECT_EQ(readProfileString(u"Services", u"HomePage", {}, path_), address);
}

TEST_F(ProfileFileTest, GarbageFileKeepsItsBytesWhenWritten) {
    std::mt19937 random(11);
    QByteArray garbage(kMegabyte / 2, '\0');
    for (char& byte : garbage) {
        // About every fourth byte becomes a line break, which makes many short lines instead of a
        // few long ones.
        byte = static_cast<char>(random() % 4 == 0 ? '\n' : random());
    }
    garbage.replace('[', '(');  // no section of its own
    writeBytes(path_, garbage);
    EXPECT_TRUE(writeProfileString(kSection, u"Boot", kSet, path_));
    // With no opening bracket left there is no section to find, so a new one has to go to the end
    // and the garbage remains as an untouched beginning.
    EXPECT_TRUE(readBytes(path_).startsWith(garbage));
    EXPECT_EQ(readProfileInt(kSection, u"Boot", kAbsent, path_), -1);
}

struct RefusedCase {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
};

class RefusedWriteTest : public ProfileFileTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedWriteTest, NamesOrValuesThatBreakTheFormatLeaveTheFile) {
    const QByteArray before = "[Dictionary]\nBoot=0\n";
    writeBytes(path_, before);
    EXPECT_FALSE(writeProfileString(GetParam().section, GetParam().key,
                                    QString::fromUtf16(GetParam().value), path_));
    EXPECT_EQ(readBytes(path_), before);
}

// Each input would read back as something else. The first value would add a line of its own that
// sets Web; key A=B would come back as key A with the value B=1; ;Boot would be a comment; and the
// bracket in Dict]ionary would close the header early.
INSTANTIATE_TEST_SUITE_P(Inputs, RefusedWriteTest,
                         testing::Values(RefusedCase{u"Dictionary", u"Boot", u"1\nWeb=-1"},
                                         RefusedCase{u"Dictionary", u"Boot", u"1\r"},
                                         RefusedCase{u"Dictionary", u"", u"1"},
                                         RefusedCase{u"Dictionary", u"A=B", u"1"},
                                         RefusedCase{u"Dictionary", u";Boot", u"1"},
                                         RefusedCase{u"Dictionary", u"[Boot]", u"1"},
                                         RefusedCase{u"Dict]ionary", u"Boot", u"1"},
                                         RefusedCase{u"", u"Boot", u"1"}));

// --- safety of the file ---------------------------------------------------------------------

// Modes are checked by their owner write bit, which holds for root as well as for a user.
class PermissionsTest : public ProfileFileTest {
  protected:
    // Fails the test when the mode cannot be set, as the checks after it would then prove nothing.
    static void setMode(const QString& path, QFileDevice::Permissions mode) {
        ASSERT_TRUE(QFile::setPermissions(path, mode));
    }
    static constexpr QFileDevice::Permissions kReadOnly =
        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    static constexpr QFileDevice::Permissions kReadWrite = kReadOnly | QFileDevice::WriteOwner;
    // A folder needs its execute bits for the files in it to be reached, so taking away just the
    // write bit keeps them readable.
    static constexpr QFileDevice::Permissions kFolderReadOnly =
        kReadOnly | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    static constexpr QFileDevice::Permissions kFolderReadWrite =
        kFolderReadOnly | QFileDevice::WriteOwner;
};

TEST_F(PermissionsTest, WriteKeepsTheFileMode) {
    writeBytes(path_, "[Dictionary]\nBoot=0\n");
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    setMode(path_, mode);
    EXPECT_TRUE(writeProfileString(kSection, u"Boot", kSet, path_));
    // Qt reports the rights of the current user in separate bits besides those of the owner. They
    // are masked out, so that the comparison covers owner, group and others.
    EXPECT_EQ(QFileInfo(path_).permissions() &
                  ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              mode);
}

TEST_F(PermissionsTest, ReadOnlyFileIsLeftAsItWas) {
    const QByteArray before = "[Dictionary]\r\nBoot=0\r\n";
    writeBytes(path_, before);
    setMode(path_, kReadOnly);
    EXPECT_FALSE(writeProfileString(kSection, u"Boot", kSet, path_));
    // Deleting is a write as well and must be refused in the same way.
    EXPECT_FALSE(writeProfileString(kSection, u"Boot", std::nullopt, path_));
    EXPECT_EQ(readBytes(path_), before);
    // The mask keeps the owner's write bit in the comparison, so the check would notice a write
    // that made the file writable and left it so.
    EXPECT_EQ(QFileInfo(path_).permissions() & kReadWrite, kReadOnly);
    EXPECT_EQ(readProfileInt(kSection, u"Boot", kAbsent, path_), 0);
}

TEST_F(PermissionsTest, ReadOnlyFolderIsLeftAsItWas) {
    const QString folder = filePath(QStringLiteral("installed"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString existing = folder + QStringLiteral("/setting.ini");
    const QString created = folder + QStringLiteral("/other.ini");
    const QByteArray before = "[Dictionary]\nBoot=0\n";
    writeBytes(existing, before);
    setMode(folder, kFolderReadOnly);

    // The file itself is writable here; it is the folder that forbids the change, for an existing
    // file as well as for a new one.
    EXPECT_FALSE(writeProfileString(kSection, u"Boot", kSet, existing));
    EXPECT_FALSE(writeProfileString(kSection, u"Boot", kSet, created));
    EXPECT_EQ(readBytes(existing), before);
    // Hidden entries are listed too, so a temporary file left by the refused writes would show up.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("setting.ini")});
    // The write bit has to come back before the test ends, or the temporary folder could not
    // remove what lies inside.
    setMode(folder, kFolderReadWrite);
}

TEST_F(ProfileFileTest, MissingFolderIsNotCreated) {
    const QString path = filePath(QStringLiteral("missing/setting.ini"));
    EXPECT_FALSE(writeProfileString(kSection, u"Boot", kSet, path));
    // The refusal must come without a half-done preparation, such as making the folder and then
    // failing.
    EXPECT_FALSE(QFileInfo::exists(filePath(QStringLiteral("missing"))));
}

// Editors on other systems start UTF-8 files with a byte-order mark; the first section must
// still be found, and a write keeps the mark where it was.
TEST_F(ProfileFileTest, ByteOrderMarkBeforeTheFirstSectionIsSkipped) {
    const QByteArray mark = "\xEF\xBB\xBF";
    writeBytes(path_, mark + "[Services]\r\nTimeout=30\r\n[Dictionary]\r\nTp=5\r\n");
    EXPECT_EQ(readProfileInt(u"Services", u"Timeout", kAbsent, path_), 30);
    // The addresses must see the same value as the plain read, mark or no mark.
    EXPECT_EQ(settings::readServiceAddresses(path_).timeoutSeconds, 30);

    EXPECT_TRUE(writeProfileString(u"Services", u"Timeout", QStringLiteral("20"), path_));
    // The first write replaces a line and this one adds one, so both ways of editing are checked
    // behind the mark.
    EXPECT_TRUE(writeProfileString(u"Services", u"Extra", QStringLiteral("1"), path_));
    EXPECT_EQ(readBytes(path_),
              mark + "[Services]\r\nTimeout=20\r\nExtra=1\r\n[Dictionary]\r\nTp=5\r\n");

    // Skipping the mark must not turn the first line into part of a section.
    writeBytes(path_, mark + "Timeout=30\r\n[Services]\r\n");
    EXPECT_EQ(readProfileInt(u"Services", u"Timeout", kAbsent, path_), kAbsent)
        << "a key before any section still belongs to none";
}

// --- a full disk ----------------------------------------------------------------------------

// Files in the folder, hidden ones too: a failed write leaves no half-written file behind.
QStringList folderEntries(const QString& folder) {
    // Sorted by name, so the list can be compared as a whole.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// Small files fit in a write buffer, whose failure shows only at its flush; large ones fail
// on a write itself. Either way the writer says so and the old file stays byte for byte.
TEST_F(ProfileFileTest, FullDiskLeavesTheOldFileAndReportsFailure) {
    // The second round adds a single line of 65536 bytes, which still fits the 256 KiB disk
    // together with the rest.
    for (const qsizetype userLines : {qsizetype{0}, 64 * qsizetype{1024}}) {
        SCOPED_TRACE(userLines);
        const QString folder = filePath(QStringLiteral("disk-%1").arg(userLines));
        ASSERT_TRUE(QDir().mkdir(folder));
        // Made anew in each round and released at its end, so the full disk of the first round
        // does not affect the second.
        const test::ScopedTmpfs disk(folder, 256 * qsizetype{1024});
        if (!disk.mounted()) {
            GTEST_SKIP() << "no mount namespace of the test's own";
        }
        const QString path = folder + QStringLiteral("/setting.ini");
        const QByteArray before = "[Services]\nTranslation=http://translate.test\n; mine\n" +
                                  QByteArray(userLines, 'u') + "\n[Dictionary]\nTp=5\n";
        writeBytes(path, before);
        // The settings file must be written before this call, which uses up the remaining space
        // and leaves the filler file expected in the listing below.
        ASSERT_TRUE(disk.fill());

        EXPECT_FALSE(writeProfileString(kSection, u"Tp", QStringLiteral("10"), path));
        // An edit gathers its changes in memory: both write calls succeed on the full disk, and
        // the failure appears at commit, whose result therefore must not be ignored.
        ProfileEdit close(path);
        EXPECT_TRUE(close.write(kSection, u"Boot", QStringLiteral("-1")));
        EXPECT_TRUE(close.write(kSection, u"Tp", QStringLiteral("10")));
        EXPECT_FALSE(close.commit());

        EXPECT_EQ(readBytes(path), before);
        EXPECT_EQ(folderEntries(folder), QStringList({"filler", "setting.ini"}));
    }
}

// --- a settings file that is a symbolic link ------------------------------------------------

// A link the user made (to keep the file elsewhere) is followed: the target is replaced in its
// own folder and keeps its mode and group. A link or a target that belongs to somebody else is
// never written through, nor is anything that is not a regular file.
class SymlinkTest : public PermissionsTest {
  protected:
    // Prepares the target but not the link, since each test chooses for itself what path_ points
    // to.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkdir(elsewhere_));
        writeBytes(target_, before_);
    }
    // Makes path_ a symbolic link to the given place. It fails when path_ exists already, so a
    // loop has to remove the old link first.
    [[nodiscard]] bool link(const QString& to) const { return QFile::link(to, path_); }

    const QString elsewhere_ = filePath(QStringLiteral("elsewhere"));
    const QString target_ = elsewhere_ + QStringLiteral("/kept.ini");
    const QByteArray before_ = "[Dictionary]\nBoot=0\n";
};

TEST_F(SymlinkTest, UsersOwnLinkReplacesTheTargetKeepingModeAndGroup) {
    ASSERT_TRUE(link(target_));
    // Another group than the user's, where the system lets the test give one.
    constexpr gid_t kOtherGroup = 100;
    // Passing -1 leaves the owner as it is. The call may be refused to an ordinary user, and then
    // the group recorded in old is the one expected.
    const bool groupChanged = ::chown(QFile::encodeName(target_).constData(), -1, kOtherGroup) == 0;
    ASSERT_EQ(::chmod(QFile::encodeName(target_).constData(), 0640), 0);
    struct stat old {};
    ASSERT_EQ(::stat(QFile::encodeName(target_).constData(), &old), 0);

    EXPECT_TRUE(writeProfileString(kSection, u"Boot", kSet, path_));

    EXPECT_TRUE(QFileInfo(path_).isSymLink()) << "the link stays a link";
    EXPECT_EQ(readBytes(target_), "[Dictionary]\nBoot=-1\n");
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(target_).constData(), &now), 0);
    // The mask drops the file type from st_mode and leaves the permission bits together with the
    // set-id and sticky bits.
    EXPECT_EQ(now.st_mode & 07777, 0640U);
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(now.st_gid, groupChanged ? kOtherGroup : old.st_gid);
    // The new content is put in place inside the target's own folder, and neither folder may keep
    // a temporary file.
    EXPECT_EQ(folderEntries(elsewhere_), QStringList{"kept.ini"});
    EXPECT_EQ(folderEntries(dir_.path()), QStringList({"elsewhere", "setting.ini"}));
}

TEST_F(SymlinkTest, LinkToWhatIsNotTheUsersRegularFileIsRefused) {
    // chown follows a symbolic link to its target, while lchown changes the link itself, which the
    // last case needs.
    const auto chownTo = [](const QString& path, uid_t owner, bool ofTheLink) {
        const QByteArray name = QFile::encodeName(path);
        return (ofTheLink ? ::lchown(name.constData(), owner, -1)
                          : ::chown(name.constData(), owner, -1)) == 0;
    };
    constexpr uid_t kNobody = 65534;
    // The cases depend on their order: the fourth gives the target to another user, so the fifth
    // takes it back first. That leaves the link as the one thing that is not the user's.
    const struct {
        const char* name;
        QString to;
        std::function<bool()> prepare;  // false where the system does not allow the case
    } cases[] = {
        {"dangling", elsewhere_ + QStringLiteral("/missing.ini"), [] { return true; }},
        {"folder", elsewhere_, [] { return true; }},
        {"device", QStringLiteral("/dev/null"), [] { return true; }},
        {"someone else's file", target_, [&] { return chownTo(target_, kNobody, false); }},
        {"someone else's link", target_,
         [&] { return chownTo(target_, ::geteuid(), false) && chownTo(path_, kNobody, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the link of the round before and not its target; in the first round there is
        // nothing to remove and the result is ignored.
        QFile::remove(path_);
        ASSERT_TRUE(link(c.to));
        // Runs after the link has been made, because the last case changes the owner of that link.
        if (!c.prepare()) {
            continue;
        }
        EXPECT_FALSE(writeProfileString(kSection, u"Boot", kSet, path_));
        EXPECT_TRUE(QFileInfo(path_).isSymLink());
        // Checked even where the link points elsewhere: no refused write may touch the target or
        // add a file beside it.
        EXPECT_EQ(readBytes(target_), before_);
        EXPECT_EQ(folderEntries(elsewhere_), QStringList{"kept.ini"});
    }
}

// A writer killed at any moment must leave either the old file or the new one, never a
// truncated mix, and the next write must work. The padding makes each write take long enough
// for the kill to land inside it.
TEST_F(ProfileFileTest, KilledWriterLeavesTheOldOrTheNewFile) {
    const QByteArray padding = ";" + QByteArray(2 * kMegabyte, 'x') + "\n";
    // Builds the complete file for a given value, so a comparison with it also covers the two
    // megabytes of padding.
    const auto version = [&](const char* boot) {
        return "[Dictionary]\nBoot=" + QByteArray(boot) + "\n" + padding;
    };
    writeBytes(path_, version("1"));
    for (int round = 0; round < 12; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Far more writes than fit into the longest delay, so the child is still writing when
            // the signal arrives.
            for (int i = 0; i < 1000; ++i) {
                writeProfileString(kSection, u"Boot", QStringLiteral("2"), path_);
                writeProfileString(kSection, u"Boot", QStringLiteral("1"), path_);
            }
            // Leaves without running destructors or exit handlers. A normal return would let the
            // child's copy of the fixture delete the folder that the parent still uses.
            _exit(0);
        }
        // The delay grows from 300 microseconds in round 0 to 8000 in round 11, which spreads the
        // kills over different points of a write.
        std::this_thread::sleep_for(std::chrono::microseconds(300 + 700 * round));
        kill(child, SIGKILL);
        // Waiting collects the child and ensures that it has ended before the file is read.
        waitpid(child, nullptr, 0);
        const QByteArray bytes = readBytes(path_);
        EXPECT_TRUE(bytes == version("1") || bytes == version("2"))
            << "round " << round << ": " << bytes.size() << " bytes";
    }
    // Whatever the killed writers have left behind must not stand in the way of a later write.
    EXPECT_TRUE(writeProfileString(kSection, u"Boot", QStringLiteral("3"), path_));
    EXPECT_EQ(readBytes(path_), version("3"));
}

// --- value text and paths -------------------------------------------------------------------

struct MeasureCase {
    float value;
    const char16_t* text;
};

class MeasureTextTest : public testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureTextTest, WritesShortestExactDecimal) {
    EXPECT_EQ(measureText(GetParam().value), QString::fromUtf16(GetParam().text));
}

// The text is the shortest that gives the same float again, so 0.1F is written as 0.1 without the
// digits of its inexact binary value. Large and small values appear as plain decimals: 1e10F has
// no exponent and 1e-5F becomes 0.00001.
INSTANTIATE_TEST_SUITE_P(
    Values, MeasureTextTest,
    testing::Values(MeasureCase{7305.0F, u"7305"}, MeasureCase{12.75F, u"12.75"},
                    MeasureCase{0.0F, u"0"}, MeasureCase{-15.0F, u"-15"}, MeasureCase{0.1F, u"0.1"},
                    MeasureCase{3240.5F, u"3240.5"}, MeasureCase{16777216.0F, u"16777216"},
                    MeasureCase{1e10F, u"10000000000"}, MeasureCase{1e-5F, u"0.00001"}));

// Sets an environment variable, or removes it, for one test.
class ScopedEnvironment {
  public:
    // Saves the old state before changing it. The optional keeps a variable that was not set apart
    // from one set to an empty text, so the destructor can remove the former again.
    ScopedEnvironment(const char* name, const std::optional<QByteArray>& value)
        : name_(name),
          old_(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                               : std::nullopt) {
        set(value);
    }
    ~ScopedEnvironment() { set(old_); }
    // A copy would restore the old value a second time, possibly while another object still relies
    // on its own.
    Q_DISABLE_COPY_MOVE(ScopedEnvironment)

  private:
    void set(const std::optional<QByteArray>& value) const {
        if (value) {
            qputenv(name_, *value);
        } else {
            qunsetenv(name_);
        }
    }

    // The pointer is kept and not the text, so the name must outlive the object; string literals
    // do.
    const char* name_;
    std::optional<QByteArray> old_;
};

class SettingsPathTest : public PermissionsTest {};

TEST_F(SettingsPathTest, WritableExecutableFolderHoldsTheFile) {
    EXPECT_EQ(settingsFilePath(dir_.path()), dir_.path() + QStringLiteral("/setting.ini"));
}

TEST_F(SettingsPathTest, InstalledCopyUsesTheConfigFolder) {
    const QString installed = filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkdir(installed));
    setMode(installed, kFolderReadOnly);
    const QString config = filePath(QStringLiteral("config"));
    const QString home = filePath(QStringLiteral("home"));

    {
        // The inner blocks end the life of the variable's guard, so the second part starts from
        // the original environment.
        const ScopedEnvironment xdg("XDG_CONFIG_HOME", config.toLocal8Bit());
        EXPECT_EQ(settingsFilePath(installed), config + QStringLiteral("/mirulex/setting.ini"));
        // Asking for the path also creates the folder, which did not exist before. Writing a
        // setting does not create folders, so the first write depends on this.
        EXPECT_TRUE(QFileInfo(config + QStringLiteral("/mirulex")).isDir());
    }
    {
        // Without XDG_CONFIG_HOME the path falls back to .config below HOME.
        const ScopedEnvironment xdg("XDG_CONFIG_HOME", std::nullopt);
        const ScopedEnvironment homeVariable("HOME", home.toLocal8Bit());
        EXPECT_EQ(settingsFilePath(installed),
                  home + QStringLiteral("/.config/mirulex/setting.ini"));
        EXPECT_TRUE(QFileInfo(home + QStringLiteral("/.config/mirulex")).isDir());
    }
    setMode(installed, kFolderReadWrite);
}

// Installed into a prefix the user may write (~/.local), the copy is known by its documents
// folder and still keeps its settings with the user's configuration, not in bin/.
TEST_F(SettingsPathTest, WritableInstalledCopyUsesTheConfigFolder) {
    const QString bin = filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // The documents folder lies next to bin, and its presence alone makes the difference: bin is
    // writable here, just like the folder of the first path test.
    ASSERT_TRUE(QDir().mkpath(filePath(QStringLiteral("share/doc/mirulex"))));
    const QString config = filePath(QStringLiteral("config"));
    const ScopedEnvironment xdg("XDG_CONFIG_HOME", config.toLocal8Bit());
    EXPECT_EQ(settingsFilePath(bin), config + QStringLiteral("/mirulex/setting.ini"));
}

TEST_F(ProfileFileTest, ServiceAddressesFallBackToTheLocalService) {
    // Translation is the one address given in [Services]. Encyclopedia stands in the wrong section
    // and has to be ignored, so it falls back like the addresses that are missing.
    writeBytes(path_,
               "[Services]\nTranslation = http://translate.test:8080 \nTimeout=30\n"
               "[Dictionary]\nEncyclopedia=http://wrong.test\n");
    const settings::ServiceAddresses addresses = settings::readServiceAddresses(path_);
    EXPECT_EQ(addresses.translation, u"http://translate.test:8080");
    EXPECT_EQ(addresses.dictionary, u"http://127.0.0.1:47810");
    EXPECT_EQ(addresses.languageIdentification, u"http://127.0.0.1:47810");
    EXPECT_EQ(addresses.encyclopedia, u"http://127.0.0.1:47810");
    EXPECT_EQ(addresses.homePage, u"http://127.0.0.1:47810/author/");
    EXPECT_EQ(addresses.timeoutSeconds, 30);
    EXPECT_EQ(addresses.localService, u"http://127.0.0.1:47810");
}

TEST_F(ProfileFileTest, UnusableTimeOutFallsBackToItsDefault) {
    // The word reads as the number 0, so it is refused by the same rule as the first two: a
    // time-out must be above zero.
    for (const char* value : {"0", "-5", "soon"}) {
        SCOPED_TRACE(value);
        writeBytes(path_, QByteArray("[Services]\nTimeout=") + value + "\n");
        EXPECT_EQ(settings::readServiceAddresses(path_).timeoutSeconds, 15);
    }
}

// Seconds that overflow a timer's milliseconds would disable the time-out altogether.
TEST_F(ProfileFileTest, LongTimeOutIsCutToFiveMinutes) {
    // 2147484 seconds make 2147484000 milliseconds, 353 more than an int can hold. The last value
    // does not fit an int even in seconds; it is read as the largest int and then cut to 300 like
    // the others.
    for (const auto& [value, expected] : std::initializer_list<std::pair<const char*, int>>{
             {"300", 300}, {"301", 300}, {"2147484", 300}, {"99999999999", 300}}) {
        SCOPED_TRACE(value);
        writeBytes(path_, QByteArray("[Services]\nTimeout=") + value + "\n");
        EXPECT_EQ(settings::readServiceAddresses(path_).timeoutSeconds, expected);
    }
}

}  // namespace
}  // namespace mirulex
