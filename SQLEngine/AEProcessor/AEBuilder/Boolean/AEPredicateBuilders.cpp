#include "SQLEngine/AEProcessor/AEBuilder/Boolean/AEPredicateBuilders.h"

#include <sql.h>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <sqlext.h>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AERelationalExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprComposer.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprOuterRefProcessor.h"
#include "SQLEngine/AEProcessor/AETree/AECloneValidator.h"
#include "SQLEngine/AEProcessor/AETree/AEMetadataUtils.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEAnd.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEComparison.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEExistsPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEInPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AELikePredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENot.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AENullPredicate.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEOr.h"
#include "SQLEngine/AEProcessor/AETree/Boolean/AEQuantifiedComparison.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AESubQuery.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* PREDICATE_UNIT = "AEPredicateBuilders.cpp";

        /// Whether the IS / IS NOT flag child says NOT.
        bool IsNegated(const PSParseNode& in_flag)
        {
            KELVO_ASSERT(PS_NT_IS_OR_IS_NOT == in_flag.GetNonTerminalType());
            return PS_FLAG_NOT == in_flag.GetFlagValue();
        }

        AEValueExprPtr BuildConditionValue(PSParseNode* in_node, const SharedPtr<AEQueryScope>& in_scope)
        {
            return PrepareConditionValue(AEValueExprBuilder(in_scope).Build(in_node), in_scope);
        }

        /// The subquery of a predicate, built in a child scope and named by nothing.
        std::unique_ptr<AESubQuery> BuildSubQuery(const PSParseNode* in_node, const SharedPtr<AEQueryScope>& in_scope, std::int32_t in_scopeKind)
        {
            AERelationalExprBuilder builder(in_scope, true);
            AERelationalExprPtr query = builder.Build(in_node);
            return std::make_unique<AESubQuery>(std::move(query), kelvo_wstring(), builder.HasOuterReference(), in_scopeKind);
        }

        /// The values of a row as built by in_builder (of the condition's scope), not yet
        /// prepared for where the condition stands. The rows of one predicate share a builder.
        std::unique_ptr<AEValueList> BuildRow(const PSParseNode& in_row, AEValueExprBuilder& in_builder)
        {
            // A row is a non-terminal: told and read in place, without a virtual call.
            const auto& row = static_cast<const PSNonTerminalParseNode&>(in_row);
            const std::uint32_t count = IsParentOfKind(in_row, PS_NT_ROW_VALUE_LIST) ? row.GetChildCount() : 0;
            if (0 == count)
            {
                PS_THROW_INVALID_PT(PREDICATE_UNIT);
            }
            // The values in the list's own block: a comparison's rows are mostly of one value.
            std::unique_ptr<AEValueList> values = AEValueList::MakeWithRoom(count);
            PSParseNode* const* const children = row.GetChildren();
            for (std::uint32_t i = 0; i < count; ++i)
            {
                values->AddValue(in_builder.Build(children[i]));
            }
            return values;
        }

        AEBooleanExprPtr NegatedIf(bool in_negated, AEBooleanExprPtr in_condition)
        {
            return in_negated ? std::make_unique<AENot>(std::move(in_condition)) : std::move(in_condition);
        }
    }

    namespace
    {
        /// Whether a value of a condition built in the scope may be rewritten before it stands
        /// there: a subquery's reads of enclosing queries, a HAVING clause's reads of the
        /// aggregation.
        bool NeedsConditionPreparation(const AEQueryScope& in_scope)
        {
            return !in_scope.GetParent().IsNull() || (AE_QS_HAVING == in_scope.GetCurrentClause());
        }
    }

    AEValueExprPtr PrepareConditionValue(const AEValueExprPtr& in_value, const SharedPtr<AEQueryScope>& in_scope)
    {
        AEValueExprPtr value = in_value;
        if (!in_scope->GetParent().IsNull())
        {
            value = AEValueExprOuterRefProcessor::Process(value, in_scope);
        }
        if (AE_QS_HAVING == in_scope->GetCurrentClause())
        {
            value = AEValueExprComposer::Compose(value, in_scope);
        }
        return value;
    }

    namespace
    {
        std::unique_ptr<AEValueList> BuildConditionRow(
            const PSParseNode& in_row,
            const SharedPtr<AEQueryScope>& in_scope,
            AEValueExprBuilder& in_builder)
        {
            std::unique_ptr<AEValueList> row = BuildRow(in_row, in_builder);
            if (!NeedsConditionPreparation(*in_scope))
            {
                // Every value would stand as built: the row is the condition's own, not copied
                // into a second list.
                return row;
            }
            return PrepareConditionRow(*row, in_scope);
        }
    }

    std::unique_ptr<AEValueList> BuildConditionRow(const PSParseNode& in_row, const SharedPtr<AEQueryScope>& in_scope)
    {
        AEValueExprBuilder builder(in_scope);
        return BuildConditionRow(in_row, in_scope, builder);
    }

    std::unique_ptr<AEValueList> PrepareConditionRow(const AEValueList& in_row, const SharedPtr<AEQueryScope>& in_scope)
    {
        auto prepared = std::make_unique<AEValueList>();
        for (std::size_t i = 0; i < in_row.GetSize(); ++i)
        {
            prepared->AddValue(PrepareConditionValue(AEValueExprPtr(in_row.GetElement(i)), in_scope));
        }
        return prepared;
    }

    AEBooleanExprPtr AEValueConditionBuilder::Build(
        PSParseNode& in_node,
        const SharedPtr<AEQueryScope>& in_scope,
        AEConditionValue in_takes)
    {
        const bool takesText = (AEConditionValue::TRUTH_ONLY != in_takes);
        const bool takesNumber = (AEConditionValue::TEXT_OR_NUMBER_CAST == in_takes);
        AEValueExprBuilder builder(in_scope);
        AEValueExprPtr value = builder.Build(&in_node);
        if (AE_NT_VX_PARAMETER == value->GetNodeType())
        {
            // A marker standing as the condition is a truth value.
            value->GetAsParameter()->SetMetadata(AEMetadataUtils::MakeMetadata(SQL_BIT, false));
            value->GetAsParameter()->SetStandsAsCondition();
        }
        const bool isNumber = (AE_NT_VX_NULL != value->GetNodeType()) &&
                              (value->GetMetadata()->IsIntegerType() || value->GetMetadata()->IsExactNumericType() ||
                               value->GetMetadata()->IsApproximateNumericType());
        // A text is compared with TRUE, which reads it as a cast to a truth value does: its
        // words ('true', ' yes ', '0'), any other text an invalid cast.
        const bool isText = (AE_NT_VX_NULL != value->GetNodeType()) && value->GetMetadata()->IsAnyCharacterType();
        if ((AE_NT_VX_NULL != value->GetNodeType()) && (SQL_BIT != value->GetMetadata()->GetSqlType()) &&
            !(takesNumber && isNumber) && !(takesText && isText))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INCOMP_TYPE_IN_PREDICATE));
        }
        auto left = std::make_unique<AEValueList>();
        left->AddValue(PrepareConditionValue(value, in_scope));
        auto right = std::make_unique<AEValueList>();
        if (takesNumber && isNumber)
        {
            // A number's truth: any value but zero (NaN too), NULL unknown.
            right->AddValue(AEValueExprPtr(new AELiteral(PS_LITERAL_USINT, std::string_view("0"), false, true)));
            return std::make_unique<AEComparison>(in_scope->GetDataEngineContext(), SE_COMP_NE, std::move(left), std::move(right));
        }
        right->AddValue(AEValueExprPtr(new AELiteral(PS_LITERAL_BOOLEAN, std::string_view("true"), false, true)));
        return std::make_unique<AEComparison>(in_scope->GetDataEngineContext(), SE_COMP_EQ, std::move(left), std::move(right));
    }

    AEBooleanExprPtr AEBetweenPredicateBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if (PS_NT_BETWEEN != in_node.GetNonTerminalType())
        {
            PS_THROW_INVALID_OPR("VisitNonTerminalParseNode", PREDICATE_UNIT);
        }
        CheckChildren(in_node, 3, 3);
        // The second comparison reads a copy: building the row twice would register each of
        // its parameters twice. (A value such as RAND() is still computed once per side.) The
        // copy is taken before the values are prepared, as a copied proxy column of an
        // aggregation not made yet would stand for nothing. A subquery in the row is copied
        // whole: its columns read the copy's own tables, not the original's.
        AEValueExprBuilder builder(in_scope);
        const std::unique_ptr<AEValueList> built = BuildRow(*in_node.GetChild(0), builder);
        const std::unique_ptr<AEValueList> builtCopy(built->CloneList());
        AECloneValidator(false).Validate(builtCopy.get());
        std::unique_ptr<AEValueList> tested = PrepareConditionRow(*built, in_scope);
        std::unique_ptr<AEValueList> testedAgain = PrepareConditionRow(*builtCopy, in_scope);
        const PSParseNode& bounds = *in_node.GetChild(2);
        KELVO_ASSERT(PS_NT_AND == bounds.GetNonTerminalType());
        CheckChildren(bounds, 2, 2);
        std::unique_ptr<AEValueList> low = BuildConditionRow(*bounds.GetChild(0), in_scope, builder);
        std::unique_ptr<AEValueList> high = BuildConditionRow(*bounds.GetChild(1), in_scope, builder);
        DSIExtDataEngineContext* context = in_scope->GetDataEngineContext();
        const bool negated = IsNegated(*in_node.GetChild(1));
        // The server tests the range with CHAR values as they are, not extended with blanks
        // as for a comparison written alone.
        const auto bound = [context](SEComparisonType in_type, AEValueListOwner in_left, AEValueListOwner in_right) {
            auto comparison = std::make_unique<AEComparison>(context, in_type, std::move(in_left), std::move(in_right));
            comparison->SetComparesTextExactly();
            return comparison;
        };
        AEBooleanExprPtr first = bound(negated ? SE_COMP_LT : SE_COMP_GE, std::move(tested), std::move(low));
        AEBooleanExprPtr second = bound(negated ? SE_COMP_GT : SE_COMP_LE, std::move(testedAgain), std::move(high));
        if (negated)
        {
            return std::make_unique<AEOr>(std::move(first), std::move(second));
        }
        return std::make_unique<AEAnd>(std::move(first), std::move(second));
    }

    AEBooleanExprPtr AEComparisonPredicateBuilder::Build(
        const PSParseNode& in_node,
        const SharedPtr<AEQueryScope>& in_scope,
        AEValueExprBuilder& io_values)
    {
        // A comparison of two present rows, as the parser makes it, is read in place; any
        // other node meets the full check's refusal.
        const auto& comparison = static_cast<const PSNonTerminalParseNode&>(in_node);
        if (!in_node.IsInterior() || (2 != comparison.GetChildCount()) || IsNullLeaf(comparison.GetChildren()[0]) ||
            IsNullLeaf(comparison.GetChildren()[1]))
        {
            CheckChildren(in_node, 2, 2);
        }
        const PSParseNode& leftRow = *comparison.GetChildren()[0];
        const PSParseNode& rightRow = *comparison.GetChildren()[1];
        KELVO_ASSERT(PS_NT_ROW_VALUE_LIST == KindOf(leftRow));
        KELVO_ASSERT(PS_NT_ROW_VALUE_LIST == KindOf(rightRow));
        KELVO_ASSERT(io_values.GetQueryScope() == in_scope);
        std::unique_ptr<AEValueList> left = BuildConditionRow(leftRow, in_scope, io_values);
        std::unique_ptr<AEValueList> right = BuildConditionRow(rightRow, in_scope, io_values);
        return std::make_unique<AEComparison>(
            in_scope->GetDataEngineContext(),
            AEUtils::TranslatePTComparisonType(comparison.GetNonTerminalType()),
            std::move(left),
            std::move(right));
    }

    AEBooleanExprPtr AEExistsPredicateBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        CheckChildren(in_node, 1, 1);
        return std::make_unique<AEExistsPredicate>(BuildSubQuery(in_node.GetChild(0), in_scope, -1));
    }

    AEBooleanExprPtr AEInPredicateBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if (PS_NT_IN != in_node.GetNonTerminalType())
        {
            PS_THROW_INVALID_OPR("VisitNonTerminalParseNode", PREDICATE_UNIT);
        }
        CheckChildren(in_node, 3, 3);
        std::unique_ptr<AEValueList> left = BuildConditionRow(*in_node.GetChild(0), in_scope);
        if (1 != left->GetSize())
        {
            // The predicate compares one value with each right value; only the first value
            // of a wider row would take part.
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_ROW_CONSTRUCTOR_NOT_SUPPORTED));
        }
        const PSParseNode& rightNode = *in_node.GetChild(2);
        std::unique_ptr<AENode> right;
        if (IsParentOfKind(rightNode, PS_NT_VALUE_LIST))
        {
            auto values = std::make_unique<AEValueList>();
            for (std::uint32_t i = 0; i < rightNode.GetChildCount(); ++i)
            {
                values->AddValue(PrepareConditionValue(AEValueExprBuilder(in_scope).BuildListValue(rightNode.GetChild(i)), in_scope));
            }
            right = std::move(values);
        }
        else
        {
            std::unique_ptr<AESubQuery> subquery = BuildSubQuery(&rightNode, in_scope, -1);
            AESemantics::RejectSQWithMultiExprs(subquery.get());
            right = std::move(subquery);
        }
        const bool negated = IsNegated(*in_node.GetChild(1));
        return NegatedIf(negated, std::make_unique<AEInPredicate>(in_scope->GetDataEngineContext(), std::move(left), std::move(right)));
    }

    namespace
    {
        /// The text of a character-string literal; null for any other value.
        const AELiteral* CharLiteral(const AEValueExpr* in_value)
        {
            if ((nullptr == in_value) || (AE_NT_VX_LITERAL != in_value->GetNodeType()))
            {
                return nullptr;
            }
            const AELiteral* literal = static_cast<const AELiteral*>(in_value);
            return (PS_LITERAL_CHARSTR == literal->GetLiteralType()) ? literal : nullptr;
        }

        /// A pattern and escape written as literals are refused as the statement is prepared,
        /// as the server refuses them when it compiles it, whether or not a row is ever read:
        /// an escape of other than one character at once (the server refuses it as it reads
        /// the statement); a pattern the escape leaves malformed is the refusal returned, which
        /// counts only where the server keeps the predicate (RaiseRefusedLikePatterns).
        std::exception_ptr CheckLiteralLikePattern(const AEValueExpr* in_pattern, const AEValueExpr* in_escape)
        {
            const AELiteral* pattern = CharLiteral(in_pattern);
            const AELiteral* escape = CharLiteral(in_escape);
            if ((nullptr == pattern) || ((nullptr != in_escape) && (nullptr == escape)))
            {
                return nullptr;
            }
            const Support::kelvo_wstring escapeText = (nullptr == escape) ? Support::kelvo_wstring(u"\\") : escape->GetLiteralValue();
            SECheckLikeEscapeCharacter(escapeText);
            try
            {
                SEFindLikeEscapedPositions(pattern->GetLiteralValue(), escapeText);
            }
            catch (const SESqlErrorException&)
            {
                return std::current_exception();
            }
            return nullptr;
        }

        /// How deep ConstantTruth reads connectives of constants.
        constexpr int CONSTANT_DEPTH = 4;

        /// A number's literal as a number; null for any other literal.
        std::optional<long double> NumberOf(const AELiteral& in_literal)
        {
            const std::int32_t kind = in_literal.GetLiteralType();
            if ((PS_LITERAL_USINT != kind) && (PS_LITERAL_DECIMAL != kind) && (PS_LITERAL_APPROXNUM != kind))
            {
                return std::nullopt;
            }
            const Support::kelvo_wstring value = in_literal.GetLiteralValue();
            std::string text;
            for (std::int32_t i = 0; i < value.GetLength(); ++i)
            {
                const char16_t unit = value.GetConstBuffer()[i];
                if (unit > 0x7F)
                {
                    return std::nullopt;
                }
                text.push_back(static_cast<char>(unit));
            }
            char* end = nullptr;
            const long double number = std::strtold(text.c_str(), &end);
            return ((nullptr == end) || (end == text.c_str()) || ('\0' != *end)) ? std::nullopt : std::optional<long double>(number);
        }

        /// The single literal of a comparison's side; null for any other side.
        const AELiteral* SoleLiteral(const AEValueList* in_side)
        {
            if ((nullptr == in_side) || (1 != in_side->GetSize()) || (nullptr == in_side->GetElement(0)) ||
                (AE_NT_VX_LITERAL != in_side->GetElement(0)->GetNodeType()))
            {
                return nullptr;
            }
            return static_cast<const AELiteral*>(in_side->GetElement(0));
        }

        /// The truth of a comparison of two literals the server folds as it compiles the
        /// statement (1 = 0, 'x' = 'y', FALSE, which stands as FALSE = TRUE); null for any other.
        std::optional<bool> ConstantComparison(const AEComparison& in_comparison)
        {
            const AELiteral* left = SoleLiteral(in_comparison.GetLeftOperand());
            const AELiteral* right = SoleLiteral(in_comparison.GetRightOperand());
            if ((nullptr == left) || (nullptr == right))
            {
                return std::nullopt;
            }
            int order = 0;
            const std::optional<long double> leftNumber = NumberOf(*left);
            const std::optional<long double> rightNumber = NumberOf(*right);
            const SEComparisonType type = in_comparison.GetComparisonType();
            if (leftNumber && rightNumber)
            {
                order = (*leftNumber < *rightNumber) ? -1 : ((*leftNumber > *rightNumber) ? 1 : 0);
            }
            else if ((PS_LITERAL_BOOLEAN == left->GetLiteralType()) && (PS_LITERAL_BOOLEAN == right->GetLiteralType()))
            {
                const auto truth = [](const AELiteral& in_literal) {
                    const Support::kelvo_wstring text = in_literal.GetLiteralValue();
                    return (4 == text.GetLength()) && ((u't' == text.GetConstBuffer()[0]) || (u'T' == text.GetConstBuffer()[0]));
                };
                order = static_cast<int>(truth(*left)) - static_cast<int>(truth(*right));
            }
            else if ((PS_LITERAL_CHARSTR == left->GetLiteralType()) && (PS_LITERAL_CHARSTR == right->GetLiteralType()) &&
                     ((SE_COMP_EQ == type) || (SE_COMP_NE == type)))
            {
                order = (left->GetLiteralValue() == right->GetLiteralValue()) ? 0 : 1;
            }
            else
            {
                return std::nullopt;
            }
            switch (type)
            {
                case SE_COMP_EQ:
                    return 0 == order;
                case SE_COMP_NE:
                    return 0 != order;
                case SE_COMP_GT:
                    return order > 0;
                case SE_COMP_GE:
                    return order >= 0;
                case SE_COMP_LT:
                    return order < 0;
                case SE_COMP_LE:
                    return order <= 0;
            }
            return std::nullopt;
        }

        /// The truth of a condition of constants only, read a few connectives deep; null for
        /// any other condition.
        std::optional<bool> ConstantTruth(const AENode* in_node, int in_depth = 0)
        {
            if ((nullptr == in_node) || (in_depth > CONSTANT_DEPTH))
            {
                return std::nullopt;
            }
            switch (in_node->GetNodeType())
            {
                case AE_NT_BX_BOOLEAN_TRUE:
                    return true;
                case AE_NT_BX_COMPARISON:
                    return ConstantComparison(static_cast<const AEComparison&>(*in_node));
                case AE_NT_BX_NOT:
                {
                    const std::optional<bool> operand = ConstantTruth(in_node->GetChild(0), in_depth + 1);
                    return operand ? std::optional<bool>(!*operand) : std::nullopt;
                }
                case AE_NT_BX_AND:
                case AE_NT_BX_OR:
                {
                    // FALSE decides an AND, TRUE an OR, whatever the other operand is.
                    const bool decider = (AE_NT_BX_OR == in_node->GetNodeType());
                    const std::optional<bool> first = ConstantTruth(in_node->GetChild(0), in_depth + 1);
                    const std::optional<bool> second = ConstantTruth(in_node->GetChild(1), in_depth + 1);
                    if ((first == decider) || (second == decider))
                    {
                        return decider;
                    }
                    return (first && second) ? std::optional<bool>(!decider) : std::nullopt;
                }
                default:
                    return std::nullopt;
            }
        }
    }

    void RaiseRefusedLikePatterns(const AENode& in_root, DSIExtDataEngineContext& in_context)
    {
        const std::vector<std::pair<const AENode*, std::exception_ptr>> refused = in_context.TakeRefusedLikePatterns();
        if (refused.empty()) [[likely]]
        {
            return;
        }
        // The server drops, as it folds constant conditions, the other operand of a FALSE
        // under AND and of a TRUE under OR, a filter that is FALSE with what it filters, and
        // the result of a WHEN that is FALSE; a refused pattern anywhere else is refused.
        std::vector<const AENode*> pending{&in_root};
        while (!pending.empty())
        {
            const AENode* node = pending.back();
            pending.pop_back();
            if (nullptr == node)
            {
                continue;
            }
            for (const auto& [predicate, refusal] : refused)
            {
                if (predicate == node)
                {
                    std::rethrow_exception(refusal);
                }
            }
            const AENodeType type = node->GetNodeType();
            if ((AE_NT_BX_AND == type) || (AE_NT_BX_OR == type))
            {
                const bool decider = (AE_NT_BX_OR == type);
                if ((ConstantTruth(node->GetChild(0)) == decider) || (ConstantTruth(node->GetChild(1)) == decider))
                {
                    continue;
                }
            }
            else if ((AE_NT_RX_SELECT == type) && (ConstantTruth(node->GetChild(1)) == false))
            {
                continue;
            }
            else if ((AE_NT_VX_SEARCHED_WHEN_CLAUSE == type) && (ConstantTruth(node->GetChild(0)) == false))
            {
                continue;
            }
            for (std::uint32_t i = 0; i < node->GetChildCount(); ++i)
            {
                pending.push_back(node->GetChild(i));
            }
        }
    }

    AEBooleanExprPtr AELikePredicateBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        if (PS_NT_LIKE != in_node.GetNonTerminalType())
        {
            PS_THROW_INVALID_OPR("VisitNonTerminalParseNode", PREDICATE_UNIT);
        }
        CheckChildren(in_node, 4, 3);
        AEValueExprPtr match = BuildConditionValue(in_node.GetChild(0), in_scope);
        AEValueExprPtr pattern = BuildConditionValue(in_node.GetChild(2), in_scope);
        const bool negated = IsNegated(*in_node.GetChild(1));
        PSParseNode* escapeNode = in_node.GetChild(3);
        AEValueExprPtr escape = IsNull(escapeNode) ? AEValueExprPtr() : BuildConditionValue(escapeNode, in_scope);
        std::exception_ptr refusal = CheckLiteralLikePattern(pattern.Get(), escape.Get());
        if (refusal) [[unlikely]]
        {
            // A wildcard other than the escape stands in, a pattern well formed under it: the
            // predicate runs only where the server drops it, so its answer never counts (an
            // empty text is no literal).
            const AELiteral* const escapeLiteral = CharLiteral(escape.Get());
            const bool percentEscapes = (nullptr != escapeLiteral) && (Support::kelvo_wstring(u"%") == escapeLiteral->GetLiteralValue());
            pattern = AEValueExprPtr(new AELiteral(PS_LITERAL_CHARSTR, std::string_view(percentEscapes ? "_" : "%"), false, false));
        }
        auto predicate =
            std::make_unique<AELikePredicate>(in_scope->GetDataEngineContext(), std::move(match), std::move(pattern), std::move(escape));
        if (refusal) [[unlikely]]
        {
            in_scope->GetDataEngineContext()->AddRefusedLikePattern(predicate.get(), std::move(refusal));
        }
        return NegatedIf(negated, std::move(predicate));
    }

    AEBooleanExprPtr AENullPredicateBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        CheckChildren(in_node, 2, 2);
        std::unique_ptr<AEValueList> tested = BuildConditionRow(*in_node.GetChild(0), in_scope);
        const bool negated = IsNegated(*in_node.GetChild(1));
        return NegatedIf(negated, std::make_unique<AENullPredicate>(std::move(tested)));
    }

    AEBooleanExprPtr AEQuantifiedComparisonPredicateBuilder::Build(
        const PSParseNode& in_node,
        const SharedPtr<AEQueryScope>& in_scope)
    {
        KELVO_ASSERT(PS_NT_QUANTIFIED_COMPARISON_PREDICATE == in_node.GetNonTerminalType());
        CheckChildren(in_node, 2, 2);
        const PSParseNode& comparison = *in_node.GetChild(0);
        CheckChildren(comparison, 2, 2);
        if (!IsParentOfKind(*comparison.GetChild(0), PS_NT_ROW_VALUE_LIST))
        {
            PS_THROW_INVALID_PT(PREDICATE_UNIT);
        }
        KELVO_ASSERT(PS_NT_QUANTIFIER == in_node.GetChild(1)->GetNonTerminalType());
        std::unique_ptr<AEValueList> left = BuildConditionRow(*comparison.GetChild(0), in_scope);
        std::unique_ptr<AESubQuery> subquery = BuildSubQuery(comparison.GetChild(1), in_scope, in_scope->GetCurrentClause());
        AESemantics::RejectSQWithMultiExprs(subquery.get());
        return std::make_unique<AEQuantifiedComparison>(
            in_scope->GetDataEngineContext(),
            AEUtils::TranslatePTComparisonType(comparison.GetNonTerminalType()),
            AEUtils::TranslatePTQuantifierFlag(in_node.GetChild(1)->GetFlagValue()),
            std::move(left),
            std::move(subquery));
    }
}
