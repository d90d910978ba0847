#include "SQLizer/SQLizerBase.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLizer/SQLizerAETreeAnalyzer.h"
#include "SQLizer/SQLizerAETreeVisitor.h"
#include "SQLizer/SQLizerAliasManager.h"
#include "SQLizer/SQLizerNodes.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "Support/KelvoStringUtils.h"
#include "Support/KelvoTextEscapes.h"
#include "Support/ShortStack.h"
#include "Support/ThreadKept.h"
#include "Support/TypedDataWrapper/AsciiWidening.h"

#include <unicode/unistr.h>

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;

    namespace
    {
        constexpr const char* SQLIZER_BASE_UNIT = "SQLizer/SQLizerBase";
        constexpr char IDENTIFIER_QUOTE = '"';

        constexpr std::string_view COMPARISON_OPERATORS[] = {"=", "!=", ">", ">=", "<", "<="};

        /// Aggregate function codes to names; an empty entry has no generated form.
        constexpr const char* AGGREGATE_NAMES[] = {"AVG", "COUNT", "", "MAX", "MIN", "", "", "SUM"};

        constexpr std::int32_t FIRST_INTERVAL_KIND = 11;
        constexpr const char* INTERVAL_QUALIFIERS[] = {
            "YEAR",
            "YEAR TO MONTH",
            "MONTH",
            "DAY",
            "DAY TO HOUR",
            "DAY TO MINUTE",
            "DAY TO SECOND",
            "HOUR",
            "HOUR TO MINUTE",
            "HOUR TO SECOND",
            "MINUTE",
            "MINUTE TO SECOND",
            "SECOND",
        };

        /// The date parts EXTRACT takes; anything else is refused rather than written into
        /// the text.
        constexpr const char* EXTRACT_PARTS[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "WEEK", "QUARTER", "DAYOFWEEK"};

        /// A binary literal's text is its hexadecimal digits alone (the statement's 0x gone).
        constexpr std::int32_t BINARY_LITERAL = 1;
        constexpr std::int32_t CHARACTER_LITERAL = 2;
        /// A GUID literal's text is the GUID as a character string.
        constexpr std::int32_t GUID_LITERAL = 7;

        /// A statement without WHERE arrives with the condition TRUE; it writes no WHERE.
        bool HasRealCondition(const AENode* in_condition)
        {
            return (nullptr != in_condition) && (AE_NT_BX_BOOLEAN_TRUE != in_condition->GetNodeType());
        }

        bool HasParentOfKind(const AENode* in_node, AENodeType in_kind)
        {
            return (nullptr != in_node->GetParent()) && (in_kind == in_node->GetParent()->GetNodeType());
        }

        /// The kinds of a query block that write the block's SELECT keyword.
        bool IsTopKind(const AENode* in_node)
        {
            const AENodeType kind = (nullptr == in_node) ? AE_NT_RX_TABLE : in_node->GetNodeType();
            return (AE_NT_RX_TOP == kind) || (AE_NT_RX_TOPNSORT == kind);
        }

        /// The select list that defines a relation's output columns: down unary operators
        /// and the left branch of set operations to the first projection; null when none.
        AEValueList* DefiningSelectList(AENode* in_relation)
        {
            for (AENode* node = in_relation; (nullptr != node) && node->IsRelationalExpr(); node = node->GetChild(0))
            {
                if (AE_NT_RX_PROJECT == node->GetNodeType())
                {
                    return static_cast<AEProject*>(node)->GetProjectionList();
                }
                if (AE_NT_RX_TABLE_CONSTRUCTOR == node->GetNodeType())
                {
                    // A VALUES row: its values define the columns.
                    AENode* row = node->GetChild(0);
                    return (AE_NT_VALUELIST == row->GetNodeType()) ? static_cast<AEValueList*>(row) : nullptr;
                }
                if (0 == node->GetChildCount())
                {
                    break;
                }
            }
            return nullptr;
        }

        bool IsArithmeticKind(AENodeType in_kind)
        {
            return (AE_NT_VX_ADD == in_kind) || (AE_NT_VX_SUBTRACT == in_kind) || (AE_NT_VX_MULTIPLY == in_kind) ||
                   (AE_NT_VX_DIVIDE == in_kind);
        }

        bool IsSetOperationKind(AENodeType in_kind)
        {
            return (AE_NT_RX_UNION == in_kind) || (AE_NT_RX_EXCEPT == in_kind) || (AE_NT_RX_INTERSECT == in_kind);
        }

        /// The operator between the operands of a chain link other than a join; null for a
        /// join (its operator depends on its type) and for kinds that are no links.
        const char* FixedChainOperator(AENodeType in_kind)
        {
            switch (in_kind)
            {
                case AE_NT_VX_ADD:
                    return "+";
                case AE_NT_VX_SUBTRACT:
                    return "-";
                case AE_NT_VX_MULTIPLY:
                    return "*";
                case AE_NT_VX_DIVIDE:
                    return "/";
                case AE_NT_RX_CROSSJOIN:
                    return "CROSS JOIN";
                case AE_NT_RX_EXCEPT:
                    return "EXCEPT";
                case AE_NT_RX_INTERSECT:
                    return "INTERSECT";
                case AE_NT_RX_UNION:
                    return "UNION";
                default:
                    return nullptr;
            }
        }

        /// A character string escaped and between single quotes, appended to the text.
        void AppendQuotedLiteral(const std::string& in_text, std::string& io_text)
        {
            std::string escaped;
            Support::EscapeString(Support::GetStringLiteralEscapeMap(), in_text, escaped);
            AppendText(io_text, '\'');
            AppendText(io_text, escaped);
            AppendText(io_text, '\'');
        }
    }

    void AppendText(std::string& io_text, std::string_view in_part)
    {
        io_text.append(in_part);
    }

    SQLizerBase::SQLizerBase(
        void* in_opaque,
        AEStatement* in_root,
        std::unique_ptr<SQLizerAETreeAnalyzer> in_analyzer,
        Support::ILogger* in_logger,
        const Tolva::TolvaSettings* in_settings,
        std::string in_catalogName) :
        SQLizerBase(in_opaque,
                    in_root,
                    *(in_analyzer ? in_analyzer : (in_analyzer = std::make_unique<SQLizerAETreeAnalyzer>())),
                    in_logger,
                    in_settings,
                    std::move(in_catalogName))
    {
        // Taken over once the generator is made: a failed making frees it with the argument.
        m_ownedAnalyzer = std::move(in_analyzer);
    }

    SQLizerBase::SQLizerBase(void* in_opaque,
                             AEStatement* in_root,
                             SQLizerAETreeAnalyzer& in_analyzer,
                             Support::ILogger* in_logger,
                             const Tolva::TolvaSettings* in_settings,
                             std::string in_catalogName) :
        m_analyzer(&in_analyzer),
        m_scopeManager(in_root, &m_clauses, m_analyzer),
        m_options(&m_scopeManager),
        m_aliasManager(&m_clauses, &m_scopeManager, &m_options),
        m_visitor(this, &m_scopeManager),
        m_catalogName(std::move(in_catalogName)),
        m_root(in_root),
        m_opaque(in_opaque),
        m_logger(in_logger),
        m_settings(in_settings)
    {
        m_scopeManager.SetAliasManager(&m_aliasManager);
        m_analyzer->SetOptions(&m_options);
        m_analyzer->SetScopeManager(&m_scopeManager);
    }

    SQLizerBase::~SQLizerBase()
    {
        // The room a qualifier took is kept for the thread's next generator (see
        // WriteColumnQualifier), unless the name was very long.
        std::string& text = m_lastQualifier.m_text;
        if ((text.capacity() <= IN_PLACE_CAPACITY) || (text.capacity() > MAX_KEPT_QUALIFIER))
        {
            return;
        }
        std::string* const kept = KeptQualifierText();
        if ((nullptr != kept) && (kept->capacity() < text.capacity()))
        {
            text.clear();
            kept->swap(text);
        }
    }

    bool SQLizerBase::ReleaseStatement()
    {
        // Both tables are emptied whatever the other's answer; the rest is made as new when
        // the generator is bound again.
        const bool isScopeKeepable = m_scopeManager.ReleaseStatement();
        const bool isAliasKeepable = m_aliasManager.ReleaseStatement();
        return isScopeKeepable && isAliasKeepable && (m_lastQualifier.m_text.capacity() <= MAX_KEPT_QUALIFIER);
    }

    void SQLizerBase::RebindStatement(void* in_opaque,
                                      AEStatement* in_root,
                                      Support::ILogger* in_logger,
                                      const Tolva::TolvaSettings* in_settings,
                                      std::string&& in_catalogName)
    {
        m_scopeManager.RebindStatement(in_root);
        m_visitor.Reset();
        m_clauses.Reset();
        m_lastQualifier.m_relation = nullptr;
        m_lastQualifier.m_scope = nullptr;
        m_lastQualifier.m_build = 0;
        m_lastQualifier.m_text.clear();
        TakeTextIfChanged(m_catalogName, std::move(in_catalogName));
        m_root = in_root;
        m_opaque = in_opaque;
        m_logger = in_logger;
        m_settings = in_settings;
        m_qualifyDefaultSchema = true;
        m_lastTextLength = 0;
        m_isShortRoads = true;
    }

    std::string* SQLizerBase::KeptQualifierText()
    {
        return Support::ThreadKept<std::string, WrittenQualifier>::Get();
    }

    void SQLizerBase::Generate(std::string& out_text)
    {
        // Written into a text of its own: a refused statement leaves the caller's text as
        // it was, with no part written.
        std::string text;
        WriteStatement(text);
        out_text = std::move(text);
    }

    void SQLizerBase::WriteStatement(std::string& io_text)
    {
        if (nullptr == m_root)
        {
            PS_THROW_INVALID_ARG(SQLIZER_BASE_UNIT);
        }
        m_aliasManager.Reset();
        m_scopeManager.Reset();
        m_clauses.Reset();
        // A first text gets room by the tree's size (some ten to twenty bytes per node in the statements
        // seen, a name or a value and its punctuation): no step of growth per few nodes. The
        // room stays within the allocator's per-thread cache of freed blocks (requests up to
        // about 1 KiB), where the text of the statement before, freed, is found again at once;
        // a larger request searches the heap and first merges the small blocks freed before
        // it, some thousands of instructions. A longer text grows by doubling, a copy or two
        // against writing it.
        constexpr std::size_t BYTES_PER_NODE = 24;
        constexpr std::size_t MAX_FIRST_ROOM = 1024;
        io_text.reserve((0 != m_lastTextLength) ? m_lastTextLength
                                                : std::min(BYTES_PER_NODE * m_scopeManager.GetNodeCount(), MAX_FIRST_ROOM));
        AppendNode(m_root, io_text);
        m_lastTextLength = io_text.size();
    }

    // Kinds the generic generator writes no text for refuse the whole statement.
#define SQLIZER_REFUSE(in_operation, in_class)                                  \
    void SQLizerBase::in_operation(in_class* in_node, std::string& out_text)     \
    {                                                                           \
        DefaultHandle(reinterpret_cast<AENode*>(in_node), out_text);            \
    }


    SQLIZER_REFUSE(HandleAlterTable, AENode)
    SQLIZER_REFUSE(HandleCreateIndex, AECreateIndex)
    SQLIZER_REFUSE(HandleCreateTable, AECreateTable)
    SQLIZER_REFUSE(HandleCreateView, AENode)
    SQLIZER_REFUSE(HandleDropIndex, AEDropIndex)
    SQLIZER_REFUSE(HandleDropTable, AEDropTable)
    SQLIZER_REFUSE(HandleDropView, AENode)
    SQLIZER_REFUSE(HandleGrant, AENode)
    SQLIZER_REFUSE(HandleInsert, AEInsert)
    SQLIZER_REFUSE(HandleInsertDefaults, AEInsertDefaults)
    SQLIZER_REFUSE(HandleProcedure, AEProcedure)
    SQLIZER_REFUSE(HandleRevoke, AENode)
    SQLIZER_REFUSE(HandleSetCatalog, AENode)
    SQLIZER_REFUSE(HandleSetSchema, AENode)
    SQLIZER_REFUSE(HandleDefault, AEDefault)
    SQLIZER_REFUSE(HandleProcedureCall, AEProcedureCall)
#undef SQLIZER_REFUSE

    // Value expressions.

    void SQLizerBase::GenerateBinaryOperation(AENode* in_left, AENode* in_right, std::string_view in_operator, std::string& out_text)
    {
        AppendOperand(in_left, out_text);
        AppendText(out_text, ' ');
        AppendText(out_text, in_operator);
        AppendText(out_text, ' ');
        AppendOperand(in_right, out_text);
    }

    void SQLizerBase::GenerateUnaryOperation(AENode* in_operand, const std::string& in_operator, bool in_isPrefix, std::string& out_text)
    {
        if (in_isPrefix)
        {
            AppendText(out_text, in_operator);
            AppendText(out_text, ' ');
            AppendNode(in_operand, out_text);
            return;
        }
        AppendNode(in_operand, out_text);
        AppendText(out_text, ' ');
        AppendText(out_text, in_operator);
    }

    void SQLizerBase::HandleAdd(AEAdd* in_node, std::string& out_text)
    {
        m_visitor.WriteChain(in_node, out_text);
    }

    void SQLizerBase::HandleSubtract(AESubtract* in_node, std::string& out_text)
    {
        m_visitor.WriteChain(in_node, out_text);
    }

    void SQLizerBase::HandleMultiply(AEMultiply* in_node, std::string& out_text)
    {
        m_visitor.WriteChain(in_node, out_text);
    }

    void SQLizerBase::HandleDivide(AEDivide* in_node, std::string& out_text)
    {
        m_visitor.WriteChain(in_node, out_text);
    }

    void SQLizerBase::HandleNegate(AENegate* in_node, std::string& out_text)
    {
        AppendText(out_text, '(');
        GenerateUnaryOperation(in_node->GetChild(0), "-", true, out_text);
        AppendText(out_text, ')');
    }

    void SQLizerBase::HandleColumn(AEColumn* in_node, std::string& out_text)
    {
        AENamedRelationalExpr* relation = in_node->GetNamedRelationalExpr();
        SQLizerQueryScope* current = m_scopeManager.GetCurrentScope();
        if (m_analyzer->IsColumnOfJoinedSyntheticScope(in_node))
        {
            // A column of a join wrapped in a derived table: inside the derived table it is
            // the table's column; above it, the derived table's exported alias.
            const SQLizerQueryScope* relationScope = m_scopeManager.GetScope(relation);
            const bool inside = relationScope == current;
            std::string qualifier;
            if (inside ? m_aliasManager.FindAlias(relation, qualifier)
                       : ((nullptr != current) && m_aliasManager.FindAliasInScopes(relation, current, qualifier)))
            {
                QuoteCorrIdentifier(qualifier);
                AppendText(out_text, qualifier);
                AppendText(out_text, '.');
            }
            else
            {
                AppendText(out_text, ColumnQualifier(relation));
            }
            // Above it, the name the derived table exports the column by: the level just
            // below this one; this level's own alias of a select item is not a column of it.
            const SQLizerQueryScope* exporter = relationScope;
            while ((nullptr != exporter) && (exporter->GetParent() != current))
            {
                exporter = exporter->GetParent();
            }
            const std::string* exported =
                (!inside && (nullptr != exporter)) ? m_aliasManager.FindNameInScopes(in_node, exporter) : nullptr;
            if (nullptr != exported)
            {
                AppendQuotedCorrIdentifier(*exported, out_text);
            }
            else if (AE_NT_RX_SUBQUERY == relation->GetNodeType())
            {
                AppendDefiningExpression(in_node, out_text);
            }
            else
            {
                AppendQuotedColumnName(*in_node, out_text);
            }
            return;
        }
        // A column of a table of this level is written as that table's column: the alias of a
        // select item names it only in ORDER BY, and in the select list it would refer to itself.
        SQLizerQueryScope* const relationScope = (nullptr == relation) ? nullptr : m_scopeManager.GetScope(relation);
        const bool isOwnItem = (SQLIZER_CLAUSE_ORDER_BY != m_clauses.Top()) && (nullptr != relation) && (relationScope == current);
        const std::string* alias = ((nullptr != current) && !isOwnItem) ? m_aliasManager.FindNameInScopes(in_node, current) : nullptr;
        if (nullptr != alias)
        {
            AppendQuotedCorrIdentifier(*alias, out_text);
            return;
        }
        if ((nullptr != relation) && (AE_NT_RX_SUBQUERY == relation->GetNodeType()))
        {
            AppendDefiningExpression(in_node, out_text);
            return;
        }
        const SQLizerClause clause = m_clauses.Top();
        std::string_view qualifier;
        if ((nullptr != relation) && (SQLIZER_CLAUSE_TARGET != clause) && (SQLIZER_CLAUSE_SET_LIST != clause))
        {
            if (relationScope == current)
            {
                qualifier = ColumnQualifier(relation);
            }
            else if (IsEnclosingScope(relationScope, current))
            {
                // A column of an enclosing level (a correlated subquery) keeps its table's
                // name: unqualified, the server could bind it to a table of the inner level.
                const std::string* correlation = relationScope->FindName(relation);
                if (nullptr != correlation)
                {
                    AppendQuotedCorrIdentifier(*correlation, out_text);
                    AppendText(out_text, '.');
                }
                else
                {
                    qualifier = ColumnQualifier(relation);
                }
            }
        }
        if (m_visitor.TakePendingAlias(in_node))
        {
            // A select item's column: its alias goes with its text.
            const std::string* itemAlias = ListedItemAlias(in_node, m_aliasManager.FindOwnValueAliasName(in_node));
            AppendQualifiedColumnItem(qualifier, *in_node, itemAlias, out_text);
            return;
        }
        AppendQualifiedColumnName(qualifier, *in_node, out_text);
    }

    bool SQLizerBase::IsEnclosingScope(const SQLizerQueryScope* in_outer, const SQLizerQueryScope* in_inner)
    {
        if (nullptr == in_outer)
        {
            return false;
        }
        for (const SQLizerQueryScope* scope = (nullptr == in_inner) ? nullptr : in_inner->GetParent(); nullptr != scope;
             scope = scope->GetParent())
        {
            if (scope == in_outer)
            {
                return true;
            }
        }
        return false;
    }

    const std::string& SQLizerBase::WriteColumnQualifier(AENamedRelationalExpr* in_relation)
    {
        const SQLizerQueryScope* scope = m_scopeManager.GetCurrentScope();
        const std::uint64_t build = m_scopeManager.GetBuildNumber();
        WrittenQualifier& last = m_lastQualifier;
        // Written in place: a name refused half way leaves no record of it.
        last.m_relation = nullptr;
        std::string& text = last.m_text;
        if (text.capacity() <= IN_PLACE_CAPACITY)
        {
            // A table's qualifier is mostly longer than a string holds in place: the room of
            // the one the thread's last generator wrote is taken again (a statement that
            // writes no qualifier asks for none).
            if (std::string* const kept = KeptQualifierText())
            {
                text.swap(*kept);
            }
        }
        text.clear();
        const std::string* alias = m_aliasManager.FindAliasName(in_relation);
        if (nullptr != alias)
        {
            AppendQuotedCorrIdentifier(*alias, text);
        }
        else
        {
            Support::kelvo_wstring schema;
            Support::kelvo_wstring table;
            in_relation->GetSchemaName(schema);
            in_relation->GetTableName(table);
            const std::string schemaText = ToUTF8(schema);
            if (!schemaText.empty() && (m_qualifyDefaultSchema || ("default" != schemaText)))
            {
                AppendQuotedIdentifier(schemaText, text);
                text += '.';
            }
            AppendQuotedIdentifier(ToUTF8(table), text);
        }
        text += '.';
        last.m_relation = in_relation;
        last.m_scope = scope;
        last.m_build = build;
        return text;
    }

    void SQLizerBase::AppendDefiningExpression(AEColumn* in_column, std::string& io_text)
    {
        // The column of a derived table is written as the expression that defines it: the
        // select list of the query inside, the first branch of a union.
        AENode* query = in_column->GetNamedRelationalExpr()->GetChild(0);
        while ((nullptr != query) && (AE_NT_RX_UNION == query->GetNodeType()))
        {
            query = query->GetChild(0);
        }
        const AEValueList* list = DefiningSelectList(query);
        const std::uint16_t number = in_column->GetColumnNum();
        if ((nullptr == list) || (number >= list->GetChildCount()))
        {
            DefaultHandle(in_column, io_text);
        }
        AppendNode(const_cast<AENode*>(list->GetChild(number)), io_text);
    }

    void SQLizerBase::HandleLiteral(AELiteral* in_node, std::string& out_text)
    {
        // A short literal (most numbers) is written from its own bytes, without a string made
        // per literal.
        if ((CHARACTER_LITERAL == in_node->GetLiteralType()) || (GUID_LITERAL == in_node->GetLiteralType()))
        {
            std::string text;
            if (!in_node->AppendShortText(text))
            {
                text = ToUTF8(in_node->GetLiteralValue());
            }
            AppendQuotedLiteral(text, out_text);
            return;
        }
        if (BINARY_LITERAL == in_node->GetLiteralType())
        {
            // The digits alone would read as a number or a name: the standard binary form,
            // which the digits (checked by the lexer) cannot break out of.
            AppendText(out_text, "X'");
            if (!in_node->AppendShortText(out_text))
            {
                AppendUTF8(in_node->GetLiteralValue(), out_text);
            }
            AppendText(out_text, '\'');
            return;
        }
        if (!in_node->AppendShortText(out_text))
        {
            AppendUTF8(in_node->GetLiteralValue(), out_text);
        }
    }

    void SQLizerBase::HandleIntervalLiteral(AEIntervalLiteral* in_node, std::string& out_text)
    {
        const std::int32_t kind = in_node->GetIntervalType();
        const std::int32_t index = kind - FIRST_INTERVAL_KIND;
        if ((index < 0) || (index >= static_cast<std::int32_t>(std::size(INTERVAL_QUALIFIERS))))
        {
            PS_THROW_INVALID_OPR("SQLizerBase::HandleIntervalLiteral", SQLIZER_BASE_UNIT);
        }
        AppendText(out_text, "INTERVAL ");
        AppendQuotedLiteral(ToUTF8(in_node->GetLiteralValue()), out_text);
        AppendText(out_text, ' ');
        AppendText(out_text, INTERVAL_QUALIFIERS[index]);
    }

    void SQLizerBase::HandleParameter(AEParameter* /* in_node */, std::string& out_text)
    {
        AppendText(out_text, '?');
    }

    void SQLizerBase::HandleNull(AENull* /* in_node */, std::string& out_text)
    {
        AppendText(out_text, "NULL");
    }

    void SQLizerBase::HandleProxyColumn(AEProxyColumn* in_node, std::string& out_text)
    {
        AENode* proxied = in_node->GetProxiedExpr();
        if (nullptr == proxied)
        {
            DefaultHandle(in_node, out_text);
        }
        AppendNode(proxied, out_text);
    }

    void SQLizerBase::HandleRename(AERename* in_node, std::string& out_text)
    {
        AppendNode(in_node->GetChild(0), out_text);
    }

    void SQLizerBase::HandleBooleanValueExpr(AEBooleanValueExpr* in_node, std::string& out_text)
    {
        AppendNode(in_node->GetChild(0), out_text);
    }

    void SQLizerBase::HandleValueSubQuery(AEValueSubQuery* in_node, std::string& out_text)
    {
        AppendText(out_text, '(');
        AppendNode(in_node->GetChild(0), out_text);
        AppendText(out_text, ") ");
    }

    void SQLizerBase::HandleValueList(AEValueList* in_node, std::string& out_text)
    {
        if ((SQLIZER_CLAUSE_SELECT_LIST == m_clauses.Top()) && HasParentOfKind(in_node, AE_NT_RX_PROJECT))
        {
            WriteSelectItems(in_node, out_text);
            return;
        }
        WriteListOperands(in_node, out_text);
    }

    void SQLizerBase::WriteListOperands(AEValueList* in_list, std::string& io_text)
    {
        const std::uint32_t count = in_list->GetChildCount();
        if (0 == count)
        {
            return;
        }
        // A list of one value (a comparison's side) needs no separator.
        AppendOperand(in_list->GetChild(0), io_text);
        if (1 == count)
        {
            return;
        }
        const bool isWhenList = HasParentOfKind(in_list, AE_NT_VX_SEARCHED_CASE) || HasParentOfKind(in_list, AE_NT_VX_SIMPLE_CASE);
        // The separator's length is known: no length measured per item.
        const std::string_view separator = isWhenList ? std::string_view(" ") : std::string_view(", ");
        for (std::uint32_t i = 1; i < count; ++i)
        {
            AppendText(io_text, separator);
            AppendOperand(in_list->GetChild(i), io_text);
        }
    }

    // Made in line in WriteSelectItems, its one caller: a call per item saved.
    [[gnu::always_inline]] inline bool SQLizerBase::TryWriteOwnColumnItem(AENode* in_item,
                                                                          const AEValueList* in_list,
                                                                          OwnRelation& io_own,
                                                                          ItemRun& io_run,
                                                                          std::string& io_text)
    {
        // What the item's visit and HandleColumn do for it, without the questions whose
        // answers the select list being written gives: the item stands in a select list, so
        // its alias, when it has one, is written with it.
        if ((AE_NT_VX_COLUMN != in_item->GetNodeType()) || (in_item->GetParent() != in_list))
        {
            return false;
        }
        auto* column = static_cast<AEColumn*>(in_item);
        SQLizerQueryScope* current = m_scopeManager.GetCurrentScope();
        AENamedRelationalExpr* relation = column->GetNamedRelationalExpr();
        if ((nullptr == current) || (nullptr == relation))
        {
            return false;
        }
        // The item after the one written last (the first, in a level the list had not
        // written in yet), in the level's own record, answers nearly every item without the
        // manager's look-up.
        const std::vector<AEValueExpr*>& items = current->GetSelectItems().GetNodes();
        const std::size_t next = (current == io_own.m_scope) ? io_own.m_nextItem : 0;
        if ((next < items.size()) && (items[next] == column))
        {
            io_own.m_nextItem = next + 1;
        }
        else if (!m_scopeManager.IsValueSelectItemOfCurrentScope(column))
        {
            return false;
        }
        else
        {
            io_own.m_nextItem = m_scopeManager.GetLastSelectItemPosition() + 1;
        }
        if ((relation != io_own.m_relation) || (current != io_own.m_scope))
        {
            // A relation's level, and its kind, stay as the scopes were built.
            io_own.m_relation = relation;
            io_own.m_scope = current;
            io_own.m_isOwn =
                (m_scopeManager.GetScope(relation) == current) && (AE_NT_RX_SUBQUERY != relation->GetNodeType());
            io_own.m_qualifier = nullptr;
        }
        if (!io_own.m_isOwn)
        {
            return false;
        }
        // The level's names are asked for in the list's order: its guess answers nearly every
        // item without the search.
        const std::string* alias = current->FindGuessedName(column);
        if (nullptr == alias)
        {
            alias = m_aliasManager.FindOwnValueAliasName(column);
        }
        const std::string& qualifier = (nullptr != io_own.m_qualifier) ? *io_own.m_qualifier : ColumnQualifier(relation);
        io_own.m_qualifier = &qualifier;
        if (char* written = WriteQualifiedColumnItem(qualifier, *column, alias, io_run.m_at))
        {
            io_run.m_at = written;
            return true;
        }
        io_run.MoveTo(io_text);
        const SQLizerAETreeVisitor::WrittenBefore before(io_text);
        AppendQualifiedColumnItem(qualifier, *column, alias, io_text);
        before.Check(io_text);
        return true;
    }

    bool SQLizerBase::TryWriteLiteralItem(AENode* in_item, std::string& io_text)
    {
        // A select list without FROM is mostly literals, each renamed by the list's own name:
        // the item's visit and its literal's come to the literal's operation and the item's
        // alias after it (a rename writes its operand, and neither takes the pending alias).
        const AENodeType kind = in_item->GetNodeType();
        AENode* literal = in_item;
        if (AE_NT_VX_RENAME == kind)
        {
            literal = in_item->GetChild(0);
        }
        else if (AE_NT_VX_LITERAL != kind)
        {
            return false;
        }
        if (!m_isShortRoads || (nullptr == literal) || (AE_NT_VX_LITERAL != literal->GetNodeType()) ||
            !m_scopeManager.IsValueSelectItemOfCurrentScope(static_cast<AEValueExpr*>(in_item)))
        {
            return false;
        }
        if ((literal != in_item) &&
            (m_scopeManager.IsValueSelectItemOfCurrentScope(static_cast<AEValueExpr*>(literal)) || m_scopeManager.HasName(literal)))
        {
            // The renamed literal would be visited as an item or a name of its own.
            return false;
        }
        const SQLizerAETreeVisitor::WrittenBefore before(io_text);
        HandleLiteral(static_cast<AELiteral*>(literal), io_text);
        before.Check(io_text);
        AppendColumnAlias(in_item, io_text);
        return true;
    }

    void SQLizerBase::WriteSelectItems(AEValueList* in_list, std::string& io_text)
    {
        // No level the generator invents: no column is one of a joined derived table's.
        const bool hasInventedLevel = m_scopeManager.HasSyntheticScope();
        // The items mostly name one table: whether it is a table of the level is asked once.
        OwnRelation own;
        // The column items and their separators go into the run; whatever else an item is
        // written as goes into the text, after the run before it.
        ItemRun run;
        const std::uint32_t count = in_list->GetChildCount();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            if (run.Room() < 2 + COLUMN_ITEM_ROOM)
            {
                run.MoveTo(io_text);
            }
            if (0 != i)
            {
                // The separator in one store, the run's end moved once.
                std::memcpy(run.m_at, ", ", 2);
                run.m_at += 2;
            }
            // The list's class answers in line (the kind is its own, and derives no further).
            AENode* item = in_list->AEValueList::GetChild(i);
            if (hasInventedLevel || !TryWriteOwnColumnItem(item, in_list, own, run, io_text))
            {
                own.m_qualifier = nullptr;
                run.MoveTo(io_text);
                if (!TryWriteLiteralItem(item, io_text))
                {
                    AppendNode(item, io_text);
                }
            }
        }
        run.MoveTo(io_text);
    }

    void SQLizerBase::GenerateSetQuantifier(std::int32_t in_quantifier, std::string& io_text)
    {
        switch (in_quantifier)
        {
            case SE_SQ_ALL:
                AppendText(io_text, "ALL ");
                return;
            case SE_SQ_DISTINCT:
                AppendText(io_text, "DISTINCT ");
                return;
            default:
                PS_THROW_INVALID_OPR("SQLizerBase::GenerateSetQuantifier", SQLIZER_BASE_UNIT);
        }
    }

    void SQLizerBase::HandleAggrFunction(AEAggrFunction* in_node, std::string& out_text)
    {
        const std::int32_t code = in_node->GetAggrFnId();
        if ((code < 0) || (code >= static_cast<std::int32_t>(std::size(AGGREGATE_NAMES))) || ('\0' == AGGREGATE_NAMES[code][0]))
        {
            PS_THROW_INVALID_OPR("SQLizerBase::HandleAggrFunction", SQLIZER_BASE_UNIT);
        }
        AppendText(out_text, AGGREGATE_NAMES[code]);
        AppendText(out_text, '(');
        GenerateSetQuantifier(in_node->GetSetQuantifier(), out_text);
        AppendNode(in_node->GetChild(0), out_text);
        AppendText(out_text, ')');
    }

    void SQLizerBase::HandleCountStarAggrFunction(AECountStarAggrFunction* /* in_node */, std::string& out_text)
    {
        AppendText(out_text, "COUNT(*)");
    }

    void SQLizerBase::AppendScalarFnName(AEScalarFn* in_node, std::string& io_text)
    {
        AppendUTF8(in_node->GetFunctionName(), io_text);
    }

    void SQLizerBase::AppendArguments(AEValueList* in_arguments, std::string& io_text)
    {
        AppendText(io_text, '(');
        if ((nullptr != in_arguments) && (0 != in_arguments->GetChildCount()))
        {
            AppendOperand(in_arguments, io_text);
        }
        AppendText(io_text, ')');
    }

    void SQLizerBase::HandleScalarFn(AEScalarFn* in_node, std::string& out_text)
    {
        AppendScalarFnName(in_node, out_text);
        AppendArguments(in_node->GetArguments(), out_text);
    }

    void SQLizerBase::HandleCustomScalarFn(AECustomScalarFn* in_node, std::string& out_text)
    {
        AppendUTF8(in_node->GetFunctionName(), out_text);
        AppendArguments(in_node->GetArguments(), out_text);
    }

    void SQLizerBase::GenerateFunctionHook(AEScalarFn* in_node, const char* in_name, std::uint32_t in_arguments, std::string& io_text)
    {
        AEValueList* arguments = in_node->GetArguments();
        if ((nullptr == arguments) || (in_arguments != arguments->GetChildCount()))
        {
            DefaultHandle(in_node, io_text);
        }
        AppendText(io_text, ' ');
        AppendText(io_text, in_name);
        AppendText(io_text, '(');
        for (std::uint32_t i = 0; i < in_arguments; ++i)
        {
            AppendText(io_text, (0 == i) ? "" : ",");
            AppendNode(arguments->GetChild(i), io_text);
        }
        AppendText(io_text, ") ");
    }

    void SQLizerBase::HandleAtan2(AEScalarFn* in_node, std::string& out_text)
    {
        GenerateFunctionHook(in_node, "ATAN2", 2, out_text);
    }

    void SQLizerBase::HandleLeft(AEScalarFn* in_node, std::string& out_text)
    {
        GenerateFunctionHook(in_node, "LEFT", 2, out_text);
    }

    void SQLizerBase::HandleRight(AEScalarFn* in_node, std::string& out_text)
    {
        GenerateFunctionHook(in_node, "RIGHT", 2, out_text);
    }

    void SQLizerBase::HandleChar(AEScalarFn* in_node, std::string& out_text)
    {
        GenerateFunctionHook(in_node, "CHAR", 1, out_text);
    }

    void SQLizerBase::HandleExtract(AEScalarFn* in_node, std::string& out_text)
    {
        AEValueList* arguments = in_node->GetArguments();
        if ((nullptr == arguments) || (2 != arguments->GetChildCount()))
        {
            DefaultHandle(in_node, out_text);
        }
        std::string part;
        AppendNode(arguments->GetChild(0), part);
        std::string name;
        for (const char character : part)
        {
            if ('\'' != character)
            {
                name += static_cast<char>(((character >= 'a') && (character <= 'z')) ? (character - 'a' + 'A') : character);
            }
        }
        // The part is written into the text unquoted: only a known part name may pass.
        bool known = false;
        for (const char* candidate : EXTRACT_PARTS)
        {
            known = known || (name == candidate);
        }
        if (!known)
        {
            PS_THROW_INVALID_OPR("SQLizerBase::HandleExtract", SQLIZER_BASE_UNIT);
        }
        AppendScalarFnName(in_node, out_text);
        AppendText(out_text, '(');
        AppendText(out_text, name);
        AppendText(out_text, " FROM ");
        AppendNode(arguments->GetChild(1), out_text);
        AppendText(out_text, ')');
    }

    void SQLizerBase::GenerateCase(std::string& out_text, AENode* in_whenList, AENode* in_else, AENode* in_operand)
    {
        AppendText(out_text, "CASE ");
        if (nullptr != in_operand)
        {
            AppendNode(in_operand, out_text);
            AppendText(out_text, ' ');
        }
        AppendNode(in_whenList, out_text);
        if (nullptr != in_else)
        {
            AppendText(out_text, " ELSE ");
            AppendNode(in_else, out_text);
        }
        AppendText(out_text, " END");
    }

    void SQLizerBase::GenerateWhenClause(std::string& out_text, AENode* in_clause)
    {
        AppendText(out_text, "WHEN ");
        AppendNode(in_clause->GetChild(0), out_text);
        AppendText(out_text, " THEN ");
        AppendNode(in_clause->GetChild(1), out_text);
    }

    bool SQLizerBase::IsCoalescePattern(AENode* in_whenList, std::vector<std::string>& out_texts)
    {
        out_texts.clear();
        for (std::uint32_t i = 0; i < in_whenList->GetChildCount(); ++i)
        {
            AENode* clause = in_whenList->GetChild(i);
            AENode* condition = clause->GetChild(0);
            if ((AE_NT_BX_NOT != condition->GetNodeType()) || (AE_NT_BX_NULL != condition->GetChild(0)->GetNodeType()))
            {
                return false;
            }
            std::string tested;
            AppendNode(condition->GetChild(0)->GetChild(0), tested);
            std::string result;
            AppendNode(clause->GetChild(1), result);
            if (tested != result)
            {
                return false;
            }
            out_texts.push_back(std::move(result));
        }
        return !out_texts.empty();
    }

    void SQLizerBase::HandleSearchedCase(AESearchedCase* in_node, std::string& out_text)
    {
        AENode* whenList = in_node->GetChild(0);
        AENode* elseExpr = (1 < in_node->GetChildCount()) ? in_node->GetChild(1) : nullptr;
        std::vector<std::string> texts;
        // With an ELSE the CASE form stays: COALESCE would drop the ELSE value.
        if ((nullptr == elseExpr) && IsCoalescePattern(whenList, texts))
        {
            AppendText(out_text, "COALESCE(");
            for (std::size_t i = 0; i < texts.size(); ++i)
            {
                AppendText(out_text, (0 == i) ? "" : ", ");
                AppendText(out_text, texts[i]);
            }
            AppendText(out_text, ')');
            return;
        }
        GenerateCase(out_text, whenList, elseExpr, nullptr);
    }

    void SQLizerBase::HandleSimpleCase(AESimpleCase* in_node, std::string& out_text)
    {
        GenerateCase(out_text, in_node->GetChild(1), (2 < in_node->GetChildCount()) ? in_node->GetChild(2) : nullptr, in_node->GetChild(0));
    }

    void SQLizerBase::HandleSearchedWhenClause(AESearchedWhenClause* in_node, std::string& out_text)
    {
        GenerateWhenClause(out_text, in_node);
    }

    void SQLizerBase::HandleSimpleWhenClause(AESimpleWhenClause* in_node, std::string& out_text)
    {
        GenerateWhenClause(out_text, in_node);
    }

    // Boolean expressions.

    void SQLizerBase::HandleAnd(AEAnd* in_node, std::string& out_text)
    {
        const bool parenthesize = !HasParentOfKind(in_node, AE_NT_BX_AND) && !HasParentOfKind(in_node, AE_NT_BX_OR);
        PrefixNotIfNegated(in_node, out_text);
        AppendText(out_text, parenthesize ? "(" : "");
        GenerateConnectiveChain(in_node, " AND ", out_text);
        AppendText(out_text, parenthesize ? ")" : "");
    }

    void SQLizerBase::HandleOr(AEOr* in_node, std::string& out_text)
    {
        const bool parenthesize = !HasParentOfKind(in_node, AE_NT_BX_OR);
        PrefixNotIfNegated(in_node, out_text);
        AppendText(out_text, parenthesize ? "(" : "");
        GenerateConnectiveChain(in_node, " OR ", out_text);
        AppendText(out_text, parenthesize ? ")" : "");
    }

    void SQLizerBase::GenerateConnectiveChain(AEBinaryBooleanExpr* in_node, std::string_view in_separator, std::string& io_text)
    {
        // A chain of one connective arrives one node per term ("a OR b OR c" left-deep, an
        // AND chain right-deep): its operands are written in tree order from a stack of
        // their own, not a visit per term, so the chain's length costs no stack. The inner
        // connectives would write no more than their operands here (no parentheses under
        // their own kind, no negation, no name or scope of their own).
        // A left-deep chain needs an entry per term; a chain of a few terms stays in the
        // stack's own room.
        Support::ShortStack<AENode*, 16> pending;
        const AENodeType kind = in_node->GetNodeType();
        // An AND's or OR's operands are its class's members, read in line.
        pending.push_back(in_node->GetRightOperand());
        pending.push_back(in_node->GetLeftOperand());
        bool first = true;
        while (!pending.empty())
        {
            AENode* operand = pending.back();
            pending.pop_back();
            if (kind == operand->GetNodeType())
            {
                // Of the chain's kind: an AND or an OR as well.
                auto* const inner = static_cast<AEBinaryBooleanExpr*>(operand);
                pending.push_back(inner->GetRightOperand());
                pending.push_back(inner->GetLeftOperand());
                continue;
            }
            if (!first)
            {
                AppendText(io_text, in_separator);
            }
            first = false;
            AppendOperand(operand, io_text);
        }
    }

    void SQLizerBase::AppendOperand(AENode* in_node, std::string& io_text)
    {
        if (!IsConditionRoad())
        {
            AppendNode(in_node, io_text);
            return;
        }
        // What the node's visit would do in a WHERE (no select list is being written, so no
        // item's alias follows a text), when it comes to the node's operation alone.
        const SQLizerAETreeVisitor::WrittenBefore before(io_text);
        AENodeType kind = in_node->GetNodeType();
        // A list of one value (a comparison's side) is the value's text: nothing is written
        // before or after it, so the value's check is the list's.
        // (The list's class answers in line: it is the kind's, and derives no further.)
        while ((AE_NT_VALUELIST == kind) && (1 == static_cast<AEValueList*>(in_node)->GetChildCount()) && IsPlainNonValueVisit(in_node))
        {
            in_node = static_cast<AEValueList*>(in_node)->GetChild(0);
            kind = in_node->GetNodeType();
        }
        switch (kind)
        {
            case AE_NT_VX_COLUMN:
            {
                // A column of a table of this level, whatever names it has, is the table's
                // column outside ORDER BY (TryGenerateValueReference, HandleColumn).
                auto* column = static_cast<AEColumn*>(in_node);
                AENamedRelationalExpr* relation = column->GetNamedRelationalExpr();
                SQLizerQueryScope* current = m_scopeManager.GetCurrentScope();
                if ((nullptr == current) || (nullptr == relation) || (AE_NT_RX_SUBQUERY == relation->GetNodeType()) ||
                    (m_scopeManager.GetScope(relation) != current) || m_visitor.IsAliasPending(column))
                {
                    break;
                }
                AppendQualifiedColumnName(ColumnQualifier(relation), *column, io_text);
                before.Check(io_text);
                return;
            }
            case AE_NT_VX_LITERAL:
            case AE_NT_VX_SCALAR_FN:
            case AE_NT_VX_CAST_FN:
                if (m_scopeManager.HasName(in_node))
                {
                    break;
                }
                if (AE_NT_VX_LITERAL == kind)
                {
                    HandleLiteral(static_cast<AELiteral*>(in_node), io_text);
                }
                else
                {
                    HandleScalarFn(static_cast<AEScalarFn*>(in_node), io_text);
                }
                before.Check(io_text);
                return;
            case AE_NT_VALUELIST:
            case AE_NT_BX_COMPARISON:
            case AE_NT_BX_AND:
            case AE_NT_BX_OR:
                // A comparison's sides are lists of one value.
                if (!IsPlainNonValueVisit(in_node))
                {
                    break;
                }
                if (AE_NT_VALUELIST == kind)
                {
                    WriteListOperands(static_cast<AEValueList*>(in_node), io_text);
                }
                else if (AE_NT_BX_COMPARISON == kind)
                {
                    HandleComparison(static_cast<AEComparison*>(in_node), io_text);
                }
                else if (AE_NT_BX_AND == kind)
                {
                    HandleAnd(static_cast<AEAnd*>(in_node), io_text);
                }
                else
                {
                    HandleOr(static_cast<AEOr*>(in_node), io_text);
                }
                before.Check(io_text);
                return;
            default:
                break;
        }
        AppendNode(in_node, io_text);
    }

    std::string_view SQLizerBase::ComparisonOperator(std::int32_t in_code)
    {
        if ((in_code < 0) || (in_code >= static_cast<std::int32_t>(std::size(COMPARISON_OPERATORS))))
        {
            PS_THROW_INVALID_OPR("SQLizerBase::GenerateComparisonOperator", SQLIZER_BASE_UNIT);
        }
        return COMPARISON_OPERATORS[in_code];
    }

    void SQLizerBase::HandleComparison(AEComparison* in_node, std::string& out_text)
    {
        // The operator is a constant text: written from it, not copied into a string per
        // comparison.
        const std::string_view op = ComparisonOperator(in_node->GetComparisonType());
        PrefixNotIfNegated(in_node, out_text);
        AppendText(out_text, '(');
        GenerateBinaryOperation(in_node->GetChild(0), in_node->GetChild(1), op, out_text);
        AppendText(out_text, ')');
    }

    void SQLizerBase::HandleQuantifiedComparison(AEQuantifiedComparison* in_node, std::string& out_text)
    {
        std::string op(ComparisonOperator(in_node->GetComparisonType()));
        switch (in_node->GetQuantifier())
        {
            case SE_CQ_ALL:
                op += " ALL";
                break;
            case SE_CQ_ANY:
                op += " ANY";
                break;
            default:
                PS_THROW_INVALID_OPR("SQLizerBase::HandleQuantifiedComparison", SQLIZER_BASE_UNIT);
        }
        PrefixNotIfNegated(in_node, out_text);
        AppendText(out_text, '(');
        AppendNode(in_node->GetChild(0), out_text);
        AppendText(out_text, ' ');
        AppendText(out_text, op);
        AppendText(out_text, ' ');
        // The subquery needs its parentheses to stand after the quantifier.
        const std::size_t subquery = out_text.size();
        AppendNode(in_node->GetChild(1), out_text);
        if ((out_text.size() == subquery) || ('(' != out_text[subquery]))
        {
            out_text.insert(subquery, 1, '(');
            AppendText(out_text, ')');
        }
        AppendText(out_text, ')');
    }

    void SQLizerBase::HandleLikePredicate(AELikePredicate* in_node, std::string& out_text)
    {
        AppendText(out_text, '(');
        GenerateBinaryOperation(
            in_node->GetChild(0), in_node->GetChild(1), HasParentOfKind(in_node, AE_NT_BX_NOT) ? "NOT LIKE" : "LIKE", out_text);
        if (2 < in_node->GetChildCount())
        {
            AppendText(out_text, " ESCAPE ");
            AppendNode(in_node->GetChild(2), out_text);
        }
        AppendText(out_text, ')');
    }

    void SQLizerBase::HandleNullPredicate(AENullPredicate* in_node, std::string& out_text)
    {
        AppendText(out_text, '(');
        GenerateUnaryOperation(in_node->GetChild(0), HasParentOfKind(in_node, AE_NT_BX_NOT) ? "IS NOT NULL " : "IS NULL ", false, out_text);
        AppendText(out_text, ')');
    }

    void SQLizerBase::HandleInPredicate(AEInPredicate* in_node, std::string& out_text)
    {
        AppendNode(in_node->GetChild(0), out_text);
        AppendText(out_text, ' ');
        if (HasParentOfKind(in_node, AE_NT_BX_NOT))
        {
            AppendText(out_text, "NOT ");
        }
        AppendText(out_text, "IN (");
        AppendNode(in_node->GetChild(1), out_text);
        AppendText(out_text, ')');
    }

    void SQLizerBase::HandleExistsPredicate(AEExistsPredicate* in_node, std::string& out_text)
    {
        if (HasParentOfKind(in_node, AE_NT_BX_NOT))
        {
            AppendText(out_text, "NOT ");
        }
        AppendText(out_text, "EXISTS (");
        AppendNode(in_node->GetChild(0), out_text);
        AppendText(out_text, ')');
    }

    void SQLizerBase::HandleNot(AENot* in_node, std::string& out_text)
    {
        AENode* operand = in_node->GetChild(0);
        const AENodeType kind = operand->GetNodeType();
        // The operand writes its own negation, except a nested NOT and TRUE, which has no
        // negated form of its own.
        if ((AE_NT_BX_NOT == kind) || (AE_NT_BX_BOOLEAN_TRUE == kind))
        {
            AppendText(out_text, "(NOT ");
            AppendNode(operand, out_text);
            AppendText(out_text, ')');
            return;
        }
        AppendNode(operand, out_text);
    }

    void SQLizerBase::HandleBooleanTrue(AEBooleanTrue* /* in_node */, std::string& out_text)
    {
        AppendText(out_text, "TRUE");
    }

    // Relational expressions and query blocks.

    bool SQLizerBase::IsInScopeOfParent(const AENode* in_node) const
    {
        return (nullptr != in_node->GetParent()) && (m_scopeManager.GetScope(in_node->GetParent()) == m_scopeManager.GetScope(in_node));
    }

    bool SQLizerBase::NeedsSelectKeyword(const AENode* in_node) const
    {
        // The parent's kind first: whether it is of the node's level is asked only under a
        // parent that writes the keyword itself (two look-ups saved for most blocks).
        const AENode* parent = in_node->GetParent();
        switch (in_node->GetNodeType())
        {
            case AE_NT_RX_DISTINCT:
                return !(IsTopKind(parent) && IsInScopeOfParent(in_node));
            case AE_NT_RX_PROJECT:
                return !((nullptr != parent) && (IsTopKind(parent) || (AE_NT_RX_DISTINCT == parent->GetNodeType())) &&
                         IsInScopeOfParent(in_node));
            case AE_NT_RX_TOP:
            case AE_NT_RX_TOPNSORT:
                return true;
            default:
                return false;
        }
    }

    bool SQLizerBase::IsGenerateDistinct(const AENode* in_node)
    {
        if (m_options.IsEnabled(SQLIZER_OPT_NO_DISTINCT_TOP_MERGE))
        {
            return false;
        }
        if (AE_NT_RX_DISTINCT == in_node->GetNodeType())
        {
            return !(IsTopKind(in_node->GetParent()) && IsInScopeOfParent(in_node));
        }
        if (IsTopKind(in_node))
        {
            const AENode* operand = in_node->GetChild(0);
            return (AE_NT_RX_DISTINCT == operand->GetNodeType()) && IsInScopeOfParent(operand);
        }
        return false;
    }

    void SQLizerBase::HandleProject(AEProject* in_node, std::string& out_text)
    {
        // Keywords of a known length: no length measured per statement.
        if (NeedsSelectKeyword(in_node))
        {
            AppendText(out_text, std::string_view("SELECT "));
        }
        {
            SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_SELECT_LIST);
            if (HasAncestorOfKind(in_node, AE_NT_RX_PROJECT))
            {
                GenerateSelectList(in_node, out_text);
            }
            else
            {
                GenerateTopLevelSelectList(in_node, out_text);
            }
        }
        AENode* operand = in_node->GetChild(0);
        if (AE_NT_RX_DUMMYTABLE != operand->GetNodeType())
        {
            AppendText(out_text, std::string_view("FROM "));
        }
        SQLizerQueryScope* scope = m_scopeManager.GetCurrentScope();
        const bool hadWhere = (nullptr != scope) && scope->GetHasWhere();
        const bool isSelect = AE_NT_RX_SELECT == operand->GetNodeType();
        const std::size_t operandStart = out_text.size();
        if (m_isShortRoads && (AE_NT_RX_DUMMYTABLE == operand->GetNodeType()) && IsPlainNonValueVisit(operand))
        {
            // No FROM: the dummy table's visit is its operation alone.
            SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_FROM_ITEM);
            const SQLizerAETreeVisitor::WrittenBefore before(out_text);
            HandleDummyTable(static_cast<AEDummyTable*>(operand), out_text);
            before.Check(out_text);
        }
        else
        {
            std::optional<SQLizerClauseGuard> clause;
            if (!isSelect)
            {
                clause.emplace(m_clauses, SQLIZER_CLAUSE_FROM_ITEM);
            }
            AppendFromItem(operand, out_text);
        }
        if (AE_NT_RX_SUBQUERY == operand->GetNodeType())
        {
            // A derived table stands in parentheses, without the spaces its text may begin with.
            const std::size_t start = out_text.find_first_not_of(" \v\n\t\r\f", operandStart);
            out_text.erase(operandStart, ((std::string::npos == start) ? out_text.size() : start) - operandStart);
            if ((out_text.size() == operandStart) || ('(' != out_text[operandStart]))
            {
                out_text.insert(operandStart, 1, '(');
                AppendText(out_text, ')');
            }
        }
        AppendText(out_text, ' ');
        if (!isSelect && !hadWhere)
        {
            SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_WHERE);
            GenerateRestrictedJoinFilters(out_text);
        }
    }

    void SQLizerBase::GenerateTopLevelSelectList(AEProject* in_node, std::string& io_text)
    {
        GenerateSelectList(in_node, io_text);
    }

    void SQLizerBase::GenerateSelectList(AEProject* in_node, std::string& io_text)
    {
        AEValueList* list = in_node->GetProjectionList();
        if (m_isShortRoads && (SQLIZER_CLAUSE_SELECT_LIST == m_clauses.Top()) && HasParentOfKind(list, AE_NT_RX_PROJECT) &&
            IsPlainNonValueVisit(list))
        {
            // The list's visit is its items written (HandleValueList's select list).
            const SQLizerAETreeVisitor::WrittenBefore before(io_text);
            WriteSelectItems(list, io_text);
            before.Check(io_text);
        }
        else
        {
            AppendNode(list, io_text);
        }
        AppendText(io_text, ' ');
        AppendExposedColumns(0 != list->GetChildCount(), io_text);
    }

    void SQLizerBase::WriteExposedColumns(bool in_alreadyWritten, std::string& io_text)
    {
        SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_EXPOSED_COLUMNS);
        bool written = in_alreadyWritten;
        SQLizerQueryScope* scope = m_scopeManager.GetCurrentScope();
        for (AEColumn* column : scope->GetExposedColumns().GetNodes())
        {
            AppendText(io_text, written ? ", " : " ");
            written = true;
            AppendNode(column, io_text);
        }
        AppendText(io_text, ' ');
    }

    bool SQLizerBase::IsExpandSyntheticQueryScopeSelectList(AENode* /* in_relation */)
    {
        return m_options.IsEnabled(SQLIZER_OPT_ALIAS_EVERY_SELECT_ITEM);
    }

    void SQLizerBase::GenerateRelationSelectList(AENode* in_relation, const std::string& in_correlationName, std::string& io_text)
    {
        if (!IsExpandSyntheticQueryScopeSelectList(in_relation))
        {
            AppendText(io_text, '*');
            return;
        }
        AEValueList* list = DefiningSelectList(in_relation);
        SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_SELECT_LIST);
        bool written = false;
        SQLizerQueryScope* current = m_scopeManager.GetCurrentScope();
        for (std::uint32_t i = 0; (nullptr != list) && (i < list->GetChildCount()); ++i)
        {
            AENode* item = list->GetChild(i);
            AppendText(io_text, written ? ", " : " ");
            written = true;
            AppendText(io_text, in_correlationName);
            AppendText(io_text, '.');
            std::string name;
            if ((nullptr != current) && m_aliasManager.FindAliasInScopes(item, current, name))
            {
                QuoteCorrIdentifier(name);
                AppendText(io_text, name);
            }
            else
            {
                AppendNode(item, io_text);
            }
            std::string alias;
            if (m_aliasManager.FindAlias(item, alias))
            {
                QuoteCorrIdentifier(alias);
                AppendText(io_text, ' ');
                AppendText(io_text, alias);
            }
        }
        AppendExposedColumns(written, io_text);
    }

    void SQLizerBase::AppendFromItem(AENode* in_node, std::string& io_text)
    {
        if (!m_isShortRoads || (AE_NT_RX_TABLE != in_node->GetNodeType()) || (SQLIZER_CLAUSE_FROM_ITEM != m_clauses.Top()) ||
            m_scopeManager.IsSyntheticScopePending(in_node) || !m_scopeManager.IsRelationOfItsScope(in_node) ||
            !m_scopeManager.IsInCurrentScope(in_node))
        {
            AppendNode(in_node, io_text);
            return;
        }
        // A table of this level in its own FROM: its visit refers to no name and enters no
        // level (it is its level's relation), and no select list is being written; its text
        // is its operation's and its correlation name.
        const SQLizerAETreeVisitor::WrittenBefore before(io_text);
        HandleTable(static_cast<AETable*>(in_node), io_text);
        before.Check(io_text);
        AppendCorrelationName(in_node, io_text);
        m_scopeManager.LeaveNode(in_node);
    }

    void SQLizerBase::HandleSelect(AESelect* in_node, std::string& out_text)
    {
        AENode* operand = in_node->GetChild(0);
        const bool overAggregate = AE_NT_RX_AGGREGATE == operand->GetNodeType();
        {
            std::optional<SQLizerClauseGuard> clause;
            if (!overAggregate)
            {
                clause.emplace(m_clauses, SQLIZER_CLAUSE_FROM_ITEM);
            }
            AppendFromItem(operand, out_text);
            AppendText(out_text, ' ');
        }
        AppendText(out_text, overAggregate ? std::string_view("HAVING") : std::string_view("WHERE"));
        SQLizerClauseGuard clause(m_clauses, overAggregate ? SQLIZER_CLAUSE_HAVING : SQLIZER_CLAUSE_WHERE);
        AppendText(out_text, ' ');
        AppendOperand(in_node->GetSelectCond(), out_text);
        AppendText(out_text, ' ');
        if (!overAggregate)
        {
            GenerateRestrictedJoinFilters(out_text);
        }
    }

    void SQLizerBase::HandleAggregate(AEAggregate* in_node, std::string& out_text)
    {
        AENode* operand = in_node->GetChild(0);
        const bool overSelect = AE_NT_RX_SELECT == operand->GetNodeType();
        {
            std::optional<SQLizerClauseGuard> clause;
            if (!overSelect)
            {
                clause.emplace(m_clauses, SQLIZER_CLAUSE_FROM_ITEM);
            }
            AppendNode(operand, out_text);
        }
        SQLizerQueryScope* scope = m_scopeManager.GetCurrentScope();
        if (!overSelect && ((nullptr == scope) || !scope->GetHasWhere()))
        {
            SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_WHERE);
            GenerateRestrictedJoinFilters(out_text);
        }
        AEValueList* grouping = in_node->GetGroupingList();
        // An aggregation without grouping expressions has no GROUP BY clause at all.
        if ((nullptr != grouping) && (0 != grouping->GetChildCount()))
        {
            SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_GROUP_BY);
            AppendText(out_text, " GROUP BY ");
            AppendNode(grouping, out_text);
        }
        AppendText(out_text, ' ');
    }

    void SQLizerBase::WriteRestrictedJoinFilters(SQLizerQueryScope* io_scope, std::string& io_text)
    {
        SQLizerQueryScope* const scope = io_scope;
        if (scope->GetFiltersWritten())
        {
            return;
        }
        bool first = true;
        for (const AENode* join : scope->GetRestrictedJoins())
        {
            if (first)
            {
                AppendText(io_text, scope->GetHasWhere() ? "AND " : "WHERE ");
                scope->SetHasWhere();
                first = false;
            }
            else
            {
                AppendText(io_text, "AND ");
            }
            AppendNode(static_cast<const AEJoin*>(join)->GetJoinCond(), io_text);
            AppendText(io_text, ' ');
        }
        scope->SetFiltersWritten();
    }

    void SQLizerBase::HandleDistinct(AEDistinct* in_node, std::string& out_text)
    {
        if (NeedsSelectKeyword(in_node))
        {
            AppendText(out_text, "SELECT ");
        }
        if (IsGenerateDistinct(in_node))
        {
            AppendText(out_text, "DISTINCT ");
        }
        AppendNode(in_node->GetChild(0), out_text);
        AppendText(out_text, ' ');
    }

    void SQLizerBase::HandleTop(AETop* in_node, std::string& out_text)
    {
        GenerateTopInternal(in_node->GetRowCountExpr(), in_node->GetChild(0), in_node->IsPercent(), IsGenerateDistinct(in_node), out_text);
        AppendText(out_text, ' ');
    }

    void SQLizerBase::HandleTopNSort(AETopNSort* in_node, std::string& out_text)
    {
        GenerateTopInternal(in_node->GetRowCountExpr().Get(), in_node, in_node->IsPercent(), IsGenerateDistinct(in_node), out_text);
        AppendText(out_text, ' ');
    }

    void SQLizerBase::GenerateTopInternal(AENode* in_count, AENode* in_operand, bool in_isPercent, bool in_isDistinct, std::string& io_text)
    {
        AppendText(io_text, "SELECT ");
        if (in_isDistinct)
        {
            AppendText(io_text, "DISTINCT ");
        }
        GenerateTopInternal2(in_count, in_operand, in_isPercent, io_text);
    }

    void SQLizerBase::GenerateTopInternal2(AENode* in_count, AENode* in_operand, bool in_isPercent, std::string& io_text)
    {
        AppendText(io_text, "TOP ");
        GenerateTopValue(in_count, io_text);
        if (in_isPercent)
        {
            AppendText(io_text, "PERCENT ");
        }
        GenerateTopOperand(in_operand, io_text);
    }

    void SQLizerBase::GenerateTopValue(AENode* in_count, std::string& io_text)
    {
        SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_TOP);
        AppendNode(in_count, io_text);
        AppendText(io_text, ' ');
    }

    void SQLizerBase::GenerateTopOperand(AENode* in_operand, std::string& io_text)
    {
        if (AE_NT_RX_TOPNSORT == in_operand->GetNodeType())
        {
            HandleSort(static_cast<AESort*>(in_operand), io_text);
            return;
        }
        AppendNode(in_operand, io_text);
    }

    void SQLizerBase::HandleSort(AESort* in_node, std::string& out_text)
    {
        AENode* operand = in_node->GetChild(0);
        AppendNode(operand, out_text);
        SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_ORDER_BY);
        AEValueList* columns = DefiningSelectList(operand);
        bool first = true;
        for (const AESortSpec& spec : in_node->GetSortSpecs())
        {
            if ((nullptr == columns) || (spec.m_columnNumber >= columns->GetChildCount()))
            {
                DefaultHandle(in_node, out_text);
            }
            AppendText(out_text, first ? std::string_view(" ORDER BY ") : std::string_view(", "));
            first = false;
            AENode* item = columns->GetChild(spec.m_columnNumber);
            if (!TryWriteNamedSortItem(item, out_text))
            {
                AppendNode(item, out_text);
            }
            AppendText(out_text, spec.m_isAscending ? std::string_view(" ASC") : std::string_view(" DESC"));
        }
        AppendText(out_text, ' ');
    }

    bool SQLizerBase::TryWriteNamedSortItem(AENode* in_item, std::string& io_text)
    {
        // The item's visit in ORDER BY: a value named in this level is referred to by that
        // name when the dialect refers to items in ORDER BY (AppendReferenceName's first
        // answer), whatever kind of value it is.
        SQLizerQueryScope* current = m_scopeManager.GetCurrentScope();
        if (!m_isShortRoads || (nullptr == current) || (SQLIZER_CLAUSE_ORDER_BY != m_clauses.Top()) ||
            !in_item->IsValueExpr() || (AE_NT_VX_PROXY_COLUMN == in_item->GetNodeType()) ||
            !m_scopeManager.HasName(in_item) || !m_scopeManager.IsCurrentClauseInClauseSet())
        {
            return false;
        }
        const std::string* name = current->FindName(in_item);
        if (nullptr == name)
        {
            return false;
        }
        const SQLizerAETreeVisitor::WrittenBefore before(io_text);
        AppendQuotedCorrIdentifier(*name, io_text);
        before.Check(io_text);
        return true;
    }

    void SQLizerBase::GenerateJoinOperator(std::int32_t in_joinType, std::string& out_text)
    {
        static constexpr const char* JOIN_OPERATORS[] = {"INNER JOIN", "LEFT OUTER JOIN", "RIGHT OUTER JOIN", "FULL OUTER JOIN"};
        if ((in_joinType < 0) || (in_joinType >= static_cast<std::int32_t>(std::size(JOIN_OPERATORS))))
        {
            PS_THROW_INVALID_OPR("SQLizerBase::GenerateJoinOperator", SQLIZER_BASE_UNIT);
        }
        out_text = JOIN_OPERATORS[in_joinType];
    }

    void SQLizerBase::HandleJoin(AEJoin* in_node, std::string& out_text)
    {
        m_visitor.WriteChain(in_node, out_text);
    }

    void SQLizerBase::HandleCrossJoin(AECrossJoin* in_node, std::string& out_text)
    {
        m_visitor.WriteChain(in_node, out_text);
    }

    void SQLizerBase::HandleUnion(AEUnion* in_node, std::string& out_text)
    {
        m_visitor.WriteChain(in_node, out_text);
    }

    void SQLizerBase::HandleExcept(AEExcept* in_node, std::string& out_text)
    {
        m_visitor.WriteChain(in_node, out_text);
    }

    void SQLizerBase::HandleIntersect(AEIntersect* in_node, std::string& out_text)
    {
        m_visitor.WriteChain(in_node, out_text);
    }

    bool SQLizerBase::IsChainLink(const AENode* in_node)
    {
        const AENodeType kind = in_node->GetNodeType();
        return (AE_NT_RX_JOIN == kind) || (nullptr != FixedChainOperator(kind));
    }

    void SQLizerBase::GenerateChainPart(AENode* in_link, SQLizerChainPart in_part, std::string& io_text)
    {
        // (left op right) for arithmetic; left KEYWORD right [ON condition] and a space for
        // joins and set operations.
        const AENodeType kind = in_link->GetNodeType();
        const bool isArithmetic = IsArithmeticKind(kind);
        switch (in_part)
        {
            case SQLIZER_CHAIN_BEFORE_LEFT:
                if (isArithmetic)
                {
                    AppendText(io_text, '(');
                }
                return;
            case SQLIZER_CHAIN_BETWEEN:
            {
                AppendText(io_text, ' ');
                if (AE_NT_RX_JOIN == kind)
                {
                    std::string op;
                    GenerateJoinOperator(static_cast<std::int32_t>(static_cast<AEJoin*>(in_link)->GetJoinType()), op);
                    AppendText(io_text, op);
                }
                else
                {
                    const char* op = FixedChainOperator(kind);
                    if (nullptr == op)
                    {
                        PS_THROW_INVALID_OPR("SQLizerBase::GenerateChainPart", SQLIZER_BASE_UNIT);
                    }
                    AppendText(io_text, op);
                    if (IsSetOperationKind(kind) && static_cast<AESetOperation*>(in_link)->IsAllOptPresent())
                    {
                        AppendText(io_text, " ALL");
                    }
                }
                AppendText(io_text, ' ');
                return;
            }
            case SQLIZER_CHAIN_AFTER_RIGHT:
                break;
        }
        if (isArithmetic)
        {
            AppendText(io_text, ')');
            return;
        }
        if (AE_NT_RX_JOIN == kind)
        {
            auto* join = static_cast<AEJoin*>(in_link);
            SQLizerQueryScope* scope = m_scopeManager.GetCurrentScope();
            if ((nullptr != join->GetJoinCond()) && ((nullptr == scope) || !scope->IsRestrictedJoin(join)))
            {
                SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_JOIN_CONDITION);
                AppendText(io_text, " ON ");
                AppendNode(join->GetJoinCond(), io_text);
            }
        }
        AppendText(io_text, ' ');
    }

    void SQLizerBase::HandleSubQuery(AESubQuery* in_node, std::string& out_text)
    {
        // A derived table with a correlation name is parenthesized here; the name follows.
        std::string name;
        const bool named = m_aliasManager.FindAlias(in_node, name);
        AppendText(out_text, named ? "(" : "");
        AppendNode(in_node->GetChild(0), out_text);
        AppendText(out_text, named ? ")" : "");
    }

    void SQLizerBase::HandleSyntheticQueryScope(AENode* in_node, std::string& out_text)
    {
        SQLizerSyntheticText wrapper;
        BeginSyntheticQueryScope(in_node, out_text, wrapper);
        AppendNode(in_node, out_text);
        EndSyntheticQueryScope(out_text, wrapper);
    }

    void SQLizerBase::BeginSyntheticQueryScope(AENode* in_node, std::string& io_text, SQLizerSyntheticText& out_wrapper)
    {
        auto* scope = dynamic_cast<SQLizerSyntheticQueryScope*>(m_scopeManager.GetOpenedScope(in_node));
        if (nullptr == scope)
        {
            DefaultHandle(in_node, io_text);
        }
        out_wrapper.m_scope = scope;
        out_wrapper.m_name = scope->GetName();
        QuoteCorrIdentifier(out_wrapper.m_name);
        const AENode* parent = in_node->GetParent();
        const bool sameScope = (nullptr == parent) || (m_scopeManager.GetScope(parent) == scope);
        if (scope->WrapsJoin())
        {
            AppendText(io_text, " (");
        }
        const AENodeType parentKind = (nullptr == parent) ? AE_NT_RX_TABLE : parent->GetNodeType();
        if (sameScope || !(IsTopKind(parent) || (AE_NT_RX_DISTINCT == parentKind) || (AE_NT_RX_PROJECT == parentKind)))
        {
            AppendText(io_text, " SELECT ");
        }
        if (scope->GetApplyDistinct() && (AE_NT_RX_DISTINCT != parentKind))
        {
            AppendText(io_text, "DISTINCT ");
        }
        if (AE_NT_RX_JOIN == in_node->GetNodeType())
        {
            m_scopeManager.EnterSyntheticScope(in_node);
            SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_SELECT_LIST);
            AppendExposedColumns(false, io_text);
        }
        else
        {
            GenerateRelationSelectList(in_node, out_wrapper.m_name, io_text);
            m_scopeManager.EnterSyntheticScope(in_node);
        }
        AppendText(io_text, " FROM ");
        if (scope->WrapsNonJoin())
        {
            AppendText(io_text, " (");
        }
        GenerateRestrictedJoinFilters(out_wrapper.m_filters);
    }

    void SQLizerBase::EndSyntheticQueryScope(std::string& io_text, const SQLizerSyntheticText& in_wrapper)
    {
        AppendText(io_text, ' ');
        if (in_wrapper.m_scope->WrapsNonJoin())
        {
            AppendText(io_text, " )");
        }
        AppendText(io_text, in_wrapper.m_filters);
        if (in_wrapper.m_scope->WrapsJoin())
        {
            AppendText(io_text, " )");
        }
        if (m_options.IsEnabled(SQLIZER_OPT_AS_FOR_DERIVED_TABLE))
        {
            AppendText(io_text, "AS ");
        }
        AppendText(io_text, in_wrapper.m_name);
    }

    void SQLizerBase::GetBaseTableNames(AETable* in_node,
                                        Support::kelvo_wstring& out_catalog,
                                        Support::kelvo_wstring& out_schema,
                                        Support::kelvo_wstring& out_table)
    {
        const Support::SharedPtr<SQLEngine::DSIExtResultSet>& base = in_node->GetTable();
        if (base.IsNull())
        {
            in_node->GetCatalogName(out_catalog);
            in_node->GetSchemaName(out_schema);
            in_node->GetTableName(out_table);
            return;
        }
        base->GetCatalogName(out_catalog);
        base->GetSchemaName(out_schema);
        base->GetTableName(out_table);
    }

    void SQLizerBase::HandleTable(AETable* in_node, std::string& out_text)
    {
        Support::kelvo_wstring catalog;
        Support::kelvo_wstring schema;
        Support::kelvo_wstring table;
        GetBaseTableNames(in_node, catalog, schema, table);
        WriteBaseTableName(schema, ToUTF8(schema), ToUTF8(table), out_text);
    }

    void SQLizerBase::WriteBaseTableName(const Support::kelvo_wstring& in_schema,
                                         const std::string& in_schemaText,
                                         std::string in_tableText,
                                         std::string& io_text)
    {
        const std::string& schemaText = in_schemaText;
        std::string& tableText = in_tableText;
        RectifyBaseTableName(tableText);
        // Made once: the schema of every table written is compared with it. Never freed, so a
        // generation late in the process's exit still finds it.
        static const Support::kelvo_wstring* const TEMP_SCHEMA = new Support::kelvo_wstring(u"#temp");
        // An ASCII schema (nearly every one) folds its case as ASCII does: compared as bytes,
        // without the general comparison of its units.
        constexpr std::string_view TEMP_SCHEMA_TEXT = "#temp";
        const bool isASCII =
            schemaText.size() ==
            Support::AsciiWidening::CountAsciiPrefix(reinterpret_cast<const unsigned char*>(schemaText.data()), schemaText.size());
        const bool isTemp = isASCII ? Support::EqualsNoCase(schemaText.data(), schemaText.size(), TEMP_SCHEMA_TEXT.data(), TEMP_SCHEMA_TEXT.size())
                                    : in_schema.IsEqual(*TEMP_SCHEMA, false);
        if (!schemaText.empty() && !isTemp)
        {
            // An empty schema is left out: a quoted empty name is no name to the server.
            AppendQuotedIdentifier(schemaText, io_text);
            AppendText(io_text, '.');
        }
        AppendQuotedIdentifier(tableText, io_text);
    }

    void SQLizerBase::HandleTableConstructor(AETableConstructor* in_node, std::string& out_text)
    {
        // The row keeps its keyword wherever it stands (the statement, a derived table, a set
        // operation's branch): a bare "(1, 2)" is no query to the server.
        AppendText(out_text, "VALUES (");
        AppendNode(in_node->GetChild(0), out_text);
        AppendText(out_text, ')');
    }

    void SQLizerBase::HandleDummyTable(AEDummyTable* /* in_node */, std::string& /* out_text */)
    {
        // A query without FROM: the dummy table has no text.
    }

    // Statements.

    void SQLizerBase::HandleSearchedDelete(AESearchedDelete* in_node, std::string& out_text)
    {
        SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_TARGET);
        AppendText(out_text, "DELETE FROM ");
        HandleTable(in_node->GetTable(), out_text);
        if (HasRealCondition(in_node->GetCondition()))
        {
            AppendText(out_text, " WHERE ");
            AppendNode(in_node->GetCondition(), out_text);
        }
    }

    void SQLizerBase::HandleSearchedUpdate(AESearchedUpdate* in_node, std::string& out_text)
    {
        SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_TARGET);
        AppendText(out_text, "UPDATE ");
        HandleTable(in_node->GetTable(), out_text);
        AppendText(out_text, ' ');
        AppendNode(in_node->GetSetClauses(), out_text);
        if (HasRealCondition(in_node->GetCondition()))
        {
            AppendText(out_text, " WHERE ");
            AppendNode(in_node->GetCondition(), out_text);
        }
    }

    void SQLizerBase::HandleSetClauseList(AESetClauseList* in_node, std::string& out_text)
    {
        SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_SET_LIST);
        for (std::uint32_t i = 0; i < in_node->GetChildCount(); ++i)
        {
            AppendText(out_text, (0 == i) ? " SET " : ", ");
            AppendNode(in_node->GetChild(i), out_text);
        }
    }

    void SQLizerBase::HandleSetClause(AESetClause* in_node, std::string& out_text)
    {
        AppendNode(in_node->GetColumn(), out_text);
        AppendText(out_text, " = ");
        AppendNode(in_node->GetValue(), out_text);
    }

    void SQLizerBase::HandleCreateTableAsSelect(AECreateTableAsSelect* in_node, std::string& out_text)
    {
        std::string name = ToUTF8(in_node->GetTableName());
        QuoteIdentifier(name);
        std::string schema = ToUTF8(in_node->GetSchemaName());
        if (!schema.empty())
        {
            QuoteIdentifier(schema);
            name = schema + "." + name;
        }
        AppendText(out_text, "CREATE TABLE ");
        AppendText(out_text, name);
        AppendText(out_text, " AS ");
        AppendNode(in_node->GetChild(0), out_text);
    }

    void SQLizerBase::HandleQuery(AEQuery* in_node, std::string& out_text)
    {
        AppendNode(in_node->GetChild(0), out_text);
    }

    void SQLizerBase::DefaultHandle(AENode* /* in_node */, std::string& /* out_text */)
    {
        PS_THROW_INVALID_OPR("SQLizerBase::DefaultHandle", SQLIZER_BASE_UNIT);
    }

    void SQLizerBase::QuoteCorrIdentifier(std::string& io_name)
    {
        io_name.insert(io_name.begin(), IDENTIFIER_QUOTE);
        io_name += IDENTIFIER_QUOTE;
    }

    void SQLizerBase::QuoteIdentifier(std::string& io_name)
    {
        io_name.insert(io_name.begin(), IDENTIFIER_QUOTE);
        io_name += IDENTIFIER_QUOTE;
    }

    void SQLizerBase::AppendQuotedCorrIdentifier(const std::string& in_name, std::string& io_text)
    {
        std::string quoted = in_name;
        QuoteCorrIdentifier(quoted);
        AppendText(io_text, quoted);
    }

    void SQLizerBase::AppendQuotedIdentifier(const std::string& in_name, std::string& io_text)
    {
        std::string quoted = in_name;
        QuoteIdentifier(quoted);
        AppendText(io_text, quoted);
    }

    void SQLizerBase::AppendQualifiedColumnName(std::string_view in_qualifier, const AEValueExpr& in_expression, std::string& io_text)
    {
        AppendText(io_text, in_qualifier);
        AppendQuotedColumnName(in_expression, io_text);
    }

    void SQLizerBase::AppendQualifiedColumnItem(std::string_view in_qualifier,
                                                const AEValueExpr& in_expression,
                                                const std::string* in_alias,
                                                std::string& io_text)
    {
        AppendQualifiedColumnName(in_qualifier, in_expression, io_text);
        if (nullptr != in_alias)
        {
            AppendAliasClause(*in_alias, io_text);
        }
    }

    char* SQLizerBase::WriteQualifiedColumnItem(std::string_view /* in_qualifier */,
                                                const AEValueExpr& /* in_expression */,
                                                const std::string* /* in_alias */,
                                                char* /* io_at */)
    {
        return nullptr;
    }

    void SQLizerBase::AppendQuotedColumnName(const AEValueExpr& in_expression, std::string& io_text)
    {
        std::string name;
        AppendNameUTF8(in_expression, name);
        AppendQuotedIdentifier(name, io_text);
    }

    void SQLizerBase::RectifyBaseTableName(std::string& /* io_name */)
    {
    }

    void SQLizerBase::TakeTextIfChanged(std::string& io_member, std::string&& in_text)
    {
        if (io_member != in_text)
        {
            io_member = std::move(in_text);
        }
    }

    std::size_t SQLizerBase::CopyIfShortASCII(const Support::kelvo_wstring& in_text, char* out_bytes, std::size_t in_room)
    {
        const icu::UnicodeString* text = in_text.GetICUString();
        if (nullptr == text)
        {
            return 0;
        }
        const auto length = static_cast<std::size_t>(text->length());
        if (length > in_room)
        {
            return TOO_LONG;
        }
        const char16_t* units = text->getBuffer();
        for (std::size_t i = 0; i < length; ++i)
        {
            if (units[i] >= 0x80)
            {
                return NOT_ASCII;
            }
            out_bytes[i] = static_cast<char>(units[i]);
        }
        return length;
    }

    bool SQLizerBase::AppendIfASCII(const Support::kelvo_wstring& in_text, std::string& io_text)
    {
        // A short text (names, numbers) goes through a buffer on the stack in one append:
        // growing the text first would fill it before it is written.
        char buffer[64];
        const std::size_t copied = CopyIfShortASCII(in_text, buffer, sizeof(buffer));
        if (NOT_ASCII == copied)
        {
            return false;
        }
        if (TOO_LONG != copied)
        {
            io_text.append(buffer, copied);
            return true;
        }
        const icu::UnicodeString* text = in_text.GetICUString();
        const char16_t* units = text->getBuffer();
        const std::int32_t length = text->length();
        std::int32_t ascii = 0;
        while ((ascii < length) && (units[ascii] < 0x80))
        {
            ++ascii;
        }
        if (ascii != length)
        {
            return false;
        }
        const std::size_t start = io_text.size();
        io_text.resize(start + static_cast<std::size_t>(length));
        for (std::int32_t i = 0; i < length; ++i)
        {
            io_text[start + static_cast<std::size_t>(i)] = static_cast<char>(units[i]);
        }
        return true;
    }

    void SQLizerBase::AppendUTF8(const Support::kelvo_wstring& in_text, std::string& io_text)
    {
        // ICU writes straight into the text: the generic converter would be opened and
        // closed for every name and value. Names and numbers are mostly ASCII, whose code
        // units are their bytes.
        if (!AppendIfASCII(in_text, io_text))
        {
            in_text.GetICUString()->toUTF8String(io_text);
        }
    }

    void SQLizerBase::AppendNameUTF8(const AEValueExpr& in_expression, std::string& io_text)
    {
        // A copy of the name is a text allocated and freed per column written.
        const Support::kelvo_wstring* kept = in_expression.GetKeptName();
        if (nullptr != kept)
        {
            AppendUTF8(*kept, io_text);
            return;
        }
        AppendUTF8(in_expression.GetName(), io_text);
    }

    std::string SQLizerBase::ToUTF8(const Support::kelvo_wstring& in_text)
    {
        std::string text;
        AppendUTF8(in_text, text);
        return text;
    }

    void SQLizerBase::AppendSpace(std::string& io_text)
    {
        AppendText(io_text, ' ');
    }

    void SQLizerBase::Parenthesize(std::string& io_text)
    {
        io_text.insert(io_text.begin(), '(');
        AppendText(io_text, ')');
    }

    void SQLizerBase::SingleQuote(std::string& io_text)
    {
        io_text.insert(io_text.begin(), '\'');
        AppendText(io_text, '\'');
    }

    void SQLizerBase::PrefixNotIfNegated(const AENode* in_node, std::string& io_text)
    {
        if (HasParentOfKind(in_node, AE_NT_BX_NOT))
        {
            AppendText(io_text, "NOT ");
        }
    }

    bool SQLizerBase::HasAncestorOfKind(const AENode* in_node, AENodeType in_kind)
    {
        for (const AENode* ancestor = in_node->GetParent(); nullptr != ancestor; ancestor = ancestor->GetParent())
        {
            if (in_kind == ancestor->GetNodeType())
            {
                return true;
            }
        }
        return false;
    }

    bool SQLizerBase::MayBeNamedValue(const AENode* in_value, const SQLizerQueryScopeManager& in_scopes)
    {
        return MayBeNamedValue(in_value, in_value->GetNodeType(), in_scopes);
    }

    bool SQLizerBase::MayBeNamedValue(const AENode* in_value,
                                      AENodeType in_kind,
                                      const SQLizerQueryScopeManager& in_scopes)
    {
        // A value is referred to by a name some level gave it, or (a column of a derived
        // table) by its item's name there: most values of a statement have neither, and need
        // none of the other questions.
        const AENode* key = (AE_NT_VX_PROXY_COLUMN == in_kind) ? SQLizerAliasManager::StripProxy(in_value) : in_value;
        const AENodeType keyKind = (key == in_value) ? in_kind : key->GetNodeType();
        const AENode* relation =
            (AE_NT_VX_COLUMN == keyKind) ? static_cast<const AEColumn*>(key)->GetNamedRelationalExpr() : nullptr;
        return ((nullptr != relation) && (AE_NT_RX_SUBQUERY == relation->GetNodeType())) || in_scopes.HasName(key);
    }

    bool SQLizerBase::TryGenerateScopeReference(AENode* in_node, std::string& io_text)
    {
        const SQLizerClause clause = m_clauses.Top();
        if (SQLIZER_CLAUSE_GROUP_BY == clause)
        {
            return false;
        }
        if (((SQLIZER_CLAUSE_SELECT_LIST == clause) || (SQLIZER_CLAUSE_EXPOSED_COLUMNS == clause)) &&
            m_scopeManager.IsSelectItemOfCurrentScope(in_node))
        {
            // An item of the select list being written is written, not referred to.
            return false;
        }
        if (in_node->IsValueExpr())
        {
            const AENodeType kind = in_node->GetNodeType();
            return MayBeNamedValue(in_node, kind, m_scopeManager) && TryGenerateValueReference(in_node, kind, io_text);
        }
        // A table or derived table is referred to only outside its own level's FROM clause.
        if (!m_scopeManager.IsRelationOfItsScope(in_node) ||
            (m_scopeManager.IsInCurrentScope(in_node) && (SQLIZER_CLAUSE_FROM_ITEM == clause)))
        {
            return false;
        }
        if ((SQLIZER_CLAUSE_ORDER_BY != clause) && m_analyzer->IsColumnOfJoinedSyntheticScope(in_node))
        {
            return false;
        }
        return AppendReferenceName(in_node, io_text);
    }

    bool SQLizerBase::TryGenerateValueReference(AENode* in_value, AENodeType in_kind, std::string& io_text)
    {
        const SQLizerClause clause = m_clauses.Top();
        if (SQLIZER_CLAUSE_GROUP_BY == clause)
        {
            return false;
        }
        if (SQLIZER_CLAUSE_ORDER_BY != clause)
        {
            if (AE_NT_VX_COLUMN == in_kind)
            {
                // A column of a table of this level is that table's column (see HandleColumn).
                const AENamedRelationalExpr* relation =
                    static_cast<const AEColumn*>(in_value)->GetNamedRelationalExpr();
                if ((nullptr != relation) && (m_scopeManager.GetScope(relation) == m_scopeManager.GetCurrentScope()))
                {
                    return false;
                }
            }
            if (m_analyzer->IsColumnOfJoinedSyntheticScope(in_value))
            {
                return false;
            }
        }
        return AppendReferenceName(in_value, io_text);
    }

    bool SQLizerBase::AppendReferenceName(const AENode* in_node, std::string& io_text)
    {
        std::string name;
        if (!m_aliasManager.FindReferenceName(in_node, name))
        {
            return false;
        }
        // Quoted as it is appended: no quoted copy of the name.
        AppendQuotedCorrIdentifier(name, io_text);
        return true;
    }

    void SQLizerBase::AppendColumnAlias(AENode* in_node, std::string& io_text)
    {
        if (AE_NT_VX_RENAME != in_node->GetNodeType())
        {
            const std::string* alias = SelectItemAlias(in_node);
            if (nullptr != alias)
            {
                AppendAliasClause(*alias, io_text);
            }
            return;
        }
        // A rename is written with its alias, the generated one or else its own name.
        const std::string* alias = m_aliasManager.FindAliasName(in_node);
        if (nullptr != alias)
        {
            AppendAliasClause(*alias, io_text);
            return;
        }
        std::string name;
        AppendNameUTF8(*static_cast<const AERename*>(in_node), name);
        AppendAliasClause(name, io_text);
    }

    const std::string* SQLizerBase::SelectItemAlias(const AENode* in_node)
    {
        return ListedItemAlias(in_node, m_aliasManager.FindAliasName(in_node));
    }

    const std::string* SQLizerBase::ListedItemAlias(const AENode* in_node, const std::string* in_alias)
    {
        if (nullptr == in_alias)
        {
            return nullptr;
        }
        // Outside the list of exposed columns an alias is written for an item of a select
        // list only.
        if (SQLIZER_CLAUSE_EXPOSED_COLUMNS == m_clauses.Top())
        {
            return in_alias;
        }
        const AENode* parent = in_node->GetParent();
        const bool isSelectListItem = (nullptr != parent) && (AE_NT_VALUELIST == parent->GetNodeType()) &&
                                      (nullptr != parent->GetParent()) &&
                                      (AE_NT_RX_PROJECT == parent->GetParent()->GetNodeType());
        return isSelectListItem ? in_alias : nullptr;
    }

    void SQLizerBase::AppendAliasClause(const std::string& in_alias, std::string& io_text)
    {
        AppendText(io_text, std::string_view(" AS "));
        AppendQuotedCorrIdentifier(in_alias, io_text);
    }

    void SQLizerBase::AppendCorrelationName(AENode* in_relation, std::string& io_text)
    {
        const std::string* name = m_aliasManager.FindAliasName(in_relation);
        if (nullptr == name)
        {
            return;
        }
        AppendText(io_text, std::string_view("  "));
        const AENodeType kind = in_relation->GetNodeType();
        if (((AE_NT_RX_SUBQUERY == kind) && m_options.IsEnabled(SQLIZER_OPT_AS_FOR_DERIVED_TABLE)) ||
            ((AE_NT_RX_TABLE == kind) && m_options.IsEnabled(SQLIZER_OPT_AS_FOR_TABLE)))
        {
            AppendText(io_text, "AS ");
        }
        AppendQuotedCorrIdentifier(*name, io_text);
    }
}
