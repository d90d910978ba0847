#include "SQLizer/SQLizerAETreeVisitor.h"

#include <vector>

#include "SQLEngine/Parser/PSParserThrow.h"

#include "SQLizer/SQLizerNodes.h"
#include "SQLizer/SQLizerBase.h"
#include "SQLizer/SQLizerQueryScopeManager.h"

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;

    namespace
    {
        constexpr const char* SQLIZER_VISITOR_UNIT = "SQLizer/SQLizerAETreeVisitor";
    }

    void SQLizerAETreeVisitor::WrittenBefore::Refuse()
    {
        PS_THROW_INVALID_OPR("SQLizerAETreeVisitor::DefaultVisit", SQLIZER_VISITOR_UNIT);
    }

    inline bool SQLizerAETreeVisitor::IsWritingSelectList() const
    {
        const SQLizerClause clause = m_generator->GetClauseStack().Top();
        return (SQLIZER_CLAUSE_SELECT_LIST == clause) || (SQLIZER_CLAUSE_EXPOSED_COLUMNS == clause);
    }

    SQLizerAETreeVisitor::SQLizerAETreeVisitor(SQLizerBase* in_generator, SQLizerQueryScopeManager* in_scopeManager) :
        m_generator(in_generator),
        m_scopeManager(in_scopeManager)
    {
    }

    void SQLizerAETreeVisitor::Write(AENode* in_node, std::string& io_text)
    {
        // An operation may write a part into a text of its own (to test it before it is
        // used): the text in use before is back once the node is written, or has failed.
        struct OutputGuard
        {
            std::string*& m_slot;
            std::string* m_saved;
            ~OutputGuard()
            {
                m_slot = m_saved;
            }
        } guard{m_output, m_output};
        m_output = &io_text;
        // Every kind's Visit ends in DefaultVisit: the node's own visit is made here, without
        // the two calls of the double dispatch per node.
        VisitNode(in_node, io_text);
    }

    void SQLizerAETreeVisitor::DefaultVisit(AENode* in_node)
    {
        if (nullptr == m_output)
        {
            // Reached only through Write, which names the text.
            AENodeVisitor::DefaultVisit(in_node);
            return;
        }
        // Write's visit, with the same text: the visit is made in line in Write alone.
        Write(in_node, *m_output);
    }

    void SQLizerAETreeVisitor::VisitNode(AENode* in_node, std::string& text)
    {
        const WrittenBefore before(text);
        // The node's kind, asked once for every question and the dispatch.
        const AENodeType kind = in_node->GetNodeType();
        if (in_node->IsValueExpr())
        {
            // Most nodes are values. A value is never the node of a derived table the
            // generator invents (only relational kinds are), opens and enters no level and is
            // no level's relation: its visit is its scope reference or its text, and a select
            // item's alias.
            // An item of the select list being written is written, not referred to; whether
            // the value is one holds until its text is written (the clause and the level
            // are back as they were), so it is asked once.
            if (IsWritingSelectList() && m_scopeManager->IsValueSelectItemOfCurrentScope(static_cast<AEValueExpr*>(in_node)))
            {
                // The item's operation may write its alias with its text (a column does);
                // the item whose alias was pending before is again once this one is written.
                struct PendingAlias
                {
                    const AENode*& m_slot;
                    const AENode* m_saved;
                    ~PendingAlias()
                    {
                        m_slot = m_saved;
                    }
                } pending{m_pendingAliasItem, m_pendingAliasItem};
                pending.m_slot = in_node;
                Dispatch(in_node, kind, text);
                before.Check(text);
                if (in_node == pending.m_slot)
                {
                    m_generator->AppendColumnAlias(in_node, text);
                }
                return;
            }
            // Most values have no name to be referred to by: asked before the general question,
            // whose select-item part is answered above.
            if (!SQLizerBase::MayBeNamedValue(in_node, kind, *m_scopeManager) ||
                !m_generator->TryGenerateValueReference(in_node, kind, text))
            {
                Dispatch(in_node, kind, text);
                before.Check(text);
                return;
            }
            before.Check(text);
            return;
        }
        if (m_scopeManager->IsSyntheticScopePending(in_node))
        {
            m_scopeManager->MoveToSyntheticScopeParent(in_node);
            m_generator->HandleSyntheticQueryScope(in_node, text);
            before.Check(text);
            return;
        }
        if ((AE_NT_RX_TABLE != kind) && (AE_NT_RX_SUBQUERY != kind))
        {
            // Of the kinds that are no values only a table and a derived table are the
            // relation of a level: no other is referred to by a level's name or followed by a
            // correlation name, and none is a select item (the items are values). Its visit
            // is its scope entered, its text and its scope left.
            m_scopeManager->EnterNode(in_node);
            Dispatch(in_node, kind, text);
            before.Check(text);
            m_scopeManager->LeaveNode(in_node);
            return;
        }
        if (m_generator->TryGenerateScopeReference(in_node, text))
        {
            before.Check(text);
            return;
        }
        m_scopeManager->EnterNode(in_node);
        Dispatch(in_node, kind, text);
        FinishVisit(in_node, before, text);
    }

    void SQLizerAETreeVisitor::FinishVisit(AENode* in_node, const WrittenBefore& in_before, std::string& io_text)
    {
        in_before.Check(io_text);
        if (!AppendSelectItemAlias(in_node, io_text) && m_scopeManager->IsRelationOfItsScope(in_node) &&
            m_scopeManager->IsInCurrentScope(in_node) && (SQLIZER_CLAUSE_FROM_ITEM == m_generator->GetClauseStack().Top()))
        {
            m_generator->AppendCorrelationName(in_node, io_text);
        }
        m_scopeManager->LeaveNode(in_node);
    }

    bool SQLizerAETreeVisitor::IsListedSelectItem(const AENode* in_node) const
    {
        return IsWritingSelectList() && m_scopeManager->IsSelectItemOfCurrentScope(in_node);
    }

    bool SQLizerAETreeVisitor::AppendSelectItemAlias(AENode* in_node, std::string& io_text)
    {
        if (!IsListedSelectItem(in_node))
        {
            return false;
        }
        m_generator->AppendColumnAlias(in_node, io_text);
        return true;
    }

    /// A link of the chain being written whose operands are being written.
    struct SQLizerAETreeVisitor::ChainFrame
    {
        ChainFrame(AENode* in_link, const std::string& in_text, bool in_isTop) :
            m_link(in_link),
            m_before(in_text),
            m_isTop(in_isTop)
        {
        }

        SQLEngine::AENode* m_link;
        /// The part of the link's text to write next.
        SQLizerChainPart m_next = SQLIZER_CHAIN_BEFORE_LEFT;
        /// The text before the link's visit; the link at the top was begun by its own visit.
        WrittenBefore m_before;
        bool m_isTop;
        /// The derived table the link stands in, when the generator invents one for it.
        bool m_isWrapped = false;
        WrittenBefore m_beforeWrapper{std::string()};
        SQLizerSyntheticText m_wrapper;
    };

    void SQLizerAETreeVisitor::WriteChain(AENode* in_node, std::string& io_text)
    {
        // The links' frames stand in a list of their own: each link below the top is visited
        // as DefaultVisit would (its derived table, its scope reference, its scope entered
        // and left, its alias), but from this loop, so the chain's length costs no stack.
        std::vector<ChainFrame> frames;
        frames.emplace_back(in_node, io_text, true);
        while (!frames.empty())
        {
            ChainFrame& frame = frames.back();
            AENode* link = frame.m_link;
            const SQLizerChainPart part = frame.m_next;
            m_generator->GenerateChainPart(link, part, io_text);
            if (SQLIZER_CHAIN_AFTER_RIGHT == part)
            {
                if (!frame.m_isTop)
                {
                    FinishVisit(link, frame.m_before, io_text);
                    if (frame.m_isWrapped)
                    {
                        m_generator->EndSyntheticQueryScope(io_text, frame.m_wrapper);
                        frame.m_beforeWrapper.Check(io_text);
                    }
                }
                frames.pop_back();
                continue;
            }
            frame.m_next = (SQLIZER_CHAIN_BEFORE_LEFT == part) ? SQLIZER_CHAIN_BETWEEN : SQLIZER_CHAIN_AFTER_RIGHT;
            AENode* operand = link->GetChild((SQLIZER_CHAIN_BEFORE_LEFT == part) ? 0 : 1);
            if (!SQLizerBase::IsChainLink(operand))
            {
                Write(operand, io_text);
                continue;
            }
            // The frame reference dies with the push: the operand's frame is made first.
            ChainFrame next(operand, io_text, false);
            if (BeginLink(next, io_text))
            {
                frames.push_back(std::move(next));
            }
        }
    }

    bool SQLizerAETreeVisitor::BeginLink(ChainFrame& io_frame, std::string& io_text)
    {
        AENode* link = io_frame.m_link;
        if (m_scopeManager->IsSyntheticScopePending(link))
        {
            // As HandleSyntheticQueryScope: the derived table's text, then the link's visit
            // inside it.
            m_scopeManager->MoveToSyntheticScopeParent(link);
            io_frame.m_isWrapped = true;
            io_frame.m_beforeWrapper = io_frame.m_before;
            m_generator->BeginSyntheticQueryScope(link, io_text, io_frame.m_wrapper);
            io_frame.m_before = WrittenBefore(io_text);
        }
        if (m_generator->TryGenerateScopeReference(link, io_text))
        {
            io_frame.m_before.Check(io_text);
            if (io_frame.m_isWrapped)
            {
                m_generator->EndSyntheticQueryScope(io_text, io_frame.m_wrapper);
                io_frame.m_beforeWrapper.Check(io_text);
            }
            return false;
        }
        m_scopeManager->EnterNode(link);
        return true;
    }

    void SQLizerAETreeVisitor::Dispatch(AENode* in_node, AENodeType in_kind, std::string& out_text)
    {
        SQLizerBase& g = *m_generator;
        switch (in_kind)
        {
#define SQLIZER_CASE(in_enum, in_class, in_operation)                  \
    case in_enum:                                                      \
        g.in_operation(static_cast<in_class*>(in_node), out_text);     \
        return;
            SQLIZER_CASE(AE_NT_BX_AND, AEAnd, HandleAnd)
            SQLIZER_CASE(AE_NT_BX_BOOLEAN_TRUE, AEBooleanTrue, HandleBooleanTrue)
            SQLIZER_CASE(AE_NT_BX_COMPARISON, AEComparison, HandleComparison)
            SQLIZER_CASE(AE_NT_BX_EXISTS, AEExistsPredicate, HandleExistsPredicate)
            SQLIZER_CASE(AE_NT_BX_IN, AEInPredicate, HandleInPredicate)
            SQLIZER_CASE(AE_NT_BX_LIKE, AELikePredicate, HandleLikePredicate)
            SQLIZER_CASE(AE_NT_BX_NOT, AENot, HandleNot)
            SQLIZER_CASE(AE_NT_BX_NULL, AENullPredicate, HandleNullPredicate)
            SQLIZER_CASE(AE_NT_BX_OR, AEOr, HandleOr)
            SQLIZER_CASE(AE_NT_BX_QUANTIFIED_COMPARISON, AEQuantifiedComparison, HandleQuantifiedComparison)
            SQLIZER_CASE(AE_NT_RX_AGGREGATE, AEAggregate, HandleAggregate)
            SQLIZER_CASE(AE_NT_RX_CROSSJOIN, AECrossJoin, HandleCrossJoin)
            SQLIZER_CASE(AE_NT_RX_DISTINCT, AEDistinct, HandleDistinct)
            SQLIZER_CASE(AE_NT_RX_DUMMYTABLE, AEDummyTable, HandleDummyTable)
            SQLIZER_CASE(AE_NT_RX_EXCEPT, AEExcept, HandleExcept)
            SQLIZER_CASE(AE_NT_RX_INTERSECT, AEIntersect, HandleIntersect)
            SQLIZER_CASE(AE_NT_RX_JOIN, AEJoin, HandleJoin)
            SQLIZER_CASE(AE_NT_RX_PROJECT, AEProject, HandleProject)
            SQLIZER_CASE(AE_NT_RX_SELECT, AESelect, HandleSelect)
            SQLIZER_CASE(AE_NT_RX_SUBQUERY, AESubQuery, HandleSubQuery)
            SQLIZER_CASE(AE_NT_RX_TABLE, AETable, HandleTable)
            SQLIZER_CASE(AE_NT_RX_TABLE_CONSTRUCTOR, AETableConstructor, HandleTableConstructor)
            SQLIZER_CASE(AE_NT_RX_COMMON_TABLE_EXPR_SCOPE, AECommonTableExprScope, HandleCommonTableExprScope)
            SQLIZER_CASE(AE_NT_RX_COMMON_TABLE_EXPR, AECommonTableExpr, HandleCommonTableExpr)
            SQLIZER_CASE(AE_NT_RX_TOP, AETop, HandleTop)
            SQLIZER_CASE(AE_NT_RX_TOPNSORT, AETopNSort, HandleTopNSort)
            SQLIZER_CASE(AE_NT_RX_UNION, AEUnion, HandleUnion)
            SQLIZER_CASE(AE_NT_RX_SORT, AESort, HandleSort)
            SQLIZER_CASE(AE_NT_VX_ADD, AEAdd, HandleAdd)
            SQLIZER_CASE(AE_NT_VX_AGGR_FN, AEAggrFunction, HandleAggrFunction)
            SQLIZER_CASE(AE_NT_VX_BOOLEAN_VALUE, AEBooleanValueExpr, HandleBooleanValueExpr)
            SQLIZER_CASE(AE_NT_VX_COLUMN, AEColumn, HandleColumn)
            SQLIZER_CASE(AE_NT_VX_COUNTSTAR, AECountStarAggrFunction, HandleCountStarAggrFunction)
            SQLIZER_CASE(AE_NT_VX_CUSTOM_SCALAR_FN, AECustomScalarFn, HandleCustomScalarFn)
            SQLIZER_CASE(AE_NT_VX_DEFAULT, AEDefault, HandleDefault)
            SQLIZER_CASE(AE_NT_VX_DIVIDE, AEDivide, HandleDivide)
            SQLIZER_CASE(AE_NT_VX_LITERAL, AELiteral, HandleLiteral)
            SQLIZER_CASE(AE_NT_VX_INTERVAL_LITERAL, AEIntervalLiteral, HandleIntervalLiteral)
            SQLIZER_CASE(AE_NT_VX_MULTIPLY, AEMultiply, HandleMultiply)
            SQLIZER_CASE(AE_NT_VX_NEGATE, AENegate, HandleNegate)
            SQLIZER_CASE(AE_NT_VX_NULL, AENull, HandleNull)
            SQLIZER_CASE(AE_NT_VX_PARAMETER, AEParameter, HandleParameter)
            SQLIZER_CASE(AE_NT_VX_PROXY_COLUMN, AEProxyColumn, HandleProxyColumn)
            SQLIZER_CASE(AE_NT_VX_RENAME, AERename, HandleRename)
            SQLIZER_CASE(AE_NT_VX_SCALAR_FN, AEScalarFn, HandleScalarFn)
            SQLIZER_CASE(AE_NT_VX_CAST_FN, AEScalarFn, HandleScalarFn)
            SQLIZER_CASE(AE_NT_VX_SEARCHED_CASE, AESearchedCase, HandleSearchedCase)
            SQLIZER_CASE(AE_NT_VX_SEARCHED_WHEN_CLAUSE, AESearchedWhenClause, HandleSearchedWhenClause)
            SQLIZER_CASE(AE_NT_VX_CASE_VALUE_REF, AECaseValueRef, HandleCaseValueRef)
            SQLIZER_CASE(AE_NT_VX_SIMPLE_CASE, AESimpleCase, HandleSimpleCase)
            SQLIZER_CASE(AE_NT_VX_SIMPLE_WHEN_CLAUSE, AESimpleWhenClause, HandleSimpleWhenClause)
            SQLIZER_CASE(AE_NT_VX_SUBTRACT, AESubtract, HandleSubtract)
            SQLIZER_CASE(AE_NT_VX_VALUE_SUBQUERY, AEValueSubQuery, HandleValueSubQuery)
            SQLIZER_CASE(AE_NT_VALUELIST, AEValueList, HandleValueList)
            SQLIZER_CASE(AE_NT_SET_CLAUSE, AESetClause, HandleSetClause)
            SQLIZER_CASE(AE_NT_SET_CLAUSE_LIST, AESetClauseList, HandleSetClauseList)
            SQLIZER_CASE(AE_NT_STMT_CREATEINDEX, AECreateIndex, HandleCreateIndex)
            SQLIZER_CASE(AE_NT_STMT_CREATETABLE, AECreateTable, HandleCreateTable)
            SQLIZER_CASE(AE_NT_STMT_CREATETABLEASSELECT, AECreateTableAsSelect, HandleCreateTableAsSelect)
            SQLIZER_CASE(AE_NT_STMT_DROPINDEX, AEDropIndex, HandleDropIndex)
            SQLIZER_CASE(AE_NT_STMT_DROPTABLE, AEDropTable, HandleDropTable)
            SQLIZER_CASE(AE_NT_STMT_INSERT, AEInsert, HandleInsert)
            SQLIZER_CASE(AE_NT_STMT_INSERTDEFAULTS, AEInsertDefaults, HandleInsertDefaults)
            SQLIZER_CASE(AE_NT_STMT_PROCEDURECALL, AEProcedureCall, HandleProcedureCall)
            SQLIZER_CASE(AE_NT_STMT_QUERY, AEQuery, HandleQuery)
            SQLIZER_CASE(AE_NT_STMT_SEARCHEDDELETE, AESearchedDelete, HandleSearchedDelete)
            SQLIZER_CASE(AE_NT_STMT_SEARCHEDUPDATE, AESearchedUpdate, HandleSearchedUpdate)
            SQLIZER_CASE(AE_NT_RX_PROCEDURE, AEProcedure, HandleProcedure)
#undef SQLIZER_CASE
            default:
                // WITH, PIVOT, native text, MERGE, UPSERT, BETWEEN and the other kinds with
                // no SQL form here: the base refuses them.
                AENodeVisitor::DefaultVisit(in_node);
                return;
        }
    }
}
