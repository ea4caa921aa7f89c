/*
 * Tests the lookup history from its file format up to stepping through it with the keyboard.
 * Entries are turned into bytes and back, and a file that breaks the format is refused as a whole.
 * The store tests change a history in memory and then open the same path again as a new run would,
 * so the queued write has to finish first, either by waitUntilWritten or by the end of the
 * history's scope. Others cover what surrounds the file: foreign files, links, permissions, the
 * writer thread and the path. Each store test has a temporary folder of its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "history/history_file.h"
#include "history/lookup_history.h"
#include "history/write_queue.h"

namespace mirulex::history {
namespace {

using testing::ElementsAreArray;

// Counts from a fixed moment, so that results do not depend on the clock: at(0) is
// 2027-01-15T08:00:00Z, the time spelled out in the file texts below, and at(2) is two seconds
// later.
QDateTime at(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(1'800'000'000 + seconds, Qt::UTC);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// "mode:text", the way the cases name entries.
std::vector<std::string> named(const QList<HistoryEntry>& entries) {
    std::vector<std::string> names;
    for (const HistoryEntry& entry : entries) {
        names.push_back((entry.modeKey + u':' + entry.text).toStdString());
    }
    return names;
}

// The second text holds everything that could break a format of lines and tabs: a tab, a line
// break, and a backslash followed by the letter n. The last must not return as a line break, so
// the backslash itself has to be escaped too.
TEST(HistoryFileTest, EntriesComeBackAsTheyWereWritten) {
    const QList<HistoryEntry> entries{
        {QStringLiteral("英→日"), QStringLiteral("umbrella"), at(2)},
        {QStringLiteral("日⇔英"), QStringLiteral("tab\there\\n not a line\r\nnext line"), at(1)},
        {QStringLiteral("国語辞書"), QStringLiteral("図書館"), at(0)},
    };
    const QByteArray bytes = serializeHistory(entries);
    // Pins the bytes, not just the round trip, because files written by earlier runs must stay
    // readable: a version line, then time in UTC, mode and text, separated by tabs.
    EXPECT_TRUE(bytes.startsWith("mirulex-history 1\n2027-01-15T08:00:02Z\t英→日\tumbrella\n"))
        << bytes.toStdString();
    // One line break for the header and one for each of the three entries; those inside the text
    // are escaped.
    EXPECT_EQ(bytes.count('\n'), 4) << "every entry on one line";
    EXPECT_EQ(parseHistory(bytes), entries);
}

// Mode and text together identify an entry, and the time does not. The third line repeats the
// first and is dropped, which leaves the newer place; the second has the same text in another mode
// and stays.
TEST(HistoryFileTest, AnEntryRepeatedInTheFileIsKeptOnceAtItsNewestPlace) {
    const auto entries = parseHistory(
        "mirulex-history 1\n"
        "2027-01-15T08:00:02Z\t英→日\tumbrella\n"
        "2027-01-15T08:00:01Z\t日→英\tumbrella\n"
        "2027-01-15T08:00:00Z\t英→日\tumbrella\n");
    ASSERT_TRUE(entries);
    EXPECT_THAT(named(*entries), ElementsAreArray({"英→日:umbrella", "日→英:umbrella"}));
}

struct DamagedCase {
    const char* name;
    QByteArray bytes;
};

class DamagedFileTest : public testing::TestWithParam<DamagedCase> {};

// One bad line is enough to refuse the whole file: the parser returns no value and not the entries
// it could read.
TEST_P(DamagedFileTest, IsNotTrusted) {
    EXPECT_FALSE(parseHistory(GetParam().bytes));
}

// Numbers the words so that they all differ; equal entries would be merged and the count would
// fall short of the cap.
QByteArray manyEntries(qsizetype count) {
    QByteArray bytes = "mirulex-history 1\n";
    for (qsizetype i = 0; i < count; ++i) {
        bytes += "2027-01-15T08:00:00Z\t英→日\tword" + QByteArray::number(i) + "\n";
    }
    return bytes;
}

// Names the instances of a table after its cases.
constexpr auto caseName = [](const auto& test) { return std::string(test.param.name); };

const QByteArray kLine = "2027-01-15T08:00:00Z\t英→日\tumbrella\n";

// Most cases differ from a valid file in one point. For instance, cut_short loses its last four
// bytes and so ends in "umbre" without a line break, which is the sign that writing stopped
// midway; the fields themselves are all there. In local_time the only thing missing is the Z that
// marks UTC.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFileTest,
    testing::Values(
        DamagedCase{"empty", ""}, DamagedCase{"another_program", "[Dictionary]\nBoot=1\n"},
        DamagedCase{"later_version", "mirulex-history 2\n" + kLine},
        DamagedCase{"cut_short", "mirulex-history 1\n" + kLine.chopped(4)},
        DamagedCase{"missing_field", "mirulex-history 1\n2027-01-15T08:00:00Z\tumbrella\n"},
        DamagedCase{"empty_text", "mirulex-history 1\n2027-01-15T08:00:00Z\t英→日\t\n"},
        DamagedCase{"empty_mode", "mirulex-history 1\n2027-01-15T08:00:00Z\t\tumbrella\n"},
        DamagedCase{"bad_time", "mirulex-history 1\n2027-13-15T08:00:00Z\t英→日\tumbrella\n"},
        DamagedCase{"local_time", "mirulex-history 1\n2027-01-15T08:00:00\t英→日\tumbrella\n"},
        DamagedCase{"unknown_escape", "mirulex-history 1\n2027-01-15T08:00:00Z\t英→日\ta\\x\n"},
        DamagedCase{"trailing_backslash", "mirulex-history 1\n2027-01-15T08:00:00Z\t英→日\ta\\\n"},
        DamagedCase{"not_utf8", "mirulex-history 1\n2027-01-15T08:00:00Z\t英→日\t\xff\xfe\n"},
        DamagedCase{"blank_line", "mirulex-history 1\n" + kLine + "\n"},
        DamagedCase{"more_than_the_cap", manyEntries(kMaxEntries + 1)}),
    caseName);

// The other side of the limit: exactly kMaxEntries is accepted, while one more is refused above.
TEST(HistoryFileTest, AFileAtTheCapIsRead) {
    const auto entries = parseHistory(manyEntries(kMaxEntries));
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), kMaxEntries);
}

class HistoryStoreTest : public testing::Test {
  protected:
    // Must be declared before path_, which is initialised from it. The folders state/mirulex do
    // not exist yet, so a history has to create them before it can write.
    QTemporaryDir dir_;
    const QString path_ = dir_.filePath(QStringLiteral("state/mirulex/history"));
};

// What is done to a history that records, and what it then holds, in memory and read back
// from its file by a new run.
struct StoreCase {
    const char* name;
    // Acts on an empty history that is recording; the case may also switch recording off or on.
    std::function<void(LookupHistory&)> act;
    std::vector<std::string> expected;
};

// Joins the temporary folder of the store tests with a table of cases.
class HistoryStoreCaseTest : public HistoryStoreTest,
                             public testing::WithParamInterface<StoreCase> {};

// Compares twice, since memory and file could drift apart: once in the running history, once in a
// second one that has nothing but the file.
TEST_P(HistoryStoreCaseTest, KeepsWhatTheCaseExpects) {
    {
        // The inner block ends this history before the file is read again. There is no
        // waitUntilWritten here, so its end has to complete the write still outstanding.
        LookupHistory history(path_, true);
        GetParam().act(history);
        EXPECT_THAT(named(history.entries()), ElementsAreArray(GetParam().expected));
    }
    const LookupHistory nextRun(path_, true);
    EXPECT_THAT(named(nextRun.entries()), ElementsAreArray(GetParam().expected));
}

// The words w0, w1 and so on are one second apart, so the highest number is the newest and comes
// first.
void recordWords(LookupHistory& history, int count) {
    for (int i = 0; i < count; ++i) {
        history.record(QStringLiteral("英→日"), QStringLiteral("w%1").arg(i), at(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryStoreCaseTest,
                         testing::Values(StoreCase{"most_recent_first",
                                                   [](LookupHistory& h) {
                                                       h.record(u"英→日"_qs, u"cat"_qs, at(0));
                                                       h.record(u"日→英"_qs, u"猫"_qs, at(1));
                                                   },
                                                   {"日→英:猫", "英→日:cat"}},
                                         StoreCase{"same_text_and_mode_merge_at_the_front",
                                                   [](LookupHistory& h) {
                                                       h.record(u"英→日"_qs, u"cat"_qs, at(0));
                                                       h.record(u"英→日"_qs, u"dog"_qs, at(1));
                                                       // Looked up again, cat moves ahead of dog and takes
                                                       // no second place.
                                                       h.record(u"英→日"_qs, u"cat"_qs, at(2));
                                                   },
                                                   {"英→日:cat", "英→日:dog"}},
                                         StoreCase{"same_text_in_another_mode_is_another_entry",
                                                   [](LookupHistory& h) {
                                                       h.record(u"英→日"_qs, u"cat"_qs, at(0));
                                                       h.record(u"日⇔英"_qs, u"cat"_qs, at(1));
                                                       // Upper and lower case count as different texts, so
                                                       // Cat stands beside cat in the same mode.
                                                       h.record(u"英→日"_qs, u"Cat"_qs, at(2));
                                                   },
                                                   {"英→日:Cat", "日⇔英:cat", "英→日:cat"}},
                                         StoreCase{"empty_and_too_long_texts_are_not_kept",
                                                   [](LookupHistory& h) {
                                                       h.record(u"英→日"_qs, u"cat"_qs, at(0));
                                                       h.record(u"英→日"_qs, QString(), at(1));
                                                       // One character over the limit. The text is left out
                                                       // altogether, not shortened.
                                                       h.record(u"英→日"_qs,
                                                                QString(kMaxTextLength + 1, u'a'),
                                                                at(2));
                                                       // An entry without a mode is refused as well, just
                                                       // as the parser refuses one in a file.
                                                       h.record(QString(), u"dog"_qs, at(3));
                                                   },
                                                   {"英→日:cat"}},
                                         StoreCase{"clear_empties_it",
                                                   [](LookupHistory& h) {
                                                       recordWords(h, 3);
                                                       h.clear();
                                                   },
                                                   {}},
                                         StoreCase{"off_records_nothing",
                                                   [](LookupHistory& h) {
                                                       recordWords(h, 3);
                                                       // Switching off also forgets what was recorded so
                                                       // far: the three words are gone from the result, and
                                                       // not only the one that follows.
                                                       h.setRecording(false);
                                                       h.record(u"英→日"_qs, u"secret"_qs, at(9));
                                                   },
                                                   {}},
                                         StoreCase{"on_again_starts_from_empty",
                                                   [](LookupHistory& h) {
                                                       recordWords(h, 2);
                                                       h.setRecording(false);
                                                       // Switching on again does not bring the two earlier
                                                       // words back.
                                                       h.setRecording(true);
                                                       h.record(u"英→日"_qs, u"again"_qs, at(9));
                                                   },
                                                   {"英→日:again"}}),
                         caseName);

// Records 1005 words into a history that holds 1000. The five oldest, w0 to w4, fall out at the
// end, which leaves w1004 in front and w5 at the back.
TEST_F(HistoryStoreTest, TheOldestGoBeyondTheCap) {
    LookupHistory history(path_, true);
    recordWords(history, kMaxEntries + 5);
    ASSERT_EQ(history.entries().size(), kMaxEntries);
    EXPECT_EQ(history.entries().front().text, QStringLiteral("w1004"));
    EXPECT_EQ(history.entries().back().text, QStringLiteral("w5"));
    // This history stays open while the next line reads its file, so the write must be waited for
    // explicitly.
    history.waitUntilWritten();
    EXPECT_EQ(LookupHistory(path_, true).entries(), history.entries());
}

// Switching recording off concerns the file as well: what was looked up must no longer be on disk,
// and later lookups must not get there. The file remains, but with no bytes in it.
TEST_F(HistoryStoreTest, OffEmptiesTheFileAndWritesNothingMore) {
    {
        LookupHistory history(path_, true);
        recordWords(history, 3);
        history.waitUntilWritten();
        // Makes sure that the words really were in the file, as emptying it would otherwise prove
        // nothing.
        ASSERT_NE(readBytes(path_).indexOf("w2"), -1);
        history.setRecording(false);
        history.waitUntilWritten();
        EXPECT_EQ(readBytes(path_), QByteArray());
        history.record(u"英→日"_qs, u"secret"_qs, at(9));
        history.waitUntilWritten();
        EXPECT_EQ(readBytes(path_), QByteArray());
    }
    {
        // Fills the file again, so that the history opened with recording off has something to
        // empty.
        LookupHistory history(path_, true);
        recordWords(history, 2);
    }
    // Starting with recording off (as the settings say) empties what an earlier run left.
    const LookupHistory off(path_, false);
    EXPECT_TRUE(off.entries().isEmpty());
    off.waitUntilWritten();
    EXPECT_EQ(readBytes(path_), QByteArray());
}

// A user who never recorded should find no trace of a history, not even an empty file.
TEST_F(HistoryStoreTest, OffWithNoFileMakesNone) {
    LookupHistory history(path_, false);
    history.record(u"英→日"_qs, u"secret"_qs, at(0));
    history.waitUntilWritten();
    EXPECT_FALSE(QFileInfo::exists(path_));
}

// Masks out the read and enter bits of the group and of others; none may be set, since lookups are
// private.
TEST_F(HistoryStoreTest, TheFolderIsTheUsersAlone) {
    LookupHistory history(path_, true);
    history.record(u"英→日"_qs, u"cat"_qs, at(0));
    history.waitUntilWritten();
    const QFileInfo folder(QFileInfo(path_).absolutePath());
    EXPECT_EQ(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeGroup | QFileDevice::ExeOther),
              QFileDevice::Permissions());
}

// A file that is not a history of ours: set aside whole, and the history starts empty.
struct ForeignCase {
    const char* name;
    // Puts the foreign file at path. The folder is passed too, for a case that needs a second file
    // next to it.
    std::function<void(const QString& path, const QString& folder)> make;
};

class ForeignFileTest : public HistoryStoreTest, public testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignFileTest, IsSetAsideAndTheHistoryStartsEmpty) {
    const QString folder = QFileInfo(path_).absolutePath();
    // The folder must be there before the case can place its file, as no history has been opened
    // yet to create it.
    ASSERT_TRUE(QDir().mkpath(folder));
    GetParam().make(path_, folder);
    // The link question is asked before the history opens the path. QFileInfo remembers the
    // answer, so the later check still speaks of the original file, although it has been moved by
    // then.
    const QFileInfo before(path_);
    const QByteArray bytes = before.isSymLink() ? QByteArray() : readBytes(path_);
    LookupHistory history(path_, true);
    EXPECT_TRUE(history.entries().isEmpty());
    const QFileInfo aside(path_ + QStringLiteral(".damaged"));
    // For a link, exists() looks at the target, so isSymLink() is asked too, which covers a link
    // whose target is gone.
    EXPECT_TRUE(aside.exists() || aside.isSymLink());
    if (!before.isSymLink()) {
        EXPECT_EQ(readBytes(aside.filePath()), bytes) << "set aside byte for byte";
    }
    // Setting the old file aside must also free the path, so that recording works from then on.
    history.record(u"英→日"_qs, u"cat"_qs, at(0));
    history.waitUntilWritten();
    EXPECT_THAT(named(LookupHistory(path_, true).entries()), ElementsAreArray({"英→日:cat"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignFileTest,
    testing::Values(ForeignCase{"damaged",
                                [](const QString& path, const QString&) {
                                    writeBytes(path,
                                               "mirulex-history 1\n2027-01-15T08:00:00Z\tcut");
                                }},
                    ForeignCase{"another_format",
                                [](const QString& path, const QString&) {
                                    writeBytes(path, "<?xml version=\"1.0\"?><history/>\n");
                                }},
                    ForeignCase{"too_large",
                                [](const QString& path, const QString&) {
                                    QFile file(path);
                                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                                    // One byte over the limit. Growing the file by resize spares
                                    // the test from writing that much.
                                    ASSERT_TRUE(file.resize(kMaxFileBytes + 1));
                                }},
                    ForeignCase{"link_to_a_file_of_the_users",
                                [](const QString& path, const QString& folder) {
                                    // The target is a valid history on purpose: being a link is
                                    // then the only reason left for setting it aside.
                                    const QString target = folder + QStringLiteral("/notes.txt");
                                    writeBytes(target, "mirulex-history 1\n" + kLine);
                                    ASSERT_TRUE(QFile::link(target, path));
                                }}),
    caseName);

// Opens the history with recording off, which normally empties the file at the path. Here that
// path is a link, and emptying through it would destroy a file the user keeps elsewhere.
TEST_F(HistoryStoreTest, ALinkIsNeitherReadNorWrittenThrough) {
    const QString folder = QFileInfo(path_).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = dir_.filePath(QStringLiteral("notes.txt"));
    const QByteArray notes = "mirulex-history 1\n" + kLine;
    writeBytes(target, notes);
    ASSERT_TRUE(QFile::link(target, path_));
    LookupHistory history(path_, false);
    history.record(u"英→日"_qs, u"cat"_qs, at(0));
    history.waitUntilWritten();
    EXPECT_EQ(readBytes(target), notes) << "turning the history off emptied the link's target";
}

// If nothing can be written, lookups and clearing must still work in memory for as long as the
// program runs, and the old file must stay as it was.
TEST_F(HistoryStoreTest, AReadOnlyFolderLeavesTheHistoryWorkingForTheRun) {
    const QString folder = QFileInfo(path_).absolutePath();
    {
        LookupHistory history(path_, true);
        history.record(u"英→日"_qs, u"cat"_qs, at(0));
    }
    const QByteArray before = readBytes(path_);
    // Without write permission on the folder no file can be created or replaced in it; the next
    // line also rules out writing to the existing file directly.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(path_, QFileDevice::ReadOwner));
    {
        LookupHistory history(path_, true);
        history.record(u"英→日"_qs, u"dog"_qs, at(1));
        EXPECT_THAT(named(history.entries()), ElementsAreArray({"英→日:dog", "英→日:cat"}));
        history.clear();
        EXPECT_TRUE(history.entries().isEmpty());
    }
    EXPECT_EQ(readBytes(path_), before);
    // Gives the permission back, because the temporary folder cannot delete its contents without
    // it.
    ASSERT_TRUE(QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

// The history's writes run on a thread of their own, one at a time; a write still waiting
// when a newer one comes is dropped, and the queue's end finishes the one still waiting.
TEST(WriteQueueTest, RunsTheNewestWriteOffTheCallersThread) {
    std::mutex mutex;
    std::vector<std::string> ran;
    std::thread::id writer;
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const auto note = [&](const char* name) {
        const std::lock_guard lock(mutex);
        ran.emplace_back(name);
        writer = std::this_thread::get_id();
    };
    {
        // Declared after the variables the writes refer to and ended before them, so a write run
        // by the queue's end still finds them alive.
        WriteQueue queue;
        queue.post([&] {
            started.set_value();
            released.wait();
            note("first");
        });
        // Without this wait the thread might not have taken the first write yet, and the next post
        // would replace it.
        started.get_future().wait();
        queue.post([&] { note("dropped"); });
        queue.post([&] { note("newest"); });
        release.set_value();
        queue.waitUntilWritten();
        // The lock is not needed for reading here: waitUntilWritten has returned and nothing new
        // has been posted.
        EXPECT_EQ(ran, (std::vector<std::string>{"first", "newest"}));
        EXPECT_NE(writer, std::this_thread::get_id());
        // Nobody waits for this one; the closing brace must run it before the queue is gone.
        queue.post([&] { note("at the end"); });
    }
    EXPECT_EQ(ran.back(), "at the end");
}

// Changes the environment of the whole test process, so the old value is kept and put back at the
// end. A relative path is ignored, as if the variable were not set, and the folder under the home
// directory is used.
TEST(HistoryPathTest, FollowsTheStateFolder) {
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    EXPECT_EQ(historyFilePath(), QStringLiteral("/somewhere/state/mirulex/history"));
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(historyFilePath(),
              QDir::homePath() + QStringLiteral("/.local/state/mirulex/history"));
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(historyFilePath(),
              QDir::homePath() + QStringLiteral("/.local/state/mirulex/history"));
    qputenv("XDG_STATE_HOME", saved);
}

// Alt+Left and Alt+Right from a history, newest first; '<' steps back, '>' forward, and each
// step gives the text it puts in the pane ("-" when there is nothing that way).
struct StepCase {
    const char* name;
    std::vector<const char*> recorded;  // oldest first
    const char* shown;                  // what the pane holds before the first step
    const char* steps;
    std::vector<const char*> expected;
};

class StepTest : public HistoryStoreTest, public testing::WithParamInterface<StepCase> {};

// The text shown at the start is handed to each step back, because the history needs it to return
// to a draft that was never recorded.
TEST_P(StepTest, GivesTheEntriesInTurn) {
    LookupHistory history(path_, true);
    qint64 second = 0;
    for (const char* text : GetParam().recorded) {
        history.record(u"英→日"_qs, QString::fromUtf8(text), at(second++));
    }
    // Has no time, so an entry must be recognised as the one on screen by mode and text alone.
    const HistoryEntry shown{u"英→日"_qs, QString::fromUtf8(GetParam().shown), {}};
    std::vector<std::string> got;
    for (const char* step = GetParam().steps; *step != '\0'; ++step) {
        // A step forward needs no argument: it follows the position and the text kept by the steps
        // back.
        const auto entry = *step == '<' ? history.stepBack(shown) : history.stepForward();
        got.push_back(entry ? entry->text.toStdString() : "-");
    }
    EXPECT_THAT(got, ElementsAreArray(GetParam().expected));
}

// In the second case two steps back give b and a, then forward gives b, then the draft, then
// nothing. In the third, c is both the newest entry and on screen, so the first step back goes
// straight to b, as giving c would change nothing; going forward still ends at c.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepTest,
    testing::Values(StepCase{"back_to_the_oldest_and_no_further",
                             {"a", "b", "c"},
                             "draft",
                             "<<<<",
                             {"c", "b", "a", "-"}},
                    StepCase{"forward_past_the_newest_gives_the_pane_back",
                             {"a", "b"},
                             "draft",
                             "<<>>>",
                             {"b", "a", "b", "draft", "-"}},
                    StepCase{"the_lookup_on_screen_is_passed_over",
                             {"a", "b", "c"},
                             "c",
                             "<<>>",
                             {"b", "a", "b", "c"}},
                    StepCase{"nothing_to_step_to", {}, "draft", "<>", {"-", "-"}},
                    StepCase{"only_the_lookup_on_screen", {"a"}, "a", "<>", {"-", "-"}}),
    caseName);

// With w2 on screen the first step back gives w1. Recording a new lookup then drops that position:
// there is nothing to go forward to, and the next step back starts from the front again, passes
// over the new entry on screen and gives w2.
TEST_F(HistoryStoreTest, ANewLookupEndsTheStepping) {
    LookupHistory history(path_, true);
    recordWords(history, 3);
    const HistoryEntry shown{u"英→日"_qs, u"w2"_qs, {}};
    ASSERT_EQ(history.stepBack(shown)->text, u"w1"_qs);
    history.record(u"英→日"_qs, u"new"_qs, at(10));
    EXPECT_FALSE(history.stepForward());
    EXPECT_EQ(history.stepBack({u"英→日"_qs, u"new"_qs, {}})->text, u"w2"_qs);
}

}  // namespace
}  // namespace mirulex::history
