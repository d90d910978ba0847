#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    /// Hands out small integer handle values, 1, 2, 3, ..., and takes released ones back.
    /// Released values are reused before fresh ones, oldest first, so that a value is reused
    /// as late as possible after it was freed and the set of live values stays dense.
    ///
    /// THandle is the type the values are carried in (a pointer type for ODBC handles).
    /// Every operation takes the generator's own lock.
    template <typename THandle>
    class HandleGenerator
    {
    public:
        /// The largest value ever issued: all ones of 32 bits.
        static constexpr std::uint64_t MAX_HANDLE = 0xFFFFFFFFull;

        HandleGenerator() = default;

        HandleGenerator(const HandleGenerator&) = delete;
        HandleGenerator& operator=(const HandleGenerator&) = delete;

        /// The oldest released value, else the next fresh one; 0 (as THandle) when every value
        /// up to MAX_HANDLE is in use.
        THandle GenerateHandle()
        {
            CriticalSectionLock lock(m_lock);
            if (m_released.IsEmpty())
            {
                if (m_nextHandle == MAX_HANDLE + 1)
                {
                    return FromValue(0);
                }
                return FromValue(m_nextHandle++);
            }
            return FromValue(m_released.Pop());
        }

        /// Takes a value back for reuse. 0 is an internal error; a value that was never issued
        /// ends the process, since the registry above would otherwise hand it out twice.
        void RemoveHandle(THandle in_handle)
        {
            const std::uint64_t value = ToValue(in_handle);
            KELVO_ASSERT_MSG(0 != value, "%s", "in_handle");
            CriticalSectionLock lock(m_lock);
            if (value >= m_nextHandle)
            {
                std::fprintf(stderr, "Freeing handle %llu that was never generated\n", static_cast<unsigned long long>(value));
                std::fflush(stderr);
                std::abort();
            }
            try
            {
                m_released.Push(value);
            }
            catch (...)
            {
                // The value is simply not reused.
                KELVO_TRACE(1, "Could not queue released handle %llu for reuse", static_cast<unsigned long long>(value));
            }
        }

    private:
        /// A first-in, first-out queue over two vectors: values are appended to the input
        /// vector and taken from the back of the output vector; when the output runs dry the
        /// two swap and the new output is reversed.
        class Queue
        {
        public:
            bool IsEmpty() const
            {
                return m_inputVec->empty() && m_outputVec->empty();
            }

            void Push(std::uint64_t in_value)
            {
                m_inputVec->push_back(in_value);
            }

            std::uint64_t Pop()
            {
                if (m_outputVec->empty())
                {
                    KELVO_ASSERT_MSG(!m_inputVec->empty(), "%s", "!m_inputVec->empty()");
                    std::swap(m_inputVec, m_outputVec);
                    std::reverse(m_outputVec->begin(), m_outputVec->end());
                }
                const std::uint64_t result = m_outputVec->back();
                m_outputVec->pop_back();
                KELVO_ASSERT_MSG(0 != result, "%s", "result");
                return result;
            }

        private:
            std::vector<std::uint64_t> m_first;
            std::vector<std::uint64_t> m_second;
            std::vector<std::uint64_t>* m_inputVec = &m_first;
            std::vector<std::uint64_t>* m_outputVec = &m_second;
        };

        static THandle FromValue(std::uint64_t in_value)
        {
            if constexpr (std::is_pointer_v<THandle>)
            {
                return reinterpret_cast<THandle>(static_cast<std::uintptr_t>(in_value));
            }
            else
            {
                return static_cast<THandle>(in_value);
            }
        }

        static std::uint64_t ToValue(THandle in_handle)
        {
            if constexpr (std::is_pointer_v<THandle>)
            {
                return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(in_handle));
            }
            else
            {
                return static_cast<std::uint64_t>(in_handle);
            }
        }

        CriticalSection m_lock;
        Queue m_released;
        std::uint64_t m_nextHandle = 1;
    };
}
