/*
 * Records, for every kind of algebraic node, how the materializer treats it, and proves at compile
 * time that no kind is left out or listed twice. The entries name operations as text and hold no
 * function pointers, so the table describes the dispatch and does not perform it. Find looks a
 * kind up in TABLE, and the name it yields can be given to IsPending, which searches a second list
 * generated from the macros of unbuilt operations. All the data is constant, so the lookups need
 * no set-up and also work in constant expressions. A new node kind needs its entry here, or
 * whatever includes this header stops compiling.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "SQLEngine/AEProcessor/AETree/AENodeType.h"
#include "SQLEngine/Executor/Materializer/ETKelvoMaterializer.h"

namespace Kelvo::SQLEngine::ETKelvoNodeTable
{
    /// What becomes of an algebraic node of one kind when the engine's materializer meets it.
    enum class Handling : std::uint8_t
    {
        /// A per-kind operation of ETKelvoMaterializer builds its execution node.
        OPERATION,
        /// The per-kind operation exists but always refuses; the detail is the refusal.
        REFUSED,
        /// The entry visitor passes it through or refuses it before any per-kind operation.
        BY_VISITOR,
        /// A statement entry of ETMaterializer takes it.
        STATEMENT,
        /// Never materialized alone: its parent materializes it as a part of itself.
        BY_PARENT
    };

    // A plain aggregate, so that TABLE can be written as braces and built at compile time. The
    // text is a string literal in each entry, so it is not null and needs no owner.
    struct Entry
    {
        // The key of the table. Its uniqueness is not enforced by the array but by the
        // static_assert at the end.
        AENodeType m_kind;
        // Decides how m_detail is to be read. AE_NT_RX_JOIN is an OPERATION, so its detail names
        // the method that builds the node; AE_NT_VX_CUSTOM_AGGR_FN is REFUSED, so its detail is
        // the refusal. Details may repeat: VisitPivot stands for the pivot itself and for the two
        // parts it takes along.
        Handling m_handling;
        /// The operation or entry that takes the kind; for a refusal, what it raises.
        const char* m_detail;
    };

    /// Every kind of the algebraic tree and what the materializer does with it; a kind absent
    /// from here would reach no operation at all.
    inline constexpr std::array TABLE{
        // Boolean kinds.
        Entry{AE_NT_BX_AND, Handling::OPERATION, "MaterializeAnd"},
        Entry{AE_NT_BX_BOOLEAN_TRUE, Handling::OPERATION, "MaterializeBooleanTrue"},
        Entry{AE_NT_BX_COMPARISON, Handling::OPERATION, "MaterializeComparison"},
        Entry{AE_NT_BX_EXISTS, Handling::OPERATION, "MaterializeExistsPredicate"},
        Entry{AE_NT_BX_IN, Handling::OPERATION, "MaterializeInPredicate"},
        Entry{AE_NT_BX_LIKE, Handling::OPERATION, "MaterializeLikePredicate"},
        Entry{AE_NT_BX_NOT, Handling::OPERATION, "MaterializeNot"},
        Entry{AE_NT_BX_NULL, Handling::OPERATION, "MaterializeNullPredicate"},
        Entry{AE_NT_BX_OR, Handling::OPERATION, "MaterializeOr"},
        Entry{AE_NT_BX_QUANTIFIED_COMPARISON, Handling::OPERATION, "MaterializeQuantifiedComparison"},
        // Relational kinds.
        Entry{AE_NT_RX_AGGREGATE, Handling::OPERATION, "MaterializeAggregate"},
        Entry{AE_NT_RX_COMMON_TABLE_EXPR, Handling::BY_VISITOR, "VisitCommonTableExpr"},
        Entry{AE_NT_RX_COMMON_TABLE_EXPR_SCOPE, Handling::BY_VISITOR, "VisitCommonTableExprScope"},
        Entry{AE_NT_RX_CROSSJOIN, Handling::OPERATION, "MaterializeCrossJoin"},
        Entry{AE_NT_RX_DISTINCT, Handling::OPERATION, "MaterializeDistinct"},
        Entry{AE_NT_RX_DUMMYTABLE, Handling::OPERATION, "MaterializeDummyTable"},
        Entry{AE_NT_RX_EXCEPT, Handling::REFUSED, "MaterializeExcept"},
        Entry{AE_NT_RX_INTERSECT, Handling::REFUSED, "MaterializeIntersect"},
        Entry{AE_NT_RX_JOIN, Handling::OPERATION, "MaterializeJoin"},
        Entry{AE_NT_RX_NATIVE, Handling::OPERATION, "MaterializeNativeRelationalExpr"},
        Entry{AE_NT_RX_PIVOT, Handling::BY_VISITOR, "VisitPivot"},
        Entry{AE_NT_RX_PROCEDURE, Handling::OPERATION, "MaterializeProcedure"},
        Entry{AE_NT_RX_PROJECT, Handling::OPERATION, "MaterializeProject"},
        Entry{AE_NT_RX_SELECT, Handling::OPERATION, "MaterializeSelect"},
        Entry{AE_NT_RX_SUBQUERY, Handling::OPERATION, "MaterializeSubQuery"},
        Entry{AE_NT_RX_TABLE, Handling::OPERATION, "MaterializeTable"},
        Entry{AE_NT_RX_TABLE_CONSTRUCTOR, Handling::OPERATION, "MaterializeTableConstructor"},
        Entry{AE_NT_RX_TOP, Handling::OPERATION, "MaterializeTop"},
        Entry{AE_NT_RX_TOPNSORT, Handling::OPERATION, "MaterializeTopNSort"},
        Entry{AE_NT_RX_UNION, Handling::OPERATION, "MaterializeUnion"},
        Entry{AE_NT_RX_SORT, Handling::OPERATION, "MaterializeSort"},
        Entry{AE_NT_RX_INSERTION_TABLE, Handling::OPERATION, "MaterializeInsertionTable"},
        Entry{AE_NT_RX_UNPIVOT, Handling::OPERATION, "MaterializeUnpivot"},
        // Value kinds.
        Entry{AE_NT_VX_BOOLEAN_VALUE, Handling::OPERATION, "MaterializeBooleanValue"},
        Entry{AE_NT_VX_CAST_FN, Handling::OPERATION, "MaterializeScalarFn"},
        Entry{AE_NT_VX_NATIVE, Handling::OPERATION, "MaterializeNativeValue"},
        Entry{AE_NT_VX_ADD, Handling::OPERATION, "MaterializeAdd"},
        Entry{AE_NT_VX_AGGR_FN, Handling::OPERATION, "MaterializeAggrFunction"},
        Entry{AE_NT_VX_COLUMN, Handling::OPERATION, "MaterializeColumn"},
        Entry{AE_NT_VX_COUNTSTAR, Handling::OPERATION, "MaterializeCountStarAggrFunction"},
        Entry{AE_NT_VX_CUSTOM_AGGR_FN, Handling::REFUSED, "CustomSetFnNotSupported"},
        Entry{AE_NT_VX_CUSTOM_SCALAR_FN, Handling::OPERATION, "MaterializeCustomScalarFn"},
        Entry{AE_NT_VX_DEFAULT, Handling::OPERATION, "MaterializeDefault"},
        Entry{AE_NT_VX_DIVIDE, Handling::OPERATION, "MaterializeDivide"},
        Entry{AE_NT_VX_LITERAL, Handling::OPERATION, "MaterializeLiteral"},
        Entry{AE_NT_VX_INTERVAL_LITERAL, Handling::OPERATION, "MaterializeIntervalLiteral"},
        Entry{AE_NT_VX_MULTIPLY, Handling::OPERATION, "MaterializeMultiply"},
        Entry{AE_NT_VX_NEGATE, Handling::OPERATION, "MaterializeNegate"},
        Entry{AE_NT_VX_NULL, Handling::OPERATION, "MaterializeNull"},
        Entry{AE_NT_VX_PARAMETER, Handling::OPERATION, "MaterializeParameter"},
        Entry{AE_NT_VX_PROXY_COLUMN, Handling::OPERATION, "MaterializeProxyColumn"},
        Entry{AE_NT_VX_RENAME, Handling::OPERATION, "MaterializeRename"},
        Entry{AE_NT_VX_SCALAR_FN, Handling::OPERATION, "MaterializeScalarFn"},
        Entry{AE_NT_VX_SEARCHED_CASE, Handling::OPERATION, "MaterializeSearchedCase"},
        Entry{AE_NT_VX_SEARCHED_WHEN_CLAUSE, Handling::OPERATION, "MaterializeSearchedWhenClause"},
        Entry{AE_NT_VX_CASE_VALUE_REF, Handling::OPERATION, "MaterializeCaseValueRef"},
        Entry{AE_NT_VX_SIMPLE_CASE, Handling::OPERATION, "MaterializeSimpleCase"},
        Entry{AE_NT_VX_SIMPLE_WHEN_CLAUSE, Handling::OPERATION, "MaterializeSimpleWhenClause"},
        Entry{AE_NT_VX_SUBTRACT, Handling::OPERATION, "MaterializeSubtract"},
        Entry{AE_NT_VX_VALUE_SUBQUERY, Handling::OPERATION, "MaterializeValueSubQuery"},
        // Statements.
        Entry{AE_NT_STMT_QUERY, Handling::STATEMENT, "MaterializeQuery"},
        Entry{AE_NT_STMT_CREATEINDEX, Handling::STATEMENT, "MaterializeCreateIndex"},
        Entry{AE_NT_STMT_CREATETABLE, Handling::STATEMENT, "MaterializeCreateTable"},
        Entry{AE_NT_STMT_CREATETABLEASSELECT, Handling::STATEMENT, "MaterializeCreateTableAsSelect"},
        Entry{AE_NT_STMT_DROPINDEX, Handling::STATEMENT, "MaterializeDropIndex"},
        Entry{AE_NT_STMT_DROPTABLE, Handling::STATEMENT, "MaterializeDropTable"},
        Entry{AE_NT_STMT_INSERT, Handling::STATEMENT, "MaterializeInsert"},
        Entry{AE_NT_STMT_INSERTDEFAULTS, Handling::STATEMENT, "MaterializeInsertDefaults"},
        Entry{AE_NT_STMT_MERGE, Handling::STATEMENT, "VisitMerge"},
        Entry{AE_NT_STMT_MODIFIEDROWS, Handling::STATEMENT, "MaterializeModifiedRows"},
        Entry{AE_NT_STMT_PROCEDURECALL, Handling::STATEMENT, "MaterializeProcedureCall"},
        Entry{AE_NT_STMT_SEARCHEDDELETE, Handling::STATEMENT, "MaterializeSearchedDelete"},
        Entry{AE_NT_STMT_SEARCHEDUPDATE, Handling::STATEMENT, "MaterializeSearchedUpdate"},
        Entry{AE_NT_STMT_SEARCHEDUPSERT, Handling::STATEMENT, "MaterializeSearchedUpsert"},
        // Parts of their parents.
        Entry{AE_NT_VALUELIST, Handling::BY_PARENT, "MaterializeValueList"},
        Entry{AE_NT_PIVOT_COLUMN, Handling::BY_PARENT, "VisitPivot"},
        Entry{AE_NT_PIVOT_COLUMN_LIST, Handling::BY_PARENT, "VisitPivot"},
        Entry{AE_NT_SET_CLAUSE, Handling::BY_PARENT, "MaterializeSearchedUpdate"},
        Entry{AE_NT_SET_CLAUSE_LIST, Handling::BY_PARENT, "MaterializeSearchedUpdate"},
        Entry{AE_NT_WITH_CLAUSE, Handling::BY_PARENT, "VisitCommonTableExprScope"},
        Entry{AE_NT_UNPIVOT_GROUP_DEF, Handling::BY_PARENT, "MaterializeUnpivot"},
        Entry{AE_NT_UNPIVOT_GROUP_DEF_LIST, Handling::BY_PARENT, "MaterializeUnpivot"},
    };

    /// The operations that still refuse naming themselves ("Materialize" and the operation)
    /// because what they build is not written yet.
#define ET_KELVO_PENDING_COUNT(in_op, in_visit, in_class) +1
    // Each list macro applies the macro it is given to every operation in it, so every unbuilt
    // operation contributes one "+1": three of them expand to 0 +1 +1 +1, which is 3, and empty
    // lists leave 0. The names below come from the same three lists, so the count and the contents
    // stay in step when an operation is built and leaves its list.
    inline constexpr std::size_t PENDING_COUNT = 0 ET_KELVO_UNBUILT_RELATIONAL_KINDS(ET_KELVO_PENDING_COUNT)
        ET_KELVO_UNBUILT_BOOLEAN_KINDS(ET_KELVO_PENDING_COUNT) ET_KELVO_UNBUILT_VALUE_KINDS(ET_KELVO_PENDING_COUNT);
#undef ET_KELVO_PENDING_COUNT

    // Sized by count, so that the list may become empty.
    inline constexpr std::array<std::string_view, PENDING_COUNT> PENDING{
#define ET_KELVO_PENDING_NAME(in_op, in_visit, in_class) std::string_view("Materialize" #in_op),
        ET_KELVO_UNBUILT_RELATIONAL_KINDS(ET_KELVO_PENDING_NAME)
        ET_KELVO_UNBUILT_BOOLEAN_KINDS(ET_KELVO_PENDING_NAME)
        ET_KELVO_UNBUILT_VALUE_KINDS(ET_KELVO_PENDING_NAME)
#undef ET_KELVO_PENDING_NAME
    };

    /// The entry of a kind; null for a number no class reports.
    constexpr const Entry* Find(AENodeType in_kind)
    {
        // Iterates by reference because the address of the entry is returned: it points into TABLE
        // itself, stays valid for the whole run and must not be freed. The first match is also the
        // only one, as CoversEveryKind guarantees.
        for (const Entry& entry : TABLE)
        {
            if (entry.m_kind == in_kind)
            {
                return &entry;
            }
        }
        // Callers have to test for this null before reading the handling or the detail.
        return nullptr;
    }

    /// True when the operation still refuses naming itself.
    constexpr bool IsPending(std::string_view in_operation)
    {
        // Compares whole names with the "Materialize" prefix included, the form used by the
        // details in TABLE, so "MaterializeJoin" may match where "Join" cannot. The handling
        // OPERATION says where a kind goes; this tells whether that operation is built yet.
        for (std::string_view pending : PENDING)
        {
            if (pending == in_operation)
            {
                return true;
            }
        }
        // Also the answer for a name that is no operation at all, and for every name once the list
        // is empty.
        return false;
    }

    /// Every kind of the tree has exactly one entry, and every entry a kind.
    constexpr bool CoversEveryKind()
    {
        // The outer loop runs over the list of node kinds and not over TABLE, because a missing
        // entry can be noticed only from the side of the kinds.
        for (const AENodeKinds::Row& row : AENodeKinds::ROWS)
        {
            // Counted anew for each kind, and over the whole table without stopping at the first
            // match; otherwise a duplicate would go unseen.
            std::size_t uses = 0;
            for (const Entry& entry : TABLE)
            {
                if (entry.m_kind == row.m_type)
                {
                    ++uses;
                }
            }
            // Zero means that the kind was forgotten, two or more that it was entered repeatedly;
            // either fails the check.
            if (1U != uses)
            {
                return false;
            }
        }
        // The loop cannot see an entry whose kind is not in ROWS. With three kinds matched once
        // each and a fourth entry for an unlisted kind, only the sizes, 4 against 3, reveal it.
        return TABLE.size() == AENodeKinds::ROWS.size();
    }

    // The nested loops run in the compiler alone and cost nothing at run time. After adding or
    // removing a node kind, change ROWS and TABLE together to get past this line.
    static_assert(CoversEveryKind(), "every algebraic node kind needs exactly one materialization entry");
}
