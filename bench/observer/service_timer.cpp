/*
 * Times one HTTP GET with a new client, after splitting the address into the server and the path
 * that httplib takes separately.
 */
#include "observer/service_timer.h"

#include <httplib.h>

#include <stdexcept>

#include "observer/clock.h"

namespace mirulex::bench {

double serviceMilliseconds(const std::string& address) {
    const std::string scheme = "http://";
    const auto pathStart = address.find('/', scheme.size());
    if (!address.starts_with(scheme) || pathStart == std::string::npos) {
        throw std::runtime_error("not an http://host:port/path address: " + address);
    }
    httplib::Client client(address.substr(0, pathStart));
    const TimePoint start = Clock::now();
    const httplib::Result answer = client.Get(address.substr(pathStart));
    const TimePoint end = Clock::now();
    if (!answer || answer->status != 200) {
        throw std::runtime_error("the service did not answer " + address);
    }
    return millisecondsBetween(start, end);
}

}  // namespace mirulex::bench
