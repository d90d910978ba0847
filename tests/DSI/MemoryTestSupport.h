#pragma once

// Fixtures shared by the tests of the memory manager and the memory file.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "DSI/IMemoryContext.h"
#include "Support/ErrorException.h"

namespace Kelvo::DSI::TestSupport
{
    inline constexpr std::uint64_t MIB = 1024 * 1024;

    /// A statement's memory context: its own address is the query id.
    class TestMemoryContext : public IMemoryContext
    {
    public:
        explicit TestMemoryContext(std::uint32_t in_waitTimeout = 0) : m_waitTimeout(in_waitTimeout)
        {
        }

        ~TestMemoryContext() override = default;

        const std::atomic<bool>& GetCancelFlag() const override
        {
            return m_canceled;
        }

        const void* GetQueryID() const override
        {
            return this;
        }

        std::uint32_t GetWaitTimeout() const override
        {
            return m_waitTimeout;
        }

        void SetCanceled(bool in_canceled)
        {
            m_canceled.store(in_canceled);
        }

    private:
        std::atomic<bool> m_canceled{false};
        std::uint32_t m_waitTimeout;
    };

    /// The message key of the ErrorException the call raises ("" when it raises none).
    inline std::string ErrorKeyOf(const std::function<void()>& in_call)
    {
        try
        {
            in_call();
        }
        catch (const Support::ErrorException& e)
        {
            return e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
        }
        return std::string();
    }
}
