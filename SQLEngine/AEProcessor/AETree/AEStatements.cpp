#include "SQLEngine/AEProcessor/AETree/AEStatements.h"

#include <utility>

#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    AEStatements::AEStatements() = default;

    AEStatements::~AEStatements() = default;

    void AEStatements::AddStatement(std::unique_ptr<AEStatement> in_statement)
    {
        KELVO_ASSERT(in_statement);
        m_statements.push_back(std::move(in_statement));
    }

    AEStatement* AEStatements::GetStatement(std::size_t in_index) const
    {
        if (in_index >= m_statements.size())
        {
            PS_THROW_INVALID_ARG("AEStatements");
        }
        return m_statements[in_index].get();
    }
}
