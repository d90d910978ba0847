#include "DataEngine/SQLizer/TolvaSQLizer.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <sqlext.h>
#include <unicode/unistr.h>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/IColumn.h"
#include "DSI/IParameterSet.h"
#include "DSI/IParameterSetIter.h"
#include "DSI/IParameterSource.h"
#include "DataEngine/SQLizer/TolvaAETreeAnalyzer.h"
#include "DataEngine/SQLizer/TolvaDialectForms.h"
#include "DataEngine/SQLizer/TolvaInsertValuesWriter.h"
#include "DataEngine/SQLizer/TolvaSQLizerDetail.h"
#include "DataEngine/SQLizer/TolvaPlainName.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DataEngine/TolvaServerScalarFunction.h"
#include "DataEngine/TolvaTable.h"
#include "DataEngine/TolvaTableColumnsStore.h"
#include "SQLEngine/Executor/ETree/Value/ScalarFn/ETScalarFnFactory.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "SQLizer/SQLizerAliasManager.h"
#include "SQLizer/SQLizerNodes.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Utils/TolvaSQLStatementTexts.h"

// TolvaSQLizer: relational expressions (tables and the system environment table, chains, joins,
// TOP/LIMIT), select lists (the literal select, the star of one table) and their aliases.

namespace Kelvo::Tolva
{
    using namespace Kelvo::SQLEngine;
    using SQLizer::AppendText;
    using SQLizer::SQLizerBase;

    using namespace TolvaSQLizerDetail;

    namespace
    {
        /// The names of the system environment table (its table has its schema's name).
        constexpr std::string_view SYS_ENV_CATALOG = "SPARK";
        constexpr std::string_view SYS_ENV_SCHEMA = "spark_system";

        /// Appends " AS " and the alias between backquotes, as AppendIfPlainName does, when the
        /// alias is short (every name the generator gives a literal) and plain: in one append
        /// with no loop; false, with nothing appended, otherwise.
        [[gnu::always_inline]] inline bool AppendIfShortPlainAlias(std::string_view in_alias, std::string& io_text)
        {
            if ((0 == in_alias.size()) || (in_alias.size() > SHORT_PLAIN_NAME))
            {
                return false;
            }
            char clause[4 + SHORT_PLAIN_NAME + 2];
            std::memcpy(clause, " AS ", 4);
            const char* const end = WriteIfShortPlainName(in_alias.data(), in_alias.size(), clause + 4);
            if (nullptr == end)
            {
                return false;
            }
            io_text.append(clause, static_cast<std::size_t>(end - clause));
            return true;
        }

        /// The one non-terminal child of the kind; null when there is none or more than one.
        PSParseNode* OnlyParseChildOfKind(const PSParseNode* in_node, std::int32_t in_kind)
        {
            PSParseNode* found = nullptr;
            const std::uint32_t count = in_node->GetChildCount();
            for (std::uint32_t i = 0; i < count; ++i)
            {
                PSParseNode* child = in_node->GetChild(i);
                if ((nullptr != child) && (PS_DT_PARENT == child->GetDataType()) && (in_kind == child->GetNonTerminalType()))
                {
                    if (nullptr != found)
                    {
                        return nullptr;
                    }
                    found = child;
                }
            }
            return found;
        }
    }

    // Relational expressions.

    void TolvaSQLizer::HandleTable(AETable* in_node, std::string& out_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        // Nearly every table is a plain server table: known by its type's identity (the same
        // record, one comparison) before the search of the class graph a cast makes.
        const SQLEngine::DSIExtResultSet* const baseTable = in_node->GetTable().Get();
        const bool isServerTable = (nullptr != baseTable) && (typeid(*baseTable) == typeid(TolvaTable));
        if (!isServerTable || !WriteTableOfASCIINames(*static_cast<const TolvaTable*>(baseTable), out_text))
        {
            HandleTableApart(in_node, !isServerTable, out_text);
        }
    }

    [[gnu::always_inline]] inline bool TolvaSQLizer::WriteTableOfASCIINames(const TolvaTable& in_table, std::string& out_text)
    {
        const std::string* catalogText = nullptr;
        const std::string* schemaText = nullptr;
        const std::string* tableText = nullptr;
        if (!in_table.GetNamesIfASCII(catalogText, schemaText, tableText))
        {
            return false;
        }
        // ASCII names are the UTF-8 of their wide forms: written from the table's own bytes.
        NoteSysEnvTable(*catalogText, *schemaText, *tableText);
        m_currentSchema = *schemaText;
        WriteBaseTableName(Support::kelvo_wstring(), m_currentSchema, *tableText, out_text);
        return true;
    }

    void TolvaSQLizer::HandleTableApart(AETable* in_node, bool in_mayBeServerTable, std::string& out_text)
    {
        // A table of a class derived from the server table's, or one whose names are not all
        // ASCII: the cast, then the names read as wide texts.
        if (in_mayBeServerTable)
        {
            const auto* const serverTable = dynamic_cast<const TolvaTable*>(in_node->GetTable().Get());
            if ((nullptr != serverTable) && WriteTableOfASCIINames(*serverTable, out_text))
            {
                return;
            }
        }
        Support::kelvo_wstring catalog;
        Support::kelvo_wstring schema;
        Support::kelvo_wstring table;
        GetBaseTableNames(in_node, catalog, schema, table);
        std::string table8 = ToUTF8(table);
        NoteSysEnvTable(ToUTF8(catalog), ToUTF8(schema), table8);
        m_currentSchema = ToUTF8(schema);
        WriteBaseTableName(schema, m_currentSchema, std::move(table8), out_text);
    }

    inline void TolvaSQLizer::NoteSysEnvTable(const std::string& in_catalog, const std::string& in_schema, const std::string& in_table)
    {
        // Names of other lengths are never equal to these, whatever their case: most tables
        // are told apart by their names' lengths alone, with no call made.
        if (!m_isSysEnvTable && (SYS_ENV_CATALOG.size() == in_catalog.size()) && (SYS_ENV_SCHEMA.size() == in_schema.size()) &&
            (SYS_ENV_SCHEMA.size() == in_table.size()))
        {
            NoteSysEnvTableOfItsLengths(in_catalog, in_schema, in_table);
        }
    }

    void TolvaSQLizer::NoteSysEnvTableOfItsLengths(const std::string& in_catalog,
                                                   const std::string& in_schema,
                                                   const std::string& in_table)
    {
        if (Support::EqualsNoCase(in_catalog, std::string(SYS_ENV_CATALOG)) &&
            Support::EqualsNoCase(in_schema, std::string(SYS_ENV_SCHEMA)) && Support::EqualsNoCase(in_table, std::string(SYS_ENV_SCHEMA)))
        {
            // The data engine answers this table itself.
            m_isSysEnvTable = true;
        }
    }

    void TolvaSQLizer::GenerateChainPart(AENode* in_link, SQLizer::SQLizerChainPart in_part, std::string& io_text)
    {
        const AENodeType kind = in_link->GetNodeType();
        // The operator the statement wrote decides, not the operands' types: || joins numbers
        // as text too, and '1' + '2' is the server's addition. The operands are written in
        // place, as they stand: no rewrite looks at their texts.
        if ((AE_NT_VX_ADD == kind) && static_cast<AEAdd*>(in_link)->IsConcatenation())
        {
            AppendText(io_text, CONCAT_PARTS[in_part]);
            return;
        }
        if (SQLizer::SQLIZER_CHAIN_BETWEEN == in_part)
        {
            if (AE_NT_RX_CROSSJOIN == kind)
            {
                AppendText(io_text, " JOIN ");
                return;
            }
            // A UNION whose derived table applies DISTINCT is written UNION ALL; the tree
            // keeps the application's UNION for the next generation.
            if ((AE_NT_RX_UNION == kind) && !static_cast<const AEUnion*>(in_link)->IsAllOptPresent() &&
                TolvaAETreeAnalyzer::IsUnionWrittenWithAll(*static_cast<const AEUnion*>(in_link), GetScopeManager()))
            {
                AppendText(io_text, " UNION ALL ");
                return;
            }
        }
        SQLizerBase::GenerateChainPart(in_link, in_part, io_text);
    }

    bool TolvaSQLizer::IsExpandSyntheticQueryScopeSelectList(AENode* in_relation)
    {
        const AENode* parent = (nullptr == in_relation) ? nullptr : in_relation->GetParent();
        if ((nullptr != parent) && (AE_NT_RX_DISTINCT == parent->GetNodeType()))
        {
            return true;
        }
        return SQLizerBase::IsExpandSyntheticQueryScopeSelectList(in_relation);
    }

    void TolvaSQLizer::GenerateJoinOperator(std::int32_t in_joinType, std::string& out_text)
    {
        if (0 == in_joinType)
        {
            out_text = "JOIN";
            return;
        }
        SQLizerBase::GenerateJoinOperator(in_joinType, out_text);
    }

    void TolvaSQLizer::GenerateSetQuantifier(std::int32_t in_quantifier, std::string& io_text)
    {
        if (SE_SQ_ALL == in_quantifier)
        {
            return;
        }
        SQLizerBase::GenerateSetQuantifier(in_quantifier, io_text);
    }

    void TolvaSQLizer::GenerateTopInternal2(AENode* in_count, AENode* in_operand, bool in_isPercent, std::string& io_text)
    {
        TOLVA_SQLIZER_ENTRANCE();
        if (in_isPercent)
        {
            // LIMIT takes a row count only.
            ThrowDialectError(u"TolvaTopPercentUsed");
        }
        GenerateTopOperand(in_operand, io_text);
        AppendText(io_text, " LIMIT ");
        GenerateTopValue(in_count, io_text);
        // LIMIT skip, count (and OFFSET ... FETCH): the rows skipped must be skipped on the
        // server too, or the first rows come back in their place.
        AENode* skip = nullptr;
        if (AE_NT_RX_TOPNSORT == in_operand->GetNodeType())
        {
            skip = static_cast<AETopNSort*>(in_operand)->GetSkipExpr().Get();
        }
        else if ((nullptr != in_operand->GetParent()) && (AE_NT_RX_TOP == in_operand->GetParent()->GetNodeType()))
        {
            skip = static_cast<AETop*>(in_operand->GetParent())->GetSkipExpr();
        }
        if (nullptr != skip)
        {
            AppendText(io_text, "OFFSET ");
            GenerateTopValue(skip, io_text);
        }
        AppendSpace(io_text);
    }

    void TolvaSQLizer::GenerateTopLevelSelectList(AEProject* in_node, std::string& io_text)
    {
        if (!m_isStarOfOneTable || HasAncestorOfKind(in_node, AE_NT_RX_DISTINCT))
        {
            SQLizerBase::GenerateTopLevelSelectList(in_node, io_text);
            return;
        }
        AppendText(io_text, "* ");
    }

    bool TolvaSQLizer::WriteLiteralSelect(std::string& io_text)
    {
        // The shape: a query over a projection of the one-row table whose items are literals,
        // each maybe renamed. Such a statement opens one level with no relation, and the
        // dialect's analyzer asks for nothing in it: its items are named in their order, and
        // its text is "SELECT ", the items (each literal and its alias) joined by ", ", the
        // space after the list, the exposed columns' (none) and the one after the FROM item
        // (none either, with no join filters).
        // The statement was bound as a query whose first child is a projection of the one-row
        // table (IsSelectWithoutFrom): only the rest of the shape is asked here.
        AENode* const root = m_root;
        if (!m_isShortRoads || (1 != root->GetChildCount()))
        {
            return false;
        }
        AENode* const project = root->GetChild(0);
        if (2 != project->GetChildCount())
        {
            return false;
        }
        AENode* const list = project->GetChild(1);
        if ((nullptr == list) || (AE_NT_VALUELIST != list->GetNodeType()) || (list->GetParent() != project))
        {
            return false;
        }
        const std::uint32_t count = list->GetChildCount();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const AENode* const item = list->GetChild(i);
            const AENode* const literal =
                ((nullptr != item) && (AE_NT_VX_RENAME == item->GetNodeType()) && (0 != item->GetChildCount())) ? item->GetChild(0) : item;
            if ((nullptr == literal) || (AE_NT_VX_LITERAL != literal->GetNodeType()) || (item->GetParent() != list))
            {
                return false;
            }
        }
        // The names as the level's walk gives them; only a rename is named when not every item is.
        m_aliasManager.Reset();
        m_clauses.Reset();
        const bool namesEveryItem = m_options.IsEnabled(SQLizer::SQLIZER_OPT_ALIAS_EVERY_SELECT_ITEM);
        io_text.reserve(m_lastTextLength);
        AppendText(io_text, std::string_view("SELECT "));
        {
            SQLizer::SQLizerClauseGuard clause(m_clauses, SQLizer::SQLIZER_CLAUSE_SELECT_LIST);
            for (std::uint32_t i = 0; i < count; ++i)
            {
                if (0 != i)
                {
                    AppendText(io_text, std::string_view(", "));
                }
                AENode* const item = list->GetChild(i);
                const bool isRename = AE_NT_VX_RENAME == item->GetNodeType();
                // A select list's literal is never written as a BIT keyword (only an insert's
                // value and a SET clause's are): HandleLiteral's other forms, logged as it logs.
                TOLVA_SQLIZER_ENTRANCE_AS("HandleLiteral");
                WriteSelectListLiteral(static_cast<AELiteral*>(isRename ? item->GetChild(0) : item), io_text);
                if (!isRename && !namesEveryItem)
                {
                    continue;
                }
                const std::string_view alias = m_aliasManager.TakeItemAlias(item);
                if (!AppendIfShortPlainAlias(alias, io_text) && !AppendIfPlainName(alias.data(), alias.size(), io_text, " AS "))
                {
                    AppendAliasClauseApart(alias, io_text);
                }
            }
        }
        AppendText(io_text, std::string_view("   "));
        m_lastTextLength = io_text.size();
        return true;
    }

    void TolvaSQLizer::AppendAliasClauseApart(std::string_view in_alias, std::string& io_text)
    {
        AppendAliasClause(std::string(in_alias), io_text);
    }

    bool TolvaSQLizer::IsStarOfOneTable(const PSRootParseNode* in_parseTree)
    {
        if (nullptr == in_parseTree)
        {
            return false;
        }
        try
        {
            const PSParseNode* root = in_parseTree->GetRootNode();
            if ((nullptr == root) || (PS_DT_PARENT != root->GetDataType()) ||
                (PS_NT_SELECT_STATEMENT != root->GetNonTerminalType()))
            {
                return false;
            }
            // The select list first: most statements are answered by it, without their FROM
            // clause looked for.
            const PSParseNode* selectList = OnlyParseChildOfKind(root, PS_NT_SELECT_LIST);
            if ((nullptr == selectList) || (1 != selectList->GetChildCount()))
            {
                return false;
            }
            const PSParseNode* column = OnlyParseChildOfKind(selectList, PS_NT_COLUMN_REFERENCE);
            if (nullptr == column)
            {
                return false;
            }
            const PSParseNode* references = OnlyParseChildOfKind(root, PS_NT_TABLE_REFERENCE_LIST);
            if ((nullptr == references) || (1 != references->GetChildCount()))
            {
                return false;
            }
            bool isStar = false;
            for (std::uint32_t i = 0; i < column->GetChildCount(); ++i)
            {
                const PSParseNode* child = column->GetChild(i);
                isStar = isStar || ((nullptr != child) && (PS_DT_FLAG == child->GetDataType()) && (PS_FLAG_STAR == child->GetFlagValue()));
            }
            const PSParseNode* reference = OnlyParseChildOfKind(references, PS_NT_TABLE_REFERENCE);
            return isStar && (nullptr != reference) && (nullptr != OnlyParseChildOfKind(reference, PS_NT_TABLE_NAME));
        }
        catch (...)
        {
            // Any doubt keeps the generic select list, which is always right.
            return false;
        }
    }
}
