/*
 * Writes tables of key and value records into one compressed file, and answers lookups from a
 * read-only mapping of such a file. On the writing side records gather per table, finish() starts
 * laying a table out in the background, and bytes() waits for the layouts, compresses the blocks
 * and joins the parts behind a header. On the reading side open() runs its cheap checks first,
 * readLayout() confirms that the stored offsets stay inside the file, and values() searches the
 * blocks' first keys and inflates one block. Tables of lines share the directory but are written
 * and read by LineTableWriter and LineTable. Both sides must agree on the byte offsets, on the
 * packing of text and on the order of keys.
 */
#include "offline/index_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define ZDICT_STATIC_LINKING_ONLY
#include <zdict.h>
#include <zlib.h>
#include <zstd.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <thread>

#include "offline/index_encoding.h"
#include "offline/index_file_text.h"
#include "offline/parallel.h"

namespace mirulex::service::offline {
namespace {

constexpr std::array<char, 8> kMagic{'M', 'R', 'L', 'X', 'O', 'I', 'X', '\0'};
// Has to change whenever the layout does: open() reports a file with another number as stale,
// before it reads a field whose place may have moved.
constexpr std::uint32_t kVersion = 4;
// Magic at 0, version at 8, table count at 12, file size at 16, fingerprint offset at 24,
// fingerprint size at 32, dictionary size at 36, four zero bytes at 40, checksum at 44.
constexpr std::size_t kHeaderSize = 48;
// The checksum is the header's last field, so what it covers is two plain stretches: the 44 bytes
// before it and everything from byte 48 on.
constexpr std::size_t kChecksumAt = 44;
// Table number at 0, record count at 4, block count at 8, kind at 12, offset at 16 and, for a
// table of lines, its size in bytes at 24.
constexpr std::size_t kDirectoryEntrySize = 32;
// Data offset in eight bytes, then four bytes apiece for the packed size, the raw size, the first
// key's offset and the first key's size.
constexpr std::size_t kBlockEntrySize = 24;
// What a directory entry describes: a table of blocks, or a table of lines.
constexpr std::uint32_t kBlocksKind = 0;
constexpr std::uint32_t kLinesKind = 1;
// Records are packed into blocks of about this many bytes, each compressed on its own: a lookup
// inflates one block. Larger blocks compress better and inflate slower.
constexpr std::size_t kBlockBytes = 4096;
// With the trained dictionary, higher levels save little and take much longer.
constexpr int kCompressionLevel = 6;
// Inflated blocks kept for the lookups that follow: some hundreds of the usual size.
constexpr std::size_t kBlockCacheBytes = std::size_t{2} << 20;
// A block of a damaged or hostile file never makes a lookup allocate more than this.
constexpr std::uint32_t kLargestBlock = std::uint32_t{16} << 20;

// The CRC runs on from part to part, so the result equals that of the parts joined together,
// without copying them into one string.
std::uint32_t checksumOf(std::initializer_list<std::string_view> parts) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (const std::string_view part : parts) {
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(part.data()), part.size());
    }
    return static_cast<std::uint32_t>(crc);
}

// The checksum is read with pread rather than through the mapping, and the pages read are
// dropped from the cache again: with the whole file cached, the kernel would map runs of cached
// pages around every page a lookup touches, and the mapping would soon be resident whole.
bool checksumOf(int fd, std::size_t size, const std::array<unsigned char, kHeaderSize>& header) {
    uLong sum = crc32(0L, Z_NULL, 0);
    // Leaves out the stored checksum, as the writer does: the sum stops at byte 44 and the loop
    // resumes at byte 48.
    sum = crc32_z(sum, header.data(), kChecksumAt);
    std::vector<unsigned char> buffer(std::size_t{1} << 20);
    bool complete = true;
    for (off_t at = kHeaderSize; static_cast<std::size_t>(at) < size;) {
        const ssize_t got = pread(fd, buffer.data(), buffer.size(), at);
        // Zero means the file ended before the expected size. That and a read error both count as
        // a mismatch, whatever the sum is by then.
        if (got <= 0) {
            complete = false;
            break;
        }
        sum = crc32_z(sum, buffer.data(), static_cast<std::size_t>(got));
        // pread may return less than was asked for, so the position moves by what really came.
        at += got;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    return complete &&
           static_cast<std::uint32_t>(sum) == get<std::uint32_t>(header.data() + kChecksumAt);
}

}  // namespace

IndexWriter::~IndexWriter() = default;

// A record holds the position of its value rather than the value itself, which lets the overload
// below give one value to several keys.
void IndexWriter::add(Table table, std::string key, std::string value) {
    Records& records = tables_[table];
    records.values.push_back(std::move(value));
    records.records.push_back({std::move(key), records.values.size() - 1});
}

// The value is kept once in memory, and the records of its keys point to it. In the file it is
// written out again for each key, so a lookup needs no second step.
void IndexWriter::add(Table table, std::vector<std::string> keys, std::string value) {
    Records& records = tables_[table];
    records.values.push_back(std::move(value));
    for (std::string& key : keys) {
        records.records.push_back({std::move(key), records.values.size() - 1});
    }
}

// Has to come before the first addLine() for the table. A second call for the same table changes
// nothing, since try_emplace keeps the writer that is there.
void IndexWriter::addLines(Table table, const LineSource& source) {
    lineTables_.try_emplace(table, source);
}

// Throws std::out_of_range when addLines() has not been called for this table.
void IndexWriter::addLine(Table table, const std::vector<std::string>& keys, std::uint32_t offset) {
    LineTableWriter& lines = lineTables_.at(table);
    for (const std::string& key : keys) {
        lines.add(key, offset);
    }
}

// Starts the layout on another thread and returns at once, so tables can be laid out while others
// are still being filled. The task reads the records in place: nothing may be added to this table
// afterwards. A second call does nothing, which lets bytes() call it for every table.
void IndexWriter::finish(Table table) {
    if (laidOut_.contains(table) || linesLaidOut_.contains(table)) {
        return;
    }
    if (const auto lines = lineTables_.find(table); lines != lineTables_.end()) {
        linesLaidOut_.emplace(table, std::async(std::launch::async, [&lines = lines->second] {
                                  return lines.bytes();
                              }));
        return;
    }
    // A table without records is created here, so it still gets a directory entry, with no blocks.
    const Records& records = tables_[table];
    laidOut_.emplace(table,
                     std::async(std::launch::async, [&records] { return blocksOf(records); }));
}

namespace {

// A stable sort on a few threads: runs sorted side by side, then merged pairwise, the earlier run
// first, so equal elements keep their order.
template <typename Element, typename Less>
void sortStably(std::vector<Element>& elements, const Less& less) {
    constexpr std::size_t kRuns = 8;
    // Rounded up so that eight runs cover everything: 20 elements give a width of 3, six full
    // runs, one of 2 and an empty one.
    const std::size_t width = std::max<std::size_t>(1, (elements.size() + kRuns - 1) / kRuns);
    // Positions past the end are drawn back to it, which makes the last runs shorter or empty
    // instead of out of range.
    const auto at = [&elements](std::size_t index) {
        return elements.begin() + static_cast<std::ptrdiff_t>(std::min(index, elements.size()));
    };
    parallelFor(kRuns, [&](std::size_t run) {
        std::stable_sort(at(run * width), at((run + 1) * width), less);
    });
    // Each pass doubles the sorted width and needs the pass before it to be complete. With 20
    // elements and a width of 3, four pairs are merged, then two at width 6, then one at width 12.
    // Pairs of one pass do not overlap, so they can run side by side.
    for (std::size_t merged = width; merged < elements.size(); merged *= 2) {
        parallelFor((elements.size() + 2 * merged - 1) / (2 * merged), [&](std::size_t pair) {
            const std::size_t start = pair * 2 * merged;
            std::inplace_merge(at(start), at(start + merged), at(start + 2 * merged), less);
        });
    }
}

}  // namespace

// Sorts a table's records and packs them into uncompressed blocks. Records with the same key end
// up in one block, however large it grows, and the blocks come out in rising order of their first
// keys; values() relies on both.
std::vector<IndexWriter::Block> IndexWriter::blocksOf(const Records& table) {
    // Keys are sorted as they are stored, packed; by their first eight bytes as one number, the
    // whole keys compared only where those are alike: most comparisons then touch no string.
    struct Sorted {
        std::uint64_t prefix;
        std::string key;
        std::size_t value;
    };
    // Sized beforehand, so that the slices fill separate elements and need no lock.
    std::vector<Sorted> sorted(table.records.size());
    constexpr std::size_t kSlices = 64;
    parallelFor(kSlices, [&](std::size_t slice) {
        // A slice ends exactly where the next begins, so no record is skipped or taken twice: of
        // 100 records, slice 0 takes number 0 and slice 1 takes numbers 1 and 2.
        const std::size_t end = sorted.size() * (slice + 1) / kSlices;
        for (std::size_t at = sorted.size() * slice / kSlices; at < end; ++at) {
            const Record& record = table.records[at];
            std::string key = packedText(record.key);
            std::uint64_t prefix = 0;
            // The first byte goes to the top, so comparing the numbers is comparing the bytes.
            // Shorter keys are filled up with zeros: the bytes "ab" give 0x6162000000000000. A key
            // that really continues with zero bytes gets the same number, and the comparison of
            // whole keys settles it.
            for (std::size_t byte = 0; byte < sizeof prefix; ++byte) {
                prefix = (prefix << 8U) |
                         (byte < key.size() ? static_cast<unsigned char>(key[byte]) : 0U);
            }
            sorted[at] = {prefix, std::move(key), record.value};
        }
    });
    // Stability matters here: values under the same key keep the order in which they were added,
    // and values() returns them in that order.
    sortStably(sorted, [](const Sorted& a, const Sorted& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : a.key < b.key;
    });
    // Stretches cut where the key changes are laid out into blocks side by side.
    constexpr std::size_t kStretches = 8;
    std::vector<std::size_t> starts{0};
    for (std::size_t stretch = 1; stretch < kStretches; ++stretch) {
        // A long run of one key can push a cut beyond the next nominal one. With 80 records and
        // one key on numbers 9 to 24, the first cut moves from 10 to 25; the second would be 20
        // but starts from 25 as well, leaving an empty stretch between them.
        std::size_t at = std::max(starts.back(), sorted.size() * stretch / kStretches);
        while (at > 0 && at < sorted.size() && sorted[at].key == sorted[at - 1].key) {
            ++at;
        }
        starts.push_back(at);
    }
    starts.push_back(sorted.size());
    std::vector<std::vector<Block>> stretches(kStretches);
    parallelFor(kStretches, [&](std::size_t stretch) {
        std::vector<Block>& blocks = stretches[stretch];
        // Points into `sorted`, which no longer changes. Null at the start of a block, so its
        // first key is stored whole and the block can be read without the one before it.
        const std::string* lastKey = nullptr;
        for (std::size_t at = starts[stretch]; at < starts[stretch + 1]; ++at) {
            const std::string& key = sorted[at].key;
            // A full block is closed only when the key changes, so blocks run over the target size
            // by at least part of a record, and by much more when one key has many values.
            if (blocks.empty() || (blocks.back().raw.size() >= kBlockBytes && key != *lastKey)) {
                blocks.push_back({key, {}, {}});
                blocks.back().raw.reserve(2 * kBlockBytes);
                lastKey = nullptr;
            }
            // A key is stored as how much of the one before it it shares, and the rest.
            std::size_t shared = 0;
            // After a key with the bytes "abcd", the key "abxy" is stored as 2 shared bytes, 2
            // further bytes and "xy".
            if (lastKey != nullptr) {
                const std::size_t most = std::min(key.size(), lastKey->size());
                while (shared < most && key[shared] == (*lastKey)[shared]) {
                    ++shared;
                }
            }
            lastKey = &key;
            std::string& raw = blocks.back().raw;
            const std::string value = packedText(table.values[sorted[at].value]);
            // A record is the shared length, the length of the rest, the rest, the value's length
            // and the value, with varints for the lengths. values() takes them off in this same
            // order.
            putVarint(raw, shared);
            putVarint(raw, key.size() - shared);
            raw.append(key, shared);
            putVarint(raw, value.size());
            raw += value;
        }
    });
    // Joined in the order of the stretches, which keeps the first keys rising across the whole
    // table.
    std::vector<Block> blocks;
    for (std::vector<Block>& stretch : stretches) {
        std::move(stretch.begin(), stretch.end(), std::back_inserter(blocks));
    }
    return blocks;
}

namespace {

using Block = IndexWriter::Block;

// A dictionary of what the blocks have in common, trained on a sample of them: with it even a
// small block compresses well. Empty when there is too little to learn from.
std::string trainDictionary(const std::vector<Block*>& blocks) {
    constexpr std::size_t kSampleBytes = std::size_t{1} << 20;
    constexpr std::size_t kDictionaryBytes = std::size_t{112} << 10;
    std::size_t total = 0;
    for (const Block* block : blocks) {
        total += block->raw.size();
    }
    // Takes blocks at even distances so that the sample reaches across the tables: 10 MiB of
    // blocks give a step of 10 and a sample of about 1 MiB.
    const std::size_t step = std::max<std::size_t>(1, total / kSampleBytes);
    std::string samples;
    // The trainer takes the samples back to back in one buffer and tells them apart by this list
    // of sizes.
    std::vector<std::size_t> sizes;
    for (std::size_t at = 0; at < blocks.size(); at += step) {
        samples += blocks[at]->raw;
        sizes.push_back(blocks[at]->raw.size());
    }
    std::string dictionary(kDictionaryBytes, '\0');
    // One training with fixed parameters: searching for the best ones trains several times over
    // for a dictionary barely better on these records.
    ZDICT_fastCover_params_t parameters{};
    parameters.k = 50;
    parameters.d = 8;
    parameters.zParams.compressionLevel = kCompressionLevel;
    const std::size_t size = ZDICT_trainFromBuffer_fastCover(
        dictionary.data(), dictionary.size(), samples.data(), sizes.data(),
        static_cast<unsigned>(sizes.size()), parameters);
    // Not an error for the build: with an empty dictionary compress() falls back to plain
    // compression, and the stored dictionary size of 0 tells the reader to do likewise.
    if (ZDICT_isError(size) != 0U) {
        return {};
    }
    dictionary.resize(size);
    return dictionary;
}

// Every block compressed, on as many threads as help.
bool compress(std::vector<Block*>& blocks, const std::string& dictionary) {
    // Prepared once and then only read, so the threads can share it, unlike the compression
    // contexts.
    const std::unique_ptr<ZSTD_CDict, decltype(&ZSTD_freeCDict)> prepared(
        dictionary.empty()
            ? nullptr
            : ZSTD_createCDict(dictionary.data(), dictionary.size(), kCompressionLevel),
        ZSTD_freeCDict);
    // A null pointer is expected when there is no dictionary; with one, it means that preparing it
    // failed.
    if (!dictionary.empty() && !prepared) {
        return false;
    }
    std::atomic<bool> failed{false};
    parallelFor(blocks.size(), [&](std::size_t at) {
        // A context serves one compression at a time, so each thread has its own and uses it again
        // for its further blocks.
        thread_local const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(
            ZSTD_createCCtx(), ZSTD_freeCCtx);
        if (!context) {
            failed = true;
            return;
        }
        Block& block = *blocks[at];
        // With room for the worst case the compression cannot fail for lack of space; the string
        // is cut to the real size afterwards.
        block.packed.resize(ZSTD_compressBound(block.raw.size()));
        const std::size_t size =
            prepared
                ? ZSTD_compress_usingCDict(context.get(), block.packed.data(), block.packed.size(),
                                           block.raw.data(), block.raw.size(), prepared.get())
                : ZSTD_compressCCtx(context.get(), block.packed.data(), block.packed.size(),
                                    block.raw.data(), block.raw.size(), kCompressionLevel);
        if (ZSTD_isError(size) != 0U) {
            failed = true;
            return;
        }
        block.packed.resize(size);
    });
    return !failed;
}

}  // namespace

// Returns the whole file, or an empty string with `error` set. Tables that were not finished yet
// are finished here, so calling finish() earlier only gains time. A table has to be filled either
// through add() or through addLines(), not both, because the directory is written from the two
// groups separately.
std::string IndexWriter::bytes(const std::string& fingerprint, QString& error) {
    for (const auto& [table, records] : tables_) {
        finish(table);
    }
    for (const auto& [table, lines] : lineTables_) {
        finish(table);
    }
    // Later matched with tables_ by position alone, so laidOut_ has to hold the same tables in the
    // same order.
    std::vector<std::vector<Block>> tables;
    for (auto& [table, blocks] : laidOut_) {
        tables.push_back(blocks.get());
    }
    // These pointers lead into `tables`, which must not grow or move from here on.
    std::vector<Block*> all;
    for (auto& blocks : tables) {
        for (Block& block : blocks) {
            all.push_back(&block);
        }
    }
    const std::string dictionary = trainDictionary(all);
    if (!compress(all, dictionary)) {
        error = QStringLiteral("cannot compress the index");
        return {};
    }

    std::vector<std::string> lineTables;
    for (auto& [table, lines] : linesLaidOut_) {
        lineTables.push_back(lines.get());
    }

    // Header, directory, every table's block list, the fingerprint, the compression dictionary,
    // the blocks' first keys, the blocks, then the tables of lines.
    std::size_t blockCount = all.size();
    // The sections' offsets follow from the counts alone: 2 tables with 10 blocks put the
    // directory at 48, the block lists at 112 and the fingerprint at 352.
    const std::size_t directoryAt = kHeaderSize;
    const std::size_t tableCount = tables_.size() + lineTables_.size();
    const std::size_t blockListsAt = directoryAt + tableCount * kDirectoryEntrySize;
    const std::size_t fingerprintAt = blockListsAt + blockCount * kBlockEntrySize;
    std::size_t firstKeysSize = 0;
    std::size_t dataSize = 0;
    for (const Block* block : all) {
        firstKeysSize += block->firstKey.size();
        dataSize += block->packed.size();
    }
    const std::size_t dictionaryAt = fingerprintAt + fingerprint.size();
    const std::size_t firstKeysAt = dictionaryAt + dictionary.size();
    const std::size_t dataAt = firstKeysAt + firstKeysSize;
    const std::size_t linesAt = dataAt + dataSize;
    std::size_t fileSize = linesAt;
    for (const std::string& lines : lineTables) {
        fileSize += lines.size();
    }
    // First keys are located by 32-bit offsets, and several sizes are narrowed to 32 bits below;
    // this limit keeps those numbers whole.
    if (fileSize > std::numeric_limits<std::uint32_t>::max()) {
        error = QStringLiteral("index over 4 GiB");
        return {};
    }
    // The part before the blocks is filled in by offset, the rest is appended. Fields that are not
    // written stay zero.
    std::string file(dataAt, '\0');
    file.reserve(fileSize);
    std::memcpy(file.data(), kMagic.data(), kMagic.size());
    put<std::uint32_t>(file, 8, kVersion);
    put<std::uint32_t>(file, 12, static_cast<std::uint32_t>(tableCount));
    put<std::uint64_t>(file, 16, fileSize);
    put<std::uint64_t>(file, 24, fingerprintAt);
    put<std::uint32_t>(file, 32, static_cast<std::uint32_t>(fingerprint.size()));
    // The dictionary's offset is not stored: readLayout() expects it right behind the fingerprint.
    put<std::uint32_t>(file, 36, static_cast<std::uint32_t>(dictionary.size()));
    std::memcpy(file.data() + fingerprintAt, fingerprint.data(), fingerprint.size());
    std::memcpy(file.data() + dictionaryAt, dictionary.data(), dictionary.size());
    // These three positions run on through all the tables and are not reset between them, since
    // the lists, keys and blocks of successive tables lie end to end.
    std::size_t entryAt = blockListsAt;
    std::size_t keyAt = firstKeysAt;
    std::size_t packedAt = dataAt;
    std::size_t tableNumber = 0;
    for (const auto& [table, records] : tables_) {
        const std::vector<Block>& blocks = tables[tableNumber];
        const std::size_t directoryEntry = directoryAt + tableNumber * kDirectoryEntrySize;
        put<std::uint32_t>(file, directoryEntry, static_cast<std::uint32_t>(table));
        put<std::uint32_t>(file, directoryEntry + 4,
                           static_cast<std::uint32_t>(records.records.size()));
        put<std::uint32_t>(file, directoryEntry + 8, static_cast<std::uint32_t>(blocks.size()));
        put<std::uint32_t>(file, directoryEntry + 12, kBlocksKind);
        put<std::uint64_t>(file, directoryEntry + 16, entryAt);
        for (const Block& block : blocks) {
            put<std::uint64_t>(file, entryAt, packedAt);
            put<std::uint32_t>(file, entryAt + 8, static_cast<std::uint32_t>(block.packed.size()));
            put<std::uint32_t>(file, entryAt + 12, static_cast<std::uint32_t>(block.raw.size()));
            put<std::uint32_t>(file, entryAt + 16, static_cast<std::uint32_t>(keyAt));
            put<std::uint32_t>(file, entryAt + 20,
                               static_cast<std::uint32_t>(block.firstKey.size()));
            std::memcpy(file.data() + keyAt, block.firstKey.data(), block.firstKey.size());
            entryAt += kBlockEntrySize;
            keyAt += block.firstKey.size();
            packedAt += block.packed.size();
        }
        ++tableNumber;
    }
    // Has to follow the order in which packedAt was counted up; `all` was gathered table by table
    // in that order.
    for (const Block* block : all) {
        file += block->packed;
    }
    std::size_t linesNumber = 0;
    for (const auto& [table, lines] : lineTables_) {
        const std::size_t directoryEntry = directoryAt + tableNumber * kDirectoryEntrySize;
        put<std::uint32_t>(file, directoryEntry, static_cast<std::uint32_t>(table));
        put<std::uint32_t>(file, directoryEntry + 4,
                           static_cast<std::uint32_t>(lines.recordCount()));
        put<std::uint32_t>(file, directoryEntry + 12, kLinesKind);
        // The file's size before the lines are appended is where they will start, so the entry has
        // to be written first.
        put<std::uint64_t>(file, directoryEntry + 16, file.size());
        put<std::uint64_t>(file, directoryEntry + 24, lineTables[linesNumber].size());
        file += lineTables[linesNumber];
        ++linesNumber;
        ++tableNumber;
    }
    // The checksum covers the header up to itself and everything after the header.
    put<std::uint32_t>(file, kChecksumAt,
                       checksumOf({std::string_view(file).substr(0, kChecksumAt),
                                   std::string_view(file).substr(kHeaderSize)}));
    return file;
}

// Looks at what lies under the path, then hands the descriptor to the other overload. A refusal
// for what kind of file it is or whose it is comes back as foreign, unlike a file that is absent
// or has bad contents.
IndexFile::Opening IndexFile::open(const QString& path, const std::string& fingerprint,
                                   Check check) {
    // Never through a link, and a FIFO must not block the opening: what is there is looked at
    // before anything is read.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            return {Status::missing, QStringLiteral("no index at %1").arg(path), nullptr};
        }
        // With O_NOFOLLOW, a link as the last part of the path fails with ELOOP; links among the
        // directories before it are still followed.
        const QString why = errno == ELOOP ? QStringLiteral("a symbolic link")
                                           : QString::fromLocal8Bit(std::strerror(errno));
        return {Status::foreign, QStringLiteral("index %1 is refused: %2").arg(path, why), nullptr};
    }
    struct stat info {};
    // Accepts a regular file that belongs to this user or to root. If fstat fails, `info` is still
    // zeroed and the message says that it is not a regular file.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        (info.st_uid != geteuid() && info.st_uid != 0)) {
        ::close(fd);
        const QString why = !S_ISREG(info.st_mode) ? QStringLiteral("not a regular file")
                                                   : QStringLiteral("owned by another user");
        return {Status::foreign, QStringLiteral("index %1 is refused: %2").arg(path, why), nullptr};
    }
    return open(fd, path, fingerprint, check);
}

// Takes over `fd`: it is closed on failure, or later by the IndexFile that is returned.
IndexFile::Opening IndexFile::open(int fd, const QString& path, const std::string& fingerprint,
                                   Check check) {
    struct stat info {};
    const auto damaged = [fd, &path](const QString& why) {
        ::close(fd);
        return Opening{Status::damaged, QStringLiteral("index %1 is damaged: %2").arg(path, why),
                       nullptr};
    };
    if (fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(kHeaderSize)) {
        return damaged(QStringLiteral("shorter than its header"));
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    std::array<unsigned char, kHeaderSize> header{};
    if (pread(fd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) ||
        std::memcmp(header.data(), kMagic.data(), kMagic.size()) != 0) {
        return damaged(QStringLiteral("not an index file"));
    }
    // Compared before the remaining fields, since another version may keep them elsewhere.
    if (get<std::uint32_t>(header.data() + 8) != kVersion) {
        ::close(fd);
        return {Status::stale, QStringLiteral("index %1 has an older layout").arg(path), nullptr};
    }
    // Finds a file that was cut short or extended without reading through it.
    if (get<std::uint64_t>(header.data() + 16) != size) {
        return damaged(QStringLiteral("%1 bytes instead of %2")
                           .arg(size)
                           .arg(get<std::uint64_t>(header.data() + 16)));
    }
    // Reading the whole file is the costly step, so it is done on request; checksumMatches() can
    // do it later on the opened file.
    if (check == Check::whole && !checksumOf(fd, size, header)) {
        return damaged(QStringLiteral("checksum mismatch"));
    }
    void* const mapping = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED) {
        return damaged(QStringLiteral("cannot be mapped"));
    }
    // Lookups are binary searches: reading ahead would only make pages resident for nothing.
    madvise(mapping, size, MADV_RANDOM);
    // The descriptor stays open: it tells whether the file is still as long as its mapping.
    std::unique_ptr<IndexFile> file(new IndexFile(path, fd, mapping, size));
    // From here on the object owns the descriptor and the mapping, and its destructor releases
    // them on an early return. Calling damaged() now would close the descriptor twice.
    QString error;
    if (!file->readLayout(error)) {
        return {Status::damaged, QStringLiteral("index %1 is damaged: %2").arg(path, error),
                nullptr};
    }
    // A stale index has passed the layout checks and is handed over with its status, so the caller
    // can decide whether to use it meanwhile.
    if (file->fingerprint_ != fingerprint) {
        return {Status::stale, QStringLiteral("index %1 was built from other sources").arg(path),
                std::move(file)};
    }
    // A table of lines also depends on a source file outside the index; one that does not match
    // makes the whole index stale.
    for (const auto& [table, lines] : file->lineTables_) {
        if (!lines.sourceMatches()) {
            const QString source = QFile::decodeName(lines.sourcePath().c_str());
            return {Status::stale,
                    QStringLiteral("index %1 was built from another %2").arg(path, source),
                    std::move(file)};
        }
    }
    return {Status::opened, {}, std::move(file)};
}

IndexFile::IndexFile(QString path, int fd, const void* mapping, std::size_t size)
    : path_(std::move(path)),
      fd_(fd),
      mapping_(static_cast<const unsigned char*>(mapping)),
      size_(size),
      blocks_(kBlockCacheBytes) {}

// The length is compared first because the header is copied from the mapping, and touching pages
// beyond the end of a shortened file raises SIGBUS. The other bytes are read through the
// descriptor.
bool IndexFile::checksumMatches() const {
    std::array<unsigned char, kHeaderSize> header{};
    if (!intact()) {
        return false;
    }
    std::memcpy(header.data(), mapping_, header.size());
    return checksumOf(fd_, size_, header);
}

// Compares the length alone, which is cheap enough for each lookup. It says nothing of the
// contents.
bool IndexFile::intact() const {
    struct stat info {};
    return fstat(fd_, &info) == 0 && static_cast<std::size_t>(info.st_size) == size_;
}

void IndexFile::FreeDictionary::operator()(ZSTD_DDict_s* dictionary) const {
    ZSTD_freeDDict(dictionary);
}

IndexFile::~IndexFile() {
    // munmap wants a pointer to non-const, though the mapping is only read. values() hands out
    // strings of its own, so its results outlive the mapping.
    munmap(const_cast<unsigned char*>(mapping_), size_);
    ::close(fd_);
}

// Runs before the object is handed out and fills its tables. Lookups read offsets from the mapping
// without checking them again, so a new offset or size in the layout needs its check here.
bool IndexFile::readLayout(QString& error) {
    const std::uint32_t tableCount = get<std::uint32_t>(mapping_ + 12);
    const auto fingerprintAt = get<std::uint64_t>(mapping_ + 24);
    const std::uint32_t fingerprintSize = get<std::uint32_t>(mapping_ + 32);
    const std::uint64_t directoryEnd =
        kHeaderSize + std::uint64_t{tableCount} * kDirectoryEntrySize;
    const std::uint32_t dictionarySize = get<std::uint32_t>(mapping_ + 36);
    // The order matters: fingerprintAt is compared first, so the subtraction cannot wrap around.
    // The two sizes are added in 64 bits, as their sum may not fit in 32.
    if (directoryEnd > size_ || fingerprintAt > size_ ||
        std::uint64_t{fingerprintSize} + dictionarySize > size_ - fingerprintAt) {
        error = QStringLiteral("bad layout");
        return false;
    }
    fingerprint_ =
        std::string_view(reinterpret_cast<const char*>(mapping_ + fingerprintAt), fingerprintSize);
    if (dictionarySize > 0) {
        dictionary_.reset(
            ZSTD_createDDict(mapping_ + fingerprintAt + fingerprintSize, dictionarySize));
        if (!dictionary_) {
            error = QStringLiteral("bad compression dictionary");
            return false;
        }
    }
    for (std::uint32_t table = 0; table < tableCount; ++table) {
        const unsigned char* entry =
            mapping_ + kHeaderSize + std::size_t{table} * kDirectoryEntrySize;
        const auto name = static_cast<Table>(get<std::uint32_t>(entry));
        if (get<std::uint32_t>(entry + 12) == kLinesKind) {
            const auto at = get<std::uint64_t>(entry + 16);
            const auto size = get<std::uint64_t>(entry + 24);
            if (at < directoryEnd || at > size_ || size > size_ - at) {
                error = QStringLiteral("table %1 lies outside the file").arg(table);
                return false;
            }
            std::optional<LineTable> lines = LineTable::read(
                std::string_view(reinterpret_cast<const char*>(mapping_ + at), size), error);
            if (!lines) {
                error = QStringLiteral("table %1: %2").arg(table).arg(error);
                return false;
            }
            // emplace would keep an earlier entry of the same name, so that one is removed first:
            // when a table is listed twice, the last entry counts.
            lineTables_.erase(name);
            lineTables_.emplace(name, std::move(*lines));
            // A table of lines is entered here too, with no blocks, because values() and
            // recordCount() both look a table up in tables_ first.
            tables_[name] = {get<std::uint32_t>(entry + 4), 0, 0};
            continue;
        }
        const TableView view{get<std::uint32_t>(entry + 4), get<std::uint32_t>(entry + 8),
                             get<std::uint64_t>(entry + 16)};
        // Again the offset is compared before it is subtracted. A table with 3 blocks needs 72
        // bytes from blocksAt on.
        bool inside = view.blocksAt >= directoryEnd && view.blocksAt <= size_ &&
                      std::uint64_t{view.blockCount} * kBlockEntrySize <= size_ - view.blocksAt;
        // Each block's data and first key lie inside the file, so a lookup checks nothing more
        // of the block list.
        for (std::uint32_t block = 0; inside && block < view.blockCount; ++block) {
            const unsigned char* at =
                mapping_ + view.blocksAt + std::size_t{block} * kBlockEntrySize;
            const auto dataAt = get<std::uint64_t>(at);
            const std::uint32_t packed = get<std::uint32_t>(at + 8);
            const std::uint32_t keyAt = get<std::uint32_t>(at + 16);
            const std::uint32_t keySize = get<std::uint32_t>(at + 20);
            // The raw size is limited as well, because block() allocates that much before it
            // inflates anything.
            inside = dataAt <= size_ && packed <= size_ - dataAt && keyAt <= size_ &&
                     keySize <= size_ - keyAt && get<std::uint32_t>(at + 12) <= kLargestBlock;
        }
        if (!inside) {
            error = QStringLiteral("table %1 lies outside the file").arg(table);
            return false;
        }
        // Otherwise an earlier table of lines with this name would still be the one that values()
        // asks.
        lineTables_.erase(name);
        tables_[name] = view;
    }
    return true;
}

// The view points into the mapping and is good for as long as the IndexFile. `block` must be below
// the table's block count.
std::string_view IndexFile::firstKey(const TableView& table, std::size_t block) const {
    const unsigned char* at = mapping_ + table.blocksAt + block * kBlockEntrySize;
    return {reinterpret_cast<const char*>(mapping_ + get<std::uint32_t>(at + 16)),
            get<std::uint32_t>(at + 20)};
}

namespace {

// Takes a varint length and that many bytes off the front; `part` is a view, not a copy. On
// failure the length may already be gone from `from`, so the caller has to stop reading there.
bool take(std::string_view& from, std::string_view& part) {
    std::size_t size = 0;
    if (!takeVarint(from, size) || size > from.size()) {
        return false;
    }
    part = from.substr(0, size);
    from.remove_prefix(size);
    return true;
}

// One inflating context per thread: making one costs more than inflating a block.
ZSTD_DCtx* threadContext() {
    thread_local const std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(
        ZSTD_createDCtx(), ZSTD_freeDCtx);
    return context.get();
}

}  // namespace

// Returns a block inflated, from the cache if it is there, or null when it cannot be inflated. The
// shared pointer keeps the text alive for its reader even if the cache drops the block meanwhile.
std::shared_ptr<const std::string> IndexFile::block(Table name, const TableView& table,
                                                    std::uint32_t number) const {
    // Block numbers start from 0 in each table, so the table goes into the upper half: block 5 of
    // table 2 gives 0x0000000200000005.
    const std::uint64_t cacheKey =
        (std::uint64_t{static_cast<std::uint32_t>(name)} << 32U) | number;
    if (auto cached = blocks_.find(cacheKey)) {
        return *cached;
    }
    const unsigned char* entry = mapping_ + table.blocksAt + std::size_t{number} * kBlockEntrySize;
    const std::uint32_t rawSize = get<std::uint32_t>(entry + 12);
    auto raw = std::make_shared<std::string>(rawSize, '\0');
    ZSTD_DCtx* const context = threadContext();
    const unsigned char* const packed = mapping_ + get<std::uint64_t>(entry);
    const std::uint32_t packedSize = get<std::uint32_t>(entry + 8);
    // One comparison covers errors too: zstd reports them as sizes near the top of the range, far
    // above the largest raw size that readLayout() lets through.
    if (context == nullptr ||
        (dictionary_ ? ZSTD_decompress_usingDDict(context, raw->data(), raw->size(), packed,
                                                  packedSize, dictionary_.get())
                     : ZSTD_decompressDCtx(context, raw->data(), raw->size(), packed,
                                           packedSize)) != rawSize) {
        return nullptr;
    }
    blocks_.insert(cacheKey, raw, raw->size());
    return raw;
}

// Returns copies of the key's values, in the order they were added for a table of blocks. An
// unknown table, an empty key, a file whose length has changed and a block that cannot be inflated
// all give an empty result, just like a key that is not there.
std::vector<std::string> IndexFile::values(Table table, std::string_view key) const {
    const auto found = tables_.find(table);
    if (found == tables_.end() || key.empty() || !intact()) {
        return {};
    }
    if (const auto lines = lineTables_.find(table); lines != lineTables_.end()) {
        return lines->second.lines(key);
    }
    const TableView& view = found->second;
    // The blocks are ordered by packed bytes, so the key has to be packed in the same way before
    // it is compared.
    const std::string packed = packedText(key);
    // Finds the first block whose first key is not below the wanted one. With first keys b, f and
    // k, looking for g ends at k and steps back to the block of f, while looking for f stays on
    // its own block.
    std::size_t low = 0;
    std::size_t high = view.blockCount;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (firstKey(view, middle) < packed) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // No key runs on into the next block: the key's records start the block that begins with
    // it, or lie in the block before.
    if (low == view.blockCount || firstKey(view, low) != packed) {
        // The key sorts before the table's first one, or the table has no blocks.
        if (low == 0) {
            return {};
        }
        --low;
    }
    const std::shared_ptr<const std::string> raw =
        block(table, view, static_cast<std::uint32_t>(low));
    if (!raw) {
        return {};
    }
    std::vector<std::string> matches;
    std::string_view records(*raw);
    std::string recordKey;
    std::size_t shared = 0;
    std::string_view rest;
    std::string_view value;
    // Ends when the block is used up. A record that claims more shared bytes than the key before
    // it has, or more bytes than are left, ends it too, and the matches found so far are returned.
    while (takeVarint(records, shared) && shared <= recordKey.size() && take(records, rest) &&
           take(records, value)) {
        // Keeps the shared start of the key before and adds the rest: "abcd" with 2 shared bytes
        // and "xy" becomes "abxy". Records that do not match must be decoded as well, since the
        // next key builds on them.
        recordKey.resize(shared);
        recordKey += rest;
        if (recordKey == packed) {
            // A value that cannot be unpacked is left out, and the others are still returned.
            if (std::string utf8; unpackText(value, utf8)) {
                matches.push_back(std::move(utf8));
            }
        } else if (recordKey > packed) {
            // The keys rise within a block, so no later record can match.
            break;
        }
    }
    return matches;
}

// Gives the count stored in the directory without touching the blocks. In a table of blocks it
// counts pairs of key and value, so a value added under three keys counts three times. An unknown
// table gives 0.
std::size_t IndexFile::recordCount(Table table) const {
    const auto found = tables_.find(table);
    return found == tables_.end() ? 0 : found->second.recordCount;
}

}  // namespace mirulex::service::offline
