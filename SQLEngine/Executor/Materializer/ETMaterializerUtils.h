#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueList.h"

namespace Kelvo::Support
{
    class IWarningListener;
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class DSIColumnMetadata;
    class IConnection;
    class IColumns;
}

namespace Kelvo::SQLEngine
{
    class AEBooleanExpr;
    class AENode;
    class AEQueryScope;
    class AERelationalExpr;
    class AESubQuery;
    class AEValueExpr;
    class AEValueList;
    class ETPushDownContainer;
    class IPushDownContainer;
    class ETMaterializer;
    class ETPushDownFilter;
    class ETDistinctMove;
    class ETRelationalExpr;
    class AENode;

    /// Helpers of the materializers.
    class ETMaterializerUtils
    {
    public:
        /// Whether a value of one type can stand for the other without a conversion node.
        /// The SQL type and the custom-type marker must be equal; a custom type must agree
        /// in length, precision, scale, interval precision and signedness. Otherwise by the
        /// first type's class: character types by encoding and, with in_compareLengths, by
        /// length; binary types by length only with in_compareLengths; exact numerics by
        /// precision and scale; approximate numerics always; integers by signedness;
        /// intervals by both precisions; date-times by precision; any other type by length,
        /// precisions, scale and signedness.
        static bool TypesMatch(
            const Support::SqlTypeMetadata* in_first,
            const Support::SqlTypeMetadata* in_second,
            bool in_compareLengths = false);

        /// TypesMatch, under the name the earlier callers use.
        static bool IsMetadataEqual(
            const Support::SqlTypeMetadata* in_left,
            const Support::SqlTypeMetadata* in_right,
            bool in_compareLengths = false)
        {
            return TypesMatch(in_left, in_right, in_compareLengths);
        }

        /// The expression itself when its type (in_source) can stand for in_expected, else
        /// the expression under an ETConvert to in_expected with the listener and the
        /// connection's factories. The types stay the caller's and outlive the node.
        static ETValueExprPtr AddConversionNode(
            ETValueExprPtr in_expression,
            Support::SqlTypeMetadata* in_source,
            Support::SqlTypeMetadata* in_expected,
            Support::IWarningListener* in_warningListener,
            DSI::IConnection* in_connection);

        /// Materializes each element of the list and converts it where its type differs from
        /// the expected one of the same position, so that every member delivers exactly that
        /// type. A list and a type list of different sizes, or a missing type, raise
        /// SEInvalidArgumentException.
        static ETValueListPtr MaterializeConvertedValueList(
            ETMaterializer& in_materializer,
            AEValueList* in_list,
            const std::vector<Support::SqlTypeMetadata*>& in_expected);

        /// x IN (v1, ..., vn) as one node over the equalities x = vi (in the list's order),
        /// each value converted to the comparison type. x is opened once and computed once
        /// per evaluation, however many values it meets; the equalities are a flat list, so
        /// a long list costs no depth in evaluation and destruction. An empty list raises
        /// AEInvalidAetException.
        static ETBooleanExprPtr InListOfEqualities(
            ETMaterializer& in_materializer,
            AEValueList* in_valueList,
            const ETValueExprPtr& in_left,
            Support::SqlTypeMetadata* in_metadata,
            DSI::DSIColumnMetadata* in_columnMetadata,
            bool in_blankPadded = false);

        /// The column of a table that in_value reads as it is, directly, renamed or through
        /// a derived table's column standing for one (the column reference on the table);
        /// null for any other value (a function, a cast, an aggregate, a set operation's
        /// column). With in_throughGroups a column seen from an enclosing clause (a grouped
        /// select list's group key, an ORDER BY's select-list column) is followed to the
        /// expression it stands for too.
        static const AEValueExpr* FindBaseTableColumn(const AEValueExpr* in_value, bool in_throughGroups = false);

        /// The text type a table declares (CHAR(n), VARCHAR(n)) for the column that in_value
        /// passes through as it is, following grouped columns too; a UNION's column (at the
        /// top or as a derived table) has it when every branch passes through a column of
        /// that very type and length. Null otherwise: text the statement computes, a branch
        /// of another type or length (its values may be longer than one branch declares).
        static const Support::SqlTypeMetadata* FindDeclaredTextType(const AEValueExpr* in_value);

        /// The same for column in_column of a query's body (a select list, a UNION, either
        /// under ORDER BY or a row limit).
        static const Support::SqlTypeMetadata* FindDeclaredTextType(const AERelationalExpr* in_relation, std::uint16_t in_column);

        /// Whether the operand reads a fixed-length text column (CHAR or WCHAR) of a table,
        /// directly or through a derived table's column standing for one: the server compares
        /// such a value with a constant or another such column blank-padded.
        static bool IsFixedLengthTextColumn(const AEValueExpr* in_operand);

        /// Whether the server compares the two values blank-padded: a fixed-length text
        /// column with another such column, or with a constant (a value that reads no column,
        /// row or subquery: a literal, a parameter, a function or cast of those). Any other
        /// comparison of text is exact, trailing blanks counting: a fixed-length column with a
        /// variable-length column, with a function of a column, or with a subquery's value.
        static bool ComparesBlankPadded(const AEValueExpr* in_left, const AEValueExpr* in_right);

        /// Whether the server compares a value with the values of an IN list blank-padded: a
        /// fixed-length text column with a list of constants only, or of fixed-length text
        /// columns only; a list that mixes them is compared exactly.
        static bool ComparesListBlankPadded(const AEValueExpr* in_left, const AEValueList& in_list);

        /// Appends one new filter per conjunct of the condition: AND nodes are split, the
        /// left operand's conjuncts before the right's. A null condition is an assertion
        /// failure.
        static void SplitFilterForPushDown(
            AEBooleanExpr* in_filter,
            std::vector<std::unique_ptr<ETPushDownFilter>>& io_filters);
    
        /// Offers the source's filters and sort to the operators inside a subquery (the
        /// target container). Through a projection, a filter that reads the subquery is
        /// offered as a copy whose references to the subquery's columns are replaced by
        /// copies of the projected expressions; the copy is kept in out_filters, and marking
        /// it pushed down marks the original. Through a union, a table, a native query, a
        /// common table expression or an aggregate no filter is passed; DISTINCT, TOP and
        /// sorts are looked through. Any other operand raises SEInvalidOperationException
        /// ("PushDownThroughSubquery"). A null source passes nothing.
        /// The subquery's operator, built by a new materializer of the statement's executor
        /// with no filter of the enclosing query offered to it. The materialization context
        /// moves to the new materializer meanwhile and comes back whether or not the
        /// subquery could be built, so a failed subquery leaves the statement materializable.
        static std::unique_ptr<ETRelationalExpr> MaterializeSeparately(ETMaterializer& in_materializer, AERelationalExpr* in_query);

        /// The operator's rows cached on first reading, with the columns of the algebraic
        /// relation it computes; compressed when the connection asks for it.
        static std::unique_ptr<ETRelationalExpr> MakeRelationalCache(
            ETMaterializer& in_materializer,
            std::unique_ptr<ETRelationalExpr> in_operand,
            AERelationalExpr& in_columnsOf);

        /// One row per run of sorted rows equal on the relation's columns at the positions,
        /// with the connection's NULL collation; in_guaranteedNoLOB when none of them can carry
        /// long data.
        static std::unique_ptr<ETDistinctMove> MakeDistinctMove(
            ETMaterializer& in_materializer,
            std::unique_ptr<ETRelationalExpr> in_sorted,
            AERelationalExpr& in_columnsOf,
            std::vector<std::uint16_t> in_columns,
            bool in_guaranteedNoLOB);

        /// Types the data engine's function again from its arguments, unless a dynamic
        /// parameter is among them: the result factory types those once the parameter
        /// types are known.
        static void RetypeUnlessParameterized(ETMaterializer& in_materializer, AEValueExpr& io_function);

        /// One holder per output column of the relation, in column order; with a selection,
        /// only the selected columns in the selection's order.
        static std::unique_ptr<DSI::IColumns> MakeColumnList(
            AERelationalExpr& in_relation,
            const std::vector<std::uint16_t>* in_selection = nullptr);

        /// True when the query reads a column of an enclosing query (an outer reference
        /// anywhere inside it).
        static bool IsCorrelated(AERelationalExpr* in_query);

        /// Points every proxy column at or under the node, each of the scope (assertion),
        /// at the relation it reads; a proxy that already has one is an assertion failure.
        static void UpdateProxyColRefs(AENode* in_node, AERelationalExpr* in_relExpr, const AEQueryScope& in_queryScope);

        /// Records the execution node as the one the relation's readers read and has every
        /// proxy column at or under the node, each of the scope (assertion), read it through
        /// the relation; a proxy already given a materialized relation is an assertion
        /// failure.
        static void UpdateProxyColRefs(
            AENode* in_node,
            AERelationalExpr& io_relExpr,
            ETRelationalExpr* in_executionNode,
            const AEQueryScope& in_queryScope);

        /// A validated copy of the expression (not a statement), the caller's; references
        /// to relations outside it still point at the source's relations.
        static std::unique_ptr<AEBooleanExpr> CloneBooleanExpr(const AEBooleanExpr* in_expr);

        /// Whether the execution node of in_relation, or of a relation below it through
        /// selections and joins, is in_target; io_offset grows by the column counts of the
        /// left operands passed on the way, so that it ends as the position of in_target's
        /// first column in in_relation's rows.
        static bool FindOperandColumnOffset(AERelationalExpr* in_relation, ETRelationalExpr* in_target, std::uint16_t& io_offset);

        /// Points every column reference under in_expression (in_skip's subtree left out;
        /// in_skip may be null) whose relation's execution node lies inside in_join at the
        /// join's execution node in_joined, at the position that column has in the joined
        /// row: the left operand's columns, then the right's. Without this the references
        /// would read an operand whose current row is not the pair the join delivers (a
        /// hash or block join buffers its operands).
        static void UpdateColumnsForJoin(AENode* in_expression, AENode* in_skip, AERelationalExpr* in_join, ETRelationalExpr* in_joined);

        static void PushDownThroughSubquery(
            ETMaterializer& in_materializer,
            AESubQuery* in_subQueryNode,
            IPushDownContainer* in_source,
            ETPushDownContainer& io_target,
            std::vector<std::unique_ptr<ETPushDownFilter>>& out_filters);
    };
}
