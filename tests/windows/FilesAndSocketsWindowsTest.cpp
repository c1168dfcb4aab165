// The Windows halves of files by descriptor and of the TCP sockets: what the event log and
// the instrument port rely on, on the system's own calls.
#include "platform/Files.h"
#include "platform/TcpSockets.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <fstream>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The process id keeps two runs at the same time from using the same file; GetTempPathA already
// ends the folder with a backslash.
std::string TempPath(const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "zorva-" + name + "-" + std::to_string(GetCurrentProcessId());
}

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(FilesWindows, LinesAreWrittenAsBytesAndAppendKeepsWhatWasThere) {
    const std::string path = TempPath("lines");
    struct TCase {
        bool append;
        const char* text;
        const char* expected;
    };
    // The cases share one file and depend on their order: the append finds the 4 bytes of the
    // first case and makes them 8, and the last one opens without append, so only its own 6 bytes
    // remain.
    for (const TCase& c : {TCase{false, "one\n", "one\n"}, TCase{true, "two\n", "one\ntwo\n"},
                           TCase{false, "three\n", "three\n"}}) {
        SCOPED_TRACE(c.text);
        const int fd = OpenFileToWrite(path, c.append);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(WriteToFile(fd, c.text, std::strlen(c.text)), static_cast<long>(std::strlen(c.text)));
        // The size is asked through the open descriptor and counts the whole file, not just this
        // write. In text mode "one\n" would be 5 bytes on disk instead of 4.
        TFileFacts facts;
        ASSERT_TRUE(FileFacts(fd, facts));
        EXPECT_TRUE(facts.regular);
        EXPECT_EQ(facts.size, static_cast<int64_t>(std::strlen(c.expected)));
        CloseFile(fd);
        EXPECT_EQ(Contents(path), c.expected);
    }
    DeleteFileA(path.c_str());
}

TEST(FilesWindows, TruncateCutsAPartLineBack) {
    const std::string path = TempPath("truncate");
    const int fd = OpenFileToWrite(path, false);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(WriteToFile(fd, "kept\npart", 9), 9);
    // Of the 9 bytes written, the first 5 are "kept\n", so the cut falls right after the line end.
    EXPECT_TRUE(TruncateFile(fd, 5));
    CloseFile(fd);
    EXPECT_EQ(Contents(path), "kept\n");
    DeleteFileA(path.c_str());
}

TEST(FilesWindows, TheSameFileIsKnownAgainAndAReplacementIsNot) {
    const std::string path = TempPath("identity");
    const std::string moved = path + ".1";
    const int fd = OpenFileToWrite(path, false);
    ASSERT_GE(fd, 0);
    TFileFacts opened;
    ASSERT_TRUE(FileFacts(fd, opened));
    TFileIdentity named;
    ASSERT_TRUE(PathIdentity(path, named));
    EXPECT_EQ(named, opened.identity);
    EXPECT_TRUE(PathExists(path));
    CloseFile(fd);

    // Moved rather than deleted, so that both files exist at once and their identities have to
    // differ.
    ASSERT_TRUE(MoveFileA(path.c_str(), moved.c_str()));
    EXPECT_FALSE(PathIdentity(path, named));
    EXPECT_FALSE(PathExists(path));
    const int replacement = OpenFileToWrite(path, false);
    ASSERT_GE(replacement, 0);
    CloseFile(replacement);
    // named is filled afresh from the same path, while opened still holds the identity of the file
    // that was moved away.
    ASSERT_TRUE(PathIdentity(path, named));
    EXPECT_FALSE(named == opened.identity);
    DeleteFileA(path.c_str());
    DeleteFileA(moved.c_str());
}

TEST(FilesWindows, AFileIsReadAsItsBytesAndAMissingOneIsNot) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    EXPECT_LT(OpenFileToRead(std::string(folder) + "zorva-no-such-file"), 0);
    const std::string path = TempPath("read");
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before it is opened for reading.
    std::ofstream(path, std::ios::binary) << "bytes\r\n";
    const int fd = OpenFileToRead(path);
    ASSERT_GE(fd, 0);
    // Zeroed and longer than the 7 bytes read, so the text is terminated when it is turned into a
    // string below.
    char buffer[16] = {};
    // Five letters and both bytes of the line end; a text mode read would drop the "\r" and give
    // 6.
    EXPECT_EQ(ReadFromFile(fd, buffer, sizeof buffer), 7);
    EXPECT_EQ(std::string(buffer), "bytes\r\n");
    CloseFile(fd);
    DeleteFileA(path.c_str());
}

// A client of the test's own, blocking, as a script's would be.
SOCKET Connect(const std::string& address) {
    const size_t colon = address.rfind(':');
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(std::stoi(address.substr(colon + 1))));
    inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr);
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Waits (in the sockets' own slices) until the socket is readable; false after 5 s.
bool WaitReadable(int socket) {
    for (int i = 0; i < 50; ++i) {
        // Built anew for each slice, so a result left from the wait before cannot count. The entry
        // of -1 is no socket and must not make the wait fail.
        std::vector<TWatchedSocket> watched{{socket}, {-1}};
        if (!WaitForSockets(watched, 100))
            return false;
        if (watched[0].readable)
            return true;
    }
    return false;
}

TEST(TcpSocketsWindows, BytesRoundTripThroughAnAcceptedClient) {
    std::string bound;
    // Port 0 lets the system pick a free one, so the test cannot clash with a port in use; bound
    // then tells which, or holds the reason when listening failed.
    const int listening = ListenTcp("127.0.0.1", 0, bound);
    ASSERT_GE(listening, 0) << bound;
    EXPECT_EQ(bound.rfind("127.0.0.1:", 0), 0u) << bound;
    // The system completes the connection from the listening queue, so this blocking connect
    // returns before AcceptTcp is called and one thread can play both sides.
    const SOCKET client = Connect(bound);
    ASSERT_NE(client, INVALID_SOCKET);

    ASSERT_TRUE(WaitReadable(listening));
    uint32_t peer = 0;
    std::string peerText;
    const int accepted = AcceptTcp(listening, peer, peerText);
    ASSERT_GE(accepted, 0);
    // The peer's address is in host byte order: 7F, 00, 00, 01 from the highest byte down is
    // 127.0.0.1.
    EXPECT_EQ(peer, 0x7F000001u);
    EXPECT_EQ(peerText.rfind("127.0.0.1:", 0), 0u) << peerText;

    char buffer[64];
    // An accepted socket must not block: -1 means nothing to read yet, and is kept apart from 0,
    // which means the peer has closed.
    EXPECT_EQ(ReadSocket(accepted, buffer, sizeof buffer), -1) << "nothing sent yet";
    ASSERT_EQ(send(client, "*IDN?\r\n", 7, 0), 7);
    ASSERT_TRUE(WaitReadable(accepted));
    ASSERT_EQ(ReadSocket(accepted, buffer, sizeof buffer), 7);
    EXPECT_EQ(std::string(buffer, 7), "*IDN?\r\n");
    EXPECT_EQ(WriteSocket(accepted, "reply\n", 6), 6);
    ASSERT_EQ(recv(client, buffer, sizeof buffer, 0), 6);
    EXPECT_EQ(std::string(buffer, 6), "reply\n");

    closesocket(client);
    // A close by the peer also makes the socket readable; the read that follows then returns 0.
    ASSERT_TRUE(WaitReadable(accepted));
    EXPECT_EQ(ReadSocket(accepted, buffer, sizeof buffer), 0) << "the peer closed";
    CloseSocket(accepted);
    CloseSocket(listening);
}

TEST(TcpSocketsWindows, APortTakenOrAnAddressThatIsNoneIsRefused) {
    std::string bound;
    const int first = ListenTcp("127.0.0.1", 0, bound);
    ASSERT_GE(first, 0) << bound;
    // The first socket goes on listening until the end of the test, so its port is certainly taken
    // when the second call asks for it.
    const auto port = static_cast<uint16_t>(std::stoi(bound.substr(bound.rfind(':') + 1)));
    std::string error;
    EXPECT_LT(ListenTcp("127.0.0.1", port, error), 0);
    // Only the beginning is compared, because the system's own reason follows it. On failure the
    // last argument carries this message instead of the bound address.
    EXPECT_EQ(error.rfind("cannot listen on 127.0.0.1:" + std::to_string(port) + ": ", 0), 0u) << error;
    // Names are not looked up, not even this one: the address has to be written as numbers.
    EXPECT_LT(ListenTcp("localhost", 0, error), 0);
    EXPECT_EQ(error, "'localhost' is not an IPv4 address");
    CloseSocket(first);
}

} // namespace
