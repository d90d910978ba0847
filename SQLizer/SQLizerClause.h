#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Kelvo::SQLizer
{
    /// The clause whose text is being written; the generator pushes one before it writes a
    /// child and pops it afterwards.
    enum SQLizerClause : std::int32_t
    {
        SQLIZER_CLAUSE_GROUP_BY = 0,
        SQLIZER_CLAUSE_HAVING = 1,
        SQLIZER_CLAUSE_JOIN_CONDITION = 2,
        SQLIZER_CLAUSE_SELECT_LIST = 3,
        SQLIZER_CLAUSE_ORDER_BY = 4,
        SQLIZER_CLAUSE_FROM_ITEM = 5,
        SQLIZER_CLAUSE_TOP = 6,
        SQLIZER_CLAUSE_WHERE = 7,
        SQLIZER_CLAUSE_STATEMENT = 8,
        SQLIZER_CLAUSE_TARGET = 9,
        SQLIZER_CLAUSE_SET_LIST = 10,
        SQLIZER_CLAUSE_EXPOSED_COLUMNS = 11,
    };

    /// The stack of clauses being written; the statement level lies at the bottom. The levels
    /// of most statements fit in the stack itself: a generator is made per statement, and a
    /// deeper stack goes on in an allocation only when it is needed.
    class SQLizerClauseStack
    {
    public:
        SQLizerClauseStack()
        {
            Reset();
        }

        void Push(SQLizerClause in_clause)
        {
            if (m_depth < INLINE_DEPTH)
            {
                m_inline[m_depth] = in_clause;
            }
            else
            {
                m_deeper.push_back(in_clause);
            }
            ++m_depth;
        }

        /// No effect on an empty stack.
        void Pop()
        {
            if (0 == m_depth)
            {
                return;
            }
            --m_depth;
            if (m_depth >= INLINE_DEPTH)
            {
                m_deeper.pop_back();
            }
        }

        /// The statement level when the stack is empty.
        SQLizerClause Top() const
        {
            if (0 == m_depth)
            {
                return SQLIZER_CLAUSE_STATEMENT;
            }
            return (m_depth <= INLINE_DEPTH) ? m_inline[m_depth - 1] : m_deeper.back();
        }

        void Reset()
        {
            m_deeper.clear();
            m_inline[0] = SQLIZER_CLAUSE_STATEMENT;
            m_depth = 1;
        }

        std::size_t GetDepth() const
        {
            return m_depth;
        }

    private:
        static constexpr std::size_t INLINE_DEPTH = 16;

        SQLizerClause m_inline[INLINE_DEPTH];
        /// The levels past the first INLINE_DEPTH, in order.
        std::vector<SQLizerClause> m_deeper;
        std::size_t m_depth = 0;
    };

    /// Pushes a clause for one scope of code and pops it again, also when an error passes.
    class SQLizerClauseGuard
    {
    public:
        SQLizerClauseGuard(SQLizerClauseStack& in_stack, SQLizerClause in_clause) : m_stack(in_stack)
        {
            m_stack.Push(in_clause);
        }

        ~SQLizerClauseGuard()
        {
            m_stack.Pop();
        }

        SQLizerClauseGuard(const SQLizerClauseGuard&) = delete;
        SQLizerClauseGuard& operator=(const SQLizerClauseGuard&) = delete;

    private:
        SQLizerClauseStack& m_stack;
    };
}
