/*
 * Builds a PIVOT clause into an AEPivot and provides two helpers for clauses that reshape a FROM
 * item. Build runs the visitor, which leaves its result in m_nodePtr. The visit first builds the
 * pivoted table, which also creates the child scope m_newQueryScope; the aggregates, FOR columns
 * and IN entries are then built in that scope, collected in members and moved into the node.
 * Finally the finished pivot is registered in the outer scope. The operand must come first, since
 * the later steps resolve names against it.
 */
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEPivotBuilder.h"

#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AERename.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtRandomIdentifier.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* PIVOT_BUILDER_UNIT = "AEPivotBuilder.cpp";

        /// The children of a PIVOT clause.
        enum : std::uint32_t
        {
            // Positions 0 to 4 are named; the pivoted table sits at position 5 and is read as the
            // last child by BuildReshapedOperand.
            PV_AGGREGATES = 0,
            PV_FOR = 1,
            PV_IN = 2,
            PV_CORRELATION = 3,
            PV_COLUMN_NAMES = 4,
            PV_CHILD_COUNT = 6 // the pivoted table comes last
        };

        /// A list node of the kind: the placeholder of an absent part or another kind is an
        /// invalid parse tree.
        void CheckList(const PSParseNode* in_node, std::int32_t in_kind)
        {
            KELVO_ASSERT(in_node);
            if (!IsParentOfKind(*in_node, in_kind))
            {
                PS_THROW_INVALID_PT(PIVOT_BUILDER_UNIT);
            }
        }
    }

    AENamedRelationalExprPtr BuildReshapedOperand(
        const PSParseNode& in_clause,
        const SharedPtr<AEQueryScope>& in_scope,
        std::int32_t in_scopeClause,
        SharedPtr<AEQueryScope>& io_newScope,
        const char* in_builder)
    {
        // The new scope has the enclosing one as its parent, so names can still resolve outwards.
        // It is handed back to the caller, who needs it to build the rest of the clause.
        io_newScope = SharedPtr<AEQueryScope>(new AEQueryScope(in_scope));
        KELVO_ASSERT(!io_newScope.IsNull());
        io_newScope->SetCurrentClause(in_scopeClause);
        KELVO_ASSERT(0 < in_clause.GetChildCount());
        // Taking the last child instead of a fixed index lets clauses with different numbers of
        // children share this helper.
        const PSParseNode* operandNode = in_clause.GetChild(in_clause.GetChildCount() - 1);
        KELVO_ASSERT(operandNode && !IsNull(operandNode));
        AERelationalExprPtr built = AETableRefBuilder::Build(*operandNode, io_newScope);
        KELVO_ASSERT(built);
        // The type is tested while the unique_ptr still owns the relation, so it is freed if the
        // exception is thrown.
        if (nullptr == dynamic_cast<AENamedRelationalExpr*>(built.get()))
        {
            // A joined table has no one relation its columns belong to.
            PS_THROW_INVALID_OPR(in_builder, PIVOT_BUILDER_UNIT);
        }
        // The cast was proved by the test above. release() passes ownership to the returned
        // pointer, so the relation has one owner throughout.
        return AENamedRelationalExprPtr(static_cast<AENamedRelationalExpr*>(built.release()));
    }

    kelvo_wstring CorrelationNameOrGenerated(const PSParseNode* in_identifier)
    {
        KELVO_ASSERT(in_identifier);
        kelvo_wstring name;
        GetIdentifier(in_identifier, name);
        // An absent identifier yields an empty name, and a relation without a name could not be
        // registered under one, so a generated name stands in.
        return (0 == name.GetLength()) ? GenerateRandomIdentifier() : name;
    }

    AEPivotBuilder::AEPivotBuilder(const SharedPtr<AEQueryScope>& in_scope) : m_scope(CheckedBuilderScope(in_scope))
    {
    }

    AEPivotBuilder::~AEPivotBuilder() = default;

    AERelationalExprPtr AEPivotBuilder::Build(PSParseNode* in_node)
    {
        // VisitForResult dispatches to the visit method below, which stores the finished node in
        // m_nodePtr.
        return VisitForResult(in_node, *this, m_nodePtr);
    }

    void AEPivotBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        // With the count fixed at six, the reads of children 0 to 4 below and of the last child in
        // the helper stay in range.
        if ((PS_NT_PIVOT_CLAUSE != in_node->GetNonTerminalType()) || (PV_CHILD_COUNT != in_node->GetChildCount()))
        {
            PS_THROW_INVALID_PT(PIVOT_BUILDER_UNIT);
        }
        AENamedRelationalExprPtr operand =
            BuildReshapedOperand(*in_node, m_scope, AE_QS_PIVOT, m_newQueryScope, "AEPivotBuilder");

        // Aggregates first: their order fixes the order of the generated columns.
        ProcessAggregationList(in_node->GetChild(PV_AGGREGATES));
        // The operand is passed by reference so that FOR columns can be checked against this very
        // object; it must still be owned here, so this comes before the move into the pivot.
        ProcessColumnReferenceList(in_node->GetChild(PV_FOR), *operand);
        std::vector<const PSParseNode*> entryNodes;
        ProcessPivotColumnList(in_node->GetChild(PV_IN), entryNodes);

        const kelvo_wstring name = CorrelationNameOrGenerated(in_node->GetChild(PV_CORRELATION));

        // Moving the operand's pointer does not move the relation itself, so columns already bound
        // to it stay valid. The three member lists are empty pointers afterwards, which is one
        // reason a builder serves a single Build.
        auto pivot = std::make_unique<AEPivot>(
            m_newQueryScope,
            std::move(operand),
            std::move(m_aggregates),
            std::move(m_forColumns),
            std::move(m_entries),
            entryNodes,
            name);

        const PSParseNode* columnNames = in_node->GetChild(PV_COLUMN_NAMES);
        KELVO_ASSERT(columnNames);
        // The written names replace the generated ones, so the pivot has to exist first. They are
        // applied before AddTable, so the scope receives the pivot with its final names.
        if (!IsNull(columnNames))
        {
            pivot->OverrideColumnNames(GetRenamedColumnNames(columnNames));
        }
        // The rest of the query sees the PIVOT, never the table it pivots.
        m_scope->AddTable(pivot.get());
        // The scope was given a bare pointer. Moving the unique_ptr keeps the object at the same
        // address, so that pointer still refers to the node returned by Build.
        m_nodePtr = std::move(pivot);
    }

    void AEPivotBuilder::ProcessAggregationList(PSParseNode* in_aggregationList)
    {
        CheckList(in_aggregationList, PS_NT_AGGR_EXPRESSION_LIST);
        m_aggregates = std::make_unique<AEValueList>();
        for (std::uint32_t i = 0; i < in_aggregationList->GetChildCount(); ++i)
        {
            PSParseNode* item = in_aggregationList->GetChild(i);
            KELVO_ASSERT(item && IsParentOfKind(*item, PS_NT_AGGR_EXPRESSION));
            // Aggregates are added in written order, and their arguments resolve in the child
            // scope, where the pivoted table is registered.
            m_aggregates->AddValue(BuildAggregation(item));
        }
    }

    AEValueExprPtr AEPivotBuilder::BuildAggregation(PSParseNode* in_aggregation)
    {
        // Child 0 is the aggregate and child 1 its alias or the placeholder for none.
        if (2 != in_aggregation->GetChildCount())
        {
            PS_THROW_INVALID_PT(PIVOT_BUILDER_UNIT);
        }
        AEValueExprPtr aggregate = AEValueExprBuilder(m_newQueryScope).Build(in_aggregation->GetChild(0));
        // Checked before the alias is applied, because the AERename wrapped around it would no
        // longer show the aggregate's node type.
        ValidateAggregateFunction(*aggregate);
        const PSParseNode* alias = in_aggregation->GetChild(1);
        KELVO_ASSERT(alias);
        if (IsNull(alias))
        {
            return aggregate;
        }
        kelvo_wstring name;
        GetIdentifier(alias, name);
        return AEValueExprPtr(new AERename(std::move(aggregate), name));
    }

    void AEPivotBuilder::ValidateAggregateFunction(const AEValueExpr& in_value)
    {
        const AENodeType type = in_value.GetNodeType();
        // Only the type of the topmost node counts: an expression that merely contains an
        // aggregate is refused. COUNT(*) and custom aggregates have node types of their own, so
        // they are listed separately.
        if ((AE_NT_VX_AGGR_FN != type) && (AE_NT_VX_COUNTSTAR != type) && (AE_NT_VX_CUSTOM_AGGR_FN != type))
        {
            PS_THROW_INVALID_PT(PIVOT_BUILDER_UNIT);
        }
    }

    void AEPivotBuilder::ProcessColumnReferenceList(PSParseNode* in_columnRefrenceList, const AENamedRelationalExpr& in_operand)
    {
        CheckList(in_columnRefrenceList, PS_NT_COLUMN_REFERENCE_LIST);
        m_forColumns = std::make_unique<AEValueList>();
        for (std::uint32_t i = 0; i < in_columnRefrenceList->GetChildCount(); ++i)
        {
            PSParseNode* item = in_columnRefrenceList->GetChild(i);
            KELVO_ASSERT(item && IsParentOfKind(*item, PS_NT_COLUMN_REFERENCE));
            // Lookup starts in the child scope but can continue to enclosing queries, so a column
            // found here need not belong to the pivoted table.
            AEValueExprPtr column = AEColumnBuilder(m_newQueryScope).Build(item);
            KELVO_ASSERT(AE_NT_VX_COLUMN == column->GetNodeType());
            // Compares addresses, not names: a relation of an enclosing query with the same name
            // as the pivoted table is still a different object and is refused.
            if (column->GetAsColumn()->GetNamedRelationalExpr() != &in_operand)
            {
                // Rows are spread by the pivoted table's own values, never by an enclosing
                // query's.
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_COLUMN_NOT_FOUND), AEMakeTextParams({column->GetName()}));
            }
            m_forColumns->AddValue(std::move(column));
        }
    }

    void AEPivotBuilder::ProcessPivotColumnList(PSParseNode* in_pivotColumnList, std::vector<const PSParseNode*>& io_entryNodes)
    {
        CheckList(in_pivotColumnList, PS_NT_PIVOT_COLUMN_LIST);
        m_entries = std::make_unique<AEPivotColumnList>();
        for (std::uint32_t i = 0; i < in_pivotColumnList->GetChildCount(); ++i)
        {
            PSParseNode* item = in_pivotColumnList->GetChild(i);
            KELVO_ASSERT(item && IsParentOfKind(*item, PS_NT_PIVOT_COLUMN));
            // The entry and its parse node are appended together, so index i means the same entry
            // in both lists. With three IN entries, io_entryNodes[1] is the node of the second
            // one.
            m_entries->AddNode(BuildPivotColumn(item));
            io_entryNodes.push_back(item);
        }
    }

    SharedPtr<AEPivotColumn> AEPivotBuilder::BuildPivotColumn(PSParseNode* in_pivotColumn)
    {
        // An entry is a value list followed by an alias or its placeholder.
        if (2 != in_pivotColumn->GetChildCount())
        {
            PS_THROW_INVALID_PT(PIVOT_BUILDER_UNIT);
        }
        PSParseNode* valueNodes = in_pivotColumn->GetChild(0);
        KELVO_ASSERT(valueNodes && IsParentOfKind(*valueNodes, PS_NT_VALUE_LIST));
        AEValueListPtr values(new AEValueList());
        // One entry may hold several values: an entry written (1, 2) AS x becomes one
        // AEPivotColumn with two values in written order and the name x.
        for (std::uint32_t i = 0; i < valueNodes->GetChildCount(); ++i)
        {
            values->AddValue(AEValueExprBuilder(m_newQueryScope).Build(valueNodes->GetChild(i)));
        }
        SharedPtr<AEPivotColumn> entry(new AEPivotColumn(values));
        const PSParseNode* alias = in_pivotColumn->GetChild(1);
        KELVO_ASSERT(alias);
        // Without an alias no name is set on the entry.
        if (!IsNull(alias))
        {
            kelvo_wstring name;
            GetIdentifier(alias, name);
            entry->SetName(name);
        }
        return entry;
    }
}
