#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "SQLEngine/Common/SEConnectionKept.h"
#include "SQLEngine/Parser/PSLimitChecker.h"

namespace Kelvo::SQLEngine
{
    class PSLexer;

    /// What a thread's parses leave for its next ones, in one record: the parser asks for the
    /// thread's storage once per use instead of once per kept value and its guards.
    struct PSThreadKept
    {
        /// First blocks of parse arenas kept for the next parses: a block of that size is no
        /// small allocation, and asking the allocator for one on every statement costs more
        /// than building the tree (it tidies its small free lists first). A parse uses two at
        /// a time (the tree's and the token texts'), a nested statement two more.
        static constexpr std::size_t KEPT_BLOCKS = 4;

        PSThreadKept() = default;
        PSThreadKept(const PSThreadKept&) = delete;
        PSThreadKept& operator=(const PSThreadKept&) = delete;

        /// Frees the kept blocks and deletes the kept scanner.
        ~PSThreadKept();

        void* m_blocks[KEPT_BLOCKS] = {};
        std::size_t m_blockCount = 0;

        /// The scanner of the thread's last statement: making one costs several allocations,
        /// more than scanning a short statement.
        std::unique_ptr<PSLexer> m_lexer;

        /// The limits the thread's last connections were read with: reading them is a score
        /// of property look-ups, more than checking a short statement.
        SEConnectionKept<PSLimitChecker::Limits> m_limits;

        /// The limits the thread's last statement was checked with, and what they were read
        /// for (a connection, its property generation, whether limits were disabled): the next
        /// statement is mostly one of the same connection, whose limits are then taken without a
        /// search of m_limits.
        const DSI::IConnection* m_lastLimitsConnection = nullptr;
        std::uint64_t m_lastLimitsGeneration = 0;
        int m_lastLimitsVariant = 0;
        std::shared_ptr<const PSLimitChecker::Limits> m_lastLimits;
    };

    /// This thread's record; null once it is gone in the thread's exit (an object torn down
    /// later keeps or frees what it holds itself).
    PSThreadKept* PSGetThreadKept() noexcept;
}
