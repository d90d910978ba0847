#pragma once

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

    /// The stack of clauses being written; the statement level lies at the bottom.
    class SQLizerClauseStack
    {
    public:
        SQLizerClauseStack()
        {
            // Deep enough for the clauses of most statements: no growth step per level.
            m_clauses.reserve(16);
            Reset();
        }

        void Push(SQLizerClause in_clause)
        {
            m_clauses.push_back(in_clause);
        }

        /// No effect on an empty stack.
        void Pop()
        {
            if (!m_clauses.empty())
            {
                m_clauses.pop_back();
            }
        }

        /// The statement level when the stack is empty.
        SQLizerClause Top() const
        {
            return m_clauses.empty() ? SQLIZER_CLAUSE_STATEMENT : m_clauses.back();
        }

        void Reset()
        {
            m_clauses.assign(1, SQLIZER_CLAUSE_STATEMENT);
        }

        std::size_t GetDepth() const
        {
            return m_clauses.size();
        }

    private:
        std::vector<SQLizerClause> m_clauses;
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
