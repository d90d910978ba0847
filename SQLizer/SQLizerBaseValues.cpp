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
#include "SQLizer/SQLizerBaseDetail.h"
#include "SQLizer/SQLizerNodes.h"
#include "SQLizer/SQLizerOptions.h"
#include "SQLizer/SQLizerQueryScopeManager.h"
#include "Support/KelvoStringUtils.h"
#include "Support/KelvoTextEscapes.h"
#include "Support/ShortStack.h"
#include "Support/ThreadKept.h"
#include "Support/TypedDataWrapper/AsciiWidening.h"

#include <unicode/unistr.h>

// SQLizerBase: value expressions (arithmetic, columns and their qualifiers, literals,
// parameters, value lists) and the select list's items.

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;
    using namespace SQLizerBaseDetail;

    namespace
    {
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

        /// A binary literal's text is its hexadecimal digits alone (the statement's 0x gone).
        constexpr std::int32_t BINARY_LITERAL = 1;
        constexpr std::int32_t CHARACTER_LITERAL = 2;
        /// A GUID literal's text is the GUID as a character string.
        constexpr std::int32_t GUID_LITERAL = 7;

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
            else if ((AE_NT_RX_SUBQUERY == relation->GetNodeType()) && !IsDerivedTableOfRows(relation))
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
        // A derived table's column is its query's item; a column of VALUES rows is read by
        // the name the table's correlation clause gives it (a row's first values would stand
        // for every row).
        if ((nullptr != relation) && (AE_NT_RX_SUBQUERY == relation->GetNodeType()) && !IsDerivedTableOfRows(relation))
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
        AENode* const item = const_cast<AENode*>(list->GetChild(number));
        // A grouping item's visit writes no names, but the expression names the inner level's
        // columns, which the level grouped cannot see: the column is the name the derived
        // table exports it by, as anywhere else above it.
        if ((SQLIZER_CLAUSE_GROUP_BY == m_clauses.Top()) && AppendReferenceName(item, io_text))
        {
            return;
        }
        AppendNode(item, io_text);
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
}
