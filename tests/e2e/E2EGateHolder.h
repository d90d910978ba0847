#pragma once

// The test's side of a scripted gate ("Gate=<path>" in a fixture file): a Unix socket the
// test listens on. An execution that reaches the gate connects to it and waits; the test
// sees the execution held when it accepts that connection, and releases it by writing one
// byte. Only POSIX calls, so that programs reaching the data source through the driver
// manager (and the clients' tests) can hold gates too.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

namespace KelvoE2ETest
{
    class E2EGateHolder
    {
    public:
        /// Listens on the path (an earlier file there is replaced).
        explicit E2EGateHolder(std::string in_path) : m_path(std::move(in_path))
        {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (m_path.size() >= sizeof(address.sun_path))
            {
                throw std::invalid_argument("gate path too long: " + m_path);
            }
            std::memcpy(address.sun_path, m_path.c_str(), m_path.size() + 1);
            ::unlink(m_path.c_str());
            m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if ((m_listener < 0) || (0 != ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address))) ||
                (0 != ::listen(m_listener, 64)))
            {
                const std::string why = std::strerror(errno);
                Release();
                throw std::runtime_error("cannot hold the gate " + m_path + ": " + why);
            }
        }

        /// Executions still held see the gate closed without being opened.
        ~E2EGateHolder()
        {
            Release();
        }

        E2EGateHolder(const E2EGateHolder&) = delete;
        E2EGateHolder& operator=(const E2EGateHolder&) = delete;

        const std::string& Path() const
        {
            return m_path;
        }

        /// Waits until one more execution is held at the gate. The wait is bounded only so
        /// that a broken test fails instead of hanging: its length never decides a pass.
        void AwaitHeld(int in_safetyMilliseconds = 120000)
        {
            pollfd wait{m_listener, POLLIN, 0};
            int ready = -1;
            do
            {
                ready = ::poll(&wait, 1, in_safetyMilliseconds);
            } while ((ready < 0) && (EINTR == errno));
            if (ready <= 0)
            {
                throw std::runtime_error("no execution reached the gate " + m_path);
            }
            const int held = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (held < 0)
            {
                throw std::runtime_error("accepting at the gate " + m_path + ": " + std::strerror(errno));
            }
            m_held.push_back(held);
        }

        /// The number of executions held now (accepted and not yet opened or closed).
        std::size_t HeldCount() const
        {
            return m_held.size();
        }

        /// Lets the execution held longest go on.
        void Open()
        {
            const int held = TakeHeld();
            const char open = 'o';
            const ssize_t written = ::send(held, &open, 1, MSG_NOSIGNAL);
            ::close(held);
            if (1 != written)
            {
                throw std::runtime_error("the execution at the gate " + m_path + " went away");
            }
        }

        /// Closes the gate on the execution held longest without opening it: it fails.
        void Shut()
        {
            ::close(TakeHeld());
        }

    private:
        int TakeHeld()
        {
            if (m_held.empty())
            {
                throw std::logic_error("no execution is held at the gate " + m_path);
            }
            const int held = m_held.front();
            m_held.pop_front();
            return held;
        }

        void Release()
        {
            for (const int held : m_held)
            {
                ::close(held);
            }
            m_held.clear();
            if (m_listener >= 0)
            {
                ::close(m_listener);
                m_listener = -1;
            }
            ::unlink(m_path.c_str());
        }

        std::string m_path;
        int m_listener = -1;
        std::deque<int> m_held;
    };
}
