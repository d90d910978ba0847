/*
 * Turns a parse node into SQL text, with the generator supplying most of the wording. A visit
 * replaces m_result with the text of the node visited, and GetResult hands it out afterwards. Leaf
 * classes are answered in their own visit methods, while non-terminals go through
 * TextOfNonTerminal, which chooses a generator method by node kind and passes functions and
 * queries on to two helpers. Nodes that have no SQL form here end in an exception, not in partial
 * text.
 */
#include "SQLEngine/Parser/PSParseTreeSqlVisitor.h"

#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSIntervalDataTypeParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "SQLEngine/Parser/PSSql92Generator.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* SQL_VISITOR_UNIT = "PSParseTreeSqlVisitor";

        // Taking const void* lets one check serve every node class, because any object pointer
        // converts to it.
        void CheckNotNull(const void* in_node)
        {
            if (nullptr == in_node)
            {
                PS_THROW_INVALID_ARG(SQL_VISITOR_UNIT);
            }
        }

        // The data type is tested first, so the non-terminal type is read from parent nodes alone;
        // a leaf simply answers false. The node itself must not be null.
        bool IsKindNode(const PSParseNode* in_node, std::int32_t in_kind)
        {
            return (PS_DT_PARENT == in_node->GetDataType()) && (in_kind == in_node->GetNonTerminalType());
        }
    }

    // The generator is stored without a check and dereferenced by most visits, so callers must
    // pass a valid one that stays alive as long as visits are made.
    PSParseTreeSqlVisitor::PSParseTreeSqlVisitor(PSSql92Generator* in_generator)
        : m_generator(in_generator), m_result(u"")
    {
    }

    PSParseTreeSqlVisitor::~PSParseTreeSqlVisitor() = default;

    void PSParseTreeSqlVisitor::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        CheckNotNull(in_node);
        // The assignment happens once the whole text is ready. If the generator or the dispatch
        // throws, m_result still holds the text of the previous visit, so a caller that catches
        // the exception must not read it as this node's text.
        m_result = TextOfNonTerminal(in_node);
    }

    void PSParseTreeSqlVisitor::VisitNullParseNode(PSNullParseNode* in_node)
    {
        CheckNotNull(in_node);
        // A null node has no text of its own, so visiting one is an error whatever the pointer is.
        // This differs from the NULL literal and the null predicate, which arrive as a literal
        // node and as a non-terminal and are both written.
        PS_THROW_INVALID_OPR("VisitNullParseNode", SQL_VISITOR_UNIT);
    }

    void PSParseTreeSqlVisitor::VisitFlagParseNode(PSFlagParseNode* in_node)
    {
        CheckNotNull(in_node);
        // Flags need no choice of syntax, so the node's own text is used and the generator is not
        // involved.
        m_result = in_node->ToString();
    }

    void PSParseTreeSqlVisitor::VisitIdentifierParseNode(PSIdentifierParseNode* in_node)
    {
        CheckNotNull(in_node);
        m_result = m_generator->GenerateIdentifier(in_node);
    }

    void PSParseTreeSqlVisitor::VisitParameterParseNode(PSParameterParseNode* in_node)
    {
        // The left-out case still assigns m_result, so text from an earlier visit cannot be taken
        // for this argument.
        CheckNotNull(in_node);
        // An argument left out of a procedure call stays left out: written as a marker it
        // would ask the application for one more parameter than the call has.
        m_result = in_node->IsDefaultParameter() ? kelvo_wstring(u"") : in_node->ToString();
    }

    void PSParseTreeSqlVisitor::VisitLiteralParseNode(PSLiteralParseNode* in_node)
    {
        CheckNotNull(in_node);
        // The literal type picks the generator method, and several types may share one: the three
        // numeric types all go to GenerateArithmeticLiteral, and format strings are written by the
        // same method as character strings. A new literal type needs a case here, or it throws.
        switch (in_node->GetLiteralType())
        {
            case PS_LITERAL_APPROXNUM:
            case PS_LITERAL_DECIMAL:
            case PS_LITERAL_USINT:
                m_result = m_generator->GenerateArithmeticLiteral(in_node);
                return;
            case PS_LITERAL_CHARSTR:
            case PS_LITERAL_FORMATSTR:
                m_result = m_generator->GenerateCharacterLiteral(in_node);
                return;
            case PS_LITERAL_KEYWORD:
                m_result = m_generator->GenerateDataTypeLiteral(in_node);
                return;
            case PS_LITERAL_HEXSTR:
                m_result = m_generator->GenerateHexLiteral(in_node);
                return;
            case PS_LITERAL_NULL:
                m_result = m_generator->GenerateNullLiteral(in_node);
                return;
            case PS_LITERAL_BOOLEAN:
                m_result = m_generator->GenerateBooleanLiteral(in_node);
                return;
            // Reached by a literal type that has no case above; throwing keeps an unknown literal
            // from being written in a guessed form.
            default:
                PS_THROW_INVALID_ARG(SQL_VISITOR_UNIT);
        }
    }

    void PSParseTreeSqlVisitor::VisitIntervalLiteralParseNode(PSIntervalLiteralParseNode* in_node)
    {
        CheckNotNull(in_node);
        // Interval literals have a node class of their own, which is why the switch over literal
        // types has no case for them.
        m_result = m_generator->GenerateIntervalLiteral(in_node);
    }

    void PSParseTreeSqlVisitor::VisitIntervalDataTypeParseNode(PSIntervalDataTypeParseNode* in_node)
    {
        CheckNotNull(in_node);
        m_result = m_generator->GenerateIntervalDataType(in_node);
    }

    void PSParseTreeSqlVisitor::VisitScalarOrAggrFnParseNode(PSScalarOrAggrFnParseNode* in_node)
    {
        CheckNotNull(in_node);
        // This is the leaf node class, written as its own text. A whole function call is instead a
        // non-terminal of kind PS_NT_SCALAR_OR_AGGR_FN and goes through TextOfFunction.
        m_result = in_node->ToString();
    }

    // Returns a copy, so the caller's text is unaffected by later visits. Read it after each
    // visit, since texts are replaced and not joined together.
    kelvo_wstring PSParseTreeSqlVisitor::GetResult() const
    {
        return m_result;
    }

    // Maps a node kind to the generator method that writes it and returns that text without
    // touching m_result. A kind added to the grammar needs a case here before it can be written.
    kelvo_wstring PSParseTreeSqlVisitor::TextOfNonTerminal(const PSParseNode* in_node)
    {
        // The pointer is dereferenced before the kind is examined, so a valid generator is needed
        // for every non-terminal.
        PSSql92Generator& generator = *m_generator;
        switch (in_node->GetNonTerminalType())
        {
            case PS_NT_AND:
                return generator.GenerateAnd(in_node);
            case PS_NT_AVG:
                return generator.GenerateAvg(in_node);
            case PS_NT_BETWEEN:
                return generator.GenerateBetweenPredicate(in_node);
            case PS_NT_BINARY_MINUS_SIGN:
                return generator.GenerateBinaryMinus(in_node);
            case PS_NT_BINARY_PLUS_SIGN:
                return generator.GenerateBinaryPlus(in_node);
            case PS_NT_COALESCE:
                return generator.GenerateCoalesce(in_node);
            case PS_NT_COLUMN_CONSTRAINT_DEFINITION:
                return generator.GenerateColumnConstraintDefinition(in_node);
            case PS_NT_COLUMN_DEFINITION:
                return generator.GenerateColumnDefinition(in_node);
            case PS_NT_COLUMN_REFERENCE:
                return generator.GenerateColumnReference(in_node);
            case PS_NT_CONCAT_SIGN:
                return generator.GenerateConcat(in_node);
            case PS_NT_COUNT:
                return generator.GenerateCount(in_node);
            case PS_NT_CROSS_JOIN:
                return generator.GenerateCrossJoin(in_node);
            case PS_NT_DATA_TYPE:
                return generator.GenerateDataType(in_node);
            // Date, time, timestamp and GUID literals come as non-terminals, so they are handled
            // in this switch and not in VisitLiteralParseNode.
            case PS_NT_DATE_LITERAL_STR:
                return generator.GenerateDateLiteral(in_node);
            case PS_NT_DERIVED_COLUMN:
                return generator.GenerateDerivedColumn(in_node);
            case PS_NT_DIVISION_SIGN:
                return generator.GenerateDivision(in_node);
            case PS_NT_EQUALS_OP:
                return generator.GenerateEqualsOp(in_node);
            case PS_NT_EXCEPT:
                return generator.GenerateExcept(in_node);
            case PS_NT_EXCEPT_ALL:
                return generator.GenerateExceptAll(in_node);
            case PS_NT_EXISTS:
                return generator.GenerateExistsPredicate(in_node);
            case PS_NT_FULL_OUTER_JOIN:
                return generator.GenerateFullOuterJoin(in_node);
            case PS_NT_GREATER_THAN_OP:
                return generator.GenerateGreaterThanOp(in_node);
            case PS_NT_GREATER_THAN_OR_EQUALS_OP:
                return generator.GenerateGreaterThanOrEqualsOp(in_node);
            case PS_NT_GROUPBY_EXPRESSION_LIST:
                return generator.GenerateGroupingColumnList(in_node);
            case PS_NT_GUID_LITERAL:
                return generator.GenerateGuidLiteral(in_node);
            case PS_NT_IF:
                return generator.GenerateIf(in_node);
            case PS_NT_IN:
                return generator.GenerateInPredicate(in_node);
            case PS_NT_INNER_JOIN:
                return generator.GenerateInnerJoin(in_node);
            case PS_NT_INTERSECT:
                return generator.GenerateIntersect(in_node);
            case PS_NT_INTERSECT_ALL:
                return generator.GenerateIntersectAll(in_node);
            case PS_NT_LEFT_OUTER_JOIN:
                return generator.GenerateLeftOuterJoin(in_node);
            case PS_NT_LESS_THAN_OP:
                return generator.GenerateLessThanOp(in_node);
            case PS_NT_LESS_THAN_OR_EQUALS_OP:
                return generator.GenerateLessThanOrEqualsOp(in_node);
            case PS_NT_LIKE:
                return generator.GenerateLikePredicate(in_node);
            case PS_NT_MAX:
                return generator.GenerateMax(in_node);
            case PS_NT_MIN:
                return generator.GenerateMin(in_node);
            case PS_NT_MULTIPLICATION_SIGN:
                return generator.GenerateMultiplication(in_node);
            case PS_NT_NOT:
                return generator.GenerateNot(in_node);
            case PS_NT_NOT_EQUALS_OP:
                return generator.GenerateNotEqualsOp(in_node);
            // This kind is the null predicate, a test on an operand; the NULL value is the literal
            // type PS_LITERAL_NULL.
            case PS_NT_NULL:
                return generator.GenerateNullPredicate(in_node);
            case PS_NT_NULLIF:
                return generator.GenerateNullIf(in_node);
            case PS_NT_OR:
                return generator.GenerateOr(in_node);
            // The outer join escape sequence has its own kind, separate from the joins it can
            // contain.
            case PS_NT_OUTER_JOIN_VT:
                return generator.GenerateOuterJoinEscapeSequence(in_node);
            case PS_NT_PROCEDURE_CALL:
                return generator.GenerateProcedureCall(in_node);
            case PS_NT_QUANTIFIED_COMPARISON_PREDICATE:
                return generator.GenerateQuantifiedComparisonPredicate(in_node);
            // This kind is written as a right outer join; left and full outer joins have their own
            // cases above.
            case PS_NT_OUTER_JOIN:
                return generator.GenerateRightOuterJoin(in_node);
            case PS_NT_ROW_VALUE_LIST:
                return generator.GenerateRowValueConstructor(in_node);
            case PS_NT_SEARCHED_CASE:
                return generator.GenerateSearchedCase(in_node);
            case PS_NT_SET_QUANTIFIER:
                return generator.GenerateSetQuantifier(in_node);
            case PS_NT_SIMPLE_CASE:
                return generator.GenerateSimpleCase(in_node);
            case PS_NT_SORT_SPECIFICATION:
                return generator.GenerateSortSpecification(in_node);
            case PS_NT_SORT_SPECIFICATION_LIST:
                return generator.GenerateSortSpecificationList(in_node);
            case PS_NT_STDDEV:
                return generator.GenerateStdDev(in_node);
            case PS_NT_STDDEV_POP:
                return generator.GenerateStdDevPop(in_node);
            case PS_NT_SUM:
                return generator.GenerateSum(in_node);
            case PS_NT_TABLE_CONSTRAINT_DEFINITION:
                return generator.GenerateTableConstraintDefinition(in_node);
            case PS_NT_TABLE_NAME:
                return generator.GenerateTableName(in_node);
            case PS_NT_TABLE_REFERENCE:
                return generator.GenerateTableReference(in_node);
            case PS_NT_TIME_LITERAL:
                return generator.GenerateTimeLiteral(in_node);
            case PS_NT_TIMESTAMP_LITERAL:
                return generator.GenerateTimestampLiteral(in_node);
            case PS_NT_UNARY_MINUS_SIGN:
                return generator.GenerateUnaryMinus(in_node);
            case PS_NT_UNARY_PLUS_SIGN:
                return generator.GenerateUnaryPlus(in_node);
            case PS_NT_UNION:
                return generator.GenerateUnion(in_node);
            case PS_NT_UNION_ALL:
                return generator.GenerateUnionAll(in_node);
            case PS_NT_VALUE_LIST:
                return generator.GenerateValueList(in_node);
            case PS_NT_VAR:
                return generator.GenerateVariance(in_node);
            case PS_NT_VAR_POP:
                return generator.GenerateVariancePop(in_node);
            case PS_NT_COMMON_TABLE_EXPRESSION:
                return generator.GenerateCommonTableExpression(in_node);

            // One kind covers many functions here, so the name has to be looked up before a
            // generator method can be chosen.
            case PS_NT_SCALAR_OR_AGGR_FN:
                return TextOfFunction(in_node);
            // These three kinds share a helper because each needs the same enclosing parentheses.
            // The set operations above get none added here.
            case PS_NT_SELECT_STATEMENT:
            case PS_NT_SORTED_SELECT_STATEMENT:
            case PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE:
                return TextOfQuery(in_node);

            // Kinds without a case are refused. PS_NT_ORDER_BY is one: visited alone it throws,
            // and its text is produced only together with its select, in TextOfQuery.
            default:
                PS_THROW_INVALID_ARG(SQL_VISITOR_UNIT);
        }
    }

    // Expects the function's name two levels down, as the first child of the node's first child.
    // That shape is not checked, so a node built differently must not be sent here.
    kelvo_wstring PSParseTreeSqlVisitor::TextOfFunction(const PSParseNode* in_node)
    {
        // Three functions have SQL-92 syntax of their own; every other name is written as a
        // call, exactly as parsed.
        const kelvo_wstring& name = in_node->GetChild(0)->GetChild(0)->ToString();
        // The tests run in turn and the first match returns: CAST fails this one and matches the
        // next, while a name such as ABS fails all three and reaches GenerateScalarFn. The
        // generator receives the whole node each time, not just the name.
        if (kelvo_wstring(u"CONVERT") == name)
        {
            return m_generator->GenerateConvertScalarFn(in_node);
        }
        if (kelvo_wstring(u"CAST") == name)
        {
            return m_generator->GenerateCastScalarFn(in_node);
        }
        if (kelvo_wstring(u"EXTRACT") == name)
        {
            return m_generator->GenerateExtractScalarFn(in_node);
        }
        return m_generator->GenerateScalarFn(in_node);
    }

    // Builds the text between one pair of parentheses: if the generator returns S for the select,
    // the result is (S). A throw on the way leaves nothing behind, because the text is local.
    kelvo_wstring PSParseTreeSqlVisitor::TextOfQuery(const PSParseNode* in_node)
    {
        // The select forms met as a child (a subquery, a derived table, an operand of a set
        // operation) are written in parentheses, with their trailing limit inside.
        kelvo_wstring text(u"(");
        switch (in_node->GetNonTerminalType())
        {
            case PS_NT_SELECT_STATEMENT:
                text += m_generator->ProcessSelectWithLimit(in_node);
                break;
            case PS_NT_SORTED_SELECT_STATEMENT:
            {
                const PSParseNode* select = in_node->GetChild(0);
                const PSParseNode* orderBy = in_node->GetChild(1);
                // Both children are checked because ProcessSortedSelect is given them separately,
                // not the node that joins them. The select must come first and the ORDER BY
                // second; a swapped pair, or a first child of another kind such as a union, is
                // rejected as an invalid parse tree.
                if (!IsKindNode(select, PS_NT_SELECT_STATEMENT) || !IsKindNode(orderBy, PS_NT_ORDER_BY))
                {
                    PS_THROW_INVALID_PT(SQL_VISITOR_UNIT);
                }
                text += m_generator->ProcessSortedSelect(select, orderBy);
                break;
            }
            // TextOfNonTerminal sends three kinds here, so what remains is
            // PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE. A further kind routed to this method needs its
            // own case, or it would be written as a query with a WITH clause.
            default:
                text += m_generator->GenerateQuerySpecificationWithWithClause(in_node);
                break;
        }
        return text + kelvo_wstring(u")");
    }
}
