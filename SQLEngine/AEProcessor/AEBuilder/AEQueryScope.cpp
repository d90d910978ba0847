#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"

#include <string>
#include <utility>

#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENamedRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESort.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtSqlDataEngine.h"
#include "SQLEngine/DSIExt/DataEnginePropertyKey.h"
#include "SQLEngine/DSIExt/SELogicErrorException.h"
#include "SQLEngine/DSIExt/SESqlErrorException.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/IColumn.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* SCOPE_UNIT = "AEQueryScope.cpp";

        [[noreturn]] void ThrowNameError(std::int32_t in_error, const kelvo_wstring& in_param)
        {
            SETHROW_SQL_ERROR(SESqlError(static_cast<SESqlErrorType>(in_error)), AEMakeTextParams({in_param}));
        }

        bool ColumnCaseSensitive(const AEQColumnName& in_name, bool in_caseSensitive, bool in_quotedCaseSensitive)
        {
            return in_name.m_isColumnDelimited ? in_quotedCaseSensitive : in_caseSensitive;
        }
    }

    void AETableSymbols::AddTable(AENamedRelationalExpr* in_table)
    {
        if (nullptr == in_table)
        {
            PS_THROW_INVALID_ARG(SCOPE_UNIT);
        }
        const bool caseSensitive = m_caseSensitive || m_quotedCaseSensitive;
        for (const AENamedRelationalExpr* table : m_tables)
        {
            if (AEUtils::NamesEqual(table->GetCorrelationName(), in_table->GetCorrelationName(), caseSensitive))
            {
                ThrowNameError(SE_ERR_TABLE_OR_COR_NAME_NOT_UNIQUE, in_table->GetCorrelationName());
            }
        }
        const std::uint16_t count = in_table->GetColumnCount();
        for (std::uint16_t column = 0; column < count; ++column)
        {
            if ((0 == in_table->GetColumn(column)->GetName().GetLength()))
            {
                SETHROW_SQL_ERROR(
                    SESqlError(SE_ERR_NO_COL_NAME_SPECIFIED),
                    AEMakeTextParams({kelvo_wstring(std::to_string(column + 1)), in_table->GetCorrelationName()}));
            }
        }
        m_tables.push_back(in_table);
    }

    bool AETableSymbols::FindUniqueColumn(const AEQColumnName& in_name, AEColumnInfo& out_columnInfo) const
    {
        const bool qualified = (0 < in_name.m_table.GetLength());
        if (!qualified && ((0 < in_name.m_catalog.GetLength()) || (0 < in_name.m_schema.GetLength())))
        {
            ThrowNameError(SE_ERR_MULTI_PART_COL_NOT_BOUND, AEUtils::GetQColString(in_name));
        }
        const bool caseSensitive = ColumnCaseSensitive(in_name, m_caseSensitive, m_quotedCaseSensitive);
        bool found = false;
        for (AENamedRelationalExpr* table : m_tables)
        {
            if (qualified && !table->MatchName(in_name, m_caseSensitive, m_quotedCaseSensitive))
            {
                continue;
            }
            std::uint16_t column = 0;
            if (table->FindColumn(in_name.m_column, column, caseSensitive))
            {
                if (found)
                {
                    ThrowNameError(SE_ERR_NON_UNIQUE_COL_REF, AEUtils::GetQColString(in_name));
                }
                found = true;
                out_columnInfo.SetNamedRelationalExpr(table);
                out_columnInfo.SetColumnNumberInNamedRelationalExpr(column);
            }
            else if (qualified)
            {
                // The qualifier names this table: an outer table of the same name is hidden.
                ThrowNameError(SE_ERR_MULTI_PART_COL_NOT_BOUND, AEUtils::GetQColString(in_name));
            }
        }
        return found;
    }

    AEColumnIterator::AEColumnIterator(std::vector<AENamedRelationalExpr*> in_tables) : m_tables(std::move(in_tables))
    {
        if (m_tables.empty())
        {
            PS_THROW_INVALID_ARG(SCOPE_UNIT);
        }
        SkipEmptyTables();
    }

    void AEColumnIterator::SkipEmptyTables()
    {
        while ((m_curTable < m_tables.size()) && (m_curColIndex >= m_tables[m_curTable]->GetColumnCount()))
        {
            ++m_curTable;
            m_curColIndex = 0;
        }
    }

    bool AEColumnIterator::HasMore() const
    {
        return m_curTable < m_tables.size();
    }

    AEColumnInfo AEColumnIterator::Next()
    {
        if (!HasMore())
        {
            PS_THROW_INVALID_OPR("Next", SCOPE_UNIT);
        }
        AENamedRelationalExpr* table = m_tables[m_curTable];
        KELVO_ASSERT(m_curColIndex < table->GetColumnCount());
        AEColumnInfo info(table, m_curColIndex);
        ++m_curColIndex;
        SkipEmptyTables();
        return info;
    }

    AEQueryScope::AEQueryScope(DSIExtDataEngineContext* in_context, std::int32_t in_scopeKind)
        : m_context(in_context), m_scopeKind(in_scopeKind), m_tableSymbols(false, false)
    {
    }

    AEQueryScope::AEQueryScope(DSIExtSqlDataEngine& in_dataEngine)
        : m_dataEngine(&in_dataEngine), m_currentClause(AE_QS_FROM), m_tableSymbols(false, false)
    {
        const SharedPtr<DSIExtDataEngineContext> context = in_dataEngine.GetContext();
        KELVO_ASSERT_MSG(!context.IsNull(), "%s", "in_ctx");
        m_context = context.Get();
        m_caseSensitive =
            DSI_IC_SENSITIVE == m_context->GetConnectionProperty(DSI::DSI_CONN_IDENTIFIER_CASE)->GetUInt16Value();
        m_quotedCaseSensitive =
            DSI_IC_SENSITIVE == m_context->GetConnectionProperty(DSI::DSI_CONN_QUOTED_IDENTIFIER_CASE)->GetUInt16Value();
        m_tableSymbols = AETableSymbols(m_caseSensitive, m_quotedCaseSensitive);
        m_coalesceGroupBy =
            kelvo_wstring(u"Y") == in_dataEngine.GetProperty(DEP_COALESCE_DUPLICATE_GROUP_BY)->GetWStringValue();
    }

    AEQueryScope::AEQueryScope(const SharedPtr<AEQueryScope>& in_parent)
        : m_tableSymbols(false, false)
    {
        if (in_parent.IsNull())
        {
            PS_THROW_INVALID_ARG(SCOPE_UNIT);
        }
        m_caseSensitive = in_parent->m_caseSensitive;
        m_quotedCaseSensitive = in_parent->m_quotedCaseSensitive;
        m_dataEngine = in_parent->m_dataEngine;
        m_context = in_parent->m_context;
        m_parent = in_parent;
        m_currentClause = AE_QS_FROM;
        m_tableSymbols = AETableSymbols(m_caseSensitive, m_quotedCaseSensitive);
        m_coalesceGroupBy = in_parent->m_coalesceGroupBy;
        m_generateNames = in_parent->m_generateNames;
    }

    AEQueryScope::~AEQueryScope() = default;

    SharedPtr<AEQueryScope> AEQueryScope::Clone(SharedPtr<AEQueryScope>& io_source)
    {
        if (io_source.IsNull())
        {
            PS_THROW_INVALID_ARG(SCOPE_UNIT);
        }
        SharedPtr<AEQueryScope> copy(new AEQueryScope(io_source->m_context, io_source->m_scopeKind));
        AEQueryScope& source = *io_source;
        copy->m_caseSensitive = source.m_caseSensitive;
        copy->m_quotedCaseSensitive = source.m_quotedCaseSensitive;
        copy->m_dataEngine = source.m_dataEngine;
        copy->m_parent = std::move(source.m_parent);
        copy->m_tableOpenType = source.m_tableOpenType;
        copy->m_currentJoin = std::exchange(source.m_currentJoin, nullptr);
        copy->m_withClause = std::exchange(source.m_withClause, nullptr);
        copy->m_currentClause = source.m_currentClause;
        copy->m_tableSymbols = std::move(source.m_tableSymbols);
        copy->m_ptSortSpecList = std::exchange(source.m_ptSortSpecList, nullptr);
        copy->m_nameCounter = source.m_nameCounter;
        copy->m_hasOuterReference = source.m_hasOuterReference;
        copy->m_coalesceGroupBy = source.m_coalesceGroupBy;
        copy->m_generateNames = source.m_generateNames;
        copy->m_hasOrderBy = source.m_hasOrderBy;
        copy->m_sortSpecs = std::move(source.m_sortSpecs);
        copy->m_setOperationOrderBy = source.m_setOperationOrderBy;
        copy->m_restrictedColumnCount = source.m_restrictedColumnCount;
        // The source gave its members away: no caller may read it any more.
        io_source.Reset();
        return copy;
    }

    bool AEQueryScope::ShouldSearchParent(const AEQColumnName& in_name, AEColumnInfo& out_columnInfo)
    {
        bool found = false;
        if (AE_QS_FROM == m_currentClause)
        {
            // Within FROM only the operands of the join whose ON condition is built are seen.
            if (nullptr != m_currentJoin)
            {
                found = m_currentJoin->FindQColumn(in_name, m_caseSensitive, m_quotedCaseSensitive, out_columnInfo);
            }
        }
        else
        {
            found = m_tableSymbols.FindUniqueColumn(in_name, out_columnInfo);
        }
        if (found)
        {
            out_columnInfo.SetQueryScope(SharedPtr<AEQueryScope>(this));
            return true;
        }
        if (m_parent.IsNull() || (AE_QS_GROUP_BY == m_currentClause))
        {
            // GROUP BY expressions never reach outer queries.
            return false;
        }
        if (AE_QS_GROUP_BY == m_parent->m_currentClause)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_AGGR_FN_AND_SQ_IN_GROUP_BY));
        }
        return m_parent->ShouldSearchParent(in_name, out_columnInfo);
    }

    void AEQueryScope::ResolveColumn(const AEQColumnName& in_name, AEColumnInfo& io_columnInfo)
    {
        if (!ShouldSearchParent(in_name, io_columnInfo))
        {
            ThrowNameError(
                (0 == in_name.m_table.GetLength()) ? SE_ERR_COLUMN_NOT_FOUND : SE_ERR_MULTI_PART_COL_NOT_BOUND,
                AEUtils::GetQColString(in_name));
        }
        const SharedPtr<AEQueryScope> resolved = io_columnInfo.GetQueryScopeResolved();
        KELVO_ASSERT(!resolved.IsNull());
        KELVO_ASSERT(nullptr != io_columnInfo.GetNamedRelationalExpr());
        KELVO_ASSERT(io_columnInfo.IsValid());
        for (AEQueryScope* scope = this; scope != resolved.Get(); scope = scope->m_parent.Get())
        {
            KELVO_ASSERT_MSG(nullptr != scope, "%s", "queryScope");
            scope->m_hasOuterReference = true;
        }
        io_columnInfo.SetOuterReference(resolved.Get() != this);
    }

    AEColumnIterator AEQueryScope::GetColumns(const AEQColumnName& in_tableName) const
    {
        std::vector<AENamedRelationalExpr*> matches;
        for (AENamedRelationalExpr* table : m_tableSymbols.GetTables())
        {
            if (table->MatchName(in_tableName, m_caseSensitive, m_quotedCaseSensitive))
            {
                matches.push_back(table);
            }
        }
        if (matches.empty())
        {
            ThrowNameError(SE_ERR_INVALID_COL_PREFIX, in_tableName.m_table);
        }
        if (1 != matches.size())
        {
            KELVO_THROW(SELogicErrorException(SEMakeSourceParams(SCOPE_UNIT, __LINE__)));
        }
        return AEColumnIterator(std::move(matches));
    }

    AEColumnIterator AEQueryScope::GetAllColumns() const
    {
        return AEColumnIterator(m_tableSymbols.GetTables());
    }

    kelvo_wstring AEQueryScope::GenerateExprName()
    {
        kelvo_wstring name(u"EXPR_");
        name += kelvo_wstring(std::to_string(m_nameCounter));
        ++m_nameCounter;
        return name;
    }

    void AEQueryScope::SetPtSortSpecList(PSParseNode* in_node)
    {
        if (nullptr == in_node)
        {
            PS_THROW_INVALID_ARG(SCOPE_UNIT);
        }
        m_ptSortSpecList = in_node;
    }

    void AEQueryScope::SetSortSpec(std::vector<AESortSpec> in_sortSpecs)
    {
        if (m_sortSpecs)
        {
            PS_THROW_INVALID_OPR("SetSortSpec", SCOPE_UNIT);
        }
        m_sortSpecs = std::make_unique<std::vector<AESortSpec>>(std::move(in_sortSpecs));
    }

    std::vector<AESortSpec> AEQueryScope::TakeSortSpec()
    {
        if (!m_sortSpecs)
        {
            PS_THROW_INVALID_OPR("TakeSortSpec", SCOPE_UNIT);
        }
        std::vector<AESortSpec> specs = std::move(*m_sortSpecs);
        m_sortSpecs.reset();
        return specs;
    }

    void AEQueryScope::ClearParseTreeLinks()
    {
        m_ptSortSpecList = nullptr;
        m_currentJoin = nullptr;
        m_withClause = nullptr;
    }
}
