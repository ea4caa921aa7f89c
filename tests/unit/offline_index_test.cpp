// The offline index on a small dictionary of its own: what it answers; that a damaged,
// truncated or outdated file is refused with a clear reason and rebuilt; that whatever else
// sits at its path is replaced, never followed or waited on; and that a folder or disk that
// cannot take it leaves the dictionaries answering all the same.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <thread>

#include "offline/index_file.h"
#include "offline/offline_answers.h"
#include "offline/offline_dictionary.h"
#include "support/scoped_tmpfs.h"

namespace mirulex::service::offline {
namespace {

// The line of the rare reading からかさ stands before the common かさ, which carries the (P) mark, so an
// answer in file order differs from one with the common word first. The first line is the header
// of the file and no entry.
const QString kEdict = QStringLiteral(
    "　？？？ /EDICT, fixture/\n"
    "傘 [からかさ] /(n) paper umbrella/\n"
    "傘 [かさ] /(n) (1) umbrella/parasol/(n) (2) shade (of a lamp)/(P)/\n"
    "猫 [ねこ] /(n) cat/(P)/\n");

// Writes a number the way dictd index files do: base 64, highest digit first, without padding. 100
// is 1 times 64 plus 36, which gives "Bk".
QString base64Number(qint64 number) {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString digits;
    // The loop body runs at least once, so 0 becomes "A" and not an empty field. The first article
    // of each file needs this, as it starts at offset 0.
    do {
        digits.prepend(alphabet[static_cast<qsizetype>(number % 64)]);
        number /= 64;
    } while (number > 0);
    return digits;
}

// Writes a complete set of small source files into a scratch folder of its own, so a test can
// change, damage or remove them freely. The constructor builds no index: that is left to
// openDictionary(), and tests that need one on disk call it first and drop the result.
class OfflineIndexTest : public testing::Test {
  protected:
    OfflineIndexTest() {
        const QString dir = scratch_.path();
        // Filled by position, so the order must be that of the members of SourceFiles. The last
        // path is given, but no file is written there.
        sources_ = {
            dir + QStringLiteral("/edict"),           dir + QStringLiteral("/eng-jpn.index"),
            dir + QStringLiteral("/eng-jpn.dict.dz"), dir + QStringLiteral("/jpn-fra.index"),
            dir + QStringLiteral("/jpn-fra.dict.dz"), dir + QStringLiteral("/fra-jpn.index"),
            dir + QStringLiteral("/fra-jpn.dict.dz"), dir + QStringLiteral("/eng-fra.index"),
            dir + QStringLiteral("/eng-fra.dict.dz"), dir + QStringLiteral("/fra-eng.index"),
            dir + QStringLiteral("/fra-eng.dict.dz"), dir + QStringLiteral("/anthy.dic")};
        // Neither the cache folder nor the spare one exists yet. A test that wants to put
        // something there before the first opening has to create the folder itself.
        indexPath_ = dir + QStringLiteral("/cache/offline.index");
        sparePath_ = dir + QStringLiteral("/run/mirulex/offline.index");
        writeEdict(kEdict);
        writeDictd(
            sources_.englishJapaneseIndex, sources_.englishJapaneseDict,
            {{QStringLiteral("umbrella"),
              QStringLiteral("umbrella /ʌmˈbɹɛlə/ <n>\n蝙蝠傘, 傘\ncloth-covered frame\n")}});
        writeDictd(sources_.japaneseFrenchIndex, sources_.japaneseFrenchDict,
                   {{QStringLiteral("猫"),
                     QStringLiteral(" [ichi1]  猫 /x/,  [ichi1]  ねこ /y/\n(noun)\nchat\n")}});
        writeDictd(
            sources_.frenchJapaneseIndex, sources_.frenchJapaneseDict,
            {{QStringLiteral("chat"), QStringLiteral("chat /ʃa/ <n, masc>\n1. 猫\nFélin\n")}});
        // dictd keys a headword without its apostrophes and hyphens.
        writeDictd(
            sources_.frenchEnglishIndex, sources_.frenchEnglishDict,
            {{QStringLiteral("aujourdhui"), QStringLiteral("aujourd'hui /oʒuʀdɥi/ <adv>\ntoday\n")},
             {QStringLiteral("route"),
              QStringLiteral("route /ʀut/ <n, fem>\n1. track\n2. road, route, way\n")}});
        // One headword with two articles, which the answers have to join in file order.
        writeDictd(sources_.englishFrenchIndex, sources_.englishFrenchDict,
                   {{QStringLiteral("water"), QStringLiteral("water /wɔːtər/\n1. aquatique\n")},
                    {QStringLiteral("water"),
                     QStringLiteral("water /wɔːtər/\n1. eau, onde\n2. arroser\n")}});
    }

    // Encodes the text as EUC-JP. It returns nothing because the ASSERT macros of GoogleTest leave
    // the function with a plain return, which a function with a result wouldn't allow.
    void writeEdict(const QString& text) const {
        QStringEncoder encoder("EUC-JP");
        QFile file(sources_.edict);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encoder.encode(text));
    }

    // Writes a dictd pair: an index of headword, offset and length, and the compressed articles
    // they point into. For the two articles of "water" the first has 31 bytes, so its line ends in
    // "A" and "f", and the second article starts at "f".
    static void writeDictd(const QString& indexPath, const QString& dictPath,
                           const std::vector<std::pair<QString, QString>>& articles) {
        QByteArray dict;
        QString index;
        for (const auto& [headword, text] : articles) {
            // Offsets and lengths count bytes of the uncompressed text. They are taken from the
            // UTF-8 form because phonetic and Japanese characters need several bytes each.
            const QByteArray utf8 = text.toUtf8();
            index += headword + u'\t' + base64Number(dict.size()) + u'\t' +
                     base64Number(utf8.size()) + u'\n';
            dict += utf8;
        }
        QFile indexFile(indexPath);
        ASSERT_TRUE(indexFile.open(QIODevice::WriteOnly));
        indexFile.write(index.toUtf8());
        gzFile gz = gzopen(QFile::encodeName(dictPath).constData(), "wb");
        ASSERT_NE(gz, nullptr);
        ASSERT_EQ(gzwrite(gz, dict.constData(), static_cast<unsigned>(dict.size())), dict.size());
        // Flushes what zlib still holds and writes the end of the stream; without it the file
        // would be cut short.
        gzclose(gz);
    }

    // Opened, with the background check of its checksum (and any rebuild) done.
    std::unique_ptr<OfflineDictionary> openDictionary() {
        // The three paths are the shared index, the user's own and the spare one; the shared one
        // is left out here. The log callback takes a lock since the check and any rebuild run in
        // the background. Tests read log_ after waitUntilChecked() has returned.
        auto dictionary = OfflineDictionary::open(sources_, {{}, indexPath_, sparePath_},
                                                  [this](const QString& line) {
                                                      const std::lock_guard lock(logMutex_);
                                                      log_.append(line);
                                                  });
        dictionary->waitUntilChecked();
        return dictionary;
    }

    QTemporaryDir scratch_;
    SourceFiles sources_;
    QString indexPath_;
    QString sparePath_;
    std::mutex logMutex_;
    QStringList log_;
};

// The common proof that a dictionary works: no notice to the user, the one entry for 猫, and the
// way back from "cat". It takes in both the entries and the reverse lookup, so an index that
// serves just one of them doesn't pass.
bool answersCat(const OfflineDictionary& dictionary) {
    return dictionary.notice().isEmpty() &&
           dictionary.japaneseEntries(QStringLiteral("猫")).size() == 1 &&
           dictionary.englishToJapanese(QStringLiteral("cat")) == QStringList{QStringLiteral("猫")};
}

bool isRegularFile(const QString& path) {
    // Uses lstat, which doesn't follow links, so a symbolic link to a regular file counts as a
    // link and the check fails.
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

TEST_F(OfflineIndexTest, BuiltOnceThenOpenedAndAnswers) {
    const auto built = openDictionary();
    // The first opening logs two lines: why there was no index to use, then the build.
    ASSERT_EQ(log_.size(), 2);
    EXPECT_TRUE(log_[0].startsWith(QStringLiteral("no index at ")));
    EXPECT_TRUE(log_[1].startsWith(QStringLiteral("built ")));

    const auto dictionary = openDictionary();
    EXPECT_EQ(log_.size(), 2) << "an index up to date is opened without building";
    const std::vector<EdictEntry> entries = dictionary->japaneseEntries(QStringLiteral("傘"));
    // Both readings of 傘 are found, though the file lists them on separate lines.
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].reading, QStringLiteral("かさ"));  // the common word first
    // Two senses from four glosses: "parasol" has no number of its own and so belongs to sense (1)
    // with "umbrella", while (2) starts the second.
    ASSERT_EQ(entries[0].senses.size(), 2U);
    EXPECT_EQ(entries[0].senses[0].glosses,
              (QStringList{QStringLiteral("umbrella"), QStringLiteral("parasol")}));
    // The reading finds the entry as well as the written form does.
    EXPECT_EQ(dictionary->japaneseEntries(QStringLiteral("ねこ")).size(), 1U);
    // 傘 is common and glossed "umbrella" by the Japanese-English data, so it overtakes.
    EXPECT_EQ(dictionary->englishToJapanese(QStringLiteral("Umbrella")),
              (QStringList{QStringLiteral("傘"), QStringLiteral("蝙蝠傘")}));
    EXPECT_EQ(dictionary->englishToJapanese(QStringLiteral("cat")),
              QStringList{QStringLiteral("猫")});
    // The French article is filed under 猫, and the reading ねこ leads to it too.
    EXPECT_EQ(dictionary->japaneseToFrench(QStringLiteral("ねこ")),
              QStringList{QStringLiteral("chat")});
    // The article also has the line "Félin", which has no number and is no part of the answer.
    EXPECT_EQ(dictionary->frenchToJapanese(QStringLiteral("chat")),
              QStringList{QStringLiteral("猫")});
    EXPECT_TRUE(dictionary->japaneseEntries(QStringLiteral("犬")).empty());
    // The bridge through English: every sense in order, articles of one headword joined, and
    // the words found as written.
    EXPECT_EQ(dictionary->frenchToEnglish(QStringLiteral("Route")),
              (QStringList{QStringLiteral("track"), QStringLiteral("road"), QStringLiteral("route"),
                           QStringLiteral("way")}));
    // Asked with a typographic apostrophe, while the index key has none at all, so the word is
    // reduced to its key before the search.
    EXPECT_EQ(dictionary->frenchToEnglish(QStringLiteral("aujourd’hui")),
              QStringList{QStringLiteral("today")});
    EXPECT_EQ(dictionary->englishToFrench(QStringLiteral("water")),
              (QStringList{QStringLiteral("aquatique"), QStringLiteral("eau"),
                           QStringLiteral("onde"), QStringLiteral("arroser")}));
}

// One way to spoil a valid index. The function edits the bytes of the whole file, and the reason
// is a part of the message that must result, so that a file refused on other grounds doesn't pass.
struct Damage {
    const char* name;
    std::function<void(QByteArray&)> apply;
    const char* reason;
};

class DamagedIndexTest : public OfflineIndexTest, public testing::WithParamInterface<Damage> {};

// Builds a valid index, spoils it in place and looks at it twice: through IndexFile::open, which
// reports the state without repairing it, and through openDictionary(), which has to rebuild.
TEST_P(DamagedIndexTest, IsRefusedWithItsReasonAndRebuilt) {
    (void)openDictionary();
    QFile file(indexPath_);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    GetParam().apply(bytes);
    ASSERT_TRUE(file.resize(0));
    // Reading left the position at the old end, and cutting the file doesn't move it. Without the
    // seek the new bytes would come after a gap of zeros.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    // The sources haven't changed, so the fingerprint matches and the damage is the one reason
    // left for a refusal.
    const IndexFile::Opening opening = IndexFile::open(indexPath_, sources_.fingerprint());
    EXPECT_EQ(opening.status, IndexFile::Status::damaged);
    EXPECT_EQ(opening.file, nullptr);
    EXPECT_TRUE(opening.message.contains(indexPath_));
    EXPECT_TRUE(opening.message.contains(QString::fromUtf8(GetParam().reason)))
        << opening.message.toStdString();

    log_.clear();
    const auto rebuilt = openDictionary();
    ASSERT_EQ(log_.size(), 2);
    EXPECT_TRUE(log_[0].contains(QStringLiteral(" is damaged: "))) << log_[0].toStdString();
    EXPECT_TRUE(log_[1].startsWith(QStringLiteral("built ")));
    EXPECT_TRUE(answersCat(*rebuilt));
}

// The names at the end become part of the test names, so they may hold letters and digits but no
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedIndexTest,
    testing::Values(
        Damage{"Empty", [](QByteArray& bytes) { bytes.clear(); }, "shorter than its header"},
        Damage{"CutInTheHeader", [](QByteArray& bytes) { bytes.truncate(20); },
               "shorter than its header"},
        Damage{"CutAtTheEnd", [](QByteArray& bytes) { bytes.chop(7); }, "bytes instead of"},
        Damage{"ByteFlippedInTheData",
               [](QByteArray& bytes) {
                   // Inverting the byte changes it whatever its value was, where writing a fixed
                   // value might by chance leave the file as it was. The length stays the same, so
                   // the checksum has to find it.
                   bytes[bytes.size() - 3] = static_cast<char>(~bytes[bytes.size() - 3]);
               },
               "checksum mismatch"},
        Damage{"ByteFlippedInTheRecords",
               [](QByteArray& bytes) { bytes[70] = static_cast<char>(bytes[70] ^ 0x40); },
               "checksum mismatch"},
        Damage{"NotAnIndex", [](QByteArray& bytes) { bytes = QByteArray(bytes.size(), 'x'); },
               "not an index file"}),
    [](const testing::TestParamInfo<Damage>& test) { return test.param.name; });

TEST_F(OfflineIndexTest, ChangedSourceMakesItRebuild) {
    (void)openDictionary();
    // The new line changes the source file and with it the fingerprint. The index itself is
    // intact, which is why it is reported as stale and not as damaged.
    writeEdict(kEdict + QStringLiteral("犬 [いぬ] /(n) dog/(P)/\n"));
    EXPECT_EQ(IndexFile::open(indexPath_, sources_.fingerprint()).status, IndexFile::Status::stale);

    log_.clear();
    const auto rebuilt = openDictionary();
    EXPECT_EQ(log_.size(), 2);
    EXPECT_EQ(rebuilt->englishToJapanese(QStringLiteral("dog")), QStringList{QStringLiteral("犬")});
    // The entries are read from the new file, where the lines have moved.
    EXPECT_EQ(rebuilt->japaneseEntries(QStringLiteral("犬")).size(), 1U);
    EXPECT_EQ(rebuilt->japaneseEntries(QStringLiteral("猫")).size(), 1U);
}

TEST_F(OfflineIndexTest, WithoutItsJapaneseEnglishDictionaryItSaysWhyInJapanese) {
    // This source is essential: without it the lookups stay empty and no index is written, as the
    // checks below show. The user gets a notice and the log gets the path.
    ASSERT_TRUE(QFile::remove(sources_.edict));
    const auto dictionary = openDictionary();
    EXPECT_TRUE(dictionary->notice().startsWith(QStringLiteral("オフライン辞書を使えません")));
    EXPECT_TRUE(dictionary->notice().contains(sources_.edict));
    // The notice is a single line, whatever the reason inside it looks like.
    EXPECT_FALSE(dictionary->notice().contains(u'\n'));
    EXPECT_TRUE(log_.join(u'\n').contains(sources_.edict));
    EXPECT_TRUE(dictionary->japaneseEntries(QStringLiteral("猫")).empty());
    EXPECT_FALSE(QFile::exists(indexPath_));
}

// The index the package built for every user answers, read only: nothing is built or written.
// Once its sources change, the user's own index is built and answers instead.
TEST_F(OfflineIndexTest, SharedIndexServesWithoutABuildUntilItIsOutdated) {
    const QString shared = scratch_.filePath(QStringLiteral("var/offline.index"));
    const auto waitFor = [](const std::unique_ptr<OfflineDictionary>& dictionary) {
        dictionary->waitUntilChecked();
        return answersCat(*dictionary);
    };
    // Makes the shared index by naming its path as the user's own in a first opening. That
    // dictionary is gone at the end of the statement, so the file is at rest when its permissions
    // are changed.
    ASSERT_TRUE(waitFor(OfflineDictionary::open(sources_, {{}, shared, {}}, {})));
    ASSERT_TRUE(QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::ReadOther));

    auto dictionary = OfflineDictionary::open(sources_, {shared, indexPath_, sparePath_},
                                              [this](const QString& line) { log_.append(line); });
    EXPECT_TRUE(waitFor(dictionary));
    // An empty log means neither a build nor a complaint about the shared file.
    EXPECT_TRUE(log_.isEmpty()) << log_.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(indexPath_));

    writeEdict(kEdict + QStringLiteral("犬 [いぬ] /(n) dog/(P)/\n"));
    // The shared index still has the old fingerprint, and it can't be updated in place. The new
    // one must therefore appear under the user's own path, which the last check opens directly.
    dictionary = OfflineDictionary::open(sources_, {shared, indexPath_, sparePath_}, {});
    EXPECT_TRUE(waitFor(dictionary));
    EXPECT_EQ(dictionary->englishToJapanese(QStringLiteral("dog")),
              QStringList{QStringLiteral("犬")});
    EXPECT_EQ(IndexFile::open(indexPath_, sources_.fingerprint()).status,
              IndexFile::Status::opened);
}

// Whatever is at the index's path that is not a regular file of ours is refused and replaced by
// a new index: a link itself (its target untouched), a FIFO (never waited on), an empty folder.
struct Occupant {
    const char* name;
    // Puts something at `path` (where a valid index was built first); returns a file that must
    // come through unchanged, if any.
    std::function<QString(const QString& path)> place;
};

class OccupiedIndexPathTest : public OfflineIndexTest,
                              public testing::WithParamInterface<Occupant> {};

// Each occupant takes the place of a valid index. Afterwards the path must hold a regular file
// owned by this user that opens cleanly, and a file the occupant pointed to must have the bytes it
// had before.
TEST_P(OccupiedIndexPathTest, IsReplacedAndTheDictionaryAnswers) {
    (void)openDictionary();
    // Moved aside and not removed, because the case of another user's index makes its copy from
    // this file.
    ASSERT_TRUE(QFile::rename(indexPath_, indexPath_ + QStringLiteral(".kept")));
    const QString untouched = GetParam().place(indexPath_);
    // Read before the dictionary is opened, to compare with afterwards. For an occupant without a
    // file to protect it stays empty and isn't used.
    const QByteArray before = untouched.isEmpty() ? QByteArray() : [&untouched] {
        QFile file(untouched);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    const auto dictionary = openDictionary();
    EXPECT_TRUE(answersCat(*dictionary));
    EXPECT_TRUE(isRegularFile(indexPath_));
    // Tells a new file from the old one in the case of another user's index, where the content
    // alone would look right.
    EXPECT_EQ(QFileInfo(indexPath_).ownerId(), geteuid());
    EXPECT_EQ(IndexFile::open(indexPath_, sources_.fingerprint()).status,
              IndexFile::Status::opened);
    if (!untouched.isEmpty()) {
        QFile file(untouched);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before) << "written through";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Occupants, OccupiedIndexPathTest,
    testing::Values(Occupant{"Fifo",
                             [](const QString& path) {
                                 // Opening a FIFO for reading blocks until there is a writer, and
                                 // here there is none, so an opening that waited would hang the
                                 // test.
                                 EXPECT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                                 return QString();
                             }},
                    Occupant{"SymbolicLinkToAFileOfTheUser",
                             [](const QString& path) {
                                 // The link leads to a file that isn't an index. Writing through
                                 // the link would destroy it, and that is what the comparison of
                                 // the bytes would show.
                                 QString mine = path + QStringLiteral(".mine");
                                 QFile file(mine);
                                 EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                                 file.write("the user's own words\n");
                                 EXPECT_TRUE(QFile::link(mine, path));
                                 return mine;
                             }},
                    Occupant{"DanglingSymbolicLink",
                             [](const QString& path) {
                                 // The target doesn't exist, so a check that follows links would
                                 // report that nothing is there although the name is taken.
                                 EXPECT_TRUE(QFile::link(path + QStringLiteral(".nowhere"), path));
                                 return QString();
                             }},
                    Occupant{"EmptyFolder",
                             [](const QString& path) {
                                 EXPECT_TRUE(QDir().mkdir(path));
                                 return QString();
                             }},
                    Occupant{"ValidIndexOfAnotherUser",
                             [](const QString& path) {
                                 // A copy of the index just built, valid but not ours to trust.
                                 EXPECT_TRUE(QFile::copy(path + QStringLiteral(".kept"), path));
                                 // Giving a file to another user takes root rights, so this case
                                 // expects to run as root.
                                 EXPECT_EQ(chown(QFile::encodeName(path).constData(), 65534, 65534),
                                           0);
                                 return QString();
                             }}),
    [](const testing::TestParamInfo<Occupant>& test) { return test.param.name; });

// A folder of the user's at the path is left alone; the index goes to the spare place.
TEST_F(OfflineIndexTest, FolderOfTheUserAtThePathIsKeptAndTheSparePlaceServes) {
    // Creates a folder at the path of the index itself. With a file inside it can't be removed as
    // an empty folder could, so the index has to go elsewhere.
    ASSERT_TRUE(QDir().mkpath(indexPath_));
    const QString mine = indexPath_ + QStringLiteral("/notes.txt");
    QFile file(mine);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const auto dictionary = openDictionary();
    EXPECT_TRUE(answersCat(*dictionary));
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_TRUE(isRegularFile(sparePath_));
}

// Run as an unprivileged user: root reads a file of mode 000 all the same.
void asAnotherUser(const QString& folder, const std::function<bool()>& check) {
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    QDirIterator files(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                       QDirIterator::Subdirectories);
    ASSERT_EQ(chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    while (files.hasNext()) {
        // Changes the owner of a link itself and not of the file it leads to, which might lie
        // outside the folder.
        ASSERT_EQ(lchown(QFile::encodeName(files.next()).constData(), 65534, 65534), 0);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user has been changed, the process no longer has the
        // right to change its group.
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        // Leaves without running destructors or exit handlers. A normal end would let the child's
        // copy of the fixture delete the scratch folder the parent still uses.
        _exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that was killed by a signal fails here as well, since it has no exit status to look
    // at.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(OfflineIndexTest, UnreadableIndexIsReplaced) {
    (void)openDictionary();
    // No permission bits at all. The file can't be read but can still be replaced, as that takes
    // rights on the folder and not on the file.
    ASSERT_TRUE(QFile::setPermissions(indexPath_, {}));
    asAnotherUser(scratch_.path(), [this] {
        const auto dictionary = openDictionary();
        return answersCat(*dictionary) && isRegularFile(indexPath_) &&
               QFileInfo(indexPath_).isReadable();
    });
}

// A cache folder that takes no file: read-only, or on a full disk (also when it holds an index
// of older sources, which answers until the rebuild is done). The index goes to the spare place
// and the old file stays as it was.
struct UnwritableCache {
    const char* name;
    test::ScopedTmpfs::Access access;
    bool olderIndexThere;
};

class UnwritableCacheTest : public OfflineIndexTest,
                            public testing::WithParamInterface<UnwritableCache> {};

TEST_P(UnwritableCacheTest, TheSparePlaceServesAndTheOldFileStays) {
    const QString folder = QFileInfo(indexPath_).absolutePath();
    // The small file system is mounted over this folder, so the folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(folder));
    const test::ScopedTmpfs disk(folder, 256 * qsizetype{1024}, GetParam().access);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no mount namespace of the test's own";
    }
    QByteArray before;
    // The order matters: the index is built while the disk still has room, then the sources change
    // so that it is outdated, and only after that is the disk filled. Filled earlier, it would
    // have had no room for the old index.
    if (GetParam().olderIndexThere) {
        (void)openDictionary();
        writeEdict(kEdict + QStringLiteral("犬 [いぬ] /(n) dog/(P)/\n"));
        QFile file(indexPath_);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        before = file.readAll();
    }
    if (GetParam().access == test::ScopedTmpfs::Access::writable) {
        ASSERT_TRUE(disk.fill());
    }

    // Drops the lines of the first build, so the text shown on failure is that of the opening
    // under test.
    log_.clear();
    const auto dictionary = openDictionary();
    EXPECT_TRUE(answersCat(*dictionary)) << log_.join(u'\n').toStdString();
    EXPECT_TRUE(isRegularFile(sparePath_));
    if (GetParam().olderIndexThere) {
        // The word is in the changed source alone, so the answer must come from the rebuilt index
        // and not from the old one.
        EXPECT_EQ(dictionary->englishToJapanese(QStringLiteral("dog")),
                  QStringList{QStringLiteral("犬")});
        QFile file(indexPath_);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Byte for byte the same: the failed attempt to write on the full disk mustn't have cost
        // the old index anything.
        EXPECT_EQ(file.readAll(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Caches, UnwritableCacheTest,
    testing::Values(UnwritableCache{"ReadOnlyFolder", test::ScopedTmpfs::Access::readOnly, false},
                    UnwritableCache{"FullDisk", test::ScopedTmpfs::Access::writable, false},
                    UnwritableCache{"FullDiskWithAnOlderIndex", test::ScopedTmpfs::Access::writable,
                                    true}),
    [](const testing::TestParamInfo<UnwritableCache>& test) { return test.param.name; });

// Nowhere to put a file: the index is built into memory and answers.
TEST_F(OfflineIndexTest, NoFolderTakesItSoItIsKeptInMemory) {
    const QString folder = QFileInfo(indexPath_).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    const test::ScopedTmpfs disk(folder, 64 * qsizetype{1024}, test::ScopedTmpfs::Access::readOnly);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no mount namespace of the test's own";
    }
    // The cache folder is read-only already; without a spare path as well, no place for a file is
    // left.
    sparePath_.clear();
    const auto dictionary = openDictionary();
    EXPECT_TRUE(answersCat(*dictionary));
    EXPECT_TRUE(log_.join(u'\n').contains(QStringLiteral("in memory")));
}

// Cut short in place while it serves: the mapping would fault past the new end. Reads answer
// nothing meanwhile, and the index is rebuilt.
TEST_F(OfflineIndexTest, TruncatedWhileServingAnswersNothingThenIsRebuilt) {
    const auto dictionary = openDictionary();
    ASSERT_TRUE(answersCat(*dictionary));
    // Shortens the very file that is mapped. Replacing it by a new file of the same name would
    // leave the old mapping whole and wouldn't bring about this state.
    ASSERT_TRUE(QFile::resize(indexPath_, 0));

    // Both reads come before waitUntilChecked(), so they meet the shortened index. Empty answers
    // are right at this point; a crash isn't.
    EXPECT_TRUE(dictionary->japaneseEntries(QStringLiteral("猫")).empty());
    EXPECT_TRUE(dictionary->englishToJapanese(QStringLiteral("cat")).empty());
    dictionary->waitUntilChecked();
    EXPECT_TRUE(answersCat(*dictionary));
    EXPECT_EQ(IndexFile::open(indexPath_, sources_.fingerprint()).status,
              IndexFile::Status::opened);
}

// What the service keeps in memory (whole answers, parsed entries, inflated blocks) belongs to
// the index that gave it: once a rebuild from changed sources serves, nothing of the old shows.
TEST_F(OfflineIndexTest, AnswersKeptInMemoryGoWithTheIndexThatGaveThem) {
    auto opened = openDictionary();
    // The next line moves the owning pointer into the answers, but the dictionary it points to
    // stays where it is. The reference therefore holds for as long as the answers live.
    const OfflineDictionary& dictionary = *opened;
    const OfflineAnswers answers(std::move(opened));
    // These three queries aren't only checks: they fill what is kept in memory with answers from
    // the old index, which is what could show up again later.
    ASSERT_EQ(answers.translation(QStringLiteral("ENJA"), QStringLiteral("cat")),
              QStringLiteral("猫"));
    ASSERT_TRUE(answers.translation(QStringLiteral("JAEN"), QStringLiteral("猫")).contains(u"cat"));
    ASSERT_TRUE(
        answers.dictionaryEntry(QStringLiteral("猫"))->definitions.join(u'\n').contains(u"cat"));

    QString edict = kEdict;
    edict.replace(QStringLiteral("(n) cat/"), QStringLiteral("(n) kitty/"));
    writeEdict(edict);
    // Changing the source isn't enough for a dictionary already open in this test; losing its
    // index file is what starts the rebuild while it serves.
    ASSERT_TRUE(QFile::resize(indexPath_, 0));
    // The same question as before, now answered with the notice that the dictionary is being
    // prepared. An answer kept from the old index would have been 猫.
    EXPECT_EQ(answers.translation(QStringLiteral("ENJA"), QStringLiteral("cat")),
              QStringLiteral("辞書を準備しています…"));
    dictionary.waitUntilChecked();

    EXPECT_EQ(answers.translation(QStringLiteral("ENJA"), QStringLiteral("kitty")),
              QStringLiteral("猫"));
    const QString japanese = answers.translation(QStringLiteral("JAEN"), QStringLiteral("猫"));
    // Both directions are asked again, and the entry after them, since each is kept in a form of
    // its own and could go stale on its own.
    EXPECT_TRUE(japanese.contains(u"kitty")) << japanese.toStdString();
    EXPECT_FALSE(japanese.contains(u"cat")) << japanese.toStdString();
    const QString entry = answers.dictionaryEntry(QStringLiteral("猫"))->definitions.join(u'\n');
    EXPECT_TRUE(entry.contains(u"kitty") && !entry.contains(u">cat")) << entry.toStdString();
}

// Readers on many threads while a damaged index is swapped for its rebuild: each reader holds
// the index it reads, so the old one is unmapped only after its last read (run it under
// ThreadSanitizer in a sanitizer build to see the order of the accesses checked).
TEST_F(OfflineIndexTest, ReadersRaceTheSwapForARebuild) {
    (void)openDictionary();
    // Several rounds, because how the threads meet the swap differs from run to run. Every round
    // damages the file again, as the one before left it rebuilt.
    for (int round = 0; round < 5; ++round) {
        QFile file(indexPath_);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Overwrites the last three bytes and keeps the length. The checksum is then wrong, which
        // the background check has to find while the readers are at work.
        ASSERT_TRUE(file.seek(file.size() - 3));
        ASSERT_EQ(file.write("~~~"), 3);
        file.close();

        auto dictionary = OfflineDictionary::open(sources_, {{}, indexPath_, sparePath_}, {});
        // Atomic, as both are shared between the readers and the thread of the test without a
        // lock.
        std::atomic<bool> done{false};
        std::atomic<int> wrong{0};
        constexpr int kReaders = 8;
        std::vector<std::thread> readers;
        readers.reserve(kReaders);
        for (int reader = 0; reader < kReaders; ++reader) {
            readers.emplace_back([&] {
                while (!done) {
                    // The word has one entry. None at all is accepted, because a reader may come
                    // while no index can answer; more than one would mean a mixed or broken read.
                    if (dictionary->japaneseEntries(QStringLiteral("ねこ")).size() > 1) {
                        ++wrong;
                    }
                    (void)dictionary->englishToJapanese(QStringLiteral("umbrella"));
                }
            });
        }
        dictionary->waitUntilChecked();
        // Set once the rebuilt index serves, so the readers have been running through the whole
        // swap. They must be joined before the dictionary they refer to goes, and a std::thread
        // destroyed while still joinable ends the program.
        done = true;
        for (std::thread& reader : readers) {
            reader.join();
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(answersCat(*dictionary));
    }
}

}  // namespace
}  // namespace mirulex::service::offline
