#pragma once
// A TCP server's sockets as a front end holds them: one listening socket and its clients,
// each known by a number, all waited on in one call with one more descriptor (the quit
// signals' pipe). What goes out is kept until the client takes it; a client that leaves
// more than kTcpUnsentLimit unread is closed. The sockets themselves are the platform's.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kTcpUnsentLimit = 1 << 20;

class TTcpPort {
  public:
    struct TEvent {
        enum class TKind { Connected, Input, Closed };
        TKind kind = TKind::Input;
        int id = 0;
        std::string bytes;     // Input
        std::string peer;      // Connected: "127.0.0.1:40312"
        uint32_t peerIpv4 = 0; // Connected
        std::string why;       // Closed: "closed the connection", "stopped reading"
    };

    TTcpPort() = default;
    ~TTcpPort();
    TTcpPort(const TTcpPort&) = delete;
    TTcpPort& operator=(const TTcpPort&) = delete;

    // "" once listening on host:port; else why not.
    std::string Listen(const std::string& host, uint16_t port);
    // "127.0.0.1:5025", the port the system chose included.
    const std::string& BoundAddress() const { return bound_; }
    // Waits up to timeoutMs (-1: no end) for clients, their input, or watchFd (-1: none),
    // writing what the clients can take; the events in the order they came.
    std::vector<TEvent> Wait(int timeoutMs, int watchFd);
    void Send(int id, std::string_view bytes);
    // Closed at once, with no Closed event (the caller knows).
    void Close(int id);
    size_t Clients() const { return clients_.size(); }

  private:
    struct TClient {
        int socket = -1;
        std::string unsent;
    };
    void Flush(int id, TClient& client, std::vector<TEvent>& events);

    int listening_ = -1;
    std::string bound_;
    std::map<int, TClient> clients_;
    int nextId_ = 1;
};

// The IPv4 address text as a number (host order); false when it is none.
bool ParseIpv4Address(const std::string& text, uint32_t& address);
