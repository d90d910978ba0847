#include "SQLizer/SQLizerOptions.h"

#include "SQLizer/SQLizerQueryScope.h"
#include "SQLizer/SQLizerQueryScopeManager.h"

namespace Kelvo::SQLizer
{
    SQLizerOptions::SQLizerOptions(SQLizerQueryScopeManager* in_scopeManager) : m_scopeManager(in_scopeManager)
    {
        Enable(SQLIZER_OPT_AS_FOR_TABLE);
        Enable(SQLIZER_OPT_AS_FOR_DERIVED_TABLE);
    }

    void SQLizerOptions::EnableInCurrentScope(std::int32_t in_option)
    {
        SQLizerQueryScope* scope = (nullptr == m_scopeManager) ? nullptr : m_scopeManager->GetCurrentScope();
        if (nullptr != scope)
        {
            scope->EnableOption(in_option);
        }
    }

    bool SQLizerOptions::IsEnabled(std::int32_t in_option) const
    {
        const SQLizerQueryScope* scope = (nullptr == m_scopeManager) ? nullptr : m_scopeManager->GetCurrentScope();
        if ((nullptr != scope) && scope->IsOptionEnabled(in_option))
        {
            return true;
        }
        return m_options.IsEnabled(in_option);
    }
}
