/*
 * Takes one HTTP/1.x answer apart as its bytes arrive, in pieces of any size. feed() gathers them
 * in pending_ and loops over part_, where a step either takes a complete piece off the front or
 * returns until more has come. readHead() hands over to startBody(), which chooses how the body is
 * framed and so which steps follow. finish() and fail() are the two ways out of State::reading,
 * after which further bytes change only whether the connection can be reused.
 */
#include "lookup/http_response_parser.h"

#include <algorithm>
#include <cctype>

namespace mirulex {
namespace {

// Far above any head a lookup's page sends; a head past it is no answer.
constexpr qsizetype kMostHeadBytes = qsizetype{64} * 1024;
constexpr qsizetype kMostHeaders = 256;
constexpr qsizetype kMostChunkLineBytes = 1024;
constexpr qsizetype kMostTrailerBytes = qsizetype{16} * 1024;

// Refuses empty text as well as signs and spaces. The cast is needed because std::isdigit is
// undefined for a negative char.
bool isDigits(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

}  // namespace

HttpResponseParser::HttpResponseParser(qint64 maxBodyBytes, bool noBody)
    : maxBodyBytes_(maxBodyBytes), noBody_(noBody) {}

// An absent header and one with an empty value look the same to the caller.
QByteArray HttpResponseParser::header(QByteArrayView name) const {
    for (const auto& [headerName, value] : headers_) {
        if (headerName.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// Drops the partial body, so a failed answer never hands out half of one; the status and headers
// already read stay.
HttpResponseParser::State HttpResponseParser::fail() {
    state_ = State::failed;
    pending_.clear();
    body_.clear();
    return state_;
}

HttpResponseParser::State HttpResponseParser::finish() {
    state_ = State::done;
    // Bytes past the answer were never asked for: the connection is out of step.
    if (!pending_.isEmpty()) {
        reusable_ = false;
        pending_.clear();
    }
    return state_;
}

HttpResponseParser::State HttpResponseParser::feed(QByteArrayView bytes) {
    if (state_ != State::reading) {
        reusable_ = reusable_ && bytes.isEmpty();
        return state_;
    }
    // Set before anything is parsed, so even a malformed answer counts: the exchange replaces a
    // kept connection only when no byte came.
    answered_ = answered_ || !bytes.isEmpty();
    pending_.append(bytes);
    for (;;) {
        switch (part_) {
            case Part::head:
                // False means wait, failed or already finished, and state_ tells which. After an
                // interim answer part_ is still head, so the loop reads the next head from what is
                // left.
                if (!readHead()) {
                    return state_;
                }
                break;
            case Part::sized: {
                // Never takes more than the framing allows: with 10 bytes remaining and 14
                // pending, 4 stay behind for finish() to notice.
                const qint64 take = std::min<qint64>(remaining_, pending_.size());
                appendBody(QByteArrayView(pending_).first(take));
                pending_.remove(0, take);
                remaining_ -= take;
                return state_ == State::reading && remaining_ == 0 ? finish() : state_;
            }
            case Part::chunkSize:
                if (!readChunkSize()) {
                    return state_;
                }
                break;
            case Part::chunkData: {
                const qint64 take = std::min<qint64>(remaining_, pending_.size());
                // The view points into pending_, so the bytes must be copied to the body before
                // remove() shifts them.
                appendBody(QByteArrayView(pending_).first(take));
                pending_.remove(0, take);
                remaining_ -= take;
                if (state_ != State::reading || remaining_ > 0) {
                    return state_;
                }
                part_ = Part::chunkEnd;
                break;
            }
            case Part::chunkEnd: {
                QByteArray line;
                // A cap of 2 leaves room for the CR LF alone: a lone CR waits for its LF, while
                // two other bytes fail at once.
                if (!readLine(2, line)) {
                    return state_;
                }
                if (!line.isEmpty()) {
                    return fail();
                }
                part_ = Part::chunkSize;
                break;
            }
            case Part::trailers: {
                QByteArray line;
                const qsizetype before = pending_.size();
                // The cap is shared by all trailer lines: after one of 100 bytes with its end,
                // 16284 are left. Their contents are dropped.
                if (!readLine(kMostTrailerBytes - trailerBytes_, line)) {
                    return state_;
                }
                trailerBytes_ += before - pending_.size();
                if (line.isEmpty()) {
                    return finish();
                }
                break;
            }
            case Part::toTheEnd:
                appendBody(pending_);
                pending_.clear();
                return state_;
        }
        if (state_ != State::reading) {
            return state_;
        }
    }
}

HttpResponseParser::State HttpResponseParser::end() {
    if (state_ != State::reading) {
        return state_;
    }
    // A sized or chunked body that was complete has already left State::reading, so here it was
    // cut short.
    if (part_ != Part::toTheEnd) {
        return fail();
    }
    reusable_ = false;
    return finish();
}

// One line ending in CR LF, at most `most` bytes with its end; false while it has not all come,
// or when it is longer (which fails the answer).
bool HttpResponseParser::readLine(qsizetype most, QByteArray& line) {
    const qsizetype end = pending_.indexOf("\r\n");
    if (end < 0) {
        if (pending_.size() >= most) {
            fail();
        }
        return false;
    }
    if (end + 2 > most) {
        fail();
        return false;
    }
    line = pending_.left(end);
    pending_.remove(0, end + 2);
    return true;
}

// The status line and the headers; false while they have not all come or when they are no
// answer.
bool HttpResponseParser::readHead() {
    const qsizetype end = pending_.indexOf("\r\n\r\n");
    if (end < 0) {
        if (pending_.size() > kMostHeadBytes) {
            fail();
        }
        return false;
    }
    if (end + 4 > kMostHeadBytes) {
        fail();
        return false;
    }
    // Splitting at LF leaves a CR on the lines, which trimmed() takes off below.
    const QList<QByteArray> lines = pending_.left(end).split('\n');
    pending_.remove(0, end + 4);
    // HTTP/1.x NNN reason
    const QByteArray statusLine = lines.front().trimmed();
    const QList<QByteArray> parts = statusLine.split(' ');
    // The reason may be missing, so two parts are enough.
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/1.") || parts[1].size() != 3 ||
        !isDigits(parts[1]) || lines.size() - 1 > kMostHeaders) {
        fail();
        return false;
    }
    status_ = parts[1].toInt();
    const bool http10 = parts[0] == "HTTP/1.0";
    // Headers of an interim answer must not mix with those of the real one.
    headers_.clear();
    for (qsizetype at = 1; at < lines.size(); ++at) {
        const QByteArray& line = lines[at];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            continue;
        }
        headers_.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // An interim answer is followed by the real one.
    if (status_ >= 100 && status_ < 200) {
        return true;
    }
    const QByteArray connection = header("Connection").toLower();
    // HTTP/1.0 closes unless told otherwise, HTTP/1.1 stays open unless told otherwise.
    reusable_ = http10 ? connection.contains("keep-alive") : !connection.contains("close");
    return startBody();
}

bool HttpResponseParser::startBody() {
    // Comes before the headers are consulted, since an answer to HEAD may state the length of a
    // body it does not send.
    if (noBody_ || status_ == 204 || status_ == 304) {
        finish();
        return false;
    }
    const QByteArray coding = header("Transfer-Encoding").toLower();
    // Looked at before Content-Length, which is ignored when both are present.
    if (!coding.isEmpty()) {
        if (!coding.trimmed().endsWith("chunked")) {
            // A coding this client does not take apart: the body runs to the end, as sent.
            reusable_ = false;
            part_ = Part::toTheEnd;
            return true;
        }
        part_ = Part::chunkSize;
        return true;
    }
    const QByteArray length = header("Content-Length");
    if (length.isEmpty()) {
        reusable_ = false;
        part_ = Part::toTheEnd;
        return true;
    }
    bool ok = false;
    remaining_ = length.toLongLong(&ok);
    // toLongLong() would accept "-5"; isDigits() keeps remaining_ from going negative.
    if (!ok || !isDigits(length) || remaining_ > maxBodyBytes_) {
        fail();
        return false;
    }
    if (remaining_ == 0) {
        finish();
        return false;
    }
    part_ = Part::sized;
    return true;
}

bool HttpResponseParser::readChunkSize() {
    QByteArray line;
    if (!readLine(kMostChunkLineBytes, line)) {
        return false;
    }
    const qsizetype extension = line.indexOf(';');
    const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
    bool ok = false;
    const qint64 size = digits.toLongLong(&ok, 16);
    // Subtracting avoids the overflow that adding a huge size could cause. With a cap of 100 and
    // 80 bytes held, a chunk of 14 hex (20) passes and 15 hex (21) fails before its data is read.
    if (!ok || digits.isEmpty() || size < 0 || size > maxBodyBytes_ - body_.size()) {
        fail();
        return false;
    }
    remaining_ = size;
    part_ = size == 0 ? Part::trailers : Part::chunkData;
    return true;
}

void HttpResponseParser::appendBody(QByteArrayView bytes) {
    if (body_.size() + bytes.size() > maxBodyBytes_) {
        fail();
        return;
    }
    body_.append(bytes);
}

}  // namespace mirulex
