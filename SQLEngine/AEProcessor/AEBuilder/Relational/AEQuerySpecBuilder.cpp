#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEBuilderUtilities.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AERelationalExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AESortSpecListBuilder.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETop.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECommonTableExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AECrossJoin.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProject.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETable.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/DSIExt/DSIExtRandomIdentifier.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtSqlDataEngine.h"
#include "SQLEngine/DSIExt/SESqlErrorException.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "DSI/DSIConnProperties.h"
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
            if (io_count >= 0xFFFE)
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_MAX_COLUMNS_IN_SELECT_EXCEEDED));
            }
            io_list.AddValue(std::move(in_value));
            ++io_count;
        }
    }

    AEWithClause::CTERef ResolveCommonTableExpression(
        const AEQueryScope& in_scope,
        const kelvo_wstring& in_name,
        bool in_caseSensitive)
    {
        // The nearest WITH clause that has the name wins; the clauses are attached to their
        // scopes only while their definitions and body are built.
        for (const AEQueryScope* scope = &in_scope; nullptr != scope; scope = scope->GetParent().Get())
        {
            if (nullptr != scope->GetWithClause())
            {
                const AEWithClause::CTERef found =
                    scope->GetWithClause()->ResolveCommonTableExpression(in_name, in_caseSensitive);
                if (found.m_isFound)
                {
                    return found;
                }
            }
        }
        return AEWithClause::CTERef{};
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
        for (std::uint32_t later : {QS_QUANTIFIER, QS_WHERE, QS_GROUP_BY, QS_HAVING})
        {
            if (!IsNull(in_node.GetChild(later)))
            {
                // DISTINCT, WHERE, GROUP BY and HAVING come with their builders.
                PS_THROW_INVALID_OPR("AEQuerySpecBuilder", QUERY_SPEC_UNIT);
            }
        }
        if (IsNull(in_node.GetChild(QS_FROM)))
        {
            // A SELECT without FROM reads from a one-row table, built later.
            PS_THROW_INVALID_OPR("AEQuerySpecBuilder", QUERY_SPEC_UNIT);
        }
        in_scope->SetCurrentClause(AE_QS_FROM);
        AERelationalExprPtr source = AETableRefListBuilder::Build(*in_node.GetChild(QS_FROM), in_scope);
        in_scope->SetCurrentClause(AE_QS_SELECT_LIST);
        std::unique_ptr<AEValueList> list = AESelectListBuilder::Build(*in_node.GetChild(QS_SELECT_LIST), in_scope);
        in_scope->SetRestrictedColumnCount(list->GetColumnCount());
        if (nullptr != in_scope->GetPtSortSpecList())
        {
            const PSParseNode* quantifier = in_node.GetChild(QS_QUANTIFIER);
            const bool isDistinct = !IsNull(quantifier) && (PS_DT_FLAG == quantifier->GetDataType()) &&
                                    (PS_FLAG_DISTINCT == quantifier->GetFlagValue());
            ProcessOrderBy(*in_scope->GetPtSortSpecList(), *list, in_scope, isDistinct);
        }
        in_scope->SetCurrentClause(AE_QS_NONE);
        AERelationalExprPtr result = std::make_unique<AEProject>(std::move(source), std::move(list));
        if (!IsNull(in_node.GetChild(QS_LIMIT)))
        {
            result = ProcessSelectLimit(*in_node.GetChild(QS_LIMIT), std::move(result), in_scope);
        }
        return result;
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
            PSParseNode* item = in_node.GetChild(i);
            KELVO_ASSERT(item);
            if (PS_NT_COLUMN_REFERENCE == item->GetNonTerminalType())
            {
                // A star: every column of the named table, or of all tables in FROM order.
                if ((4 != item->GetChildCount()) || (PS_DT_FLAG != item->GetChild(3)->GetDataType()))
                {
                    PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
                }
                AEQColumnName qualifier = AEColumnBuilder::GetQualifier(*item);
                AEColumnIterator columns = (0 == qualifier.m_table.GetLength()) ? in_scope->GetAllColumns()
                                                                                  : in_scope->GetColumns(qualifier);
                while (columns.HasMore())
                {
                    AEColumnInfo info = columns.Next();
                    info.SetQueryScope(in_scope);
                    AddSelectColumn(*list, count, AEValueExprPtr(new AEColumn(info)));
                }
                continue;
            }
            if ((PS_NT_DERIVED_COLUMN != item->GetNonTerminalType()) || (2 != item->GetChildCount()))
            {
                PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
            }
            AEValueExprPtr value = AEValueExprBuilder(in_scope).Build(item->GetChild(0));
            kelvo_wstring alias;
            GetIdentifier(item->GetChild(1), alias);
            if (0 < alias.GetLength())
            {
                // The alias renames the expression without touching it: a column keeps the
                // name its table gives it wherever else it is referred to.
                value = AEValueExprPtr(new AERename(std::move(value), alias));
            }
            else if (value->IsUnnamed() && in_scope->GetGenerateNames())
            {
                value->SetName(in_scope->GenerateExprName());
            }
            AddSelectColumn(*list, count, std::move(value));
        }
        return list;
    }

    std::vector<kelvo_wstring> GetRenamedColumnNames(const PSParseNode* in_node)
    {
        if ((nullptr == in_node) || IsNull(in_node))
        {
            PS_THROW_INVALID_ARG(QUERY_SPEC_UNIT);
        }
        if ((PS_DT_PARENT != in_node->GetDataType()) || (PS_NT_COLUMN_NAME_LIST != in_node->GetNonTerminalType()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        std::vector<kelvo_wstring> names;
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            const PSParseNode* name = in_node->GetChild(i);
            if ((nullptr == name) || (PS_DT_IDENTIFIER != name->GetDataType()))
            {
                PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
            }
            names.emplace_back();
            GetIdentifier(name, names.back());
        }
        return names;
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
            AERelationalExprPtr table = AETableRefBuilder::Build(*reference, in_scope);
            result = result ? std::make_unique<AECrossJoin>(std::move(result), std::move(table)) : std::move(table);
        }
        return result;
    }

    AERelationalExprPtr AETableRefBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if (PS_NT_TABLE_REFERENCE != in_node.GetNonTerminalType())
        {
            // Joins and PIVOT come with their builders.
            PS_THROW_INVALID_OPR("AETableRefBuilder", QUERY_SPEC_UNIT);
        }
        if ((3 != in_node.GetChildCount()) || (nullptr == in_node.GetChild(0)) || (nullptr == in_node.GetChild(1)) ||
            (nullptr == in_node.GetChild(2)))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        const PSParseNode* correlation = in_node.GetChild(1);
        const bool hasCorrelation = !IsNull(correlation);
        if (!hasCorrelation && !IsNull(in_node.GetChild(2)))
        {
            // A column list renames the columns of a correlation name.
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        AERelationalExprPtr table;
        if (PS_NT_TABLE_NAME == in_node.GetChild(0)->GetNonTerminalType())
        {
            table = AETableNameBuilder::Build(*in_node.GetChild(0), in_scope);
        }
        else
        {
            AERelationalExprBuilder builder(in_scope, true);
            AERelationalExprPtr query = builder.Build(in_node.GetChild(0));
            kelvo_wstring name;
            GetIdentifier(correlation, name);
            if (0 == name.GetLength())
            {
                name = GenerateRandomIdentifier();
            }
            table = std::make_unique<AESubQuery>(std::move(query), name, builder.HasOuterReference(), in_scope->GetCurrentClause());
        }
        auto& named = static_cast<AENamedRelationalExpr&>(*table);
        if (hasCorrelation)
        {
            if (!IsNull(in_node.GetChild(2)))
            {
                named.OverrideColumnNames(GetRenamedColumnNames(in_node.GetChild(2)));
            }
            AddCorrName(named, *correlation, *in_scope);
        }
        else
        {
            in_scope->AddTable(&named);
        }
        return table;
    }

    void AETableRefBuilder::AddCorrName(AENamedRelationalExpr& io_table, const PSParseNode& in_identifier, AEQueryScope& io_scope)
    {
        kelvo_wstring name;
        GetIdentifier(&in_identifier, name);
        io_table.SetCorrelationName(name);
        io_scope.AddTable(&io_table);
    }

    bool IsQualifiedTableReference(const PSParseNode& in_node)
    {
        if ((PS_NT_TABLE_NAME != in_node.GetNonTerminalType()) || (2 != in_node.GetChildCount()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        const PSParseNode* qualifiers = in_node.GetChild(0);
        KELVO_ASSERT(qualifiers);
        if (IsNull(qualifiers))
        {
            return false;
        }
        if ((PS_NT_SCHEMA_NAME != qualifiers->GetNonTerminalType()) || (2 != qualifiers->GetChildCount()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        return !IsNull(qualifiers->GetChild(0)) || !IsNull(qualifiers->GetChild(1));
    }

    namespace
    {
        /// The catalog and schema a table name is written with (empty when not).
        void GetWrittenQualifiers(const PSParseNode& in_node, kelvo_wstring& out_catalog, kelvo_wstring& out_schema)
        {
            if (IsQualifiedTableReference(in_node))
            {
                GetIdentifier(in_node.GetChild(0)->GetChild(0), out_catalog);
                GetIdentifier(in_node.GetChild(0)->GetChild(1), out_schema);
            }
        }

        /// The name as written, for the not-found error: catalog, schema and table with the
        /// connection's separator when qualified, the table alone otherwise.
        kelvo_wstring WrittenTableName(const PSParseNode& in_node, const AEQueryScope& in_scope)
        {
            kelvo_wstring table;
            GetIdentifier(in_node.GetChild(1), table);
            if (!IsQualifiedTableReference(in_node))
            {
                return table;
            }
            kelvo_wstring catalog;
            kelvo_wstring schema;
            GetWrittenQualifiers(in_node, catalog, schema);
            kelvo_wstring separator(u".");
            DSIExtDataEngineContext* context = in_scope.GetDataEngineContext();
            const Support::AttributeData* property =
                (nullptr == context) ? nullptr : context->GetConnectionProperty(DSI::DSI_CONN_CATALOG_NAME_SEPARATOR);
            if (nullptr != property)
            {
                separator = property->GetWStringValue();
            }
            return catalog + separator + schema + separator + table;
        }
    }

    SharedPtr<DSIExtResultSet> OpenDsiiTable(const PSParseNode& in_node, const AEQueryScope& in_scope, DSIExtDataEngineContext* in_context)
    {
        if (2 != in_node.GetChildCount())
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        kelvo_wstring catalog;
        kelvo_wstring schema;
        kelvo_wstring name;
        GetWrittenQualifiers(in_node, catalog, schema);
        // The table name goes to the data source exactly as written.
        GetIdentifier(in_node.GetChild(1), name);
        AEUtils::AdjustCatalogAndSchema(in_context, catalog, schema, true);
        DSIExtSqlDataEngine* engine = in_scope.GetDataEngine();
        KELVO_ASSERT(engine);
        return engine->OpenTable(catalog, schema, name, in_scope.GetTableOpenType());
    }

    AERelationalExprPtr AETableNameBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if ((PS_NT_TABLE_NAME != in_node.GetNonTerminalType()) || (2 != in_node.GetChildCount()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        kelvo_wstring name;
        GetIdentifier(in_node.GetChild(1), name);
        if (!IsQualifiedTableReference(in_node))
        {
            // An unqualified name may name a WITH definition of this query or an enclosing one.
            const bool caseSensitive = in_node.GetChild(1)->IsQuoted() ? in_scope->IsQuotedIdentifierCaseSensitive()
                                                                       : in_scope->IsIdentifierCaseSensitive();
            const AEWithClause::CTERef found = ResolveCommonTableExpression(*in_scope, name, caseSensitive);
            if (found.m_isFound)
            {
                if (TABLE_OPEN_READ_ONLY != in_scope->GetTableOpenType())
                {
                    // A WITH definition is no table a statement can change.
                    SETHROW_SQL_ERROR(SESqlError(SE_ERR_DML_ON_CTE_NOT_SUPP));
                }
                auto reference = std::make_unique<AECommonTableExpr>(found);
                reference->SetCorrelationName(name);
                return reference;
            }
        }
        const SharedPtr<DSIExtResultSet> table = OpenDsiiTable(in_node, *in_scope, in_scope->GetDataEngineContext());
        if (table.IsNull())
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_TABLE_OR_VIEW_NOT_FOUND), AEMakeTextParams({WrittenTableName(in_node, *in_scope)}));
        }
        auto result = std::make_unique<AETable>(table);
        result->SetCorrelationName(name);
        return result;
    }

    void AEQuerySpecBuilder::ProcessOrderBy(
        PSParseNode& in_sortSpecList,
        AEValueList& io_selectList,
        const SharedPtr<AEQueryScope>& in_scope,
        bool in_isDistinct)
    {
        if ((PS_DT_PARENT != in_sortSpecList.GetDataType()) || (PS_NT_SORT_SPECIFICATION_LIST != in_sortSpecList.GetNonTerminalType()))
        {
            PS_THROW_INVALID_PT(QUERY_SPEC_UNIT);
        }
        in_scope->SetCurrentClause(AE_QS_ORDER_BY);
        AESortSpecListBuilder builder(in_scope, io_selectList);
        const SharedPtr<AEValueList> keys = builder.Build(&in_sortSpecList);
        std::vector<AESortSpec> specs = builder.TakeSortSpecs();
        KELVO_ASSERT(specs.size() == keys->GetSize());
        for (std::size_t i = 0; i < specs.size(); ++i)
        {
            if (SE_INVALID_COLUMN_NUMBER == specs[i].m_columnNumber)
            {
                specs[i].m_columnNumber = ResolveSortSpec(AEValueExprPtr(keys->GetElement(i)), io_selectList, in_scope, in_isDistinct);
            }
        }
        in_scope->SetSortSpec(std::move(specs));
    }

    std::uint16_t AEQuerySpecBuilder::ResolveSortSpec(
        const AEValueExprPtr& in_sortExpr,
        AEValueList& io_selectList,
        const SharedPtr<AEQueryScope>& in_scope,
        bool in_isDistinct)
    {
        for (std::size_t i = 0; i < io_selectList.GetSize(); ++i)
        {
            AEValueExpr* entry = io_selectList.GetElement(i);
            // A renamed entry is the expression it renames.
            AEValueExpr* renamed = (AE_NT_VX_RENAME == entry->GetNodeType()) ? entry->GetAsUnaryValueExpr()->GetOperand() : nullptr;
            if (entry->IsEquivalent(in_sortExpr.Get()) || ((nullptr != renamed) && renamed->IsEquivalent(in_sortExpr.Get())))
            {
                return static_cast<std::uint16_t>(i);
            }
        }
        if (in_isDistinct)
        {
            // A hidden key would take part in telling rows apart.
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_ORDER_BY_EXPR_NOT_IN_SEL_DIST));
        }
        if (in_scope->IsSetOperationOrderBy())
        {
            // The set operation's rows have only the select-list columns.
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_ORDER_BY_EXPR_NOT_IN_SEL_LIST));
        }
        // Sorted on without being shown: a hidden column behind the restricted count.
        std::size_t count = io_selectList.GetSize();
        AddSelectColumn(io_selectList, count, in_sortExpr);
        return static_cast<std::uint16_t>(count - 1);
    }

    AERelationalExprPtr AEQuerySpecBuilder::ProcessSelectLimit(
        const PSParseNode& in_selLimitNode,
        AERelationalExprPtr in_relExpr,
        const SharedPtr<AEQueryScope>& in_scope)
    {
        if (in_scope->HasOrderBy() && !in_scope->IsSetOperationOrderBy())
        {
            // The sort above keeps the first rows of the sorted result.
            return in_relExpr;
        }
        AESelectLimitValues values = BuildSelectLimitValues(in_selLimitNode, in_scope);
        if (values.m_skip.IsNull())
        {
            return std::make_unique<AETop>(std::move(in_relExpr), values.m_rowCount, values.m_isPercent);
        }
        return std::make_unique<AETop>(std::move(in_relExpr), values.m_skip, values.m_rowCount);
    }
}
