/*
 * Runs the socket layer against real loopback connections, with a plain blocking client as the
 * other end. The fixture starts the layer before a test and afterwards closes the recorded
 * descriptors and stops the layer, so sockets opened in a test go through Keep or KeepPlain.
 * Results are checked twice where possible: by the layer's return value and errno, and by what
 * getsockopt or fcntl then reports for the descriptor. Tests that end the process or open the
 * trace stream stand outside the fixture and run their body in a child process.
 */
#include "tools/Socket.h"

#include "tools/kelvo_trace.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Kelvo;

namespace
{
    // A plain blocking client connected to 127.0.0.1:in_port.
    int Connect(int in_port)
    {
        const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(in_port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // connect returns once the kernel has queued the connection at the listener, so one thread
        // can connect first and accept afterwards. The order of the conditions keeps connect from
        // running on a failed socket.
        if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
        {
            ADD_FAILURE() << "connect: " << std::strerror(errno);
            if (s >= 0)
                close(s);
            return -1;
        }
        return s;
    }

    int IntOption(int in_socket, int in_level, int in_name)
    {
        int value = -1;
        socklen_t length = sizeof(value);
        EXPECT_EQ(0, getsockopt(in_socket, in_level, in_name, &value, &length)) << std::strerror(errno);
        return value;
    }

    bool CloseOnExec(int in_socket)
    {
        return (fcntl(in_socket, F_GETFD) & FD_CLOEXEC) != 0;
    }

    bool NonBlocking(int in_socket)
    {
        return (fcntl(in_socket, F_GETFL) & O_NONBLOCK) != 0;
    }

    class SocketTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            sock_init();
        }

        void TearDown() override
        {
            // Descriptors go first and sock_exit last, because sock_close ends the process when
            // the layer is not started. A test that closes a recorded descriptor itself must also
            // take it out of its list, or the number is closed twice.
            for (int s : m_plain)
                close(s);
            for (kelvo_socket s : m_sockets)
                sock_close(s);
            sock_exit();
        }

        // A listener on a free loopback port.
        kelvo_socket Listen(int& out_port)
        {
            const kelvo_socket s = Keep(sock_bind("127.0.0.1", 0));
            out_port = 0;
            EXPECT_EQ(0, sock_addr(s, nullptr, &out_port, nullptr, 0));
            return s;
        }

        // Records a socket for TearDown and reports a negative one as a test failure. Calls that
        // are expected to fail therefore do not pass through here. The value is returned either
        // way, so the caller can still assert on it.
        kelvo_socket Keep(kelvo_socket in_socket)
        {
            EXPECT_GE(in_socket, 0) << std::strerror(errno);
            if (in_socket >= 0)
                m_sockets.push_back(in_socket);
            return in_socket;
        }

        int KeepPlain(int in_socket)
        {
            if (in_socket >= 0)
                m_plain.push_back(in_socket);
            return in_socket;
        }

        // A connected pair: the accepted socket and the client's socket.
        void Pair(kelvo_socket& out_accepted, int& out_client)
        {
            int port = 0;
            const kelvo_socket listener = Listen(port);
            out_client = KeepPlain(Connect(port));
            out_accepted = Keep(sock_accept(listener));
        }

        std::vector<kelvo_socket> m_sockets;
        std::vector<int> m_plain;
    };
}

TEST_F(SocketTest, BindToPortZeroAndReadThePortBack)
{
    const kelvo_socket listener = Keep(sock_bind("127.0.0.1", 0));
    ASSERT_GE(listener, 0);
    IPSTR ip = "x";
    int port = 0;
    ASSERT_EQ(0, sock_addr(listener, ip, &port, nullptr, 0));
    EXPECT_STREQ("127.0.0.1", ip);
    EXPECT_GT(port, 0);
    EXPECT_TRUE(CloseOnExec(listener));

    const int client = KeepPlain(Connect(port));
    ASSERT_GE(client, 0);
    const kelvo_socket accepted = Keep(sock_accept(listener));
    ASSERT_GE(accepted, 0);
    EXPECT_TRUE(CloseOnExec(accepted));
    // Nothing in the test asked for TCP_NODELAY: an accepted socket is expected to have it from
    // the start.
    EXPECT_EQ(1, IntOption(accepted, IPPROTO_TCP, TCP_NODELAY));

    // While it listens, the port is nobody else's.
    EXPECT_EQ(KELVO_INVALID_SOCKET, sock_bind("127.0.0.1", port));
    EXPECT_EQ(EADDRINUSE, errno);
    EXPECT_EQ(KELVO_INVALID_SOCKET, sock_bind("0.0.0.0", port));
}

// Ports outside 16 bits must be refused, not narrowed: 70000 would turn into 70000 - 65536 = 4464
// and -1 into 65535, both of which could bind. A missing host is not taken as "any address"
// either.
TEST_F(SocketTest, BindFailures)
{
    struct Case
    {
        const char* host;
        int port;
    };
    const Case cases[] = {{"", 0}, {nullptr, 0}, {"127.0.0.1", 70000}, {"127.0.0.1", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.host ? c.host : "<null>");
        EXPECT_EQ(KELVO_INVALID_SOCKET, sock_bind(c.host, c.port));
    }
}

TEST_F(SocketTest, BindsTheIpv6Loopback)
{
    const kelvo_socket listener = sock_bind("::1", 0);
    // errno is read straight after the bind, and Keep comes only after this check, because it
    // would report a machine without IPv6 as a failure.
    if (listener < 0 && (errno == EADDRNOTAVAIL || errno == EAFNOSUPPORT))
        GTEST_SKIP() << "no IPv6 loopback here";
    Keep(listener);
    IPSTR ip;
    int port = 0;
    ASSERT_EQ(0, sock_addr(listener, ip, &port, nullptr, 0));
    EXPECT_STREQ("::1", ip);
    EXPECT_GT(port, 0);
}

// The second argument chooses the direction, false for reading and true for writing. The third is
// 0 where the answer must come at once, and -1 where data or a connection is on its way and the
// call may wait.
TEST_F(SocketTest, ReadinessWithAndWithoutData)
{
    int port = 0;
    const kelvo_socket listener = Listen(port);
    EXPECT_EQ(0, sock_ready(listener, false, 0));
    const int client = KeepPlain(Connect(port));
    ASSERT_GE(client, 0);
    EXPECT_EQ(1, sock_ready(listener, false, -1));
    const kelvo_socket accepted = Keep(sock_accept(listener));
    ASSERT_GE(accepted, 0);

    EXPECT_EQ(0, sock_ready(accepted, false, 0));
    EXPECT_EQ(1, sock_ready(accepted, true, 0));
    ASSERT_EQ(4, send(client, "ping", 4, 0));
    EXPECT_EQ(1, sock_ready(accepted, false, -1));
    char buffer[16] = {};
    EXPECT_EQ(4, sock_recv(accepted, buffer, sizeof(buffer)));
    EXPECT_STREQ("ping", buffer);
    EXPECT_EQ(0, sock_ready(accepted, false, 0));

    EXPECT_EQ(-1, sock_ready(1 << 20, false, 0));
    EXPECT_EQ(EBADF, errno);
}

// An fd_set of select usually holds 1024 descriptors on Linux, so number 1500 has no place in one.
// Readiness must still be right for it in both directions.
TEST_F(SocketTest, ReadinessOfADescriptorAboveTheSelectLimit)
{
    constexpr int HIGH = 1500;
    rlimit limit{};
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
    // The limit is one more than the highest allowed descriptor: opening 1500 needs at least 1501,
    // hence the <=. With a hard limit of 1024 the raised value would be 1024 and the test is
    // skipped.
    if (limit.rlim_cur <= HIGH)
    {
        rlimit raised = limit;
        raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, HIGH + 1);
        if (raised.rlim_cur <= HIGH || setrlimit(RLIMIT_NOFILE, &raised) != 0)
            GTEST_SKIP() << "cannot open a descriptor above " << HIGH;
    }
    kelvo_socket accepted = KELVO_INVALID_SOCKET;
    int client = -1;
    Pair(accepted, client);
    const kelvo_socket high = Keep(fcntl(accepted, F_DUPFD_CLOEXEC, HIGH));
    ASSERT_GE(high, HIGH);
    EXPECT_EQ(0, sock_ready(high, false, 0));
    ASSERT_EQ(1, send(client, "x", 1, 0));
    EXPECT_EQ(1, sock_ready(high, false, -1));
    EXPECT_EQ(1, sock_ready(high, true, 0));
}

// -2 stands for "nothing yet" and stays apart from -1 for an error and 0 for the end of the data,
// so a polling caller can tell the three apart.
TEST_F(SocketTest, EmptyNonBlockingReceiveAndAccept)
{
    int port = 0;
    const kelvo_socket listener = Listen(port);
    EXPECT_EQ(0, sock_setopt(listener, SOCKOPT_NOWAIT, 1));
    EXPECT_EQ(-2, sock_accept(listener));
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);

    const int client = KeepPlain(Connect(port));
    ASSERT_GE(client, 0);
    ASSERT_EQ(1, sock_ready(listener, false, -1));
    const kelvo_socket accepted = Keep(sock_accept(listener));
    ASSERT_GE(accepted, 0);
    // Fatal on failure, since the receive below finds no data and would wait forever on a blocking
    // socket.
    ASSERT_EQ(0, sock_setopt(accepted, SOCKOPT_NOWAIT, 1));
    EXPECT_TRUE(NonBlocking(accepted));

    char buffer[16];
    EXPECT_EQ(-2, sock_recv(accepted, buffer, sizeof(buffer)));
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    EXPECT_EQ(-2, getSockErr());

    // The peer's close reads as end of data.
    shutdown(client, SHUT_WR);
    ASSERT_EQ(1, sock_ready(accepted, false, -1));
    EXPECT_EQ(0, sock_recv(accepted, buffer, sizeof(buffer)));

    EXPECT_EQ(0, sock_setopt(accepted, SOCKOPT_NOWAIT, 0));
    EXPECT_FALSE(NonBlocking(accepted));
}

TEST_F(SocketTest, SendToAClosedPeerLeavesTheProcessAlive)
{
    // The default action of SIGPIPE ends the process: exactly what must not happen.
    struct sigaction defaultAction{};
    struct sigaction previous{};
    defaultAction.sa_handler = SIG_DFL;
    ASSERT_EQ(0, sigaction(SIGPIPE, &defaultAction, &previous));

    kelvo_socket accepted = KELVO_INVALID_SOCKET;
    int client = -1;
    Pair(accepted, client);
    ASSERT_GE(client, 0);
    // A reset instead of an orderly close: the next sends fail at once.
    linger abort{1, 0};
    ASSERT_EQ(0, setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort)));
    close(client);
    // The client is already closed; left in the list, its number would be closed again in
    // TearDown, when it may belong to another descriptor.
    m_plain.clear();

    const char data[] = "after the peer left";
    ssize_t sent = 0;
    // A send may still succeed until the reset has been processed, so it is repeated until one
    // fails. That first error may be the reset itself or already the broken pipe.
    while ((sent = sock_send(accepted, data, sizeof(data))) > 0)
    {
    }
    EXPECT_EQ(-1, sent);
    EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << errno;
    // The pending error was used up by the first failure, so this send gets EPIPE, the case in
    // which the kernel raises SIGPIPE unless the sender prevents it. Getting past it shows that no
    // signal ended the process.
    EXPECT_EQ(-1, sock_send(accepted, data, sizeof(data)));
    EXPECT_EQ(EPIPE, errno);

    sigaction(SIGPIPE, &previous, nullptr);
}

// The rows run in order on one socket, so a later row sees what earlier ones have set: "nodelay
// off" clears the accepted socket's setting before "nodelay on" sets it again. Some refused values
// lie just past a limit, such as 65536 for a 16-bit linger time.
TEST_F(SocketTest, SetOptionsByTable)
{
    kelvo_socket s = KELVO_INVALID_SOCKET;
    int client = -1;
    Pair(s, client);
    ASSERT_GE(s, 0);

    struct Case
    {
        const char* name;
        int option;
        int value;
        int result;
        int error;      // errno after a failure
        int level;      // option read back, when level != 0
        int optname;
        int readBack;
    };
    // clang-format off
    const Case cases[] = {
        {"nodelay off", SOCKOPT_NODELAY, 0, 0, 0, IPPROTO_TCP, TCP_NODELAY, 0},
        {"nodelay on", SOCKOPT_NODELAY, 1, 0, 0, IPPROTO_TCP, TCP_NODELAY, 1},
        {"keepalive off", SOCKOPT_KEEPALIVE, 0, 0, 0, SOL_SOCKET, SO_KEEPALIVE, 0},
        {"reuseaddr", SOCKOPT_REUSEADDR, 1, 0, 0, SOL_SOCKET, SO_REUSEADDR, 1},
        // Accepted and ignored: nothing changes.
        {"cork", SOCKOPT_CORK, 1, 0, 0, IPPROTO_TCP, TCP_CORK, 0},
        {"loopback fast path", SOCKOPT_LOOPBACK_FAST_PATH, 1, 0, 0, 0, 0, 0},
        {"quickack", SOCKOPT_QUACK, 1, 0, 0, 0, 0, 0},
        {"exclose off keeps close-on-exec", SOCKOPT_EXCLOSE, 0, 0, 0, 0, 0, 0},
        // Refused.
        {"option 15", 15, 1, -1, EINVAL, 0, 0, 0},
        {"option -1", -1, 1, -1, EINVAL, 0, 0, 0},
        {"multicast ttl 256", SOCKOPT_MUCAST_TTL, 256, -1, EINVAL, 0, 0, 0},
        {"multicast loop -1", SOCKOPT_MUCAST_LOOP, -1, -1, EINVAL, 0, 0, 0},
        {"linger of 65536 seconds", SOCKOPT_LINGER, 65536, -1, EINVAL, 0, 0, 0},
        {"so_error cannot be set", SOCKOPT_ERRNO, 0, -1, ENOPROTOOPT, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, sock_setopt(s, c.option, c.value));
        if (c.result != 0)
        {
            EXPECT_EQ(c.error, errno);
        }
        if (c.level != 0)
        {
            EXPECT_EQ(c.readBack, IntOption(s, c.level, c.optname));
        }
    }
    // Turning SOCKOPT_EXCLOSE off was answered with 0 above, yet the flag must still be there.
    EXPECT_TRUE(CloseOnExec(s));

    EXPECT_EQ(0, sock_setopt(s, SOCKOPT_RCVSIZE, 65536));
    // Linux doubles the requested size for its own bookkeeping and reads back the doubled value,
    // 131072 for 65536, so only a lower bound is checked.
    EXPECT_GE(IntOption(s, SOL_SOCKET, SO_RCVBUF), 65536);
    EXPECT_EQ(0, sock_setopt(s, SOCKOPT_SNDSIZE, 65536));
    EXPECT_GE(IntOption(s, SOL_SOCKET, SO_SNDBUF), 65536);

    linger value{};
    socklen_t length = sizeof(value);
    EXPECT_EQ(0, sock_setopt(s, SOCKOPT_LINGER, 5));
    ASSERT_EQ(0, getsockopt(s, SOL_SOCKET, SO_LINGER, &value, &length));
    EXPECT_EQ(1, value.l_onoff);
    EXPECT_EQ(5, value.l_linger);
    EXPECT_EQ(0, sock_setopt(s, SOCKOPT_LINGER, 0));
    ASSERT_EQ(0, getsockopt(s, SOL_SOCKET, SO_LINGER, &value, &length));
    EXPECT_EQ(0, value.l_onoff);
    // The longest time that fits 16 bits stays whole; a longer one changes nothing.
    EXPECT_EQ(0, sock_setopt(s, SOCKOPT_LINGER, 65535));
    // Accepts any negative result. The value read back next must still be 65535, so a refused call
    // leaves the earlier setting alone.
    EXPECT_GT(0, sock_setopt(s, SOCKOPT_LINGER, 65536));
    ASSERT_EQ(0, getsockopt(s, SOL_SOCKET, SO_LINGER, &value, &length));
    EXPECT_EQ(1, value.l_onoff);
    EXPECT_EQ(65535, value.l_linger);
}

// For 60 the first probe comes after 60 - 10 = 50 idle seconds, and ten probes one second apart
// fill the rest: 50 + 10 * 1 = 60. For 11 this gives 11 - 10 = 1. For 5, 5 / 11 is 0 in whole
// seconds and both times are expected to be 1.
TEST_F(SocketTest, KeepAliveTimingInSeconds)
{
    kelvo_socket s = KELVO_INVALID_SOCKET;
    int client = -1;
    Pair(s, client);
    ASSERT_GE(s, 0);
    struct Case
    {
        int value;
        int idle;
        int interval;
    };
    // Probes start ten seconds before the given time, one a second; short times
    // are split into eleven parts of whole seconds.
    const Case cases[] = {{60, 50, 1}, {11, 1, 1}, {12, 2, 1}, {5, 1, 1}, {1, 1, 1}, {3600, 3590, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(0, sock_setopt(s, SOCKOPT_KEEPALIVE, c.value));
        EXPECT_EQ(1, IntOption(s, SOL_SOCKET, SO_KEEPALIVE));
        EXPECT_EQ(c.idle, IntOption(s, IPPROTO_TCP, TCP_KEEPIDLE));
        EXPECT_EQ(c.interval, IntOption(s, IPPROTO_TCP, TCP_KEEPINTVL));
        EXPECT_EQ(10, IntOption(s, IPPROTO_TCP, TCP_KEEPCNT));
    }
}

TEST_F(SocketTest, HostIps)
{
    struct Case
    {
        const char* host;
        int port;
        size_t size;
        unsigned maxCount;
        int result;
        int error;
        // null: the output is not compared, as after a refused call it may hold no terminator
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {"127.0.0.1", 0, IPSTR_SIZE, 4, 1, 0, "127.0.0.1"},
        {"127.0.0.1", 443, IPSTR_SIZE, 1, 1, 0, "127.0.0.1"},
        {"0:0:0:0:0:0:0:1", 0, IPSTR_SIZE, 4, 1, 0, "::1"},
        {"::FFFF:127.0.0.1", 0, IPSTR_SIZE, 4, 1, 0, "::ffff:127.0.0.1"},
        {"0.0.0.0", 0, IPSTR_SIZE, 1, 1, 0, "0.0.0.0"},
        // Counted, but it does not fit.
        {"127.0.0.1", 0, 5, 1, 1, 0, ""},
        {"127.0.0.1", 0, IPSTR_SIZE, 0, 0, 0, ""},
        {"", 0, IPSTR_SIZE, 1, 0, 0, ""},
        {nullptr, 0, IPSTR_SIZE, 1, 0, 0, ""},
        {"127.0.0.1", 70000, IPSTR_SIZE, 1, -1, EINVAL, nullptr},
        {"127.0.0.1", -1, IPSTR_SIZE, 1, -1, EINVAL, nullptr},
        {"127.0.0.1", 0, 0, 1, -1, EINVAL, nullptr},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.host ? c.host : "<null>") + " size " + std::to_string(c.size));
        char out[64];
        std::memset(out, 'x', sizeof(out));
        // An unlikely value, so that the check below shows the call itself set errno: to 0 on
        // success, to EINVAL on a refusal.
        errno = 12345;
        EXPECT_EQ(c.result, host_ips(c.host, c.port, out, c.size, c.maxCount));
        EXPECT_EQ(c.error, errno);
        if (c.text)
        {
            EXPECT_STREQ(c.text, out);
        }
        // The first byte after the given room must keep its 'x', for example out[5] for a size of
        // 5.
        EXPECT_EQ('x', out[std::max<size_t>(c.size, 1)]) << "wrote past the output";
    }
    EXPECT_EQ(-1, host_ips("127.0.0.1", 0, nullptr, IPSTR_SIZE, 1));
    EXPECT_EQ(EINVAL, errno);
}

TEST_F(SocketTest, HostIpsOfANameFromTheHostsFile)
{
    // "localhost" comes from the hosts file; no name server is asked.
    char out[256];
    const int count = host_ips("localhost", 8080, out, sizeof(out), 4);
    ASSERT_GE(count, 1);
    std::istringstream words(out);
    std::string word;
    int seen = 0;
    while (words >> word)
    {
        ++seen;
        EXPECT_TRUE(word == "127.0.0.1" || word == "::1") << word;
    }
    EXPECT_EQ(count, seen);
}

TEST_F(SocketTest, ErrorStrings)
{
    char text[SOCK_ERROR_STRING_SIZE];
    errno = EINTR;
    sock_error_string(EPIPE, text);
    EXPECT_STREQ("Broken pipe", text);
    EXPECT_EQ(EINTR, errno);
    sock_error_string(987654, text);
    EXPECT_NE(nullptr, std::strstr(text, "987654"));
}

// A plain TEST and not the fixture, because the layer must not be started here: the first two
// statements die for exactly that reason.
TEST(SocketDeathTest, LifecycleMisuseEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(sock_close(KELVO_INVALID_SOCKET), "sock not initialized!");
    EXPECT_DEATH(sock_exit(), "Assertion failed: oldRefCount");
    // Two starts and one stop leave the layer started; the second stop ends it.
    EXPECT_DEATH(
        {
            sock_init();
            sock_init();
            sock_exit();
            sock_close(KELVO_INVALID_SOCKET);
            std::fputs("still started\n", stderr);
            sock_exit();
            sock_close(KELVO_INVALID_SOCKET);
        },
        "still started(.|\n)*sock not initialized!");
}

// The peer sends 17 bytes into a buffer of 64, which the trace must show as "size = 64 > 17",
// while the contents must not appear. A failed check in the child cannot reach the parent's test
// result, so the child prints its findings to stderr and ends with 0 or 1.
TEST(SocketTraceTest, BytesAreTracedByLengthOnly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = testing::TempDir() + "socket_trace_" + std::to_string(getpid()) + ".log";
    // Runs in a child process: the trace's stream is set once per process.
    EXPECT_EXIT(
        {
            _kelvo_trace_check(("4:" + path).c_str());
            sock_init();
            const kelvo_socket listener = sock_bind("127.0.0.1", 0);
            int port = 0;
            sock_addr(listener, nullptr, &port, nullptr, 0);
            const int client = Connect(port);
            const kelvo_socket accepted = sock_accept(listener);
            const char secret[] = "SECRET-CODE-12345";
            send(client, secret, sizeof(secret) - 1, 0);
            char buffer[64];
            const ssize_t received = sock_recv(accepted, buffer, sizeof(buffer));
            const char token[] = "SENT-TOKEN-67890";
            sock_send(accepted, token, sizeof(token) - 1);
            sock_close(accepted);
            sock_close(listener);
            close(client);
            sock_exit();
            std::ifstream file(path);
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            const bool lengthTraced = text.find("size = 64 > 17") != std::string::npos;
            const bool bytesHidden = text.find("SECRET") == std::string::npos && text.find("53 45 43") == std::string::npos &&
                                     text.find("TOKEN") == std::string::npos;
            std::fprintf(stderr, "received=%zd lengthTraced=%d bytesHidden=%d\n", received, lengthTraced, bytesHidden);
            std::exit(received == 17 && lengthTraced && bytesHidden ? 0 : 1);
        },
        testing::ExitedWithCode(0), "received=17 lengthTraced=1 bytesHidden=1");
    std::remove(path.c_str());
}
