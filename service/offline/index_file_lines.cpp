#include "offline/index_file_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <bit>
#include <limits>

#include "offline/edict_entry.h"
#include "offline/index_encoding.h"

namespace mirulex::service::offline {
namespace {

// Source size, age, bucket count, path length, Rice parameter, line count; then the path, the
// checkpoints, the groups and the postings.
constexpr std::size_t kFixedSize = 32;
// Lines are told by their number, and found from where every so many of them start: reading a few
// lines more costs less than the bits of a byte offset.
constexpr std::uint32_t kCheckpointLines = 16;
// Where the postings of every so many buckets start, in bits; the buckets between are skipped by
// reading them.
constexpr std::uint32_t kGroupBuckets = 64;
constexpr std::uint32_t kMostBuckets = std::uint32_t{1} << 24;
// A bucket holds the lines of about this many keys: few enough that reading the others costs
// little.
constexpr std::size_t kRecordsPerBucket = 4;
// Far more than a bucket of a valid table holds: a damaged one never has a lookup read more.
constexpr std::uint32_t kMostLinesPerBucket = 4096;
constexpr std::uint32_t kLargestGap = std::numeric_limits<std::uint32_t>::max();
// Enough for the lines from a checkpoint to most lines.
constexpr std::size_t kFirstRead = 2048;
// A longer line is not an EDICT line: it is not read whole, nor are the lines before it.
constexpr std::size_t kLongestLine = std::size_t{1} << 16;
constexpr std::size_t kMostRead = std::size_t{2} * kCheckpointLines * kLongestLine;

// FNV-1a with a final mix: fixed, so an index reads the same with any build of the reader.
std::uint64_t hashOf(std::string_view key) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : key) {
        hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3ULL;
    }
    hash ^= hash >> 33U;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33U;
    return hash;
}

std::int64_t modifiedOf(const struct stat& info) {
    return std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// The source as the table describes it, or -1: another file there, or none.
int openSource(const std::string& path, std::uint64_t size, std::int64_t modified) {
    // Looked at before it is opened, so opening has no effect on anything but a regular file.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat opened {};
    if (fd >= 0 &&
        (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != info.st_ino ||
         opened.st_dev != info.st_dev || static_cast<std::uint64_t>(opened.st_size) != size ||
         modifiedOf(opened) != modified)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Where each line of the source starts, read once more: the lines are numbered as the reader
// counts them. None when the source is no longer the file described.
std::vector<std::uint32_t> lineStartsOf(const LineSource& source) {
    const int fd = openSource(source.path, source.size, source.modified);
    if (fd < 0) {
        return {};
    }
    std::string bytes(source.size, '\0');
    std::size_t read = 0;
    while (read < bytes.size()) {
        const ssize_t got =
            pread(fd, bytes.data() + read, bytes.size() - read, static_cast<off_t>(read));
        if (got <= 0) {
            break;
        }
        read += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (read != bytes.size() || bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
        return {};
    }
    std::vector<std::uint32_t> starts{0};
    for (std::size_t end = bytes.find('\n'); end != std::string::npos && end + 1 < bytes.size();
         end = bytes.find('\n', end + 1)) {
        starts.push_back(static_cast<std::uint32_t>(end + 1));
    }
    return starts;
}

}  // namespace

void LineTableWriter::add(std::string_view key, std::uint32_t offset) {
    records_.emplace_back(hashOf(key), offset);
}

std::string LineTableWriter::bytes() const {
    // A record of an offset where no line starts has no line to give: it is left out.
    const std::vector<std::uint32_t> starts = lineStartsOf(source_);
    std::vector<std::pair<std::uint64_t, std::uint32_t>> numbered;
    numbered.reserve(records_.size());
    for (const auto& [hash, offset] : records_) {
        const auto at = std::lower_bound(starts.begin(), starts.end(), offset);
        if (at != starts.end() && *at == offset) {
            numbered.emplace_back(hash, static_cast<std::uint32_t>(at - starts.begin()));
        }
    }
    const auto buckets = static_cast<std::uint32_t>(std::clamp<std::size_t>(
        std::bit_ceil(numbered.size() / kRecordsPerBucket), kGroupBuckets, kMostBuckets));
    // Dealt into buckets by counting.
    std::vector<std::uint32_t> firsts(std::size_t{buckets} + 1, 0);
    for (const auto& [hash, number] : numbered) {
        ++firsts[(hash & (buckets - 1)) + 1];
    }
    for (std::size_t bucket = 1; bucket <= buckets; ++bucket) {
        firsts[bucket] += firsts[bucket - 1];
    }
    std::vector<std::uint32_t> numbers(numbered.size());
    std::vector<std::uint32_t> filled(firsts.begin(), firsts.end() - 1);
    for (const auto& [hash, number] : numbered) {
        numbers[filled[hash & (buckets - 1)]++] = number;
    }
    // Each bucket's lines sorted and told once, coded as the gaps between them.
    std::vector<std::uint32_t> counts(buckets);
    std::vector<std::uint32_t> gaps;
    gaps.reserve(numbers.size());
    for (std::uint32_t bucket = 0; bucket < buckets; ++bucket) {
        const auto begin = numbers.begin() + firsts[bucket];
        std::sort(begin, numbers.begin() + firsts[bucket + 1]);
        const auto end = std::unique(begin, numbers.begin() + firsts[bucket + 1]);
        counts[bucket] = static_cast<std::uint32_t>(end - begin);
        std::uint32_t next = 0;  // the smallest number that can follow
        for (auto at = begin; at != end; ++at) {
            gaps.push_back(*at - next);
            next = *at + 1;
        }
    }
    // The lines of a bucket are spread over the file, so the gaps are about equally large: the
    // Rice parameter near the log of their mean that codes them in the fewest bits.
    std::uint64_t gapSum = 0;
    for (const std::uint32_t gap : gaps) {
        gapSum += gap;
    }
    const std::uint64_t mean = gapSum / std::max<std::size_t>(1, gaps.size());
    const auto bitsWith = [&gaps](unsigned k) {
        std::uint64_t bits = 0;
        for (const std::uint32_t gap : gaps) {
            bits += (gap >> k) + 1 + k;
        }
        return bits;
    };
    unsigned rice = mean < 2 ? 0 : static_cast<unsigned>(std::bit_width(mean) - 1);
    for (const unsigned other : {rice - 1, rice + 1}) {
        if (other < 32 && bitsWith(other) < bitsWith(rice)) {
            rice = other;
        }
    }
    std::string groups;
    BitWriter postings;
    std::size_t written = 0;
    for (std::uint32_t bucket = 0; bucket < buckets; ++bucket) {
        if (bucket % kGroupBuckets == 0) {
            append<std::uint32_t>(groups, static_cast<std::uint32_t>(postings.bitCount()));
        }
        postings.putUnary(counts[bucket]);
        for (std::uint32_t line = 0; line < counts[bucket]; ++line) {
            postings.putRice(gaps[written++], rice);
        }
    }
    std::string out;
    append<std::uint64_t>(out, source_.size);
    append<std::int64_t>(out, source_.modified);
    append<std::uint32_t>(out, buckets);
    append<std::uint32_t>(out, static_cast<std::uint32_t>(source_.path.size()));
    append<std::uint32_t>(out, rice);
    append<std::uint32_t>(out, static_cast<std::uint32_t>(starts.size()));
    out += source_.path;
    for (std::size_t line = 0; line < starts.size(); line += kCheckpointLines) {
        append<std::uint32_t>(out, starts[line]);
    }
    out += groups;
    out += postings.bytes();
    return out;
}

std::optional<LineTable> LineTable::read(std::string_view stored, QString& error) {
    const auto* data = reinterpret_cast<const unsigned char*>(stored.data());
    if (stored.size() < kFixedSize) {
        error = QStringLiteral("line table shorter than its header");
        return std::nullopt;
    }
    const auto size = get<std::uint64_t>(data);
    const auto modified = get<std::int64_t>(data + 8);
    const auto buckets = get<std::uint32_t>(data + 16);
    const auto pathSize = get<std::uint32_t>(data + 20);
    const auto rice = get<std::uint32_t>(data + 24);
    const auto lineCount = get<std::uint32_t>(data + 28);
    const std::uint64_t checkpointBytes =
        (std::uint64_t{lineCount} + kCheckpointLines - 1) / kCheckpointLines * 4;
    const std::uint64_t groupBytes = std::uint64_t{buckets / kGroupBuckets} * 4;
    if (!std::has_single_bit(buckets) || buckets < kGroupBuckets || buckets > kMostBuckets ||
        rice >= 32 ||
        std::uint64_t{pathSize} + checkpointBytes + groupBytes > stored.size() - kFixedSize) {
        error = QStringLiteral("bad line table");
        return std::nullopt;
    }
    LineTable table;
    table.path_.assign(stored.data() + kFixedSize, pathSize);
    table.bucketMask_ = buckets - 1;
    table.rice_ = rice;
    table.lineCount_ = lineCount;
    table.checkpoints_ = data + kFixedSize + pathSize;
    table.groups_ = table.checkpoints_ + checkpointBytes;
    table.postings_ = stored.substr(kFixedSize + pathSize + checkpointBytes + groupBytes);
    // Every line a lookup reads is then inside the source: a line past a checkpoint is read only
    // as far as the source goes.
    for (std::uint32_t checkpoint = 0, previous = 0; checkpoint < checkpointBytes / 4;
         ++checkpoint) {
        const auto start = get<std::uint32_t>(table.checkpoints_ + std::size_t{checkpoint} * 4);
        if (start < previous || start >= std::max<std::uint64_t>(size, 1)) {
            error = QStringLiteral("bad line table checkpoints");
            return std::nullopt;
        }
        previous = start;
    }
    std::uint32_t previous = 0;
    for (std::uint32_t group = 0; group < buckets / kGroupBuckets; ++group) {
        const auto start = get<std::uint32_t>(table.groups_ + std::size_t{group} * 4);
        if (start < previous || start > std::uint64_t{table.postings_.size()} * 8) {
            error = QStringLiteral("bad line table groups");
            return std::nullopt;
        }
        previous = start;
    }
    table.sourceSize_ = size;
    table.source_ = openSource(table.path_, size, modified);
    return table;
}

LineTable::LineTable(LineTable&& other) noexcept
    : path_(std::move(other.path_)),
      source_(std::exchange(other.source_, -1)),
      sourceSize_(other.sourceSize_),
      bucketMask_(other.bucketMask_),
      rice_(other.rice_),
      lineCount_(other.lineCount_),
      checkpoints_(other.checkpoints_),
      groups_(other.groups_),
      postings_(other.postings_) {}

LineTable::~LineTable() {
    if (source_ >= 0) {
        ::close(source_);
    }
}

std::optional<std::string> LineTable::lineAt(std::uint32_t number) const {
    const std::uint64_t checkpoint =
        get<std::uint32_t>(checkpoints_ + std::size_t{number / kCheckpointLines} * 4);
    // The byte before is read too: a line starts after a line end.
    const std::uint64_t from = checkpoint == 0 ? 0 : checkpoint - 1;
    std::string bytes;
    for (std::size_t want = kFirstRead; want <= kMostRead; want *= 4) {
        bytes.resize(want);
        const ssize_t got = pread(source_, bytes.data(), want, static_cast<off_t>(from));
        if (got <= 0) {
            return std::nullopt;
        }
        bytes.resize(static_cast<std::size_t>(got));
        if (checkpoint > 0 && bytes.front() != '\n') {
            return std::nullopt;
        }
        const bool toTheEnd = from + bytes.size() >= sourceSize_;
        std::size_t start = checkpoint == 0 ? 0 : 1;
        for (std::uint32_t skipped = 0; skipped < number % kCheckpointLines; ++skipped) {
            const std::size_t end = bytes.find('\n', start);
            start = end == std::string::npos ? end : end + 1;
            if (start == std::string::npos) {
                break;
            }
        }
        const std::size_t end = start == std::string::npos ? start : bytes.find('\n', start);
        if (end != std::string::npos) {
            return bytes.substr(start, end - start);
        }
        if (toTheEnd) {
            return start == std::string::npos ? std::nullopt : std::optional(bytes.substr(start));
        }
    }
    return std::nullopt;
}

std::vector<std::string> LineTable::lines(std::string_view key) const {
    std::vector<std::string> found;
    if (source_ < 0) {
        return found;
    }
    const auto bucket = static_cast<std::uint32_t>(hashOf(key)) & bucketMask_;
    BitReader postings(postings_,
                       get<std::uint32_t>(groups_ + std::size_t{bucket / kGroupBuckets} * 4));
    // The buckets before it in its group are read past; the gaps are read and dropped.
    std::uint32_t count = 0;
    std::uint32_t gap = 0;
    for (std::uint32_t skipped = 0; skipped < bucket % kGroupBuckets; ++skipped) {
        if (!postings.takeUnary(kMostLinesPerBucket, count)) {
            return found;
        }
        for (std::uint32_t line = 0; line < count; ++line) {
            if (!postings.takeRice(rice_, kLargestGap, gap)) {
                return found;
            }
        }
    }
    if (!postings.takeUnary(kMostLinesPerBucket, count)) {
        return found;
    }
    const QString keyText = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    thread_local QStringDecoder decoder("EUC-JP");
    std::uint64_t number = 0;
    for (std::uint32_t read = 0; read < count; ++read) {
        if (!postings.takeRice(rice_, kLargestGap, gap)) {
            break;
        }
        number += gap + std::uint64_t{read > 0};
        if (number >= lineCount_) {
            break;
        }
        const std::optional<std::string> bytes = lineAt(static_cast<std::uint32_t>(number));
        if (!bytes) {
            continue;
        }
        decoder.resetState();
        const QString line = decoder.decode(QByteArrayView(*bytes));
        // Most lines of another key of the bucket are told apart before they are parsed.
        if (decoder.hasError() || !QStringView(line)
                                       .first(std::max<qsizetype>(0, line.indexOf(u'/')))
                                       .contains(keyText)) {
            continue;
        }
        const std::optional<EdictEntry> entry = parseEdictLine(line);
        if (!entry) {
            continue;
        }
        const int times =
            static_cast<int>(entry->headword.toStdString() == key) +
            static_cast<int>(!entry->reading.isEmpty() && entry->reading.toStdString() == key);
        std::string utf8 = times > 0 ? line.toStdString() : std::string();
        for (int time = 0; time < times; ++time) {
            found.push_back(utf8);
        }
    }
    return found;
}

}  // namespace mirulex::service::offline
