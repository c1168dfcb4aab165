#include "platform/TcpSockets.h"

#include "platform/TcpAddress.h"

#include <winsock2.h>
#include <ws2tcpip.h>

// Winsock's SOCKET is an unsigned handle; the values a process gets fit an int, which
// keeps the interface the same as on POSIX systems. A watched -1 (no quit pipe here)
// is skipped.

namespace {

std::string ErrorText(int code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0,
                   nullptr);
    std::string words = text ? text : "error " + std::to_string(code);
    LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.'))
        words.pop_back();
    return words;
}

bool NonBlocking(SOCKET socket) {
    u_long on = 1;
    return ioctlsocket(socket, FIONBIO, &on) == 0;
}

int Failed(SOCKET socket, std::string& error, const std::string& what) {
    error = what + ": " + ErrorText(WSAGetLastError());
    if (socket != INVALID_SOCKET)
        closesocket(socket);
    return -1;
}

constexpr int kQuitSliceMs = 100;

bool WouldBlock(int code) {
    return code == WSAEWOULDBLOCK || code == WSAEINTR;
}

} // namespace

// Once for the process; Winsock is never shut down before the exit.
bool StartSockets() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

int ListenTcp(const std::string& host, uint16_t port, std::string& boundOrError) {
    if (!StartSockets()) {
        boundOrError = "the system's sockets (Winsock) cannot be started";
        return -1;
    }
    sockaddr_in address{};
    if (!Ipv4SocketAddress(host, port, address, boundOrError))
        return -1;
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return Failed(s, boundOrError, "socket");
    // Windows' SO_REUSEADDR would let a second server take the same port; exclusive use
    // is what the POSIX option gives here.
    const BOOL one = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Failed(s, boundOrError, "cannot listen on " + AddressText(address));
    if (listen(s, 16) != 0 || !NonBlocking(s))
        return Failed(s, boundOrError, "cannot listen on " + AddressText(address));
    int length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    boundOrError = AddressText(address);
    return static_cast<int>(s);
}

int AcceptTcp(int listenSocket, uint32_t& peerAddress, std::string& peerText) {
    sockaddr_in address{};
    int length = sizeof address;
    const SOCKET s =
        accept(static_cast<SOCKET>(listenSocket), reinterpret_cast<sockaddr*>(&address), &length);
    if (s == INVALID_SOCKET)
        return -1;
    if (!NonBlocking(s)) {
        closesocket(s);
        return -1;
    }
    // Replies are short lines: each goes out at once rather than waiting for more.
    const BOOL one = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    peerAddress = ntohl(address.sin_addr.s_addr);
    peerText = AddressText(address);
    return static_cast<int>(s);
}

long ReadSocket(int socket, char* buffer, size_t size) {
    const int n = recv(static_cast<SOCKET>(socket), buffer, static_cast<int>(size), 0);
    if (n >= 0)
        return n;
    return WouldBlock(WSAGetLastError()) ? -1 : -2;
}

long WriteSocket(int socket, const char* data, size_t size) {
    const int n = send(static_cast<SOCKET>(socket), data, static_cast<int>(size), 0);
    if (n >= 0)
        return n;
    return WouldBlock(WSAGetLastError()) ? -1 : -2;
}

void CloseSocket(int socket) {
    if (socket >= 0)
        closesocket(static_cast<SOCKET>(socket));
}

bool WaitForSockets(std::vector<TWatchedSocket>& sockets, int timeoutMs) {
    // A console's quit event cannot wake a socket wait: the wait ends in slices, and the
    // caller, seeing nothing ready, looks at the quit flag as after an interrupted wait.
    if (timeoutMs < 0 || timeoutMs > kQuitSliceMs)
        timeoutMs = kQuitSliceMs;
    std::vector<WSAPOLLFD> fds;
    std::vector<size_t> watched;
    for (size_t i = 0; i < sockets.size(); ++i) {
        sockets[i].readable = sockets[i].writable = false;
        if (sockets[i].socket < 0)
            continue;
        fds.push_back({static_cast<SOCKET>(sockets[i].socket),
                       static_cast<SHORT>(POLLRDNORM | (sockets[i].wantWrite ? POLLWRNORM : 0)),
                       0});
        watched.push_back(i);
    }
    if (fds.empty()) {
        Sleep(static_cast<DWORD>(timeoutMs));
        return true;
    }
    const int ready = WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeoutMs);
    if (ready == SOCKET_ERROR)
        return false;
    for (size_t k = 0; k < fds.size(); ++k) {
        const SHORT events = ready > 0 ? fds[k].revents : 0;
        TWatchedSocket& s = sockets[watched[k]];
        s.readable = events & (POLLRDNORM | POLLHUP | POLLERR | POLLNVAL);
        s.writable = events & (POLLWRNORM | POLLERR);
    }
    return true;
}
