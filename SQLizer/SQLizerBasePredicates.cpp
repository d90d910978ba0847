#include "SQLizer/SQLizerBase.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "SQLEngine/Parser/PSParseTypes.h"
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

// SQLizerBase: boolean expressions (AND/OR chains, comparisons, LIKE, NULL, IN, EXISTS, NOT).

namespace Kelvo::SQLizer
{
    using namespace Kelvo::SQLEngine;
    using namespace SQLizerBaseDetail;

    namespace
    {
        constexpr std::string_view COMPARISON_OPERATORS[] = {"=", "!=", ">", ">=", "<", "<="};
    }

    // Boolean expressions.

    namespace
    {
        /// A comparison's side of one value (a row of several is left to the comparisons).
        bool IsSingleValue(AENode* in_side)
        {
            return (AE_NT_VALUELIST == in_side->GetNodeType()) && (1 == static_cast<AEValueList*>(in_side)->GetChildCount());
        }
    }

    AEComparison* SQLizerBase::RangeTestBound(AEBinaryBooleanExpr* in_node, bool in_isLow)
    {
        const AENodeType kind = in_node->GetNodeType();
        if ((AE_NT_BX_AND != kind) && (AE_NT_BX_OR != kind))
        {
            return nullptr;
        }
        AENode* low = in_node->GetLeftOperand();
        AENode* high = in_node->GetRightOperand();
        if ((AE_NT_BX_COMPARISON != low->GetNodeType()) || (AE_NT_BX_COMPARISON != high->GetNodeType()))
        {
            return nullptr;
        }
        auto* const lowTest = static_cast<AEComparison*>(low);
        auto* const highTest = static_cast<AEComparison*>(high);
        // A range test is x >= low AND x <= high (NOT: x < low OR x > high) of the same x,
        // both comparisons made to compare text as they are: a pair written by hand, which
        // pads fixed-length text, is not one.
        const bool isAnd = (AE_NT_BX_AND == kind);
        if (!lowTest->ComparesTextExactly() || !highTest->ComparesTextExactly() ||
            ((isAnd ? SE_COMP_GE : SE_COMP_LT) != lowTest->GetComparisonType()) ||
            ((isAnd ? SE_COMP_LE : SE_COMP_GT) != highTest->GetComparisonType()) ||
            !lowTest->GetChild(0)->IsEquivalent(highTest->GetChild(0)) || !IsSingleValue(lowTest->GetChild(0)))
        {
            return nullptr;
        }
        return in_isLow ? lowTest : highTest;
    }

    bool SQLizerBase::TryWriteRangeTest(AEBinaryBooleanExpr* in_node, std::string& io_text)
    {
        AEComparison* const low = RangeTestBound(in_node, true);
        if (nullptr == low)
        {
            return false;
        }
        // Written as the range test it came from, x once: the server compares fixed-length
        // text of a BETWEEN as it is, but pads it in a comparison written alone, so the two
        // comparisons would answer other rows.
        AEComparison* const high = RangeTestBound(in_node, false);
        PrefixNotIfNegated(in_node, io_text);
        AppendText(io_text, '(');
        AppendOperand(low->GetChild(0), io_text);
        AppendText(io_text, (AE_NT_BX_AND == in_node->GetNodeType()) ? " BETWEEN " : " NOT BETWEEN ");
        AppendOperand(low->GetChild(1), io_text);
        AppendText(io_text, " AND ");
        AppendOperand(high->GetChild(1), io_text);
        AppendText(io_text, ')');
        return true;
    }

    void SQLizerBase::HandleAnd(AEAnd* in_node, std::string& out_text)
    {
        if (TryWriteRangeTest(in_node, out_text))
        {
            return;
        }
        const bool parenthesize = !HasParentOfKind(in_node, AE_NT_BX_AND) && !HasParentOfKind(in_node, AE_NT_BX_OR);
        PrefixNotIfNegated(in_node, out_text);
        AppendText(out_text, parenthesize ? "(" : "");
        GenerateConnectiveChain(in_node, " AND ", out_text);
        AppendText(out_text, parenthesize ? ")" : "");
    }

    void SQLizerBase::HandleOr(AEOr* in_node, std::string& out_text)
    {
        if (TryWriteRangeTest(in_node, out_text))
        {
            return;
        }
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
        // their own kind, no negation, no name or scope of their own); a range test among them
        // is one operand.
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
            if ((kind == operand->GetNodeType()) && (nullptr == RangeTestBound(static_cast<AEBinaryBooleanExpr*>(operand), true)))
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

    namespace
    {
        /// The one value of a row of one, or null.
        AENode* OnlyValue(AENode* in_row)
        {
            return ((AE_NT_VALUELIST == in_row->GetNodeType()) && (1 == in_row->GetChildCount())) ? in_row->GetChild(0) : nullptr;
        }

        /// A BIT value compared equal to TRUE: the form a truth value standing alone as a
        /// condition (WHERE b) is built in.
        bool IsTruthValueTest(AEComparison& in_node)
        {
            if (SE_COMP_EQ != in_node.GetComparisonType())
            {
                return false;
            }
            AENode* const value = OnlyValue(in_node.GetChild(0));
            AENode* const truth = OnlyValue(in_node.GetChild(1));
            if ((nullptr == value) || (nullptr == truth) || (AE_NT_VX_LITERAL != truth->GetNodeType()) || !value->IsValueExpr())
            {
                return false;
            }
            const AELiteral* const literal = truth->GetAsValueExpr()->GetAsLiteral();
            return (PS_LITERAL_BOOLEAN == literal->GetLiteralType()) && (u"true" == literal->GetLiteralValue().GetAsPlatformWString()) &&
                   (SQL_BIT == value->GetAsValueExpr()->GetMetadata()->GetSqlType());
        }
    }

    void SQLizerBase::HandleComparison(AEComparison* in_node, std::string& out_text)
    {
        // The operator is a constant text: written from it, not copied into a string per
        // comparison.
        const std::string_view op = ComparisonOperator(in_node->GetComparisonType());
        PrefixNotIfNegated(in_node, out_text);
        if (IsTruthValueTest(*in_node))
        {
            // The server reads the truth value alone as the same condition: it goes out as the
            // application wrote it.
            AppendText(out_text, '(');
            AppendOperand(OnlyValue(in_node->GetChild(0)), out_text);
            AppendText(out_text, ')');
            return;
        }
        if (TryWriteRowComparison(in_node, op, out_text))
        {
            return;
        }
        AppendText(out_text, '(');
        GenerateBinaryOperation(in_node->GetChild(0), in_node->GetChild(1), op, out_text);
        AppendText(out_text, ')');
    }

    bool SQLizerBase::TryWriteRowComparison(AEComparison* in_node, std::string_view in_operator, std::string& io_text)
    {
        AENode* const left = in_node->GetChild(0);
        AENode* const right = in_node->GetChild(1);
        if ((AE_NT_VALUELIST != left->GetNodeType()) || (AE_NT_VALUELIST != right->GetNodeType()))
        {
            return false;
        }
        auto* const leftRow = static_cast<AEValueList*>(left);
        auto* const rightRow = static_cast<AEValueList*>(right);
        const std::uint32_t count = leftRow->GetChildCount();
        if ((count < 2) || (rightRow->GetChildCount() != count))
        {
            return false;
        }
        // The server reads a parenthesized row as a structure, whose NULL fields sort first
        // and equal each other, where a row comparison is unknown once it comes to a NULL
        // field: the rows go out as the comparisons of their fields that the row comparison
        // means, each field's pair written at most twice.
        const auto writeFields = [&](std::uint32_t in_field, std::string_view in_fieldOperator) {
            AppendText(io_text, '(');
            GenerateBinaryOperation(leftRow->GetChild(in_field), rightRow->GetChild(in_field), in_fieldOperator, io_text);
            AppendText(io_text, ')');
        };
        const std::int32_t type = in_node->GetComparisonType();
        if ((SE_COMP_EQ == type) || (SE_COMP_NE == type))
        {
            // Equal when every field is, different when one is.
            const std::string_view connective = (SE_COMP_EQ == type) ? " AND " : " OR ";
            AppendText(io_text, '(');
            for (std::uint32_t i = 0; i < count; ++i)
            {
                if (0 != i)
                {
                    AppendText(io_text, connective);
                }
                writeFields(i, in_operator);
            }
            AppendText(io_text, ')');
            return true;
        }
        // Ordered by the first field that differs: "((a1 < b1) OR ((a1 = b1) AND ...))",
        // the last field compared with the row's own operator (<= keeps equal rows).
        const std::string_view strict = ((SE_COMP_GT == type) || (SE_COMP_GE == type)) ? ComparisonOperator(SE_COMP_GT)
                                                                                       : ComparisonOperator(SE_COMP_LT);
        for (std::uint32_t i = 0; (i + 1) < count; ++i)
        {
            AppendText(io_text, '(');
            writeFields(i, strict);
            AppendText(io_text, " OR (");
            writeFields(i, ComparisonOperator(SE_COMP_EQ));
            AppendText(io_text, " AND ");
        }
        writeFields(count - 1, in_operator);
        for (std::uint32_t i = 0; (i + 1) < count; ++i)
        {
            AppendText(io_text, "))");
        }
        return true;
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
}
