/*
 * Implements the server's sockets over the POSIX calls and poll. ListenTcp makes the listening
 * socket, WaitForSockets tells when it or a client is ready, and AcceptTcp, ReadSocket and
 * WriteSocket then act without blocking. A -1 from those three leaves the socket open, so it can
 * be watched again; closing is up to the caller through CloseSocket.
 */
#include "platform/TcpSockets.h"

#include "platform/TcpAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool NonBlocking(int socket) {
    const int flags = fcntl(socket, F_GETFL);
    // The flags already set are kept; F_SETFL replaces the whole set.
    return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

int Failed(int socket, std::string& error, const std::string& what) {
    // The reason is taken before close, which can change errno.
    error = what + ": " + std::strerror(errno);
    if (socket >= 0)
        close(socket);
    return -1;
}

} // namespace

bool StartSockets() {
    return true;
}

int ListenTcp(const std::string& host, uint16_t port, std::string& boundOrError) {
    sockaddr_in address{};
    if (!Ipv4SocketAddress(host, port, address, boundOrError))
        return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Failed(fd, boundOrError, "socket");
    const int one = 1;
    // Lets a restarted server bind its port while old connections on it are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Failed(fd, boundOrError, "cannot listen on " + AddressText(address));
    if (listen(fd, 16) != 0 || !NonBlocking(fd))
        return Failed(fd, boundOrError, "cannot listen on " + AddressText(address));
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    boundOrError = AddressText(address);
    return fd;
}

int AcceptTcp(int listenSocket, uint32_t& peerAddress, std::string& peerText) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // The client does not inherit O_NONBLOCK from the listening socket on Linux, so both flags are
    // set as it is accepted.
    const int fd = accept4(listenSocket, reinterpret_cast<sockaddr*>(&address), &length,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return -1;
    // Replies are short lines: each goes out at once rather than waiting for more.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    peerAddress = ntohl(address.sin_addr.s_addr);
    peerText = AddressText(address);
    return fd;
}

long ReadSocket(int socket, char* buffer, size_t size) {
    // size must be above 0: recv also returns 0 for an empty buffer, which would read as a closed
    // peer.
    const ssize_t n = recv(socket, buffer, size, 0);
    if (n >= 0)
        return static_cast<long>(n);
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : -2;
}

long WriteSocket(int socket, const char* data, size_t size) {
    // Without MSG_NOSIGNAL, writing to a closed connection raises SIGPIPE, which ends the process
    // by default; with it the call fails and gives -2.
    const ssize_t n = send(socket, data, size, MSG_NOSIGNAL);
    if (n >= 0)
        return static_cast<long>(n);
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? -1 : -2;
}

void CloseSocket(int socket) {
    if (socket >= 0)
        close(socket);
}

bool WaitForSockets(std::vector<TWatchedSocket>& sockets, int timeoutMs) {
    // One entry per socket in the same order, so index i matches below. poll skips a negative
    // descriptor, so a watched -1 stays in place and is never ready.
    std::vector<pollfd> fds;
    for (const TWatchedSocket& s : sockets)
        fds.push_back({s.socket, static_cast<short>(POLLIN | (s.wantWrite ? POLLOUT : 0)), 0});
    const int ready = poll(fds.data(), fds.size(), timeoutMs);
    if (ready < 0 && errno != EINTR)
        return false;
    for (size_t i = 0; i < sockets.size(); ++i) {
        // After a timeout or an interrupted wait both flags are cleared, so no old readiness is
        // left.
        const short events = ready > 0 ? fds[i].revents : 0;
        sockets[i].readable = events & (POLLIN | POLLHUP | POLLERR | POLLNVAL);
        sockets[i].writable = events & (POLLOUT | POLLERR);
    }
    return true;
}
