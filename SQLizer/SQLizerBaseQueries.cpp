/*
 * Turns the relational part of a parsed query tree into SQL text, appending to one string as the
 * tree is walked. Handlers for query blocks recurse through AppendNode. Two things decide what
 * each writes: the current query scope, which tells whether a keyword or filter is already there,
 * and the clause stack, which SQLizerClauseGuard sets for the length of a block. One SELECT
 * statement may come from several nested nodes, so they agree on who writes SELECT, DISTINCT and
 * WHERE by comparing scopes and node kinds. Joins and set operations go through the visitor's
 * chain writer instead, and synthetic scopes wrap a relation in a SELECT of its own.
 */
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

// SQLizerBase: query blocks (SELECT, select lists, FROM, WHERE, GROUP BY, DISTINCT, TOP, ORDER BY),
// joins, set operations, subqueries, synthetic scopes and tables.

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;
    using namespace SQLizerBaseDetail;

    namespace
    {
        /// The kinds of a query block that write the block's SELECT keyword.
        bool IsTopKind(const AENode* in_node)
        {
            // A null node counts as a table, which is no TOP kind, so callers can pass the parent
            // of a root without a check.
            const AENodeType kind = (nullptr == in_node) ? AE_NT_RX_TABLE : in_node->GetNodeType();
            return (AE_NT_RX_TOP == kind) || (AE_NT_RX_TOPNSORT == kind);
        }

        // These links get parentheses from GenerateChainPart, so the grouping of the tree survives
        // in the text whatever the precedence of the operators.
        bool IsArithmeticKind(AENodeType in_kind)
        {
            return (AE_NT_VX_ADD == in_kind) || (AE_NT_VX_SUBTRACT == in_kind) || (AE_NT_VX_MULTIPLY == in_kind) ||
                   (AE_NT_VX_DIVIDE == in_kind);
        }

        // The links that may carry ALL after their keyword.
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
                    // IsChainLink takes null as "no link" once it has tested for a join itself,
                    // and GenerateChainPart throws on it, so a new link kind needs its operator
                    // here.
                    return nullptr;
            }
        }
    }

    // Relational expressions and query blocks.

    bool SQLizerBase::IsInScopeOfParent(const AENode* in_node) const
    {
        // Two nodes are of one level when the scope manager gives the same scope object for both.
        // A root has no parent and so is never in its parent's scope.
        return (nullptr != in_node->GetParent()) && (m_scopeManager.GetScope(in_node->GetParent()) == m_scopeManager.GetScope(in_node));
    }

    bool SQLizerBase::NeedsSelectKeyword(const AENode* in_node) const
    {
        // The parent's kind first: whether it is of the node's level is asked only under a
        // parent that writes the keyword itself (two look-ups saved for most blocks).
        const AENode* parent = in_node->GetParent();
        // One SELECT keyword per level: the topmost of TOP, DISTINCT and PROJECT writes it. For
        // TOP over DISTINCT over PROJECT in one scope, TOP answers true and the other two false.
        // If the PROJECT were in another scope than the DISTINCT above it, it would start a query
        // of its own and answer true.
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
        // Asked for a DISTINCT or a TOP, and for a pair in one scope just one of them says yes:
        // the TOP, since the word has to stand before TOP. The DISTINCT below it then writes
        // neither SELECT nor DISTINCT, only its operand.
        if (AE_NT_RX_DISTINCT == in_node->GetNodeType())
        {
            return !(IsTopKind(in_node->GetParent()) && IsInScopeOfParent(in_node));
        }
        if (IsTopKind(in_node))
        {
            // TOP looks at its direct operand only, and that DISTINCT must be of the same level;
            // in another scope it is a separate query and writes its own keyword.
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
            // A project with another project above it takes the plain select list. The outermost
            // goes through GenerateTopLevelSelectList, which here writes the same text.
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
        // Read before the operand is written, because writing it can mark the scope as having a
        // WHERE. The test after the operand needs the state from before.
        const bool hadWhere = (nullptr != scope) && scope->GetHasWhere();
        // A SELECT operand writes its own WHERE and join filters and enters the FROM clause by
        // itself in HandleSelect, so this method leaves both to it.
        const bool isSelect = AE_NT_RX_SELECT == operand->GetNodeType();
        const std::size_t operandStart = out_text.size();
        // A shortcut past AppendNode: the handler is called directly, under the same clause the
        // general branch would set.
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
            // The guard is optional so that it can be skipped for a SELECT operand and yet live
            // until the operand has been written.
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
            // Erases from the operand's start to its first non-blank character, or everything when
            // the text is all blank. With operandStart 20 and two leading spaces, start is 22 and
            // two characters go.
            out_text.erase(operandStart, ((std::string::npos == start) ? out_text.size() : start) - operandStart);
            // A named subquery already has its parentheses from HandleSubQuery, so text that
            // begins with one gets no second pair. An unnamed one gets them here.
            if ((out_text.size() == operandStart) || ('(' != out_text[operandStart]))
            {
                out_text.insert(operandStart, 1, '(');
                AppendText(out_text, ')');
            }
        }
        AppendText(out_text, ' ');
        // Without a SELECT below, no HandleSelect has placed the filters of the restricted joins,
        // so they follow the FROM item here, unless the scope had a WHERE beforehand.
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
        // The shortcut holds only while the select list is the clause on top and the list belongs
        // to a project; otherwise AppendNode decides how the list is written.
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
        // The flag says whether a list item precedes the exposed columns, which decides between a
        // comma and a space before the first of them.
        AppendExposedColumns(0 != list->GetChildCount(), io_text);
    }

    // Adds the columns the current scope has to expose to a select list. For columns a and b the
    // result is ", a, b " when items precede them and " a, b " when none do. A current scope must
    // exist.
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

    // The relation plays no part in the answer here; the option alone decides between "*" and a
    // written-out list.
    bool SQLizerBase::IsExpandSyntheticQueryScopeSelectList(AENode* /* in_relation */)
    {
        return m_options.IsEnabled(SQLIZER_OPT_ALIAS_EVERY_SELECT_ITEM);
    }

    // Writes the select list that a synthetic scope puts over a relation. The correlation name is
    // put in as given, so the caller must have quoted it. In the "*" case no exposed columns are
    // added.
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
        // A relation without a defining select list yields no items, and the exposed columns then
        // start the list.
        for (std::uint32_t i = 0; (nullptr != list) && (i < list->GetChildCount()); ++i)
        {
            AENode* item = list->GetChild(i);
            AppendText(io_text, written ? ", " : " ");
            written = true;
            AppendText(io_text, in_correlationName);
            AppendText(io_text, '.');
            std::string name;
            // The name by which the item is known in the scopes is preferred; the item's own text
            // is used when there is none. With correlation name T1, found name C1 and alias C2 the
            // item reads "T1.C1 C2", each name quoted.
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
        // Each test rules out a case in which the full visit would do more than write the name:
        // another kind of node or clause, a synthetic scope still to be opened, or a table that is
        // not its current scope's own relation.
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
        // AppendNode was bypassed, so the scope manager is told here that the node is finished.
        m_scopeManager.LeaveNode(in_node);
    }

    // A SELECT node is only a filter: its operand's text comes first and the condition after it.
    // Over an aggregate the filter is on groups and becomes HAVING, otherwise WHERE.
    void SQLizerBase::HandleSelect(AESelect* in_node, std::string& out_text)
    {
        AENode* operand = in_node->GetChild(0);
        const bool overAggregate = AE_NT_RX_AGGREGATE == operand->GetNodeType();
        {
            // HandleAggregate enters the FROM clause itself, so over an aggregate no clause is set
            // here.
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
        // Filters of restricted joins extend the WHERE just written, which needs the scope to be
        // marked as having one already; this method does not mark it. After HAVING they would be
        // out of place, and HandleAggregate has put them before GROUP BY.
        if (!overAggregate)
        {
            GenerateRestrictedJoinFilters(out_text);
        }
    }

    // Writes the operand, then any join filters, then GROUP BY. The order is fixed by SQL, where
    // WHERE must come before GROUP BY.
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
        // A SELECT operand has already written its WHERE together with the filters, and a scope
        // marked as having a WHERE gets none here either.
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

    // Writes the conditions of the scope's restricted joins, which GenerateChainPart leaves out of
    // their ON clauses. Several handlers may reach the same scope, so the scope remembers that its
    // filters are written and a second call adds nothing.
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
                // The first filter continues an existing WHERE or opens one, and the mark makes
                // later writers continue it. Filters a and b give "WHERE a AND b " in a scope
                // without a WHERE and "AND a AND b " in one with it.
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
        // Set even when there were no restricted joins, so the scope counts as done either way.
        scope->SetFiltersWritten();
    }

    void SQLizerBase::HandleDistinct(AEDistinct* in_node, std::string& out_text)
    {
        // The two questions are separate: under a TOP of the same level both answers are no, and
        // this node adds only its operand, since the TOP has written both words.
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
        // Sorting and limiting are one node here, so the node passes itself as the operand;
        // GenerateTopOperand recognizes it and writes the sorted query.
        GenerateTopInternal(in_node->GetRowCountExpr().Get(), in_node, in_node->IsPercent(), IsGenerateDistinct(in_node), out_text);
        AppendText(out_text, ' ');
    }

    // DISTINCT goes between SELECT and TOP. A distinct, percent count of 10 starts as "SELECT
    // DISTINCT TOP 10 PERCENT ", after which the operand continues with its select list.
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
        // The count is written under its own clause, which ends before the operand is written.
        SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_TOP);
        AppendNode(in_count, io_text);
        AppendText(io_text, ' ');
    }

    void SQLizerBase::GenerateTopOperand(AENode* in_operand, std::string& io_text)
    {
        // A TOP-and-sort node goes straight to HandleSort. Visiting it through AppendNode would
        // lead back to HandleTopNSort and write the TOP again without end.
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
        // The sorted query is written before the ORDER BY clause is entered, so nothing inside it
        // is taken for a sort item.
        AppendNode(operand, out_text);
        SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_ORDER_BY);
        // Sort keys are positions in the operand's select list, not expressions. Column number 1,
        // descending, over the list (a, b) gives " ORDER BY b DESC", so the numbers count from 0.
        AEValueList* columns = DefiningSelectList(operand);
        bool first = true;
        for (const AESortSpec& spec : in_node->GetSortSpecs())
        {
            // A missing list or a number past its end goes to DefaultHandle, which must not
            // return, because the lines below index the list.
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
        // Any failed test returns false with nothing written, so the caller can fall back to
        // AppendNode on the same text. Proxy columns always take that way.
        if (!m_isShortRoads || (nullptr == current) || (SQLIZER_CLAUSE_ORDER_BY != m_clauses.Top()) ||
            !in_item->IsValueExpr() || (AE_NT_VX_PROXY_COLUMN == in_item->GetNodeType()) ||
            !m_scopeManager.HasName(in_item) || !m_scopeManager.IsCurrentClauseInClauseSet())
        {
            return false;
        }
        // The name is looked up in the current scope alone. HasName may hold for a value whose
        // name belongs to another level, and such a value is left to the full visit.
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

    // The join type is the index into the table, so the order of the entries must match its
    // values: 1 gives "LEFT OUTER JOIN". The text replaces what out_text held, unlike the
    // handlers, which append.
    void SQLizerBase::GenerateJoinOperator(std::int32_t in_joinType, std::string& out_text)
    {
        static constexpr const char* JOIN_OPERATORS[] = {"INNER JOIN", "LEFT OUTER JOIN", "RIGHT OUTER JOIN", "FULL OUTER JOIN"};
        // Both ends are checked before indexing; a type outside 0 to 3 throws.
        if ((in_joinType < 0) || (in_joinType >= static_cast<std::int32_t>(std::size(JOIN_OPERATORS))))
        {
            PS_THROW_INVALID_OPR("SQLizerBase::GenerateJoinOperator", SQLIZER_BASE_UNIT);
        }
        out_text = JOIN_OPERATORS[in_joinType];
    }

    void SQLizerBase::HandleJoin(AEJoin* in_node, std::string& out_text)
    {
        // Chain kinds write nothing themselves: the visitor's chain writer gets the link, and the
        // text around its operands is GenerateChainPart's. The other joins and the set operations
        // do the same.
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
        // Joins are tested by kind, because FixedChainOperator returns null for them although they
        // are links.
        return (AE_NT_RX_JOIN == kind) || (nullptr != FixedChainOperator(kind));
    }

    void SQLizerBase::GenerateChainPart(AENode* in_link, SQLizerChainPart in_part, std::string& io_text)
    {
        // (left op right) for arithmetic; left KEYWORD right [ON condition] and a space for
        // joins and set operations.
        const AENodeType kind = in_link->GetNodeType();
        const bool isArithmetic = IsArithmeticKind(kind);
        // Called for a place around the operands, which are written elsewhere. A product over a
        // sum gives "((a + b) * c)": each link adds its own pair. A join gives "A INNER JOIN B ON
        // x ", with the trailing space from the last part.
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
                        // A kind that is neither a join nor has a fixed operator is no chain link,
                        // and writing on would leave the two operands without an operator.
                        PS_THROW_INVALID_OPR("SQLizerBase::GenerateChainPart", SQLIZER_BASE_UNIT);
                    }
                    AppendText(io_text, op);
                    // The kind is tested before the cast, as only set operations have the ALL
                    // flag.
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
            // ON is left out for a join without a condition and for one the scope lists as
            // restricted; the latter's condition goes to WHERE through WriteRestrictedJoinFilters.
            // Writing it in both places would repeat it. Without a current scope the condition
            // stays in ON.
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
        // Without a correlation name the text stays bare, and the writer around it adds
        // parentheses where it needs them, as HandleProject and HandleCommonTableExprScope do.
        const bool named = m_aliasManager.FindAlias(in_node, name);
        AppendText(out_text, named ? "(" : "");
        AppendNode(in_node->GetChild(0), out_text);
        AppendText(out_text, named ? ")" : "");
    }

    void SQLizerBase::HandleSyntheticQueryScope(AENode* in_node, std::string& out_text)
    {
        // Carries the scope, its quoted name and the held-back filters from the opening text to
        // the closing text, since the relation itself is written between the two.
        SQLizerSyntheticText wrapper;
        BeginSyntheticQueryScope(in_node, out_text, wrapper);
        AppendNode(in_node, out_text);
        EndSyntheticQueryScope(out_text, wrapper);
    }

    void SQLizerBase::BeginSyntheticQueryScope(AENode* in_node, std::string& io_text, SQLizerSyntheticText& out_wrapper)
    {
        // The cast also gives null for an opened scope that is not synthetic. DefaultHandle must
        // not return then, because the scope is used right after.
        auto* scope = dynamic_cast<SQLizerSyntheticQueryScope*>(m_scopeManager.GetOpenedScope(in_node));
        if (nullptr == scope)
        {
            DefaultHandle(in_node, io_text);
        }
        out_wrapper.m_scope = scope;
        out_wrapper.m_name = scope->GetName();
        QuoteCorrIdentifier(out_wrapper.m_name);
        const AENode* parent = in_node->GetParent();
        // A root node counts as being in the same scope, so it gets a SELECT of its own below.
        const bool sameScope = (nullptr == parent) || (m_scopeManager.GetScope(parent) == scope);
        // For a wrapped join the parenthesis opens before SELECT and encloses the whole query; for
        // a wrapped non-join it opens after FROM and encloses the relation only.
        // EndSyntheticQueryScope closes them accordingly.
        if (scope->WrapsJoin())
        {
            AppendText(io_text, " (");
        }
        const AENodeType parentKind = (nullptr == parent) ? AE_NT_RX_TABLE : parent->GetNodeType();
        // SELECT is left out only when the parent is of another scope and is a TOP, DISTINCT or
        // PROJECT.
        if (sameScope || !(IsTopKind(parent) || (AE_NT_RX_DISTINCT == parentKind) || (AE_NT_RX_PROJECT == parentKind)))
        {
            AppendText(io_text, " SELECT ");
        }
        // Under a DISTINCT parent the word is not repeated.
        if (scope->GetApplyDistinct() && (AE_NT_RX_DISTINCT != parentKind))
        {
            AppendText(io_text, "DISTINCT ");
        }
        if (AE_NT_RX_JOIN == in_node->GetNodeType())
        {
            // The order of entering differs by case. A join's select list is the exposed columns
            // of the synthetic scope, read from the current scope, so that scope has to be entered
            // first.
            m_scopeManager.EnterSyntheticScope(in_node);
            SQLizerClauseGuard clause(m_clauses, SQLIZER_CLAUSE_SELECT_LIST);
            AppendExposedColumns(false, io_text);
        }
        else
        {
            // Other relations have their items looked up by the names known in the surrounding
            // scope, so the list is written before the synthetic scope is entered.
            GenerateRelationSelectList(in_node, out_wrapper.m_name, io_text);
            m_scopeManager.EnterSyntheticScope(in_node);
        }
        AppendText(io_text, " FROM ");
        if (scope->WrapsNonJoin())
        {
            AppendText(io_text, " (");
        }
        // The filters belong behind the relation, which is not written yet, so they go to the
        // wrapper and not to io_text. This must come after entering the synthetic scope, whose
        // restricted joins they are.
        GenerateRestrictedJoinFilters(out_wrapper.m_filters);
    }

    void SQLizerBase::EndSyntheticQueryScope(std::string& io_text, const SQLizerSyntheticText& in_wrapper)
    {
        AppendText(io_text, ' ');
        // The non-join parenthesis closes before the filters, leaving them in the outer SELECT;
        // the join parenthesis closes after them, so they stay inside. The correlation name
        // follows in both cases.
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
        // With a result set attached, the names come from the table behind it; otherwise the names
        // held by the node are all there is.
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
        // The schema goes in twice: as wide text for the general comparison without case, and as
        // UTF-8 for the quick comparison and for writing. The catalog is fetched but is not part
        // of the written name.
        WriteBaseTableName(schema, ToUTF8(schema), ToUTF8(table), out_text);
    }

    void SQLizerBase::WriteBaseTableName(const Support::kelvo_wstring& in_schema,
                                         const std::string& in_schemaText,
                                         std::string in_tableText,
                                         std::string& io_text)
    {
        const std::string& schemaText = in_schemaText;
        std::string& tableText = in_tableText;
        // Works on the method's own copy of the name, so the caller's text stays as it was.
        RectifyBaseTableName(tableText);
        // Made once: the schema of every table written is compared with it. Never freed, so a
        // generation late in the process's exit still finds it.
        static const Support::kelvo_wstring* const TEMP_SCHEMA = new Support::kelvo_wstring(u"#temp");
        // An ASCII schema (nearly every one) folds its case as ASCII does: compared as bytes,
        // without the general comparison of its units.
        constexpr std::string_view TEMP_SCHEMA_TEXT = "#temp";
        // The schema is ASCII when its ASCII prefix is as long as the whole text. An empty schema
        // passes this test too and is left out by the check for emptiness below.
        const bool isASCII =
            schemaText.size() ==
            Support::AsciiWidening::CountAsciiPrefix(reinterpret_cast<const unsigned char*>(schemaText.data()), schemaText.size());
        const bool isTemp = isASCII ? Support::EqualsNoCase(schemaText.data(), schemaText.size(), TEMP_SCHEMA_TEXT.data(), TEMP_SCHEMA_TEXT.size())
                                    : in_schema.IsEqual(*TEMP_SCHEMA, false);
        // A schema of "#TEMP" matches without regard to case, so only the table name is written;
        // schema sales and table orders give both names, quoted and joined by a dot.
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

    void SQLizerBase::HandleCommonTableExprScope(AECommonTableExprScope* in_node, std::string& out_text)
    {
        // The definitions name their columns in the clause (as a derived table of rows does),
        // and the query reads them by those names: the names their own select lists are
        // written with stay theirs.
        AENode* clause = in_node->GetChild(0);
        AppendText(out_text, "WITH ");
        for (std::uint32_t i = 0; i < clause->GetChildCount(); ++i)
        {
            // The cast is unchecked, so each child of the clause must be a named relational
            // expression.
            auto* const definition = static_cast<AENamedRelationalExpr*>(clause->GetChild(i));
            AppendText(out_text, std::string_view((0 == i) ? "" : ", "));
            Support::kelvo_wstring name;
            definition->GetTableName(name);
            AppendQuotedIdentifier(ToUTF8(name), out_text);
            AppendRowColumnNames(definition, out_text);
            AppendText(out_text, " AS ");
            std::string alias;
            // A subquery with a correlation name brings its own parentheses from HandleSubQuery.
            // Any other definition gets them here, so there is one pair in either case.
            const bool parenthesized = (AE_NT_RX_SUBQUERY == definition->GetNodeType()) && m_aliasManager.FindAlias(definition, alias);
            AppendText(out_text, std::string_view(parenthesized ? "" : "("));
            AppendNode(definition, out_text);
            AppendText(out_text, std::string_view(parenthesized ? "" : ")"));
        }
        AppendText(out_text, ' ');
        // Child 0 holds the definitions and child 1 the query that reads them, which must follow
        // the complete WITH clause.
        AppendNode(in_node->GetChild(1), out_text);
    }

    void SQLizerBase::HandleCommonTableExpr(AECommonTableExpr* in_node, std::string& out_text)
    {
        Support::kelvo_wstring definitionName;
        in_node->GetReference().GetDefinition()->GetTableName(definitionName);
        Support::kelvo_wstring name;
        in_node->GetTableName(name);
        AppendQuotedIdentifier(ToUTF8(definitionName), out_text);
        // The comparison heeds case: a reference Q to a definition q is written as both names,
        // quoted, with the second as correlation name. For equal names the definition's name alone
        // is enough.
        if (!name.IsEqual(definitionName, true))
        {
            // Its columns are qualified by its own name.
            AppendText(out_text, ' ');
            AppendQuotedIdentifier(ToUTF8(name), out_text);
        }
        AppendText(out_text, ' ');
    }

    void SQLizerBase::HandleDummyTable(AEDummyTable* /* in_node */, std::string& /* out_text */)
    {
        // A query without FROM: the dummy table has no text.
    }
}
