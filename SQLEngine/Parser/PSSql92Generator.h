#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    class PSParseNode;
    class PSParseTreeSqlVisitor;
    class PSRootParseNode;

    /// Writes a parse tree, or any subtree of it, back as SQL-92 text: keywords in upper
    /// case, every identifier delimited with double quotes, operations and subqueries in
    /// parentheses, the ODBC date, time, timestamp, scalar-function and LIKE escapes in
    /// SQL-92 form, the outer-join and call escapes in braces.
    ///
    /// Each construct has a virtual operation, and the construct operations reach each other
    /// (and the visitor reaches them) only through these slots, so a derived generator can
    /// change the text of single constructs. Every construct operation takes one node and
    /// returns a new text; none changes the tree.
    ///
    /// Failures: a null node, a node of the wrong kind, a wrong child count or a child that
    /// must be an identifier and is not is SEInvalidArgumentException ("InvalidArgument",
    /// source unit and line); a tree shape a construct does not allow is
    /// SEInvalidParseTreeException ("InvalidParseTree"); a null node written without a
    /// condition, an unhandled statement kind and an interval kind outside the thirteen are
    /// SEInvalidOperationException ("InvalidOperation", operation, unit, line); the statements
    /// it does not write (INSERT, UPDATE, DELETE, MERGE, DDL other than CREATE TABLE, GRANT,
    /// REVOKE, SET CATALOG and SET SCHEMA) are SESqlErrorException SE_ERR_OPT_FEAT_NOT_IMPL.
    /// After any failure the generator stays usable.
    ///
    /// One thread at a time: every visit writes the visitor's one result. The recursion
    /// follows the tree, whose depth the parser's nesting limit bounds.
    class PSSql92Generator
    {
    public:
        /// in_useLimit true writes a row limit as LIMIT after the query; false writes a plain
        /// row limit as TOP after SELECT (a limit with a skip count is always a LIMIT).
        explicit PSSql92Generator(bool in_useLimit);

        PSSql92Generator(const PSSql92Generator&) = delete;
        PSSql92Generator& operator=(const PSSql92Generator&) = delete;

        /// Deletes the visitor; the tree is left alone.
        virtual ~PSSql92Generator();

        /// The statement of the root given to SetRootNode; SEInvalidArgumentException without one.
        virtual Support::kelvo_wstring GenerateSqlStatement();

        /// The tree the argument-less GenerateSqlStatement writes (not owned); a null root is
        /// an assertion failure.
        virtual void SetRootNode(PSRootParseNode* in_root);

        /// The text of any subtree: a statement as GenerateSqlStatement writes it, a sorted
        /// select without parentheses, anything else as it reads inside its parent (a
        /// subquery in parentheses).
        virtual Support::kelvo_wstring GenerateSqlFragment(const PSParseNode* in_node);

        /// The text of a statement node (select forms, set operations, WITH, CREATE TABLE and
        /// procedure calls).
        virtual Support::kelvo_wstring GenerateSqlStatement(const PSParseNode* in_node);

        // Constructs ----------------------------------------------------------------------

        virtual Support::kelvo_wstring GenerateSelectStmt(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateQuerySpecificationWithWithClause(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateCommonTableExpression(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateSelectLimit(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateSelectList(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateTableRefList(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateWhereClause(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateGroupByClause(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateHavingClause(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateOrderByClause(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateEqualsOp(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateNotEqualsOp(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateGreaterThanOp(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateGreaterThanOrEqualsOp(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateLessThanOp(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateLessThanOrEqualsOp(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateNot(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateBetweenPredicate(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateExistsPredicate(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateInPredicate(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateLikePredicate(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateNullPredicate(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateQuantifiedComparisonPredicate(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateValueList(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateAnd(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateOr(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateCrossJoin(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateFullOuterJoin(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateInnerJoin(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateLeftOuterJoin(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateRightOuterJoin(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateOuterJoinEscapeSequence(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateExcept(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateExceptAll(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateIntersect(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateIntersectAll(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateUnion(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateUnionAll(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateAvg(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateCount(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateMax(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateMin(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateStdDev(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateStdDevPop(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateSum(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateVariance(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateVariancePop(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateColumnReference(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateDerivedColumn(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateTableReference(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateTableName(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateSortSpecificationList(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateSortSpecification(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateGroupingColumnList(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateScalarFn(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateCastScalarFn(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateConvertScalarFn(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateExtractScalarFn(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateParameterList(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateRowValueConstructor(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateSetQuantifier(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateProcedureCall(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateProcedureName(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateProcedureParamList(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateBinaryMinus(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateBinaryPlus(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateConcat(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateDivision(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateMultiplication(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateUnaryMinus(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateUnaryPlus(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateColumnDefinition(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateCreateTable(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateDataType(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateTableConstraintDefinition(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateColumnConstraintDefinition(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateIdentifier(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateArithmeticLiteral(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateCharacterLiteral(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateCoalesce(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateDataTypeLiteral(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateDateLiteral(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateIf(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateIntervalLiteral(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateNullIf(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateNullLiteral(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateTimeLiteral(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateTimestampLiteral(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateSearchedCase(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateSimpleCase(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateCastDataType(const PSParseNode* in_node);
        virtual Support::kelvo_wstring GenerateConvertDataType(const PSParseNode* in_node);

        /// A hexadecimal literal as written ("0x0F").
        virtual Support::kelvo_wstring GenerateHexLiteral(const PSParseNode* in_node);

        /// A truth value literal as kept ("true", "false").
        virtual Support::kelvo_wstring GenerateBooleanLiteral(const PSParseNode* in_node);

        /// A GUID literal in its escape form: "{guid '...'}", as SQL-92 has no GUID literal.
        virtual Support::kelvo_wstring GenerateGuidLiteral(const PSParseNode* in_node);

        /// An INTERVAL data type with both its precisions, from the stored values.
        virtual Support::kelvo_wstring GenerateIntervalDataType(const PSParseNode* in_node);

    protected:
        /// Append to a target; a NULL target is SEInvalidArgumentException. AddWordWithPeriod
        /// writes nothing for a NULL word, then the period.
        static void AddWord(Support::kelvo_wstring& io_target, const Support::kelvo_wstring& in_word);
        static void AddWordWithSpace(Support::kelvo_wstring& io_target, const Support::kelvo_wstring& in_word);
        static void AddWordWithPeriod(Support::kelvo_wstring& io_target, const Support::kelvo_wstring& in_word);
        static void AddWordWithComma(Support::kelvo_wstring& io_target, const Support::kelvo_wstring& in_word);

        /// The texts of a list node's children joined by ", " (no parentheses; empty for no
        /// children). The node must be one of the list kinds.
        Support::kelvo_wstring ProcessList(const PSParseNode* in_node);

        /// "left op right" of a node with exactly two children, without parentheses.
        Support::kelvo_wstring ProcessBinary(const PSParseNode* in_node, const Support::kelvo_wstring& in_operator);

        /// ProcessBinary of an arithmetic operator with a condition for an operand, each such
        /// operand in parentheses; apart, so the frame of every other operator stays small.
        [[gnu::noinline]] Support::kelvo_wstring ProcessArithmeticOfConditions(const PSParseNode* in_node,
                                                                               const Support::kelvo_wstring& in_operator);

        /// "op operand" of a node with exactly one child.
        Support::kelvo_wstring ProcessUnary(const PSParseNode* in_node, const Support::kelvo_wstring& in_operator);

        /// "left JOIN-KIND right[ ON condition ]" of a node with exactly three children.
        Support::kelvo_wstring ProcessQualifiedJoin(const PSParseNode* in_node);

        /// The quoted, period-separated name of a table or procedure name node; a catalog
        /// without a schema gives two periods in a row.
        Support::kelvo_wstring ProcessQualifiedName(const PSParseNode* in_node);

        /// "NAME([quantifier ]argument)" of a set function.
        Support::kelvo_wstring ProcessSetFunction(const PSParseNode* in_node);

        /// The text of a child as its parent writes it. The visitor's result is taken at once,
        /// before anything else is visited.
        Support::kelvo_wstring VisitChild(const PSParseNode* in_node);

        bool UsesLimit() const
        {
            return m_useLimit;
        }

    private:
        friend class PSParseTreeSqlVisitor;

        /// Whether a select's limit node is written after the query rather than as TOP.
        bool HasTrailingLimit(const PSParseNode* in_limit) const;

        /// The select statement with its trailing limit, without parentheses.
        Support::kelvo_wstring ProcessSelectWithLimit(const PSParseNode* in_select);

        /// A sorted select (select, ORDER BY, trailing limit), without parentheses.
        Support::kelvo_wstring ProcessSortedSelect(const PSParseNode* in_select, const PSParseNode* in_orderBy);

        /// The WHEN clauses of a CASE from its child at in_listIndex, its ELSE part from the next
        /// child when that is not the null node, and END.
        Support::kelvo_wstring ProcessCaseClauses(
            const PSParseNode* in_case,
            std::uint32_t in_listIndex,
            std::int32_t in_listKind,
            std::int32_t in_clauseKind);

        /// The target type of CAST or CONVERT and its type parameters, from argument 1 up to
        /// (not including) in_end.
        Support::kelvo_wstring ProcessCastTarget(const PSParseNode* in_arguments, std::uint32_t in_end, bool in_isCast);

        /// The body that the construct operations of a single form (an operator, a list, a join,
        /// a keyword and a child) share: the slot's row in the source gives the kind it checks,
        /// the form and the form's word. Always inlined into its slot, so writing a tree takes
        /// no frame more per level than a body of the slot's own.
        template <std::size_t SLOT>
        [[gnu::always_inline]] inline Support::kelvo_wstring WriteSlot(const PSParseNode* in_node);

        PSRootParseNode* m_root;
        std::unique_ptr<PSParseTreeSqlVisitor> m_visitor;
        bool m_useLimit;
    };
}
