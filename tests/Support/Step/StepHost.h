#pragma once

// The host side of step channels for tests: a socket pair whose one end the driver's step
// code uses, and a thread on the other end that reads each NUL-terminated step and answers
// it as scripted. Blocking reads only: no test depends on timing.

#include "Support/Step/StepUtilities.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

namespace KelvoTest
{
    /// The key the test program hands out as the host executable.
    inline pthread_key_t* StepTestKey()
    {
        static pthread_key_t* const s_key = [] {
            auto* key = new pthread_key_t;
            if (0 != pthread_key_create(key, nullptr))
            {
                std::abort();
            }
            return key;
        }();
        return s_key;
    }

    class StepHost
    {
    public:
        /// Answer values per expected step; a negative answer makes the host close its end
        /// instead of answering.
        explicit StepHost(std::vector<int> in_answers, const char* in_prefix = nullptr)
        {
            int fds[2];
            if (0 != ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds))
            {
                std::abort();
            }
            m_channel.m_socket = fds[0];
            m_channel.m_prefix = in_prefix;
            m_driverSocket = fds[0];
            m_hostSocket = fds[1];
            struct stat info{};
            ::fstat(m_driverSocket, &info);
            m_driverInode = info.st_ino;
            m_thread = std::thread([this, answers = std::move(in_answers)] { Serve(answers); });
        }

        ~StepHost()
        {
            Finish();
        }

        StepHost(const StepHost&) = delete;
        StepHost& operator=(const StepHost&) = delete;

        Kelvo::Support::StepChannel& Channel()
        {
            return m_channel;
        }

        /// Puts this host's channel into the calling thread's slot.
        void Attach()
        {
            pthread_setspecific(*StepTestKey(), &m_channel);
        }

        /// True when the driver's end of the pair is closed (the descriptor is gone). Call it
        /// before Finish, while the test opens no other descriptor.
        bool DriverEndClosed() const
        {
            // The number may already serve another descriptor (the sanitizer runtime opens
            // files of its own), so a live number with another inode also means "closed".
            struct stat info{};
            if (::fstat(m_driverSocket, &info) < 0)
            {
                return errno == EBADF;
            }
            return info.st_ino != m_driverInode;
        }

        /// Closes the driver's end when the driver did not, and waits for the host thread.
        void Finish()
        {
            if (!m_thread.joinable())
            {
                return;
            }
            const bool driverClosed = DriverEndClosed();
            if (!driverClosed)
            {
                ::shutdown(m_driverSocket, SHUT_RDWR);
            }
            m_thread.join();
            if (!driverClosed)
            {
                ::close(m_driverSocket);
            }
            m_channel.m_socket = -1;
            ::close(m_hostSocket);
        }

        /// The steps received, without their NUL. Only after Finish.
        const std::vector<std::string>& Messages() const
        {
            return m_messages;
        }

    private:
        bool ReadMessage(std::string& out_message)
        {
            out_message.clear();
            for (;;)
            {
                char byte = 0;
                const ssize_t got = ::recv(m_hostSocket, &byte, 1, 0);
                if (got < 0 && errno == EINTR)
                {
                    continue;
                }
                if (got != 1)
                {
                    return false;
                }
                if (byte == '\0')
                {
                    return true;
                }
                out_message.push_back(byte);
            }
        }

        void Serve(const std::vector<int>& in_answers)
        {
            std::string message;
            for (const int answer : in_answers)
            {
                if (!ReadMessage(message))
                {
                    return;
                }
                m_messages.push_back(message);
                if (answer < 0)
                {
                    ::shutdown(m_hostSocket, SHUT_RDWR);
                    return;
                }
                const unsigned char byte = static_cast<unsigned char>(answer);
                if (::send(m_hostSocket, &byte, 1, MSG_NOSIGNAL) != 1)
                {
                    return;
                }
            }
            // After the script only the end of the stream may come; a step beyond it is
            // recorded and the host goes away, so the driver is not left waiting.
            char extra = 0;
            if (::recv(m_hostSocket, &extra, 1, 0) > 0)
            {
                m_messages.push_back("<unexpected step>");
                ::shutdown(m_hostSocket, SHUT_RDWR);
            }
        }

        Kelvo::Support::StepChannel m_channel{-1, nullptr};
        ino_t m_driverInode = 0;
        int m_driverSocket = -1;
        int m_hostSocket = -1;
        std::vector<std::string> m_messages;
        std::thread m_thread;
    };
}
