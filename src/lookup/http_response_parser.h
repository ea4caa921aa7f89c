#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <utility>

namespace mirulex {

// An HTTP/1.x response read as its bytes arrive: the status, the headers and the body framed by
// Content-Length, chunks or the end of the connection. Everything is capped: the head, each
// chunk's size line, the trailers and the body; past a cap the response is failed. Interim
// answers (1xx) are passed over.
class HttpResponseParser {
  public:
    enum class State { reading, done, failed };

    // `noBody` for an answer to HEAD.
    explicit HttpResponseParser(qint64 maxBodyBytes, bool noBody = false);

    // Takes the next bytes of the connection; bytes past a complete response make it one that
    // cannot be followed by another on the same connection.
    State feed(QByteArrayView bytes);
    // The server closed the connection: completes a body that runs to the end, else fails.
    State end();

    [[nodiscard]] State state() const { return state_; }
    // Whether any byte of the answer came.
    [[nodiscard]] bool answered() const { return answered_; }
    [[nodiscard]] int status() const { return status_; }
    // The first header of that name, compared without regard to case.
    [[nodiscard]] QByteArray header(QByteArrayView name) const;
    [[nodiscard]] const QByteArray& body() const { return body_; }
    [[nodiscard]] QByteArray takeBody() { return std::move(body_); }
    // Whether the connection may carry the next request once this answer is done.
    [[nodiscard]] bool reusable() const { return state_ == State::done && reusable_; }

  private:
    enum class Part { head, sized, chunkSize, chunkData, chunkEnd, trailers, toTheEnd };

    State fail();
    State finish();
    bool readHead();
    bool startBody();
    bool readChunkSize();
    bool readLine(qsizetype most, QByteArray& line);
    void appendBody(QByteArrayView bytes);

    const qint64 maxBodyBytes_;
    const bool noBody_;
    State state_ = State::reading;
    Part part_ = Part::head;
    bool answered_ = false;
    bool reusable_ = true;
    int status_ = 0;
    QList<std::pair<QByteArray, QByteArray>> headers_;
    QByteArray pending_;    // bytes not yet taken apart
    qint64 remaining_ = 0;  // of a sized body or the current chunk
    qsizetype trailerBytes_ = 0;
    QByteArray body_;
};

}  // namespace mirulex
