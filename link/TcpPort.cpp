/*
 * Serves a listening socket and its clients from one thread of calls: Send only queues bytes, and
 * Wait does the writing, reading and accepting, and returns what happened as events. Flush and the
 * read loop report a lost client as a Closed event without removing it; the end of Wait does the
 * removing. The caller has to keep calling Wait for queued bytes to leave.
 */
#include "link/TcpPort.h"

#include "platform/TcpSockets.h"

TTcpPort::~TTcpPort() {
    for (const auto& [id, client] : clients_)
        CloseSocket(client.socket);
    CloseSocket(listening_);
}

std::string TTcpPort::Listen(const std::string& host, uint16_t port) {
    std::string boundOrError;
    // The last argument comes back as the bound address on success and as the reason on failure.
    listening_ = ListenTcp(host, port, boundOrError);
    if (listening_ < 0)
        return boundOrError;
    bound_ = boundOrError;
    return {};
}

void TTcpPort::Send(int id, std::string_view bytes) {
    const auto found = clients_.find(id);
    // Bytes for a client already gone are dropped silently.
    if (found != clients_.end())
        found->second.unsent.append(bytes);
}

void TTcpPort::Close(int id) {
    const auto found = clients_.find(id);
    if (found == clients_.end())
        return;
    CloseSocket(found->second.socket);
    clients_.erase(found);
}

void TTcpPort::Flush(int id, TClient& client, std::vector<TEvent>& events) {
    while (!client.unsent.empty()) {
        const long n = WriteSocket(client.socket, client.unsent.data(), client.unsent.size());
        // -2 is a connection that has ended; any other result without progress leaves the rest
        // queued for a later try.
        if (n == -2) {
            events.push_back({TEvent::TKind::Closed, id, {}, {}, 0, "closed the connection"});
            return;
        }
        if (n <= 0)
            break;
        client.unsent.erase(0, static_cast<size_t>(n));
    }
    // Tested after writing, so a big reply counts only by what the client did not take.
    if (client.unsent.size() > kTcpUnsentLimit)
        events.push_back({TEvent::TKind::Closed, id, {}, {}, 0, "stopped reading its replies"});
}

std::vector<TTcpPort::TEvent> TTcpPort::Wait(int timeoutMs, int watchFd) {
    std::vector<TEvent> events;
    for (auto& [id, client] : clients_)
        Flush(id, client, events);
    // Events already in hand must not be held back by a wait.
    if (!events.empty())
        timeoutMs = 0;
    std::vector<TWatchedSocket> watched{{listening_}};
    if (watchFd >= 0)
        watched.push_back({watchFd});
    // Clients start at 1, or at 2 with watchFd; ids[i - firstClient] is the client of watched[i].
    const size_t firstClient = watched.size();
    std::vector<int> ids;
    for (const auto& [id, client] : clients_) {
        // Writability is watched only with bytes queued: an idle socket is nearly always writable
        // and would end the wait at once.
        watched.push_back({client.socket, !client.unsent.empty()});
        ids.push_back(id);
    }
    if (!WaitForSockets(watched, timeoutMs))
        return events;
    for (size_t i = firstClient; i < watched.size(); ++i) {
        const int id = ids[i - firstClient];
        TClient& client = clients_.at(id);
        if (watched[i].writable)
            Flush(id, client, events);
        if (!watched[i].readable)
            continue;
        char buffer[4096];
        // One read per client and call; what is beyond 4096 bytes stays in the socket for the next
        // Wait.
        const long n = ReadSocket(client.socket, buffer, sizeof buffer);
        if (n > 0)
            events.push_back(
                {TEvent::TKind::Input, id, std::string(buffer, static_cast<size_t>(n)), {}, 0, {}});
        else if (n == 0 || n == -2)
            events.push_back({TEvent::TKind::Closed, id, {}, {}, 0, "closed the connection"});
    }
    if (watched[0].readable) {
        TEvent event{TEvent::TKind::Connected, 0, {}, {}, 0, {}};
        const int socket = AcceptTcp(listening_, event.peerIpv4, event.peer);
        if (socket >= 0) {
            // Numbers count up and are not reused, so a late Send to a closed client cannot reach
            // a newer one.
            event.id = nextId_++;
            clients_[event.id] = {socket, {}};
            events.push_back(std::move(event));
        }
    }
    // A client closed is closed once, however many reasons came together.
    std::vector<TEvent> told;
    // Clients are erased here, after the loops above, which still hold references into clients_
    // and look ids up with at(). A second Closed for the same id finds no client and is dropped.
    for (TEvent& event : events) {
        if (event.kind == TEvent::TKind::Closed) {
            if (!clients_.count(event.id))
                continue;
            Close(event.id);
        }
        told.push_back(std::move(event));
    }
    return told;
}

bool ParseIpv4Address(const std::string& text, uint32_t& address) {
    return ParseIpv4(text, address);
}
