// TCP sockets over the POSIX socket interface. Readiness is waited for with poll,
// never select (a descriptor above FD_SETSIZE would overflow an fd_set); every
// send passes MSG_NOSIGNAL so that a closed peer cannot end the host application
// with SIGPIPE; every socket is created close-on-exec so that no child process
// (the browser of a web sign-in, say) inherits it.

#include "tools/Socket.h"

#include "tools/ErrnoKeeper.h"
#include "tools/PrintBuffer.h"
#include "tools/kelvo_trace.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace Kelvo
{
namespace
{
    // Number of sock_init calls not yet matched by sock_exit. Changed under
    // s_initLock; read without it by every operation.
    std::atomic<uint32_t> g_initCount{0};

    // Creating the mutex inside the function means it exists on first use, even if sock_init is
    // called while static objects are still being constructed. The language makes the first call
    // thread-safe.
    std::mutex& InitLock()
    {
        // Never destroyed: sockets may be closed by exit handlers of other libraries.
        static std::mutex* const s_initLock = new std::mutex();
        return *s_initLock;
    }

    // Gate at the top of the socket operations below. It tests the count without taking the lock,
    // so the check stays cheap on each send and receive; the acquire load pairs with the release
    // stores in sock_init and sock_exit. Because sock_close passes through here too, sockets have
    // to be closed before the last sock_exit.
    void RequireInit()
    {
        if (g_initCount.load(std::memory_order_acquire) == 0)
        {
            TABORT("sock not initialized!");
        }
    }

    // A socket address of either family.
    struct INxADDR
    {
        // All members start with the address family at the same place, so m_base.sa_family tells
        // which of m_v4 and m_v6 holds the data. m_storage makes the union large enough and
        // suitably aligned for whatever getsockname or getaddrinfo delivers.
        union
        {
            sockaddr m_base;
            sockaddr_in m_v4;
            sockaddr_in6 m_v6;
            sockaddr_storage m_storage;
        };

        INxADDR()
        {
            // Clears the whole storage, not just the family: the zero family matches neither
            // AF_INET nor AF_INET6, so an unfilled address yields a null pointer, size 0 and port
            // 0 from the getters. It also leaves the IPv6 flow and scope fields at zero when
            // ininit fills in the rest.
            std::memset(&m_storage, 0, sizeof(m_storage));
        }

        // Points into this object, so the result is valid only as long as the address itself. Null
        // means a family other than IPv4 or IPv6, which ai2ip turns into a failure.
        const void* GetAddrPtr() const
        {
            return m_base.sa_family == AF_INET ? static_cast<const void*>(&m_v4.sin_addr)
                   : m_base.sa_family == AF_INET6 ? static_cast<const void*>(&m_v6.sin6_addr)
                                                  : nullptr;
        }

        size_t GetAddrSize() const
        {
            return m_base.sa_family == AF_INET ? sizeof(m_v4.sin_addr) : m_base.sa_family == AF_INET6 ? sizeof(m_v6.sin6_addr) : 0;
        }

        // Converts from network to host byte order; ininit does the reverse. A family without a
        // known port field gives 0.
        int GetPort() const
        {
            return m_base.sa_family == AF_INET ? ntohs(m_v4.sin_port) : m_base.sa_family == AF_INET6 ? ntohs(m_v6.sin6_port) : 0;
        }
    };

    // Passing a null pointer to a %s conversion is undefined, so optional strings go through here
    // before they are traced.
    const char* OrNull(const char* in_text)
    {
        return in_text ? in_text : "<NULL>";
    }

    // Sets errno from a getaddrinfo error; system errors already carry their own.
    void SetSockErrFromGai(int in_error)
    {
        switch (in_error)
        {
        // Resolver failures of this kind leave the real cause in errno, so errno must still be
        // untouched when control gets here. OnGetAddrInfoErrorSetErr restores it just before the
        // call for that reason.
        case EAI_SYSTEM:
            break;
        case EAI_MEMORY:
            errno = ENOMEM;
            break;
        case EAI_AGAIN:
            errno = ETIMEDOUT;
            break;
        case EAI_NONAME:
        case EAI_NODATA:
        case EAI_ADDRFAMILY:
        case EAI_FAIL:
            errno = EHOSTUNREACH;
            break;
        // host_ips depends on this mapping: it recognises ESOCKTNOSUPPORT as "no such service for
        // this socket type" and repeats the lookup for UDP. Changing the value here would silently
        // disable that second attempt.
        case EAI_SERVICE:
        case EAI_SOCKTYPE:
            errno = ESOCKTNOSUPPORT;
            break;
        case EAI_FAMILY:
            errno = EAFNOSUPPORT;
            break;
        // Catches the codes not listed, for example EAI_OVERFLOW from getnameinfo when the
        // caller's name buffer is too small.
        default:
            errno = EINVAL;
            break;
        }
    }

    void OnGetAddrInfoErrorSetErr(const char* in_node, const char* in_service, int in_error)
    {
        // Saved first because composing and writing the trace line may itself change errno, which
        // EAI_SYSTEM still needs.
        const int systemError = errno;
        KELVO_TRACE(1, "node=%s svc=%s >%d %s", OrNull(in_node), OrNull(in_service), in_error,
            in_error == EAI_SYSTEM ? errname(systemError) : gai_strerror(in_error));
        errno = systemError;
        SetSockErrFromGai(in_error);
    }

    // "{ Flags=.. Family=.. ... Next=<the next entry composed the same way> }".
    std::string AddrInfoToString(const addrinfo* in_list)
    {
        StackPrintBuffer text;
        // Each entry opens a brace that can be closed only after its successors have been written,
        // so the loop counts them and the closing braces follow at the end. Two entries give "{ ..
        // Next={ .. Next=<NULL> } }", without recursing over a list of unknown length.
        size_t depth = 0;
        for (const addrinfo* entry = in_list; entry; entry = entry->ai_next)
        {
            buf_printf(&text, "{ Flags=%d Family=%d SockType=%d Protocol=%d AddrLen=%zu Addr=", entry->ai_flags, entry->ai_family,
                entry->ai_socktype, entry->ai_protocol, static_cast<size_t>(entry->ai_addrlen));
            if (entry->ai_addr)
            {
                // The raw bytes are dumped in hexadecimal rather than as address text, so an entry
                // of an unexpected family can be shown too.
                const auto* bytes = reinterpret_cast<const unsigned char*>(entry->ai_addr);
                for (size_t i = 0; i < entry->ai_addrlen; ++i)
                    buf_printf(&text, "%02X", bytes[i]);
            }
            else
            {
                buf_printf(&text, "<NULL>");
            }
            const bool quoted = entry->ai_canonname != nullptr;
            buf_printf(&text, " CanonName=%s%s%s Next=", quoted ? "\"" : "", OrNull(entry->ai_canonname), quoted ? "\"" : "");
            ++depth;
        }
        buf_printf(&text, "<NULL>");
        for (size_t i = 0; i < depth; ++i)
            buf_printf(&text, " }");
        return std::string(text.Data(), text.Length());
    }

    // Wraps getaddrinfo so that failure looks like that of a system call: null is returned and
    // errno tells the cause. A non-null list belongs to the caller, who must release it with
    // freeaddrinfo. At least one of node and service must be given.
    addrinfo* GETADDRINFO(const char* in_node, const char* in_service, const addrinfo* in_hints)
    {
        if (!in_node && !in_service)
        {
            TABORT("Assertion failed: %s", "in_node || in_service");
        }
        addrinfo* list = nullptr;
        const int error = getaddrinfo(in_node, in_service, in_hints, &list);
        if (error != 0)
        {
            OnGetAddrInfoErrorSetErr(in_node, in_service, error);
            return nullptr;
        }
        // The arguments include a string built from the whole list, so the work is skipped when
        // tracing is off.
        if (KELVO_TRACE_ENABLED())
        {
            KELVO_TRACE(1, "node=%s svc=%s > %s:", OrNull(in_node), OrNull(in_service), AddrInfoToString(list).c_str());
        }
        return list;
    }

    // The address text of a socket address into out_ip (an IPSTR). Returns true on
    // failure, false on success.
    bool ai2ip(const INxADDR& in_addr, char* out_ip)
    {
        if (!out_ip)
        {
            TABORT("Assertion failed: %s", "out_ip");
        }
        // Leaves an empty string behind on failure, so the buffer is terminated whatever the
        // outcome.
        out_ip[0] = '\0';
        const void* address = in_addr.GetAddrPtr();
        if (!address)
        {
            KELVO_TRACE(2, "Unsupported address family %d", in_addr.m_base.sa_family);
        }
        // Both an unknown family and a failing inet_ntop fall through to the traces below. The
        // buffer must hold IPSTR_SIZE characters, as that is the size promised to inet_ntop.
        if (address && inet_ntop(in_addr.m_base.sa_family, address, out_ip, IPSTR_SIZE))
            return false;
        KELVO_TRACE(1, "inet_ntop(%d, %p, out_ip, %zu) failed:", in_addr.m_base.sa_family, address, IPSTR_SIZE);
        KELVO_TDUMP(1, address, in_addr.GetAddrSize(), "in_addr.GetAddrPtr()");
        return true;
    }

    // The address text (when out_ip is given) and the port (when out_port is given)
    // of a socket address.
    void ininfo(const INxADDR& in_addr, char* out_ip, int* out_port)
    {
        // A text that cannot be produced is treated as a broken assumption and ends in TABORT, not
        // in an error return. Asking for the text of a socket that is neither IPv4 nor IPv6
        // therefore aborts, while asking for the port alone just gives 0.
        if (out_ip && ai2ip(in_addr, out_ip))
        {
            TABORT("Assertion failed: %s", "!ai2ip(in_addr, out_ip)");
        }
        if (out_port)
            *out_port = in_addr.GetPort();
    }

    // Builds a socket address from an address text and a port. Returns its length,
    // or 0 or less on failure.
    int ininit(INxADDR& out_addr, const char* in_ip, int in_port)
    {
        if (in_port < 0 || in_port > 0xFFFF)
        {
            KELVO_TRACE(1, "Invalid port %d", in_port);
            return -1;
        }
        // Starts from a zeroed address, so nothing from an earlier use of out_addr leaks into
        // fields that are not set below.
        out_addr = INxADDR();
        if (inet_pton(AF_INET, in_ip, &out_addr.m_v4.sin_addr) == 1)
        {
            out_addr.m_v4.sin_family = AF_INET;
            out_addr.m_v4.sin_port = htons(static_cast<uint16_t>(in_port));
            return static_cast<int>(sizeof(sockaddr_in));
        }
        if (inet_pton(AF_INET6, in_ip, &out_addr.m_v6.sin6_addr) == 1)
        {
            out_addr.m_v6.sin6_family = AF_INET6;
            out_addr.m_v6.sin6_port = htons(static_cast<uint16_t>(in_port));
            return static_cast<int>(sizeof(sockaddr_in6));
        }
        // inet_pton reports malformed text by returning 0 without setting errno, so this can yield
        // 0 as well as a negative value. Callers have to test for a length above 0 instead of
        // comparing with -1.
        return getSockErr();
    }

    // Closes a half-prepared socket on an error path. Closing and its traces may overwrite errno,
    // so the error that caused the cleanup is put back for the caller. The -1 lets callers return
    // the result directly.
    int CloseKeepingError(kelvo_socket in_socket)
    {
        const int error = errno;
        sock_close(in_socket);
        errno = error;
        return -1;
    }

    int ResolveBindAddress(const char* in_host, int in_port, INxADDR& out_addr)
    {
        IPSTR ip;
        if (host_ips(in_host, in_port, ip, sizeof(ip), 1) != 1)
            return -1;
        const int length = ininit(out_addr, ip, in_port);
        // Folds the 0 that ininit may return into -1, leaving a single failure value.
        return length > 0 ? length : -1;
    }

    // SOCK_CLOEXEC sets the flag in the same step as the creation. Setting it with a later fcntl
    // would leave a gap in which another thread could fork and exec, passing the descriptor on.
    kelvo_socket CreateTcpSocket(int in_family)
    {
        return socket(in_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    }

    void TraceSocketFailure(const char* in_call, int in_error)
    {
        // Returns before the error text is looked up, so a failure costs nothing extra when
        // tracing is off.
        if (!KELVO_TRACE_ENABLED())
            return;
        char text[SOCK_ERROR_STRING_SIZE];
        sock_error_string(in_error, text);
        KELVO_TRACE(1, "%s() failed: %s", in_call, text);
    }

    // Applies the options before bind, since both influence how the address is claimed and would
    // come too late afterwards. On failure the socket stays open; sock_bind closes it.
    int do_bind(kelvo_socket in_socket, const INxADDR& in_addr, int in_length, bool in_reuse)
    {
        // Dual stack: an IPv6 listener also takes IPv4 connections.
        if (in_addr.m_base.sa_family == AF_INET6 && sock_setopt(in_socket, SOCKOPT_IPV6ONLY, 0) != 0)
            return -1;
        if (in_reuse && sock_setopt(in_socket, SOCKOPT_REUSEADDR, 1) != 0)
            return -1;
        if (bind(in_socket, &in_addr.m_base, static_cast<socklen_t>(in_length)) != 0)
        {
            TraceSocketFailure("bind", errno);
            return -1;
        }
        return 0;
    }

    // Keep-alive timing from a time in seconds after which a silent peer counts as
    // gone: probes start ten seconds before it, one a second, ten of them (for
    // times of ten seconds or less, the time is split into eleven equal parts);
    // the kernel counts in whole seconds, at least one.
    struct KeepAliveTiming
    {
        int m_idle;
        int m_interval;
        int m_count;
    };

    // A time of 60 gives 50 s idle, then ten probes 1 s apart, so 60 s in total. A time of 5 gives
    // 5000 / 11 = 454 ms for both parts, each raised to 1 s, so a silent peer is noticed after
    // about 11 s. Expects a positive time; SetKeepAlive calls it for no other.
    KeepAliveTiming ComputeKeepAlive(int in_seconds)
    {
        // Widened before multiplying, because an int would overflow from 2147484 seconds on.
        const int64_t ms = static_cast<int64_t>(in_seconds) * 1000;
        int64_t idleMs = ms / 11;
        int64_t intervalMs = ms / 11;
        if (ms > 10000)
        {
            idleMs = ms - 10000;
            intervalMs = 1000;
        }
        // Adding 999 before the division rounds up: 454 becomes 1 and 50000 stays 50. The lower
        // bound matters because the kernel refuses a keep-alive time of 0.
        auto toSeconds = [](int64_t in_ms) { return static_cast<int>(std::clamp<int64_t>((in_ms + 999) / 1000, 1, INT_MAX)); };
        return {toSeconds(idleMs), toSeconds(intervalMs), 10};
    }

    int SetIntOption(kelvo_socket in_socket, int in_level, int in_name, int in_value)
    {
        return setsockopt(in_socket, in_level, in_name, &in_value, sizeof(in_value));
    }

    // The value does double duty: 0 turns keep-alive off, and a positive value turns it on and is
    // also the time in seconds from which the probe timing is computed. The steps stop at the
    // first failure, so keep-alive may then be on with some of the system's default timing.
    int SetKeepAlive(kelvo_socket in_socket, int in_value)
    {
        int result = SetIntOption(in_socket, SOL_SOCKET, SO_KEEPALIVE, in_value);
        if (result == 0 && in_value > 0)
        {
            const KeepAliveTiming timing = ComputeKeepAlive(in_value);
            result = SetIntOption(in_socket, IPPROTO_TCP, TCP_KEEPIDLE, timing.m_idle);
            if (result == 0)
                result = SetIntOption(in_socket, IPPROTO_TCP, TCP_KEEPINTVL, timing.m_interval);
            if (result == 0)
                result = SetIntOption(in_socket, IPPROTO_TCP, TCP_KEEPCNT, timing.m_count);
        }
        return result;
    }

    // Reads the current flags first and changes just the one bit, since F_SETFL replaces the whole
    // set and would otherwise drop flags such as O_APPEND. When the mode is already right, the
    // second system call is saved.
    int SetNonBlocking(kelvo_socket in_socket, int in_value)
    {
        const int flags = fcntl(in_socket, F_GETFL);
        if (flags < 0)
            return -1;
        const int wanted = in_value != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        return wanted == flags ? 0 : fcntl(in_socket, F_SETFL, wanted);
    }

    // Passes the multicast options as a single byte. The cast would cut larger values, so
    // sock_setopt limits them to 0 to 255 beforehand.
    int SetByteOption(kelvo_socket in_socket, int in_name, int in_value)
    {
        const unsigned char value = static_cast<unsigned char>(in_value);
        return setsockopt(in_socket, IPPROTO_IP, in_name, &value, sizeof(value));
    }

    int SetLinger(kelvo_socket in_socket, int in_value)
    {
        // The linger time is a 16-bit count of seconds; sock_setopt refuses larger ones.
        linger value{};
        // Zero or less switches lingering off, so close returns at once and the system delivers
        // pending data in the background. Lingering switched on with a time of 0 would instead
        // reset the connection, and this function does not produce that combination.
        value.l_onoff = in_value > 0 ? 1 : 0;
        value.l_linger = in_value > 0 ? in_value : 0;
        return setsockopt(in_socket, SOL_SOCKET, SO_LINGER, &value, sizeof(value));
    }

    // Indexed directly by option number in sock_setopt, so the order must follow the SOCKOPT
    // constants, and a new option needs its name at the matching position. The range check there
    // keeps the index inside the array.
    const char* const OPTION_NAMES[] = {"KEEPALIVE", "NODELAY", "CORK", "NOWAIT", "EXCLOSE", "RCVSIZE", "SNDSIZE", "ERRNO", "LINGER",
        "QUACK", "REUSEADDR", "IPV6ONLY", "MUCAST_LOOP", "MUCAST_TTL", "LOOPBACK_FAST_PATH"};

    // Appends an address text to a blank-separated list when it fits with the
    // final NUL.
    bool AppendIp(char* io_ips, size_t in_size, size_t& io_used, const char* in_ip)
    {
        const size_t separator = io_used == 0 ? 0 : 1;
        const size_t length = std::strlen(in_ip);
        if (io_used + separator + length + 1 > in_size)
            return false;
        if (separator)
            io_ips[io_used++] = ' ';
        std::memcpy(io_ips + io_used, in_ip, length);
        io_used += length;
        io_ips[io_used] = '\0';
        return true;
    }

    // Writes a host name into the caller's buffer, cut to fit; a cut name sets
    // ENAMETOOLONG.
    void CopyName(const char* in_name, char* out_name, int in_nameSize)
    {
        // Needs a size of at least 1: with 0 the subtraction would wrap to a huge value and
        // disable the limit. sock_addr asks for a name only when the size is positive.
        const size_t room = static_cast<size_t>(in_nameSize) - 1;
        const size_t length = std::strlen(in_name);
        const size_t copied = std::min(length, room);
        std::memcpy(out_name, in_name, copied);
        // A size of 5 turns "myhost" into "myho" plus the NUL. Cutting is signalled through errno
        // alone, and LocalHostName still returns 0 for it.
        out_name[copied] = '\0';
        if (copied < length)
            errno = ENAMETOOLONG;
    }

    // The canonical name of the local host (and, when asked, the text of its first
    // address). Returns 0, or -1.
    int LocalHostName(char* io_ip, char* out_name, int in_nameSize)
    {
        // gethostname need not terminate a name it cuts. The zeroed array and the length of one
        // less guarantee a NUL at the end.
        char host[1024] = {};
        if (gethostname(host, sizeof(host) - 1) != 0)
        {
            KELVO_TRACE(1, "gethostname(%p, %zu) failed:", static_cast<void*>(host), sizeof(host) - 1);
            return -1;
        }
        KELVO_TRACE(2, "hostname=\"%s\"", host);
        addrinfo hints{};
        hints.ai_flags = AI_CANONNAME | AI_PASSIVE;
        hints.ai_family = AF_UNSPEC;
        addrinfo* list = GETADDRINFO(host, nullptr, &hints);
        if (!list)
            return -1;
        INxADDR first;
        // The copy is limited to the size of the storage and gives ai2ip a properly aligned object
        // of the union type.
        std::memcpy(&first.m_storage, list->ai_addr, std::min<size_t>(list->ai_addrlen, sizeof(first.m_storage)));
        IPSTR firstIp = "";
        if (ai2ip(first, firstIp))
        {
            freeaddrinfo(list);
            TABORT("Assertion failed: %s", "!ai2ip(*(INxADDR*)list->ai_addr, ip)");
        }
        // Copies the full IPSTR_SIZE bytes, so io_ip must be a whole IPSTR. It replaces whatever
        // text the caller had there.
        if (io_ip)
            std::memcpy(io_ip, firstIp, IPSTR_SIZE);
        KELVO_TRACE(2, "GETADDRINFO: aip=%p %d fam=%d type=%d proto=%d ip=%s name=\"%s\"", static_cast<void*>(list), list->ai_flags,
            list->ai_family, list->ai_socktype, list->ai_protocol, firstIp, OrNull(list->ai_canonname));
        // The resolver supplies the canonical name on the first entry, if at all; the plain host
        // name stands in when there is none. The copy must precede freeaddrinfo, because the name
        // lives inside the list.
        CopyName(list->ai_canonname ? list->ai_canonname : host, out_name, in_nameSize);
        freeaddrinfo(list);
        return 0;
    }
}

    // Maps errno to the layer's return convention: 0 for no error, -2 when a non-blocking
    // operation would have to wait, -1 for anything else. The callers that clear errno beforehand
    // do so to keep an older error from being read here.
    int getSockErr()
    {
        const int error = errno;
        KELVO_TRACE(4, "err = %d ", error);
        if (error == EAGAIN || error == EWOULDBLOCK)
            return -2;
        return error == 0 ? 0 : -1;
    }

    void sock_init()
    {
        std::lock_guard<std::mutex> guard(InitLock());
        // Relaxed is enough, since writers hold the lock. The same holds in sock_exit.
        const uint32_t count = g_initCount.load(std::memory_order_relaxed);
        // One more increment would wrap the count to 0 and make the layer look uninitialised to
        // its existing users.
        if (count == UINT32_MAX)
        {
            TABORT("Assertion failed: %s", "oldRefCount < UINT32_MAX");
        }
        // Nothing to start on this platform: the count alone marks the layer usable.
        g_initCount.store(count + 1, std::memory_order_release);
    }

    void sock_exit() noexcept
    {
        std::lock_guard<std::mutex> guard(InitLock());
        const uint32_t count = g_initCount.load(std::memory_order_relaxed);
        // Without this check an unmatched call would wrap the count to UINT32_MAX, and RequireInit
        // would accept operations again.
        if (count == 0)
        {
            TABORT("Assertion failed: %s", "oldRefCount");
        }
        g_initCount.store(count - 1, std::memory_order_release);
    }

    // Produces a listening socket in fixed steps: resolve the host, create a socket of the
    // resulting family, bind, listen. Once the socket exists, each failure goes through
    // CloseKeepingError, so no descriptor is lost and errno still describes the failed step. Only
    // the first resolved address is tried.
    kelvo_socket sock_bind(const char* in_host, int in_port, bool in_reuse)
    {
        RequireInit();
        KELVO_TRACE(2, "host=%s port=%d", OrNull(in_host), in_port);
        INxADDR addr;
        const int length = ResolveBindAddress(in_host, in_port, addr);
        if (length <= 0)
            return KELVO_INVALID_SOCKET;
        const kelvo_socket s = CreateTcpSocket(addr.m_base.sa_family);
        if (s < 0)
            return KELVO_INVALID_SOCKET;
        if (do_bind(s, addr, length, in_reuse) != 0)
            return CloseKeepingError(s);
        if (listen(s, SOMAXCONN) != 0)
        {
            TraceSocketFailure("listen", errno);
            return CloseKeepingError(s);
        }
        if (KELVO_TRACE_ENABLED())
        {
            // With port 0 the system picks a free port at bind, so the real number has to be asked
            // from the socket. A failure to get it shows as -1 in the trace and does not affect
            // the result.
            int port = in_port;
            if (port == 0 && sock_addr(s, nullptr, &port, nullptr, 0) != 0)
                port = -1;
            KELVO_TRACE(1, "host=%s port=%d > skt = %d", OrNull(in_host), port, s);
        }
        return s;
    }

    // Waits for one connection, or returns at once if the listener is non-blocking and none is
    // pending. A negative result follows getSockErr: -2 for nothing pending, -1 for an error. The
    // new socket starts in blocking mode even when the listener is non-blocking, because accept4
    // takes its flags from the argument.
    kelvo_socket sock_accept(kelvo_socket in_listener)
    {
        RequireInit();
        kelvo_socket s = KELVO_INVALID_SOCKET;
        do
        {
            errno = 0;
            s = accept4(in_listener, nullptr, nullptr, SOCK_CLOEXEC);
            // A signal arriving during the wait is not an error to callers, so the call is
            // repeated.
            KELVO_TRACE(3, "accept:%d", s);
        } while (s < 0 && errno == EINTR);
        if (s < 0)
        {
            TraceSocketFailure("accept", errno);
        }
        else
        {
            // A failure of the no-delay option only costs latency.
            sock_setopt(s, SOCKOPT_NODELAY, 1);
            // Removes an error possibly left by the option call, so that success comes with a
            // clean errno.
            errno = 0;
        }
        KELVO_TRACE(1, "asock=%d > skt=%d ", in_listener, s);
        return s >= 0 ? s : getSockErr();
    }

    // Reports the local end of a socket; each output may be null when not wanted. A name costs a
    // resolver lookup, which can block, so callers in a hurry should pass a null out_name or a
    // size of 0.
    int sock_addr(kelvo_socket in_socket, char* out_ip, int* out_port, char* out_name, int in_nameSize)
    {
        RequireInit();
        if (in_nameSize < 0)
        {
            TABORT("Assertion failed: %s", "size >= 0");
        }
        IPSTR localIp = "";
        // The name branch below compares the address text, so a local buffer is used when the
        // caller wants a name but no address. With neither, ip stays null and ininfo skips the
        // text.
        char* ip = out_ip;
        if (ip)
            ip[0] = '\0';
        else if (out_name)
            ip = localIp;

        INxADDR addr;
        // Tells getsockname how much room there is and afterwards holds the actual address length,
        // which getnameinfo needs.
        socklen_t length = sizeof(addr.m_storage);
        if (getsockname(in_socket, &addr.m_base, &length) != 0)
            return -1;
        ininfo(addr, ip, out_port);
        KELVO_TRACE(1, "ip=%s port=%d", ip ? ip : "<NULL>", out_port ? *out_port : 0);
        errno = 0;

        int result = 0;
        if (out_name && in_nameSize > 0)
        {
            const bool anyAddress = std::strcmp(ip, "::") == 0 || std::strcmp(ip, "0.0.0.0") == 0;
            if (!anyAddress)
            {
                result = getnameinfo(&addr.m_base, length, out_name, static_cast<socklen_t>(in_nameSize), nullptr, 0, 0);
                KELVO_TRACE(1, "getnameinfo(%s) > %d", ip, result);
                if (result != 0)
                    SetSockErrFromGai(result);
            }
            else
            {
                result = LocalHostName(out_ip, out_name, in_nameSize);
            }
        }
        KELVO_TRACE(2, "< skt=%d > ip=%s port=%d name=%s > %d ", in_socket, ip ? ip : "<NULL>", out_port ? *out_port : -9,
            (out_name && in_nameSize > 0 && result == 0) ? out_name : "<NULL>", result);
        return result == 0 ? 0 : -1;
    }

    void sock_close(kelvo_socket in_socket)
    {
        RequireInit();
        // A negative handle is ignored, so cleanup code may pass the result of a failed sock_bind
        // or sock_accept unchecked.
        if (in_socket < 0)
            return;
        KELVO_TRACE(2, "skt=%d", in_socket);
        // Never retried: on this platform the descriptor is gone even when close
        // reports EINTR, and a retry could close a descriptor another thread just got.
        if (close(in_socket) != 0)
        {
            KELVO_TRACE(1, "closesocket(%d) failed: %d", in_socket, errno);
        }
    }

    // Waits until a socket can be read or written. A negative time waits without limit, 0 only
    // looks at the current state. Returns 0 on timeout, -1 on error with errno set, otherwise 1 or
    // 2.
    int sock_ready(kelvo_socket in_socket, bool in_forWrite, int in_seconds)
    {
        RequireInit();
        using Clock = std::chrono::steady_clock;
        const bool unlimited = in_seconds < 0;
        // Fixed once, before the loop, on a clock that does not jump when the system time is
        // changed. A signal that interrupts poll therefore does not restart the full wait: after 3
        // of 10 seconds the next round waits 7.
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(unlimited ? 0 : in_seconds);
        pollfd entry{};
        entry.fd = in_socket;
        entry.events = static_cast<short>((in_forWrite ? POLLOUT : POLLIN) | POLLPRI);
        int result = 0;
        for (;;)
        {
            int timeout = -1;
            if (!unlimited)
            {
                // Rounded up, because cutting 0.4 ms to 0 would end the wait before its deadline.
                // A deadline already passed gives a negative rest, which the clamp raises to 0,
                // since poll takes a negative timeout as endless.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                timeout = static_cast<int>(std::clamp<int64_t>(left, 0, INT_MAX));
            }
            entry.revents = 0;
            result = poll(&entry, 1, timeout);
            if (result >= 0 || errno != EINTR)
                break;
        }
        if (result > 0)
        {
            // poll reports a descriptor that is not open as an event, not as a failure. It is
            // turned into the error return that callers expect from a system call.
            if (entry.revents & POLLNVAL)
            {
                errno = EBADF;
                result = -1;
            }
            else
            {
                // Counted as select counts: once for the wanted direction (an error or
                // hang-up makes it ready, as the call would not block), once more for
                // exceptional data.
                const short wanted = static_cast<short>((in_forWrite ? POLLOUT : POLLIN) | POLLERR | POLLHUP);
                result = ((entry.revents & wanted) ? 1 : 0) + ((entry.revents & POLLPRI) ? 1 : 0);
            }
        }
        KELVO_TRACE(2, "< skt=%d mode=%c wait=%d > %d ", in_socket, in_forWrite ? 'w' : 'r', in_seconds, result);
        return result;
    }

    // Receives what is available, up to in_size bytes; one call need not deliver a whole message.
    // 0 means that the peer has closed its side (or that in_size was 0), -2 that a non-blocking
    // socket has nothing yet, -1 an error.
    ssize_t sock_recv(kelvo_socket in_socket, void* out_buffer, size_t in_size)
    {
        RequireInit();
        ssize_t result = 0;
        do
        {
            errno = 0;
            result = recv(in_socket, out_buffer, in_size, 0);
            KELVO_TRACE(3, "skt=%d size = %zu: %zd ", in_socket, in_size, result);
        } while (result < 0 && errno == EINTR);
        // The bytes themselves are never traced: authorization codes arrive this way.
        if (result < 0)
            result = getSockErr();
        KELVO_TRACE(2, "skt=%d size = %zu > %zd ", in_socket, in_size, result);
        return result;
    }

    // May accept fewer bytes than given, so the caller has to advance by the result and send the
    // rest. -2 means that a non-blocking socket has no buffer space at the moment; -1 is an error,
    // including a connection closed by the peer.
    ssize_t sock_send(kelvo_socket in_socket, const void* in_data, size_t in_size)
    {
        RequireInit();
        ssize_t result = 0;
        do
        {
            errno = 0;
            result = send(in_socket, in_data, in_size, MSG_NOSIGNAL);
            KELVO_TRACE(4, "skt=%d size = %zu: %zd ", in_socket, in_size, result);
        } while (result < 0 && errno == EINTR);
        // Like received bytes, sent bytes are traced by length only: this layer cannot
        // tell a page of text from a credential.
        if (result < 0)
            result = getSockErr();
        KELVO_TRACE(3, "skt=%d size = %zu > %zd ", in_socket, in_size, result);
        return result;
    }

    int sock_setopt(kelvo_socket in_socket, int in_option, int in_value)
    {
        RequireInit();
        // As unsigned, a negative option becomes a very large number, so the single upper bound
        // below rejects it as well. The same trick guards the multicast values: -1 turns into
        // 4294967295 and fails the test against 255.
        const unsigned option = static_cast<unsigned>(in_option);
        // A value cut to fit would mean something else: a linger time of 65536 seconds
        // would become 0, which resets the connection at close instead of waiting.
        if (option > SOCKOPT_LOOPBACK_FAST_PATH ||
            ((option == SOCKOPT_MUCAST_LOOP || option == SOCKOPT_MUCAST_TTL) && static_cast<unsigned>(in_value) > 255) ||
            (option == SOCKOPT_LINGER && in_value > 65535))
        {
            errno = EINVAL;
            return getSockErr();
        }
        // Cleared so that getSockErr at the end sees an error of this call.
        errno = 0;
        int result = 0;
        switch (option)
        {
        case SOCKOPT_KEEPALIVE:
            result = SetKeepAlive(in_socket, in_value);
            break;
        case SOCKOPT_NODELAY:
            result = SetIntOption(in_socket, IPPROTO_TCP, TCP_NODELAY, in_value);
            break;
        case SOCKOPT_NOWAIT:
            result = SetNonBlocking(in_socket, in_value);
            break;
        case SOCKOPT_RCVSIZE:
            result = SetIntOption(in_socket, SOL_SOCKET, SO_RCVBUF, in_value);
            break;
        case SOCKOPT_SNDSIZE:
            result = SetIntOption(in_socket, SOL_SOCKET, SO_SNDBUF, in_value);
            break;
        case SOCKOPT_ERRNO:
            // SO_ERROR can only be read here; the call reports that.
            result = SetIntOption(in_socket, SOL_SOCKET, SO_ERROR, in_value);
            break;
        case SOCKOPT_LINGER:
            result = SetLinger(in_socket, in_value);
            break;
        case SOCKOPT_REUSEADDR:
            // Without SO_REUSEPORT no other socket can bind a port while a socket
            // listens on it, so this keeps the port exclusive and only lets a new
            // listener take over a port left in TIME_WAIT.
            result = SetIntOption(in_socket, SOL_SOCKET, SO_REUSEADDR, in_value);
            break;
        case SOCKOPT_IPV6ONLY:
            result = SetIntOption(in_socket, IPPROTO_IPV6, IPV6_V6ONLY, in_value);
            break;
        case SOCKOPT_MUCAST_LOOP:
            result = SetByteOption(in_socket, IP_MULTICAST_LOOP, in_value);
            break;
        case SOCKOPT_MUCAST_TTL:
            result = SetByteOption(in_socket, IP_MULTICAST_TTL, in_value);
            break;
        default:
            // CORK, EXCLOSE, QUACK, LOOPBACK_FAST_PATH.
            KELVO_TRACE(2, "%s(%d): unimpl", OPTION_NAMES[option], in_value);
            // Options without an implementation count as successful, so callers can request them
            // without special handling.
            return 0;
        }
        KELVO_TRACE(4, "skt=%d opt=%s val=%d > %d ", in_socket, OPTION_NAMES[option], in_value, result);
        return result != 0 ? getSockErr() : 0;
    }

    // Writes a terminated text of at most SOCK_ERROR_STRING_SIZE bytes, including the NUL, so
    // out_text must have that much room. Longer texts are cut.
    void sock_error_string(int in_error, char* out_text)
    {
        if (!out_text)
        {
            TABORT("Assertion failed: %s", "out_errorString");
        }
        ErrnoKeeper keeper;
        try
        {
            const std::string text = Win32ErrorToString(in_error, false);
            const size_t length = std::min(text.size(), SOCK_ERROR_STRING_SIZE - 1);
            std::memcpy(out_text, text.data(), length);
            out_text[length] = '\0';
        }
        catch (...)
        {
            // The caller still gets a text, one that names the error number.
            std::snprintf(out_text, SOCK_ERROR_STRING_SIZE, "Exception occurred while retrieving string for error %d", in_error);
        }
    }

    // Resolves a host into a blank-separated list of address texts and returns the number of
    // addresses. An invalid argument gives -1. A result of 0 needs a look at errno: it is 0 for a
    // null or empty host, and holds the cause when the lookup failed.
    int host_ips(const char* in_host, int in_port, char* out_ips, size_t in_size, unsigned in_maxCount)
    {
        RequireInit();
        if (!out_ips || in_size == 0 || in_port < 0 || in_port > 0xFFFF)
        {
            errno = EINVAL;
            return -1;
        }
        out_ips[0] = '\0';
        if (!in_host || !*in_host)
        {
            errno = 0;
            return 0;
        }

        size_t used = 0;
        unsigned count = 0;
        bool overflowed = false;
        // Once one address has not fitted, later ones are refused too, even shorter ones that
        // would fit. The list thus stays an unbroken beginning of the resolver's order.
        auto append = [&](const char* in_ip) {
            if (!overflowed && AppendIp(out_ips, in_size, used, in_ip))
                return;
            if (!overflowed)
            {
                KELVO_TRACE(1, "Output buffer overflow after returning %u IPs", count);
                overflowed = true;
            }
            KELVO_TRACE(1, "No space to return '%s'", in_ip);
        };

        // A numeric address needs no lookup; its normalised text is the answer.
        unsigned char parsed[sizeof(in6_addr)];
        // The buffer is sized for IPv6 and so serves both forms. "0:0:0:0:0:0:0:1" is recognised
        // here and comes back as "::1".
        const int family = inet_pton(AF_INET, in_host, parsed) == 1 ? AF_INET : inet_pton(AF_INET6, in_host, parsed) == 1 ? AF_INET6 : 0;
        if (family != 0)
        {
            errno = 0;
            IPSTR ip;
            if (!inet_ntop(family, parsed, ip, sizeof(ip)))
                return 0;
            if (in_maxCount == 0)
                return 0;
            append(ip);
            return 1;
        }

        // The largest port, 65535, takes five digits and a NUL, so eight characters suffice.
        char service[8] = "";
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // Without a socket type the resolver may list an address once per type, and the duplicates
        // would use up in_maxCount.
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        if (in_port > 0)
        {
            std::snprintf(service, sizeof(service), "%d", in_port);
            // The service is already a number, so the resolver is told not to search for a service
            // name.
            hints.ai_flags = AI_NUMERICSERV;
        }
        const char* serviceArg = in_port > 0 ? service : nullptr;
        addrinfo* list = GETADDRINFO(in_host, serviceArg, &hints);
        if (!list && errno == ESOCKTNOSUPPORT)
        {
            // The service has no TCP form: ask again for UDP.
            hints.ai_socktype = SOCK_DGRAM;
            hints.ai_protocol = IPPROTO_UDP;
            list = GETADDRINFO(in_host, serviceArg, &hints);
        }
        // GETADDRINFO has set errno for the last attempt, and it is left in place for the caller.
        if (!list)
            return 0;

        for (const addrinfo* entry = list; entry && count < in_maxCount; entry = entry->ai_next)
        {
            INxADDR addr;
            std::memcpy(&addr.m_storage, entry->ai_addr, std::min<size_t>(entry->ai_addrlen, sizeof(addr.m_storage)));
            IPSTR ip;
            if (ai2ip(addr, ip))
            {
                freeaddrinfo(list);
                TABORT("Assertion failed: %s", "!ai2ip(*(INxADDR*)curr->ai_addr, ip)");
            }
            append(ip);
            // Counts the address whether or not append found room, so the result can exceed the
            // number of texts in the buffer.
            ++count;
        }
        freeaddrinfo(list);
        KELVO_TRACE(3, "host=%s port=%d > count=%u ips='%s' ", in_host, in_port, count, out_ips);
        // The lookup may leave errno set even when it succeeds, so it is cleared to keep the
        // success result unambiguous.
        errno = 0;
        return static_cast<int>(count);
    }
}
