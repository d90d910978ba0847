#include "SQLEngine/AEProcessor/AETree/AEStatements.h"

#include <utility>

#include "SQLEngine/AEProcessor/AETree/AEStatement.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    AEStatements::~AEStatements() = default;

    void AEStatements::AddLaterStatement(std::unique_ptr<AEStatement> in_statement)
    {
        KELVO_ASSERT(in_statement);
        if (!m_first)
        {
            m_first = std::move(in_statement);
            return;
        }
        m_others.push_back(std::move(in_statement));
    }

    AEStatement* AEStatements::GetLaterStatement(std::size_t in_index) const
    {
        if (in_index >= GetCount())
        {
            PS_THROW_INVALID_ARG("AEStatements");
        }
        return (0 == in_index) ? m_first.get() : m_others[in_index - 1].get();
    }
}
