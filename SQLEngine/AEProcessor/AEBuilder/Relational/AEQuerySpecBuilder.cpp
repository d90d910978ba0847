#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprComposer.h"
#include "SQLEngine/AEProcessor/AEOptimizer/AETreeManipulator.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEAggregate.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDistinct.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEDummyTable.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/DSIExt/DSIExtRandomIdentifier.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/DSIExtSqlDataEngine.h"
#include "SQLEngine/DSIExt/SESqlErrorException.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* QUERY_SPEC_UNIT = "AEQuerySpecBuilder.cpp";

        /// The query-specification children: set quantifier, select limit, select list, FROM,
        /// WHERE, GROUP BY, HAVING.
        enum : std::uint32_t
        {
            QS_QUANTIFIER = 0,
            QS_LIMIT = 1,
            QS_SELECT_LIST = 2,
            QS_FROM = 3,
            QS_WHERE = 4,
            QS_GROUP_BY = 5,
            QS_HAVING = 6,
            QS_CHILD_COUNT = 7
        };

        /// Appends a select column; past 0xFFFE columns the select list is too long.
        void AddSelectColumn(AEValueList& io_list, std::size_t& io_count, AEValueExprPtr in_value)
        {
            if (io_count >= SE_MAX_COLUMN_NUMBER)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_MAX_COLUMNS_IN_SELECT_EXCEEDED));
            }
            io_list.AddValue(std::move(in_value));
            ++io_count;
        }
    }

    AEScopeLinksGuard::~AEScopeLinksGuard()
    {
        m_scope.ClearParseTreeLinks();
    }

    AERelationalExprPtr AEQuerySpecBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if ((PS_NT_SELECT_STATEMENT != in_node.GetNonTerminalType()) || (QS_CHILD_COUNT != in_node.GetChildCount()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        for (std::uint32_t later : {QS_LIMIT, QS_WHERE, QS_GROUP_BY, QS_HAVING})
        {
            if (!IsNull(in_node.GetChild(later)))
            {
                // TOP/LIMIT, WHERE, GROUP BY and HAVING come with their builders.
                PS_THROW_INVALID_OPR("AEQuerySpecBuilder", QUERY_SPEC_UNIT);
            }
        }
        in_scope->SetCurrentClause(AE_QS_FROM);
        // A SELECT without FROM reads one row of no columns.
        AERelationalExprPtr source = IsNull(in_node.GetChild(QS_FROM))
                                         ? std::make_unique<AEDummyTable>()
                                         : AETableRefListBuilder::Build(*in_node.GetChild(QS_FROM), in_scope);
        in_scope->SetHasDistinct(IsDistinct(*in_node.GetChild(QS_QUANTIFIER)));
        std::unique_ptr<AEValueList> list = ProcessSelectList(*in_node.GetChild(QS_SELECT_LIST), in_scope);
        AERelationalExprPtr result = BuildProjection(std::move(source), std::move(list), in_scope);
        if (in_scope->HasDistinct())
        {
            result = std::make_unique<AEDistinct>(std::move(result));
        }
        in_scope->SetCurrentClause(AE_QS_NONE);
        return result;
    }

    bool AEQuerySpecBuilder::IsDistinct(const PSParseNode& in_quantifier)
    {
        if (IsNull(&in_quantifier))
        {
            return false;
        }
        if (PS_DT_FLAG != in_quantifier.GetDataType())
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        switch (in_quantifier.GetFlagValue())
        {
            case PS_FLAG_DISTINCT:
                return true;
            case PS_FLAG_ALL:
                return false;
            default:
                PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
    }

    std::unique_ptr<AEValueList> AEQuerySpecBuilder::ProcessSelectList(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if (IsNull(&in_node))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        in_scope->SetCurrentClause(AE_QS_SELECT_LIST);
        std::unique_ptr<AEValueList> list = AESelectListBuilder::Build(in_node, in_scope);
        KELVO_ASSERT(list->GetSize() <= SE_MAX_COLUMN_NUMBER);
        in_scope->SetRestrictedColumnCount(static_cast<std::uint16_t>(list->GetSize()));
        in_scope->SetProjectionNeeded();
        bool aggregates = in_scope->HasAggregation();
        for (std::size_t i = 0; (i < list->GetSize()) && !aggregates; ++i)
        {
            // An aggregate beside a column of this level in one item is NonGroupingColInSelList.
            AEColumn* column = nullptr;
            aggregates = (1 == AESemantics::DetermineExprType(list->GetElement(i), in_scope, column));
        }
        if (aggregates)
        {
            // The level aggregates: its select list reads the aggregation's output.
            list = AEValueExprComposer::Compose(*list, in_scope);
        }
        return NameUnnamedExpressions(std::move(list), in_scope);
    }

    AERelationalExprPtr AEQuerySpecBuilder::BuildProjection(
        AERelationalExprPtr in_source,
        std::unique_ptr<AEValueList> in_selectList,
        const SharedPtr<AEQueryScope>& in_scope)
    {
        if (in_scope->HasAggregation())
        {
            auto aggregate = std::make_unique<AEAggregate>(
                std::move(in_source), std::make_unique<AEValueList>(), AEGroupingMap(), in_scope->TakeAggrList(), in_scope);
            AETreeManipulator::UpdateProxyColumns(in_selectList.get(), aggregate.get(), in_scope);
            in_source = std::move(aggregate);
        }
        KELVO_ASSERT(in_scope->IsProjectionNeeded());
        return std::make_unique<AEProject>(std::move(in_source), std::move(in_selectList));
    }

    std::unique_ptr<AEValueList> AEQuerySpecBuilder::NameUnnamedExpressions(
        std::unique_ptr<AEValueList> in_selectList,
        const SharedPtr<AEQueryScope>& in_scope)
    {
        auto named = std::make_unique<AEValueList>();
        for (std::size_t i = 0; i < in_selectList->GetSize(); ++i)
        {
            AEValueExprPtr item(in_selectList->GetElement(i));
            if (item->IsUnnamed())
            {
                if (!in_scope->GetGenerateNames())
                {
                    SETHROW_SQL_ERROR(
                        SESqlError(SE_ERR_NO_COL_NAME_SPECIFIED_RELATION_NAME_UNKNOWN),
                        AEMakeTextParams({kelvo_wstring(std::to_string(i + 1))}));
                }
                item = AEValueExprPtr(new AERename(std::move(item), in_scope->GenerateExprName()));
            }
            named->AddValue(std::move(item));
        }
        return named;
    }

    std::unique_ptr<AEValueList> AESelectListBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if ((PS_NT_SELECT_LIST != in_node.GetNonTerminalType()) || (0 == in_node.GetChildCount()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        auto list = std::make_unique<AEValueList>();
        std::size_t count = 0;
        for (std::uint32_t i = 0; i < in_node.GetChildCount(); ++i)
        {
            BuildSelListItem(in_node.GetChild(i), in_scope, *list, count);
        }
        return list;
    }

    void AESelectListBuilder::BuildSelListItem(
        PSParseNode* in_item,
        const SharedPtr<AEQueryScope>& in_scope,
        AEValueList& io_list,
        std::size_t& io_count)
    {
        KELVO_ASSERT(in_item);
        switch (in_item->GetNonTerminalType())
        {
            case PS_NT_COLUMN_REFERENCE:
                BuildStarColumns(*in_item, in_scope, io_list, io_count);
                return;
            case PS_NT_DERIVED_COLUMN:
                AddSelectColumn(io_list, io_count, BuildDerivedColumn(*in_item, in_scope));
                return;
            default:
                PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
    }

    AEValueExprPtr AESelectListBuilder::BuildDerivedColumn(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if (2 != in_node.GetChildCount())
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        AEValueExprPtr value = AEValueExprBuilder(in_scope).Build(in_node.GetChild(0));
        kelvo_wstring alias;
        GetIdentifier(in_node.GetChild(1), alias);
        if (0 < alias.GetLength())
        {
            // The alias renames the expression without touching it: a column keeps the name
            // its table gives it wherever else it is referred to.
            value = AEValueExprPtr(new AERename(std::move(value), alias));
        }
        return value;
    }

    void AESelectListBuilder::BuildStarColumns(
        const PSParseNode& in_node,
        const SharedPtr<AEQueryScope>& in_scope,
        AEValueList& io_list,
        std::size_t& io_count)
    {
        // A star: every column of the named table, or of all tables in FROM order.
        if ((4 != in_node.GetChildCount()) || (PS_DT_FLAG != in_node.GetChild(3)->GetDataType()) ||
            (PS_FLAG_STAR != in_node.GetChild(3)->GetFlagValue()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        AEQColumnName qualifier = AEColumnBuilder::GetQualifier(in_node);
        const bool qualified = !IsNull(in_node.GetChild(2));
        if (!qualified && (!IsNull(in_node.GetChild(0)) || !IsNull(in_node.GetChild(1))))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        if (qualified && ((0 < qualifier.m_catalog.GetLength()) || (0 < qualifier.m_schema.GetLength())))
        {
            // Fitted to the connection as table names are.
            AEUtils::AdjustCatalogAndSchema(in_scope->GetDataEngineContext(), qualifier.m_catalog, qualifier.m_schema, true);
        }
        AEColumnIterator columns = qualified ? in_scope->GetColumns(qualifier) : in_scope->GetAllColumns();
        while (columns.HasMore())
        {
            AEColumnInfo info = columns.Next();
            info.SetQueryScope(in_scope);
            AddSelectColumn(io_list, io_count, AEValueExprPtr(new AEColumn(info)));
        }
    }

    AERelationalExprPtr AETableRefListBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if ((PS_NT_TABLE_REFERENCE_LIST != in_node.GetNonTerminalType()) || (0 == in_node.GetChildCount()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        AERelationalExprPtr result;
        for (std::uint32_t i = 0; i < in_node.GetChildCount(); ++i)
        {
            const PSParseNode* reference = in_node.GetChild(i);
            KELVO_ASSERT(reference);
            if (PS_NT_TABLE_REFERENCE != reference->GetNonTerminalType())
            {
                // Joins and PIVOT come with their builders.
                PS_THROW_INVALID_OPR("AETableRefListBuilder", QUERY_SPEC_UNIT);
            }
            if ((3 != reference->GetChildCount()) || (nullptr == reference->GetChild(0)))
            {
                PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
            }
            if (!IsNull(reference->GetChild(2)))
            {
                // Derived column lists come with the renaming of named relations.
                PS_THROW_INVALID_OPR("AETableRefListBuilder", QUERY_SPEC_UNIT);
            }
            kelvo_wstring correlation;
            GetIdentifier(reference->GetChild(1), correlation);
            AERelationalExprPtr table;
            if (PS_NT_TABLE_NAME == reference->GetChild(0)->GetNonTerminalType())
            {
                table = AETableNameBuilder::Build(*reference->GetChild(0), in_scope);
                if (0 < correlation.GetLength())
                {
                    static_cast<AETable*>(table.get())->SetCorrelationName(correlation);
                }
            }
            else
            {
                table = BuildDerivedTable(*reference->GetChild(0), correlation, in_scope);
            }
            in_scope->AddTable(static_cast<AENamedRelationalExpr*>(table.get()));
            result = result ? std::make_unique<AECrossJoin>(std::move(result), std::move(table)) : std::move(table);
        }
        return result;
    }

    AERelationalExprPtr AETableRefListBuilder::BuildDerivedTable(
        const PSParseNode& in_query,
        const kelvo_wstring& in_correlation,
        const SharedPtr<AEQueryScope>& in_scope)
    {
        const std::int32_t kind = in_query.GetNonTerminalType();
        if (PS_NT_SORTED_SELECT_STATEMENT == kind)
        {
            // Rows of a derived table have no order: sorting one only means something when a
            // TOP or LIMIT keeps the first rows.
            const PSParseNode* select = in_query.GetChild(0);
            if ((2 != in_query.GetChildCount()) || (nullptr == select) ||
                (PS_NT_SELECT_STATEMENT != select->GetNonTerminalType()) || (QS_CHILD_COUNT != select->GetChildCount()))
            {
                PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
            }
            if (IsNull(select->GetChild(QS_LIMIT)))
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_ORDER_BY_IN_SUBQUERY_WITHOUT_TOP));
            }
            // The first-rows sort comes with the ORDER BY builder.
            PS_THROW_INVALID_OPR("AETableRefListBuilder", QUERY_SPEC_UNIT);
        }
        if (PS_NT_SELECT_STATEMENT != kind)
        {
            // Set operations, VALUES and WITH as derived tables come with their builders.
            PS_THROW_INVALID_OPR("AETableRefListBuilder", QUERY_SPEC_UNIT);
        }
        const SharedPtr<AEQueryScope> child(new AEQueryScope(in_scope));
        AEScopeLinksGuard clearLinks(*child);
        AERelationalExprPtr query = AEQuerySpecBuilder::Build(in_query, child);
        const kelvo_wstring name = (0 < in_correlation.GetLength()) ? in_correlation : GenerateRandomIdentifier();
        return std::make_unique<AESubQuery>(
            std::move(query), name, child->HasOuterReference(), in_scope->GetCurrentClause());
    }

    AERelationalExprPtr AETableNameBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if ((PS_NT_TABLE_NAME != in_node.GetNonTerminalType()) || (2 != in_node.GetChildCount()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        kelvo_wstring catalog;
        kelvo_wstring schema;
        kelvo_wstring name;
        const PSParseNode* qualifiers = in_node.GetChild(0);
        if (!IsNull(qualifiers))
        {
            if (2 != qualifiers->GetChildCount())
            {
                PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
            }
            GetIdentifier(qualifiers->GetChild(0), catalog);
            GetIdentifier(qualifiers->GetChild(1), schema);
        }
        GetIdentifier(in_node.GetChild(1), name);
        DSIExtSqlDataEngine* engine = in_scope->GetDataEngine();
        KELVO_ASSERT(engine);
        AEUtils::AdjustCatalogAndSchema(in_scope->GetDataEngineContext(), catalog, schema, true);
        const SharedPtr<DSIExtResultSet> table = engine->OpenTable(catalog, schema, name, in_scope->GetTableOpenType());
        if (table.IsNull())
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_TABLE_OR_VIEW_NOT_FOUND), AEMakeTextParams({name}));
        }
        auto result = std::make_unique<AETable>(table);
        result->SetCorrelationName(name);
        return result;
    }
}
