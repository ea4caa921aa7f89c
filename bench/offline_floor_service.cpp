// The floor of the offline service benchmark: the same HTTP server library answering a fixed
// page, with nothing to load.
#include <httplib.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    httplib::Server server;
    server.set_tcp_nodelay(true);  // as the service does
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("ok", "text/plain");
    });
    return server.listen("127.0.0.1", std::atoi(argv[1])) ? 0 : 1;
}
