#pragma once
// TCP sockets for a server with one thread: a listening socket, its clients and any other
// descriptor watched in one wait. Every socket is non-blocking; an address is IPv4 text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Listens on host:port (port 0: one the system chooses). The socket, with the address it
// is bound to in boundOrError ("127.0.0.1:5025"); -1 with the reason there.
int ListenTcp(const std::string& host, uint16_t port, std::string& boundOrError);
// A client waiting on the listening socket, or -1; its address as a number (host order)
// and as text ("127.0.0.1:40312").
int AcceptTcp(int listenSocket, uint32_t& peerAddress, std::string& peerText);
// The bytes read (> 0), 0 when the peer closed, -1 when nothing is there now, -2 on failure.
long ReadSocket(int socket, char* buffer, size_t size);
// The bytes written (>= 0), -1 when it takes nothing now, -2 on failure.
long WriteSocket(int socket, const char* data, size_t size);
void CloseSocket(int socket);
// The IPv4 address text as a number (host order); false when it is none.
bool ParseIpv4(const std::string& text, uint32_t& address);

struct TWatchedSocket {
    int socket = -1;
    bool wantWrite = false;
    bool readable = false; // or closed, or failed: a read tells which
    bool writable = false;
};
// Waits until one of them is ready or timeoutMs passed (-1: no end); false when the wait
// itself failed (an interrupted wait is a wait that ended).
bool WaitForSockets(std::vector<TWatchedSocket>& sockets, int timeoutMs);
