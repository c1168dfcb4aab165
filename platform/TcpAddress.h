#pragma once
// What the TCP sockets do alike on every system: IPv4 addresses parsed, built into a
// socket address and written as text. For TcpSockets*.cpp only.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <cstdint>
#include <string>

// The system's sockets ready for use (TcpSockets*.cpp): Winsock started once for the
// process; nothing to do on POSIX systems. False when they cannot be.
bool StartSockets();
// host:port as a socket address; false with the reason in error when host is no IPv4
// address.
bool Ipv4SocketAddress(const std::string& host, uint16_t port, sockaddr_in& address,
                       std::string& error);
// "127.0.0.1:5025".
std::string AddressText(const sockaddr_in& address);
