#pragma once

// The listening side of the loopback test servers: a TCP listener on 127.0.0.1 (a free port)
// and a stop pipe that ends every wait of the server's thread.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace KelvoTest
{
    class LoopbackListener
    {
    public:
        /// in_what names the server in the error of a failed start.
        explicit LoopbackListener(const std::string& in_what)
        {
            m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = 0;
            socklen_t length = sizeof(address);
            if ((m_listener < 0) || (0 != ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address))) ||
                (0 != ::listen(m_listener, 8)) ||
                (0 != ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length)) ||
                (0 != ::pipe2(m_stopPipe, O_CLOEXEC)))
            {
                throw std::runtime_error(in_what + " could not start");
            }
            m_port = ntohs(address.sin_port);
        }

        ~LoopbackListener()
        {
            ::close(m_listener);
            ::close(m_stopPipe[0]);
            ::close(m_stopPipe[1]);
        }

        LoopbackListener(const LoopbackListener&) = delete;
        LoopbackListener& operator=(const LoopbackListener&) = delete;

        std::uint16_t Port() const
        {
            return m_port;
        }

        /// Ends every wait, now and later.
        void Stop()
        {
            const char stop = 's';
            (void)!::write(m_stopPipe[1], &stop, 1);
        }

        /// Waits for the descriptor or the stop; false on stop.
        bool WaitReadable(int in_fd) const
        {
            pollfd fds[2] = {{in_fd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
            while (::poll(fds, 2, -1) < 0)
            {
            }
            return 0 == (fds[1].revents & POLLIN);
        }

        /// The next connection; -2 on stop, -1 when the accept failed.
        int Accept() const
        {
            if (!WaitReadable(m_listener))
            {
                return -2;
            }
            return ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        }

    private:
        int m_listener = -1;
        int m_stopPipe[2] = {-1, -1};
        std::uint16_t m_port = 0;
    };
}
