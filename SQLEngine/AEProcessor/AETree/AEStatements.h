#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AENodeBlocks.h"
#include "SQLEngine/AEProcessor/AETree/AEStatement.h"

namespace Kelvo::SQLEngine
{
    /// The algebraic statements of one prepared text, in order; owns them.
    class AEStatements
    {
    public:
        // Made and freed with the statement's nodes (once per prepared text): cut where they are.
        KELVO_AE_NODE_ALLOCATION

        // In line, as the accessors below: a text is one statement but for a rare batch, and
        // its road should cost its callers no call of their own.
        AEStatements() = default;
        AEStatements(const AEStatements&) = delete;
        AEStatements& operator=(const AEStatements&) = delete;
        ~AEStatements();

        /// A null statement fails the assertion "in_statement".
        void AddStatement(std::unique_ptr<AEStatement> in_statement)
        {
            if (!m_first && in_statement)
            {
                m_first = std::move(in_statement);
                return;
            }
            AddLaterStatement(std::move(in_statement));
        }

        /// SEInvalidArgumentException for an index at or past the count.
        AEStatement* GetStatement(std::size_t in_index) const
        {
            if ((0 == in_index) && m_first)
            {
                return m_first.get();
            }
            return GetLaterStatement(in_index);
        }

        std::size_t GetCount() const
        {
            return m_first ? (1 + m_others.size()) : 0;
        }

        /// The stack, in bytes, that a walk of the statements (writing their text, optimizing,
        /// materializing and running them, their release) needs at most, as the parse
        /// measured it; 0 when unknown (statements not made from a parse).
        std::size_t GetWalkStackBytes() const
        {
            return m_walkStackBytes;
        }

        void SetWalkStackBytes(std::size_t in_bytes)
        {
            m_walkStackBytes = in_bytes;
        }

    private:
        /// AddStatement past the first statement, and the assertion of a null one.
        void AddLaterStatement(std::unique_ptr<AEStatement> in_statement);

        /// GetStatement past the first statement, and the refusal of an index past the count.
        AEStatement* GetLaterStatement(std::size_t in_index) const;

        // A text is one statement but for a rare batch: the first is held in place, so that
        // the common text allocates no list. The members go in reverse order: the first
        // statement before the others, in the order they came.
        std::vector<std::unique_ptr<AEStatement>> m_others;
        std::unique_ptr<AEStatement> m_first;
        std::size_t m_walkStackBytes = 0;
    };
}
