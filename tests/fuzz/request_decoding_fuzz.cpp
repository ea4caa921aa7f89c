// What the service makes of a request another program wrote: the Host header it checks and
// links back to, the query's parameters as text and numbers; and the kernel's socket table
// that it reads the peer's owner from. The first line is the Host, the rest the query.
#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/socket_owners.h"
#include "request_guard.h"
#include "request_text.h"

using namespace mirulex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string host = input.substr(0, end);
    const std::string query = end == std::string::npos ? std::string() : input.substr(end + 1);

    httplib::Request request;
    request.headers.emplace("Host", host);
    httplib::detail::parse_query_text(query, request.params);
    (void)service::isOwnHost(host, 47810);
    (void)service::baseAddress(request);
    for (const char* name : {"before", "p", "string", "text", "wb_lp"}) {
        (void)service::textParameter(request, name);
    }
    for (const char* name : {"bytes", "code", "ms", "count"}) {
        (void)service::numberParameter(request, name);
    }

    const QByteArray table(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto rows = host::parseTcpTable(table);
    (void)host::loopbackListener(rows, 47810, 1000);
    if (const auto address = host::parseTcpAddress(QString::fromStdString(host))) {
        (void)host::connectionOwner(rows, *address, 47810, *address, 47810);
    }
    return 0;
}
