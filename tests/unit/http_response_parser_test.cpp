// Answers taken apart as they arrive, whole or a byte at a time: each framing, what may follow on
// the same connection, and the caps that hold against a hostile server.
#include "lookup/http_response_parser.h"

#include <gtest/gtest.h>

namespace mirulex {
namespace {

using State = HttpResponseParser::State;

// Small enough for short literals to cross: the longest accepted body, "hello world", has 11
// bytes, while the faults reach 17 or 18.
constexpr qint64 kCap = 16;

struct Case {
    const char* name;
    QByteArray bytes;
    bool closes;  // the server closes the connection after the bytes
    State state;
    QByteArray body;
    // Whether the connection may carry another request after this answer.
    bool reusable;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of a dump of the
// struct's bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class HttpResponseParserTest : public testing::TestWithParam<Case> {};

TEST_P(HttpResponseParserTest, WholeOrByteByByteComesToTheSame) {
    const Case& c = GetParam();
    // Each pass needs a fresh parser, since feed builds on what came before. Single bytes split
    // line ends, chunk sizes and header names across calls.
    for (const bool byteByByte : {false, true}) {
        SCOPED_TRACE(byteByByte ? "byte by byte" : "whole");
        HttpResponseParser parser(kCap);
        if (byteByByte) {
            for (const char byte : c.bytes) {
                // The view points at the loop variable, so the parser has to copy whatever it
                // keeps before feed returns.
                parser.feed(QByteArrayView(&byte, 1));
            }
        } else {
            parser.feed(c.bytes);
        }
        // A body with neither length nor chunks is complete only at this call, whereas a sized one
        // still lacking bytes turns into a failure.
        if (c.closes) {
            parser.end();
        }
        EXPECT_EQ(parser.state(), c.state);
        EXPECT_EQ(parser.body(), c.body);
        EXPECT_EQ(parser.reusable(), c.reusable);
    }
}

// The chunks of 5 and 6 bytes join to 11, with extension and trailer left out of the body. In the
// last case the answer is done, but the surplus bytes rule out reuse, as they could be mistaken
// for the start of the next answer.
INSTANTIATE_TEST_SUITE_P(
    Framings, HttpResponseParserTest,
    testing::Values(
        Case{"sized", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, State::done,
             "hello", true},
        Case{"chunked with an extension and a trailer",
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n"
             "6\r\n world\r\n0\r\nX-Trailer: 1\r\n\r\n",
             false, State::done, "hello world", true},
        Case{"to the end of the connection", "HTTP/1.0 200 OK\r\n\r\nabc", true, State::done, "abc",
             false},
        Case{"an interim answer first",
             "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
             State::done, "ok", true},
        Case{"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, State::done, "", true},
        Case{"the server means to close",
             "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok", false,
             State::done, "ok", false},
        Case{"bytes nobody asked for", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP", false,
             State::done, "ok", false}));

// A declared length of 17 fails on the head alone, before any body byte. Of the two 9-byte chunks
// the first fits and the second makes 18, and even then the body must end up empty. The endless
// head has to fail without the connection closing.
INSTANTIATE_TEST_SUITE_P(
    Faults, HttpResponseParserTest,
    testing::Values(Case{"a length past the cap", "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n",
                         false, State::failed, "", false},
                    Case{"chunks past the cap",
                         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n123456789\r\n"
                         "9\r\n123456789\r\n0\r\n\r\n",
                         false, State::failed, "", false},
                    Case{"to the end past the cap", "HTTP/1.0 200 OK\r\n\r\n" + QByteArray(17, 'x'),
                         true, State::failed, "", false},
                    Case{"a head without end", "HTTP/1.1 200 OK\r\nX: " + QByteArray(70000, 'x'),
                         false, State::failed, "", false},
                    Case{"no status line", "SSH-2.0-OpenSSH\r\n\r\n", false, State::failed, "",
                         false},
                    Case{"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", true,
                         State::failed, "", false},
                    Case{"a chunk size that is no number",
                         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
                         State::failed, "", false},
                    Case{"closed before any answer", "", true, State::failed, "", false}));

}  // namespace
}  // namespace mirulex
