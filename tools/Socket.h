#pragma once

// A thin, traced layer over TCP sockets: reference-counted start-up, binding a
// listening socket, accepting, waiting for readiness, receiving, sending, closing,
// socket options by a small option table, and address texts.
//
// Failures come back as negative results with errno left set: -1 for an error,
// -2 when a non-blocking operation would block. Interrupted calls are repeated.
// Every operation but sock_init and sock_exit requires the layer to be started;
// using it before sock_init (or after the last sock_exit) ends the process.

#include <cstddef>
#include <sys/types.h>

namespace Kelvo
{
    // A socket descriptor; KELVO_INVALID_SOCKET means none.
    using kelvo_socket = int;
    inline constexpr kelvo_socket KELVO_INVALID_SOCKET = -1;

    // An address text buffer: the longest IPv6 text and its NUL.
    inline constexpr std::size_t IPSTR_SIZE = 46;
    using IPSTR = char[IPSTR_SIZE];

    // Size of the buffer sock_error_string fills.
    inline constexpr std::size_t SOCK_ERROR_STRING_SIZE = 512;

    // Option numbers of sock_setopt. CORK, EXCLOSE, QUACK and LOOPBACK_FAST_PATH are
    // accepted and do nothing (sockets are always created close-on-exec).
    enum SockOption : int
    {
        SOCKOPT_KEEPALIVE = 0,           // value: on (> 0 also sets the probe timing, in seconds)
        SOCKOPT_NODELAY = 1,
        SOCKOPT_CORK = 2,
        SOCKOPT_NOWAIT = 3,              // non-zero: non-blocking
        SOCKOPT_EXCLOSE = 4,
        SOCKOPT_RCVSIZE = 5,
        SOCKOPT_SNDSIZE = 6,
        SOCKOPT_ERRNO = 7,
        SOCKOPT_LINGER = 8,              // value > 0: linger for that many seconds
        SOCKOPT_QUACK = 9,
        SOCKOPT_REUSEADDR = 10,
        SOCKOPT_IPV6ONLY = 11,
        SOCKOPT_MUCAST_LOOP = 12,        // 0 to 255
        SOCKOPT_MUCAST_TTL = 13,         // 0 to 255
        SOCKOPT_LOOPBACK_FAST_PATH = 14
    };

    // Starts the layer, or counts one more user.
    void sock_init();

    // Ends one use; the last one stops the layer. Never throws.
    void sock_exit() noexcept;

    // Resolves in_host (a numeric address or a name; "0.0.0.0" and "::" are the
    // any-addresses), binds a TCP socket to it and in_port (0: a free port) and
    // listens. With in_reuse, no other socket can bind the port while it listens
    // and a port left in TIME_WAIT by an earlier listener can be bound again.
    // Returns the listening socket, or -1 (an empty or missing host fails).
    kelvo_socket sock_bind(const char* in_host, int in_port, bool in_reuse = true);

    // Accepts a connection (no delay, close-on-exec). Returns the new socket, -2
    // when a non-blocking listener has none waiting, or -1.
    kelvo_socket sock_accept(kelvo_socket in_listener);

    // The local address of a socket: its text into out_ip (an IPSTR, or null), its
    // port into out_port (or null), and with out_name a host name of at most
    // in_nameSize - 1 characters: the name of the bound address, or the local host's
    // canonical name for an any-address. Returns 0, or -1.
    int sock_addr(kelvo_socket in_socket, char* out_ip, int* out_port, char* out_name, int in_nameSize);

    // Closes a socket; KELVO_INVALID_SOCKET is ignored.
    void sock_close(kelvo_socket in_socket);

    // Waits until the socket is readable (or writable with in_forWrite), at most
    // in_seconds (-1: without limit). Returns 0 on time-out, a positive count when
    // the socket is signalled (one more when exceptional data is waiting), or -1.
    int sock_ready(kelvo_socket in_socket, bool in_forWrite, int in_seconds);

    // Receives at most in_size bytes: the count, 0 when the peer closed, or the
    // negative getSockErr value. Only the length is ever traced, never the bytes.
    ssize_t sock_recv(kelvo_socket in_socket, void* out_buffer, std::size_t in_size);

    // One send of at most in_size bytes (fewer may be sent): the count, or the
    // negative getSockErr value. A closed peer gives an error, never SIGPIPE.
    ssize_t sock_send(kelvo_socket in_socket, const void* in_data, std::size_t in_size);

    // Sets an option (SockOption). Returns 0, or the negative getSockErr value;
    // an unknown option, a multicast value above 255 or a linger time above 65535
    // seconds fails with EINVAL.
    int sock_setopt(kelvo_socket in_socket, int in_option, int in_value);

    // The system text of an error number into out_text (SOCK_ERROR_STRING_SIZE
    // bytes, cut to fit); errno is preserved.
    void sock_error_string(int in_error, char* out_text);

    // The addresses of a host as texts separated by blanks into out_ips, at most
    // in_maxCount of them. A numeric address is normalised without a lookup.
    // Returns the number of addresses examined (an address that does not fit is
    // counted but not written), 0 for an empty host or a failed lookup, or -1 with
    // EINVAL for a null output, a zero size or a port outside 0 to 65535.
    int host_ips(const char* in_host, int in_port, char* out_ips, std::size_t in_size, unsigned in_maxCount);

    // The state of errno after a socket call: -2 when the call would block, 0 when
    // there is no error, -1 otherwise. errno is left as it was.
    int getSockErr();
}
