#pragma once

#include <httplib.h>

#include <sys/socket.h>

#include <memory>
#include <string>

// The HTTP library, as the system ships it (built apart, its settings fixed), listens with a queue of
// five connections not yet taken. The client opens several at once (six per host, and a screen reads
// a few lists together); past five a busy machine drops the rest, which the client's kernel tries again
// one, two, four seconds later: answers came seconds late with nothing at fault. The queue is widened on
// the bound socket itself (a second listen() sets a new length).
//
//   const int port = bindWithRoom(server, "127.0.0.1", 0);   // 0: any free port; -1 when it fails
inline int bindWithRoom(httplib::Server& server, const std::string& host, int port) {
    auto bound = std::make_shared<socket_t>(INVALID_SOCKET);
    server.set_socket_options([bound](socket_t socket) {
        httplib::default_socket_options(socket);
        *bound = socket;
    });
    const int taken = port == 0 ? server.bind_to_any_port(host) : (server.bind_to_port(host, port) ? port : -1);
    if (taken > 0 && *bound != INVALID_SOCKET) ::listen(*bound, SOMAXCONN);
    return taken > 0 ? taken : -1;
}
