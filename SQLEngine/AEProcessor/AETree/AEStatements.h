#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace Kelvo::SQLEngine
{
    class AEStatement;

    /// The algebraic statements of one prepared text, in order; owns them.
    class AEStatements
    {
    public:
        AEStatements();
        AEStatements(const AEStatements&) = delete;
        AEStatements& operator=(const AEStatements&) = delete;
        ~AEStatements();

        /// A null statement fails the assertion "in_statement".
        void AddStatement(std::unique_ptr<AEStatement> in_statement);

        /// SEInvalidArgumentException for an index at or past the count.
        AEStatement* GetStatement(std::size_t in_index) const;

        std::size_t GetCount() const
        {
            return m_statements.size();
        }

    private:
        std::vector<std::unique_ptr<AEStatement>> m_statements;
    };
}
