/*
 * Converts between IPv4 text, host-order numbers and sockaddr_in, which holds address and port in
 * network order.
 */
#include "platform/TcpAddress.h"

#include "platform/TcpSockets.h"

bool ParseIpv4(const std::string& text, uint32_t& address) {
    // An address may be parsed before any socket is opened, so the start is made here too.
    StartSockets();
    in_addr parsed{};
    // Host names such as "localhost" are refused, and address then keeps its old value.
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}

bool Ipv4SocketAddress(const std::string& host, uint16_t port, sockaddr_in& address,
                       std::string& error) {
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    uint32_t ip = 0;
    if (!ParseIpv4(host, ip)) {
        error = "'" + host + "' is not an IPv4 address";
        return false;
    }
    address.sin_addr.s_addr = htonl(ip);
    return true;
}

std::string AddressText(const sockaddr_in& address) {
    char host[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
}
