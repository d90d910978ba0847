#pragma once

// The listening side of the loopback test servers: a TCP listener on 127.0.0.1 (a free port)
// and a stop pipe that ends every wait of the server's threads, and a server base that serves
// each connection on its own thread.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

namespace KelvoTest
{
    /// Sends every byte; false when the peer is gone (never raises SIGPIPE).
    inline bool LoopbackSendAll(int in_fd, const char* in_bytes, std::size_t in_length)
    {
        std::size_t sent = 0;
        while (sent < in_length)
        {
            const ssize_t n = ::send(in_fd, in_bytes + sent, in_length - sent, MSG_NOSIGNAL);
            if (n <= 0)
            {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    class LoopbackListener
    {
    public:
        /// in_what names the server in the error of a failed start; port 0 takes a free one.
        explicit LoopbackListener(const std::string& in_what, std::uint16_t in_port = 0)
        {
            m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if ((m_listener >= 0) && (0 != in_port))
            {
                // A given port is taken again at once after the previous server on it stopped.
                const int on = 1;
                ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
            }
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(in_port);
            socklen_t length = sizeof(address);
            if ((m_listener < 0) || (0 != ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address))) ||
                (0 != ::listen(m_listener, 32)) ||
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
            return 0 == WaitAnyReadable({in_fd});
        }

        /// Waits until one of the descriptors is readable (or fails); -1 on stop, else its index.
        int WaitAnyReadable(const std::vector<int>& in_fds) const
        {
            std::vector<pollfd> fds;
            for (int fd : in_fds)
            {
                fds.push_back({fd, POLLIN, 0});
            }
            fds.push_back({m_stopPipe[0], POLLIN, 0});
            while (::poll(fds.data(), fds.size(), -1) < 0)
            {
            }
            if (0 != (fds.back().revents & POLLIN))
            {
                return -1;
            }
            for (std::size_t i = 0; i + 1 < fds.size(); ++i)
            {
                if (0 != fds[i].revents)
                {
                    return static_cast<int>(i);
                }
            }
            return -1;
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

    /// A loopback listener whose accepted connections each run on their own thread, all joined
    /// by Stop.
    class LoopbackThreadedServer
    {
    public:
        explicit LoopbackThreadedServer(std::uint16_t in_port = 0) : m_listener("loopback server", in_port)
        {
        }

        virtual ~LoopbackThreadedServer()
        {
            Stop();
        }

        LoopbackThreadedServer(const LoopbackThreadedServer&) = delete;
        LoopbackThreadedServer& operator=(const LoopbackThreadedServer&) = delete;

        std::uint16_t Port() const
        {
            return m_listener.Port();
        }

    protected:
        /// Starts accepting; each connection goes to Serve on its own thread.
        void Start()
        {
            m_acceptor = std::thread([this] { Accept(); });
        }

        /// Stops accepting, wakes every connection thread and joins them. Subclasses call it
        /// first in their destructors.
        void Stop()
        {
            if (m_stopped.exchange(true))
            {
                return;
            }
            m_listener.Stop();
            if (m_acceptor.joinable())
            {
                m_acceptor.join();
            }
            std::map<std::uint64_t, std::thread> threads;
            {
                std::lock_guard<std::mutex> lock(m_threadsMutex);
                threads.swap(m_threads);
                m_finished.clear();
            }
            for (auto& [id, thread] : threads)
            {
                thread.join();
            }
        }

        /// Serves one connection; the descriptor is closed afterwards.
        virtual void Serve(int in_connection) = 0;

        /// Waits until one of the descriptors is readable; -1 on stop, else its index.
        int WaitReadable(const std::vector<int>& in_fds)
        {
            return m_listener.WaitAnyReadable(in_fds);
        }

        static bool SendAll(int in_fd, const char* in_bytes, std::size_t in_length)
        {
            return LoopbackSendAll(in_fd, in_bytes, in_length);
        }

    private:
        void Accept()
        {
            for (;;)
            {
                const int connection = m_listener.Accept();
                if (-2 == connection)
                {
                    return;
                }
                if (connection < 0)
                {
                    continue;
                }
                JoinFinishedThreads();
                std::lock_guard<std::mutex> lock(m_threadsMutex);
                const std::uint64_t id = m_nextThreadId++;
                m_threads.emplace(id, std::thread([this, connection, id] {
                    Serve(connection);
                    ::close(connection);
                    // Joined at the next accept: a server that runs for many connections keeps
                    // only the threads of the open ones.
                    std::lock_guard<std::mutex> finishedLock(m_threadsMutex);
                    m_finished.push_back(id);
                }));
            }
        }

        /// Joins the threads whose connections have ended (they only return by then).
        void JoinFinishedThreads()
        {
            std::vector<std::thread> finished;
            {
                std::lock_guard<std::mutex> lock(m_threadsMutex);
                for (const std::uint64_t id : m_finished)
                {
                    const auto found = m_threads.find(id);
                    if (found != m_threads.end())
                    {
                        finished.push_back(std::move(found->second));
                        m_threads.erase(found);
                    }
                }
                m_finished.clear();
            }
            for (std::thread& thread : finished)
            {
                thread.join();
            }
        }

        LoopbackListener m_listener;
        std::atomic<bool> m_stopped{false};
        std::thread m_acceptor;
        std::mutex m_threadsMutex;
        std::map<std::uint64_t, std::thread> m_threads;
        std::vector<std::uint64_t> m_finished;
        std::uint64_t m_nextThreadId = 0;
    };
}
