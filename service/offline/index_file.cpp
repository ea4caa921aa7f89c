#include "offline/index_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>

namespace mirulex::service::offline {
namespace {

constexpr std::array<char, 8> kMagic{'M', 'R', 'L', 'X', 'O', 'I', 'X', '\0'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 48;
constexpr std::size_t kChecksumAt = 44;
constexpr std::size_t kDirectoryEntrySize = 16;
constexpr std::size_t kRecordSize = 16;

// Fixed little-endian fields, so the layout does not depend on struct packing.
template <typename Number>
void put(std::string& out, std::size_t at, Number value) {
    for (std::size_t byte = 0; byte < sizeof(Number); ++byte) {
        out[at + byte] =
            static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * byte)) & 0xFF);
    }
}

template <typename Number>
Number get(const unsigned char* data) {
    std::uint64_t value = 0;
    for (std::size_t byte = 0; byte < sizeof(Number); ++byte) {
        value |= static_cast<std::uint64_t>(data[byte]) << (8 * byte);
    }
    return static_cast<Number>(value);
}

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
    sum = crc32_z(sum, header.data(), kChecksumAt);
    std::vector<unsigned char> buffer(std::size_t{1} << 20);
    bool complete = true;
    for (off_t at = kHeaderSize; static_cast<std::size_t>(at) < size;) {
        const ssize_t got = pread(fd, buffer.data(), buffer.size(), at);
        if (got <= 0) {
            complete = false;
            break;
        }
        sum = crc32_z(sum, buffer.data(), static_cast<std::size_t>(got));
        at += got;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    return complete &&
           static_cast<std::uint32_t>(sum) == get<std::uint32_t>(header.data() + kChecksumAt);
}

}  // namespace

void IndexWriter::add(Table table, std::string key, std::string value) {
    values_.push_back(std::move(value));
    tables_[table].push_back({std::move(key), values_.size() - 1});
}

void IndexWriter::add(Table table, const std::vector<std::string>& keys, std::string value) {
    values_.push_back(std::move(value));
    for (const std::string& key : keys) {
        tables_[table].push_back({key, values_.size() - 1});
    }
}

std::string IndexWriter::bytes(const std::string& fingerprint, QString& error) const {
    std::string pool = fingerprint;
    std::vector<std::uint32_t> valueOffsets;
    valueOffsets.reserve(values_.size());
    for (const std::string& value : values_) {
        valueOffsets.push_back(static_cast<std::uint32_t>(pool.size()));
        pool += value;
    }
    std::vector<std::vector<std::array<std::uint32_t, 4>>> records;
    for (const auto& [table, unsorted] : tables_) {
        std::vector<const Record*> sorted;
        sorted.reserve(unsorted.size());
        for (const Record& record : unsorted) {
            sorted.push_back(&record);
        }
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Record* a, const Record* b) { return a->key < b->key; });
        auto& out = records.emplace_back();
        out.reserve(sorted.size());
        for (const Record* record : sorted) {
            out.push_back({static_cast<std::uint32_t>(pool.size()),
                           static_cast<std::uint32_t>(record->key.size()),
                           valueOffsets[record->value],
                           static_cast<std::uint32_t>(values_[record->value].size())});
            pool += record->key;
        }
    }
    if (pool.size() > std::numeric_limits<std::uint32_t>::max()) {
        error = QStringLiteral("index data over 4 GiB");
        return {};
    }

    const std::size_t directorySize = tables_.size() * kDirectoryEntrySize;
    std::size_t recordBytes = 0;
    for (const auto& table : records) {
        recordBytes += table.size() * kRecordSize;
    }
    const std::size_t poolOffset = kHeaderSize + directorySize + recordBytes;
    std::string file(poolOffset, '\0');
    std::memcpy(file.data(), kMagic.data(), kMagic.size());
    put<std::uint32_t>(file, 8, kVersion);
    put<std::uint32_t>(file, 12, static_cast<std::uint32_t>(tables_.size()));
    put<std::uint64_t>(file, 16, poolOffset + pool.size());
    put<std::uint64_t>(file, 24, poolOffset);
    put<std::uint64_t>(file, 32, pool.size());
    put<std::uint32_t>(file, 40, static_cast<std::uint32_t>(fingerprint.size()));
    std::size_t at = kHeaderSize;
    std::size_t recordAt = kHeaderSize + directorySize;
    std::size_t tableNumber = 0;
    for (const auto& [table, unused] : tables_) {
        const auto& tableRecords = records[tableNumber++];
        put<std::uint32_t>(file, at, static_cast<std::uint32_t>(table));
        put<std::uint32_t>(file, at + 4, static_cast<std::uint32_t>(tableRecords.size()));
        put<std::uint64_t>(file, at + 8, recordAt);
        at += kDirectoryEntrySize;
        for (const auto& record : tableRecords) {
            for (std::size_t field = 0; field < record.size(); ++field) {
                put<std::uint32_t>(file, recordAt + 4 * field, record[field]);
            }
            recordAt += kRecordSize;
        }
    }
    // The checksum covers the header up to itself and everything after the header.
    put<std::uint32_t>(file, kChecksumAt,
                       checksumOf({std::string_view(file).substr(0, kChecksumAt),
                                   std::string_view(file).substr(kHeaderSize), pool}));

    file += pool;
    return file;
}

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
        const QString why = errno == ELOOP ? QStringLiteral("a symbolic link")
                                           : QString::fromLocal8Bit(std::strerror(errno));
        return {Status::foreign, QStringLiteral("index %1 is refused: %2").arg(path, why), nullptr};
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        (info.st_uid != geteuid() && info.st_uid != 0)) {
        ::close(fd);
        const QString why = !S_ISREG(info.st_mode) ? QStringLiteral("not a regular file")
                                                   : QStringLiteral("owned by another user");
        return {Status::foreign, QStringLiteral("index %1 is refused: %2").arg(path, why), nullptr};
    }
    return open(fd, path, fingerprint, check);
}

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
    if (get<std::uint32_t>(header.data() + 8) != kVersion) {
        ::close(fd);
        return {Status::stale, QStringLiteral("index %1 has an older layout").arg(path), nullptr};
    }
    if (get<std::uint64_t>(header.data() + 16) != size) {
        return damaged(QStringLiteral("%1 bytes instead of %2")
                           .arg(size)
                           .arg(get<std::uint64_t>(header.data() + 16)));
    }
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
    QString error;
    if (!file->readLayout(error)) {
        return {Status::damaged, QStringLiteral("index %1 is damaged: %2").arg(path, error),
                nullptr};
    }
    if (file->fingerprint_ != fingerprint) {
        return {Status::stale, QStringLiteral("index %1 was built from other sources").arg(path),
                std::move(file)};
    }
    return {Status::opened, {}, std::move(file)};
}

IndexFile::IndexFile(QString path, int fd, const void* mapping, std::size_t size)
    : path_(std::move(path)),
      fd_(fd),
      mapping_(static_cast<const unsigned char*>(mapping)),
      size_(size) {}

bool IndexFile::checksumMatches() const {
    std::array<unsigned char, kHeaderSize> header{};
    if (!intact()) {
        return false;
    }
    std::memcpy(header.data(), mapping_, header.size());
    return checksumOf(fd_, size_, header);
}

bool IndexFile::intact() const {
    struct stat info {};
    return fstat(fd_, &info) == 0 && static_cast<std::size_t>(info.st_size) == size_;
}

IndexFile::~IndexFile() {
    munmap(const_cast<unsigned char*>(mapping_), size_);
    ::close(fd_);
}

bool IndexFile::readLayout(QString& error) {
    const std::uint32_t tableCount = get<std::uint32_t>(mapping_ + 12);
    const auto poolOffset = get<std::uint64_t>(mapping_ + 24);
    const auto poolSize = get<std::uint64_t>(mapping_ + 32);
    const std::uint32_t fingerprintSize = get<std::uint32_t>(mapping_ + 40);
    const std::uint64_t directoryEnd =
        kHeaderSize + std::uint64_t{tableCount} * kDirectoryEntrySize;
    if (poolOffset < directoryEnd || poolOffset > size_ || poolSize != size_ - poolOffset ||
        fingerprintSize > poolSize) {
        error = QStringLiteral("bad layout");
        return false;
    }
    pool_ = std::string_view(reinterpret_cast<const char*>(mapping_ + poolOffset), poolSize);
    fingerprint_ = pool_.substr(0, fingerprintSize);
    for (std::uint32_t table = 0; table < tableCount; ++table) {
        const unsigned char* entry =
            mapping_ + kHeaderSize + std::size_t{table} * kDirectoryEntrySize;
        const std::uint32_t count = get<std::uint32_t>(entry + 4);
        const auto recordsAt = get<std::uint64_t>(entry + 8);
        if (recordsAt < directoryEnd || recordsAt > poolOffset ||
            std::uint64_t{count} * kRecordSize > poolOffset - recordsAt) {
            error = QStringLiteral("table %1 lies outside the file").arg(table);
            return false;
        }
        tables_[static_cast<Table>(get<std::uint32_t>(entry))] = {mapping_ + recordsAt, count};
    }
    return true;
}

std::string_view IndexFile::slice(std::uint32_t offset, std::uint32_t length) const {
    // Checked on every read: a record never leads outside the pool.
    if (offset > pool_.size() || length > pool_.size() - offset) {
        return {};
    }
    return pool_.substr(offset, length);
}

std::string_view IndexFile::keyAt(const TableView& table, std::size_t at) const {
    const unsigned char* record = table.records + at * kRecordSize;
    return slice(get<std::uint32_t>(record), get<std::uint32_t>(record + 4));
}

std::string_view IndexFile::valueAt(const TableView& table, std::size_t at) const {
    const unsigned char* record = table.records + at * kRecordSize;
    return slice(get<std::uint32_t>(record + 8), get<std::uint32_t>(record + 12));
}

std::vector<std::string_view> IndexFile::values(Table table, std::string_view key) const {
    const auto found = tables_.find(table);
    if (found == tables_.end() || key.empty() || !intact()) {
        return {};
    }
    const TableView& view = found->second;
    std::size_t low = 0;
    std::size_t high = view.count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (keyAt(view, middle) < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    std::vector<std::string_view> matches;
    for (std::size_t at = low; at < view.count && keyAt(view, at) == key; ++at) {
        matches.push_back(valueAt(view, at));
    }
    return matches;
}

std::size_t IndexFile::recordCount(Table table) const {
    const auto found = tables_.find(table);
    return found == tables_.end() ? 0 : found->second.count;
}

}  // namespace mirulex::service::offline
