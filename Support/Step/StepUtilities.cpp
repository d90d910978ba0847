/*
 * Asks the host process for a thread-specific key and, once it has one, turns each named step into
 * a blocking exchange on the calling thread's socket. GetStepKey publishes the key and then the
 * flag; SetStepName tests the flag before it touches the key. A failed exchange marks the channel
 * itself, so the global flag stays set and other channels go on.
 */
#include "Support/Step/StepUtilities.h"

#include <atomic>
#include <cstring>

#include "Support/SharedLibrary.h"
#include "tools/Socket.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        /// The host's key; set once before s_enabled.
        std::atomic<pthread_key_t*> s_stepKey{nullptr};
        std::atomic<bool> s_enabled{false};

        /// Room for the prefix, the name and the terminating NUL.
        constexpr std::size_t STEP_MESSAGE_SIZE = 999;

        /// Appends as much of in_text as fits before the last byte of the buffer.
        std::size_t AppendCut(char* io_buffer, std::size_t in_used, const char* in_text)
        {
            if (nullptr == in_text)
            {
                return in_used;
            }
            // in_used never exceeds 998, so the subtraction cannot wrap. After a prefix of 990
            // bytes, 999 - 1 - 990 leaves 8 bytes for the name.
            const std::size_t length = ::strnlen(in_text, STEP_MESSAGE_SIZE - 1 - in_used);
            std::memcpy(io_buffer + in_used, in_text, length);
            return in_used + length;
        }

        /// Sends all bytes; false when a send fails.
        bool SendAll(kelvo_socket in_socket, const char* in_data, std::size_t in_size)
        {
            while (in_size > 0)
            {
                const ssize_t sent = sock_send(in_socket, in_data, in_size);
                // Zero counts as failure too; the loop would otherwise repeat without progress.
                if (sent <= 0)
                {
                    return false;
                }
                in_data += sent;
                in_size -= static_cast<std::size_t>(sent);
            }
            return true;
        }
    }

    void StepUtilities::GetStepKey()
    {
        void* const symbol = SharedLibrary::GetProcessSymbol("Kelvo_GetStepKey", false, nullptr);
        if (nullptr == symbol)
        {
            KELVO_TRACE(KELVO_TRACE_WARNING, "%s", "can't get Kelvo_stepKey");
            return;
        }
        pthread_key_t* const key = reinterpret_cast<StepKeyFunction>(symbol)();
        if (nullptr == key)
        {
            KELVO_TRACE(KELVO_TRACE_WARNING, "%s", "Kelvo_GetStepKey returned no key");
            return;
        }
        // The key goes first: a thread that sees the flag set then also sees the key, and never
        // dereferences null.
        s_stepKey.store(key, std::memory_order_release);
        s_enabled.store(true, std::memory_order_release);
    }

    bool StepUtilities::IsEnabled() noexcept
    {
        return s_enabled.load(std::memory_order_acquire);
    }

    void StepUtilities::SetStepName(const char* in_name)
    {
        if (!IsEnabled())
        {
            return;
        }
        auto* const channel = static_cast<StepChannel*>(pthread_getspecific(*s_stepKey.load(std::memory_order_acquire)));
        if ((nullptr == channel) || (KELVO_INVALID_SOCKET == channel->m_socket))
        {
            return;
        }

        char message[STEP_MESSAGE_SIZE];
        std::size_t length = AppendCut(message, 0, channel->m_prefix);
        length = AppendCut(message, length, in_name);
        message[length] = '\0';

        // Starts as a refusal, so only a received 0 acknowledges the step.
        unsigned char answer = 1;
        const bool acknowledged = SendAll(channel->m_socket, message, length + 1) &&
                                  (1 == sock_recv(channel->m_socket, &answer, 1)) && (0 == answer);
        if (!acknowledged)
        {
            // The invalid value makes later calls return early, so the closed socket is neither
            // used nor closed again.
            sock_close(channel->m_socket);
            channel->m_socket = KELVO_INVALID_SOCKET;
        }
    }
}
