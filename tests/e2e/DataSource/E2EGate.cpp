/*
 * Holds an execution on a Unix socket until a test writes a byte, and lets another thread break
 * that wait through an event descriptor. E2EGate::Pass connects, then polls the socket and the
 * cancel descriptor together; it returns on an opening and otherwise ends by throwing. Pass looks
 * at the cancel signal without reading it, so a raised signal stays raised for later waits until
 * Clear is called.
 */
#include "E2EGate.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "E2EScript.h"
#include "Support/ErrorException.h"

namespace KelvoE2E
{
    static_assert(E2E_GATE_PATH_LIMIT == sizeof(sockaddr_un::sun_path), "the script checks gate paths against the socket address");

    // A throw here leaves no object behind, so the destructor only runs for a descriptor that was
    // opened.
    E2ECancelSignal::E2ECancelSignal() : m_descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        if (m_descriptor < 0)
        {
            ThrowScripted("HY001", std::string("No cancel signal for the execution: ") + std::strerror(errno));
        }
    }

    E2ECancelSignal::~E2ECancelSignal()
    {
        ::close(m_descriptor);
    }

    void E2ECancelSignal::Raise() noexcept
    {
        const std::uint64_t one = 1;
        // A full counter (never reached) would only mean the signal is raised already.
        [[maybe_unused]] const ssize_t written = ::write(m_descriptor, &one, sizeof(one));
    }

    // One read takes the whole counter back to zero: after two raises it holds 2, and a single
    // Clear forgets both. With nothing raised, EFD_NONBLOCK makes the read fail at once instead of
    // blocking.
    void E2ECancelSignal::Clear() noexcept
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(m_descriptor, &count, sizeof(count));
    }

    namespace
    {
        /// Closes the gate's socket on every way out.
        class E2EGateSocket
        {
        public:
            // A failed socket call leaves a negative descriptor, which Pass checks for and the
            // destructor skips.
            E2EGateSocket() : m_descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
            {
            }

            ~E2EGateSocket()
            {
                if (m_descriptor >= 0)
                {
                    ::close(m_descriptor);
                }
            }

            E2EGateSocket(const E2EGateSocket&) = delete;
            E2EGateSocket& operator=(const E2EGateSocket&) = delete;

            int m_descriptor;
        };

        [[noreturn]] void RefuseGate(const std::string& in_path, const std::string& in_why)
        {
            ThrowScripted("HY000", "The gate " + in_path + " " + in_why + ".");
        }
    }

    void E2EGate::Pass(const std::string& in_path, const E2ECancelSignal& in_cancel)
    {
        E2EGateSocket gate;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if ((gate.m_descriptor < 0) || (in_path.size() >= sizeof(address.sun_path)))
        {
            RefuseGate(in_path, "cannot be reached");
        }
        // The size check above leaves room for the terminating null copied here: with a sun_path
        // of 108 bytes, a path of 107 bytes still fits and one of 108 is refused.
        std::memcpy(address.sun_path, in_path.c_str(), in_path.size() + 1);
        int connected = -1;
        do
        {
            connected = ::connect(gate.m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        } while ((connected < 0) && (EINTR == errno));
        if (connected < 0)
        {
            RefuseGate(in_path, std::string("is not held by a test: ") + std::strerror(errno));
        }

        pollfd waits[2] = {{gate.m_descriptor, POLLIN, 0}, {in_cancel.Descriptor(), POLLIN, 0}};
        for (;;)
        {
            if (::poll(waits, 2, -1) < 0)
            {
                if (EINTR == errno)
                {
                    continue;
                }
                RefuseGate(in_path, std::string("cannot be waited on: ") + std::strerror(errno));
            }
            // A cancel wins over an opening seen at the same time: the test asked for both,
            // and the cancel is the one it waits to see.
            if (0 != (waits[1].revents & POLLIN))
            {
                throw Kelvo::Support::ErrorException(Kelvo::Support::DIAG_OPER_CANCELED, Kelvo::Support::PREFORMATTED_MESSAGE,
                                                     0, Kelvo::Support::kelvo_wstring(u"Operation canceled."));
            }
            // Any event counts, not just POLLIN, because a hang-up or an error on the socket must
            // end the wait too. The recv then tells the cases apart: 1 is the opening byte, 0 a
            // closed peer, a negative value an error.
            if (0 != waits[0].revents)
            {
                char opened = 0;
                ssize_t received = -1;
                do
                {
                    received = ::recv(gate.m_descriptor, &opened, 1, 0);
                } while ((received < 0) && (EINTR == errno));
                if (1 == received)
                {
                    return;
                }
                RefuseGate(in_path, "was closed without being opened");
            }
        }
    }
}
