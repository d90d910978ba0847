#pragma once

// The listening side of the loopback test servers: a TCP listener on 127.0.0.1 (a free port)
// and a stop pipe that ends every wait of the server's threads, a server base that serves
// each connection on its own thread, and the port a child program started on port 0 bound.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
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

    /// A TCP socket bound to 127.0.0.1:in_port (0: a free one), the port it got in out_port;
    /// -1 when that failed.
    inline int BindLoopbackSocket(std::uint16_t in_port, bool in_isAddressReused, std::uint16_t& out_port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if ((fd >= 0) && in_isAddressReused)
        {
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(in_port);
        socklen_t length = sizeof(address);
        if ((fd < 0) || (0 != ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address))) ||
            (0 != ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length)))
        {
            if (fd >= 0)
            {
                ::close(fd);
            }
            return -1;
        }
        out_port = ntohs(address.sin_port);
        return fd;
    }

    class LoopbackListener
    {
    public:
        /// in_what names the server in the error of a failed start; port 0 takes a free one.
        explicit LoopbackListener(const std::string& in_what, std::uint16_t in_port = 0)
        {
            // A given port is taken again at once after the previous server on it stopped.
            m_listener = BindLoopbackSocket(in_port, 0 != in_port, m_port);
            if ((m_listener < 0) || (0 != ::listen(m_listener, 32)) || (0 != ::pipe2(m_stopPipe, O_CLOEXEC)))
            {
                throw std::runtime_error(in_what + " could not start");
            }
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

    /// A 127.0.0.1 port nothing listens on, held for the object's life: its socket is bound
    /// but never listens, so a connection to it is refused and no other program takes the
    /// port meanwhile (as one could take a port found free and released).
    class ClosedLoopbackPort
    {
    public:
        ClosedLoopbackPort()
        {
            m_socket = BindLoopbackSocket(0, false, m_port);
            if (m_socket < 0)
            {
                throw std::runtime_error("no closed loopback port");
            }
        }

        ~ClosedLoopbackPort()
        {
            ::close(m_socket);
        }

        ClosedLoopbackPort(const ClosedLoopbackPort&) = delete;
        ClosedLoopbackPort& operator=(const ClosedLoopbackPort&) = delete;

        std::uint16_t Port() const
        {
            return m_port;
        }

    private:
        int m_socket = -1;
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

    /// The 127.0.0.1 TCP ports a process listens on, read from the socket table of its own
    /// network namespace and matched to its own descriptors: how a test learns which port a
    /// program it started on port 0 took.
    inline std::vector<std::uint16_t> ProcessLoopbackPorts(pid_t in_pid)
    {
        const std::string process = "/proc/" + std::to_string(in_pid);
        std::set<std::string> sockets;
        std::error_code error;
        for (std::filesystem::directory_iterator fd(process + "/fd", error), end; !error && (fd != end);
             fd.increment(error))
        {
            std::error_code linkError;
            const std::string target = std::filesystem::read_symlink(fd->path(), linkError).string();
            if (!linkError && (0 == target.rfind("socket:[", 0)) && (target.size() > 9))
            {
                sockets.insert(target.substr(8, target.size() - 9));
            }
        }
        std::ifstream table(process + "/net/tcp");
        std::vector<std::uint16_t> ports;
        std::string line;
        std::getline(table, line); // the heading
        while (std::getline(table, line))
        {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            // The local address is the IPv4 address in host order, then the port, both in hex;
            // state 0A is LISTEN.
            if ((0 == local.rfind("0100007F:", 0)) && ("0A" == state) && (sockets.count(inode) > 0))
            {
                ports.push_back(static_cast<std::uint16_t>(std::stoul(local.substr(9), nullptr, 16)));
            }
        }
        return ports;
    }

    /// Waits until the child in_pid, started on port 0, listens on a 127.0.0.1 TCP port and
    /// answers it; nothing when the child ended first (it is reaped then) or listened on
    /// nothing within a minute.
    inline std::optional<std::uint16_t> WaitForChildLoopbackPort(pid_t in_pid)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline)
        {
            const std::vector<std::uint16_t> ports = ProcessLoopbackPorts(in_pid);
            if (!ports.empty())
            {
                return ports.front();
            }
            if (in_pid == ::waitpid(in_pid, nullptr, WNOHANG))
            {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
}
