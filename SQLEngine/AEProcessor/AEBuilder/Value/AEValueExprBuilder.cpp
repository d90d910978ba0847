/*
 * Turns the parse tree of an SQL value into typed value nodes, resolving names against one query
 * scope. Build takes column references, function calls and literals by a short path and sends the
 * rest through the visitor, whose methods leave their result in m_nodePtr. Signs and arithmetic
 * run through a single walk with its own stack, which gives each operand that is not an operator a
 * builder of its own. Column names try a quick lookup by plain name first, then the full
 * resolution of the qualified name. A node whose shape does not fit its kind is thrown as an
 * invalid parse tree.
 */
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AERelationalExprBuilder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEMetadataContext.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/AEProcessor/AEBuilder/Boolean/AEBooleanExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AECaseExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AENativeValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEScalarOrAggrFnBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAdd.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEBooleanValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEColumn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AECountStarAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEDefault.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEDivide.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEMultiply.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENegate.h"
#include "SQLEngine/AEProcessor/AETree/Value/AENull.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/AEProcessor/AETree/Value/AESubtract.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSFlagParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "DSI/DSIColumnMetadata.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        // Handed to the throw macros as the place an error arose.
        constexpr const char* VALUE_UNIT = "AEValueExprBuilder.cpp";

        /// The scalar-function id of USER.
        constexpr std::int32_t AE_USER_FN_ID = 71;

        /// The aggregate-function ids.
        enum : std::int32_t
        {
            // The ids start at 0, so a test for "is an aggregate" must be 0 <= id; AggregateId
            // uses -1 for none.
            AE_AGGR_AVG = 0,
            AE_AGGR_COUNT = 1,
            // COUNT(*) shares its parse node kind with COUNT(x). It has an id of its own because
            // BuildAggrFunction builds it without an operand and as another node class.
            AE_AGGR_COUNT_STAR = 2,
            AE_AGGR_MAX = 3,
            AE_AGGR_MIN = 4,
            AE_AGGR_STDDEV = 5,
            AE_AGGR_STDDEV_POP = 6,
            AE_AGGR_SUM = 7,
            AE_AGGR_VAR = 8,
            AE_AGGR_VAR_POP = 9
        };

        /// Whether "-" and the literal make one signed integer literal: the literal is written
        /// in digits alone (the lexer makes 9223372036854775808 a decimal, as no signed BIGINT
        /// holds it) and its magnitude fits the least BIGINT; anything else stays a negation.
        bool FoldsSign(const PSParseNode& in_literal)
        {
            // The kind alone does not settle it: a decimal may also be 1.5, which the digit test
            // below turns away.
            const std::int32_t kind = in_literal.GetLiteralType();
            if ((PS_LITERAL_USINT != kind) && (PS_LITERAL_DECIMAL != kind))
            {
                return false;
            }
            const std::string digits = in_literal.ToString().GetAsUTF8();
            // These tests must come before stoull, which throws on an empty text and on a number
            // out of range. Nineteen digits are at most 9999999999999999999, which an unsigned
            // 64-bit integer still holds. Leading zeros count as digits, so a 20-character text is
            // not folded even when its value is small.
            if (digits.empty() || (digits.size() > 19) ||
                !std::all_of(digits.begin(), digits.end(), [](char in_c) { return (in_c >= '0') && (in_c <= '9'); }))
            {
                return false;
            }
            const std::uint64_t value = std::stoull(digits);
            // The bound is inclusive: 9223372036854775808 folds with its minus sign, while
            // 9223372036854775809 stays a decimal below a negation.
            return value <= AE_LEAST_BIGINT_MAGNITUDE;
        }

        // The operators with one operand; the walk expects exactly one child below them.
        bool IsSign(std::int32_t in_kind)
        {
            return (PS_NT_UNARY_MINUS_SIGN == in_kind) || (PS_NT_UNARY_PLUS_SIGN == in_kind);
        }

        // The operators with two operands. The list must agree with ArithmeticNodeType: a kind
        // accepted here but absent there would be thrown as an invalid parse tree once its
        // operands were built.
        bool IsArithmetic(std::int32_t in_kind)
        {
            switch (in_kind)
            {
                case PS_NT_BINARY_PLUS_SIGN:
                case PS_NT_CONCAT_SIGN:
                case PS_NT_BINARY_MINUS_SIGN:
                case PS_NT_MULTIPLICATION_SIGN:
                case PS_NT_DIVISION_SIGN:
                    return true;
                default:
                    return false;
            }
        }

        /// A sign or arithmetic operator: a node the operator tree takes apart itself.
        bool IsOperator(const PSParseNode& in_node)
        {
            // The data type is tested first, so only an interior node has its kind compared. What
            // fails this test goes to a separate builder, so the operators inside a function's
            // arguments or a subquery belong to that builder's own walk.
            return (PS_DT_PARENT == in_node.GetDataType()) &&
                   (IsSign(in_node.GetNonTerminalType()) || IsArithmetic(in_node.GetNonTerminalType()));
        }

        /// The operands of an operator node, which must all be present.
        void CheckOperands(const PSParseNode& in_node, std::uint32_t in_count)
        {
            // The count must match exactly, and no child may be null. Callers dereference GetChild
            // straight after this call, without a test of their own.
            if (in_count != in_node.GetChildCount())
            {
                PS_THROW_INVALID_PT(VALUE_UNIT);
            }
            for (std::uint32_t i = 0; i < in_count; ++i)
            {
                if (IsNull(in_node.GetChild(i)))
                {
                    PS_THROW_INVALID_PT(VALUE_UNIT);
                }
            }
        }

        /// The node kind of an arithmetic operator.
        AENodeType ArithmeticNodeType(std::int32_t in_kind)
        {
            // Both + and || map to the addition node. The operator tree marks the node of ||
            // afterwards, so code that needs to tell them apart must look at that mark and not at
            // the node type.
            switch (in_kind)
            {
                case PS_NT_BINARY_PLUS_SIGN:
                case PS_NT_CONCAT_SIGN:
                    // Concatenation is the addition of character operands.
                    return AE_NT_VX_ADD;
                case PS_NT_BINARY_MINUS_SIGN:
                    return AE_NT_VX_SUBTRACT;
                case PS_NT_MULTIPLICATION_SIGN:
                    return AE_NT_VX_MULTIPLY;
                case PS_NT_DIVISION_SIGN:
                    return AE_NT_VX_DIVIDE;
                default:
                    PS_THROW_INVALID_PT(VALUE_UNIT);
            }
        }

        /// The aggregate id of an aggregate-function node; -1 for any other kind.
        std::int32_t AggregateId(const PSNonTerminalParseNode& in_node)
        {
            switch (in_node.GetNonTerminalType())
            {
                case PS_NT_AVG:
                    return AE_AGGR_AVG;
                case PS_NT_COUNT:
                {
                    // A star is an identifier in the first child whose text is "*". In COUNT(x)
                    // the first child is the set quantifier, possibly null, and the operand is the
                    // second child, so a null here means a plain COUNT.
                    const PSParseNode* first = (0 < in_node.GetChildCount()) ? in_node.GetChild(0) : nullptr;
                    const bool star = (nullptr != first) && (PS_DT_IDENTIFIER == first->GetDataType()) &&
                                      (kelvo_wstring(u"*") == first->ToString());
                    return star ? AE_AGGR_COUNT_STAR : AE_AGGR_COUNT;
                }
                case PS_NT_MAX:
                    return AE_AGGR_MAX;
                case PS_NT_MIN:
                    return AE_AGGR_MIN;
                case PS_NT_STDDEV:
                    return AE_AGGR_STDDEV;
                case PS_NT_STDDEV_POP:
                    return AE_AGGR_STDDEV_POP;
                case PS_NT_SUM:
                    return AE_AGGR_SUM;
                case PS_NT_VAR:
                    return AE_AGGR_VAR;
                case PS_NT_VAR_POP:
                    return AE_AGGR_VAR_POP;
                default:
                    // Below every id, as AVG already uses 0.
                    return -1;
            }
        }
    }

    namespace
    {
        /// Whether a built value is bytes (a parameter, whose type is not yet known, is not).
        bool IsBytes(const AEValueExpr& in_value)
        {
            // Tested before the metadata is asked for. As a result ? || ? is built as a marked
            // addition and not as a CONCAT call.
            if (AE_NT_VX_PARAMETER == in_value.GetNodeType())
            {
                return false;
            }
            const Support::SqlTypeMetadata* metadata = in_value.GetMetadata();
            // A value without metadata counts as not bytes.
            return (nullptr != metadata) && metadata->IsBinaryType();
        }
    }

    // Both operands are moved into the new node, so the caller's pointers are spent. The order
    // matters for subtraction and division: in_left is the minuend or the dividend.
    AEValueExprPtr MakeArithmeticNode(AENodeType in_type, ICoercionHandler* in_handler, AEValueExprPtr in_left, AEValueExprPtr in_right)
    {
        switch (in_type)
        {
            case AE_NT_VX_ADD:
                return AEValueExprPtr(new AEAdd(in_handler, std::move(in_left), std::move(in_right)));
            case AE_NT_VX_SUBTRACT:
                return AEValueExprPtr(new AESubtract(in_handler, std::move(in_left), std::move(in_right)));
            case AE_NT_VX_MULTIPLY:
                return AEValueExprPtr(new AEMultiply(in_handler, std::move(in_left), std::move(in_right)));
            case AE_NT_VX_DIVIDE:
                return AEValueExprPtr(new AEDivide(in_handler, std::move(in_left), std::move(in_right)));
            default:
                PS_THROW_INVALID_PT(VALUE_UNIT);
        }
    }

    // The scope passes through CheckedBuilderScope before it is stored; the methods below
    // dereference m_queryScope without testing it.
    AEValueExprBuilder::AEValueExprBuilder(const SharedPtr<AEQueryScope>& in_scope) : m_queryScope(CheckedBuilderScope(in_scope))
    {
    }

    AEValueExprPtr AEValueExprBuilder::Build(PSParseNode* in_node)
    {
        if (nullptr != in_node)
        {
            // Most values are column references, literals or function calls: built without the
            // visit, which would only tell the node's kind. A non-terminal is told without a
            // virtual call, and its kind read from it.
            if (in_node->IsInterior())
            {
                // The cast holds because IsInterior has just told the node to be a non-terminal.
                const std::int32_t kind = static_cast<const PSNonTerminalParseNode*>(in_node)->GetNonTerminalType();
                if (PS_NT_COLUMN_REFERENCE == kind)
                {
                    return AEColumnBuilder::BuildReference(*in_node, m_queryScope);
                }
                if (PS_NT_SCALAR_OR_AGGR_FN == kind)
                {
                    return AEScalarOrAggrFnCallBuilder(m_queryScope).Build(in_node);
                }
            }
            else if (PS_DT_LITERAL == in_node->GetDataType())
            {
                // A literal met here has no sign above it, since the operator tree handles signed
                // literals itself; hence it is built as unsigned.
                return BuildLiteral(*in_node, true);
            }
        }
        // A null node also arrives here, together with parameters, identifiers, flags and the
        // remaining non-terminals. The visitor has its own cases for the kinds taken above, built
        // by the same calls, so both ways give the same node.
        return VisitForResult(in_node, *this, m_nodePtr);
    }

    // Builds one value and takes the text out of its literal node. The parse node is spent
    // afterwards: it must not be built a second time or printed for its text.
    AEValueExprPtr AEValueExprBuilder::BuildListValue(PSParseNode* in_node)
    {
        // Only a plain literal leaf may give up its text. NULL goes to Build because it becomes an
        // AENull and not an AELiteral, and a literal with children goes there to be thrown as an
        // invalid parse tree.
        if ((nullptr == in_node) || (PS_DT_LITERAL != in_node->GetDataType()) || (0 != in_node->GetChildCount()) ||
            (PS_LITERAL_NULL == in_node->GetLiteralType()))
        {
            return Build(in_node);
        }
        // As VisitLiteralParseNode builds it, without a second copy of the text.
        auto& literal = static_cast<PSLiteralParseNode&>(*in_node);
        const std::int32_t kind = literal.GetLiteralType();
        const std::string_view shortText = literal.GetShortText();
        if (!shortText.empty())
        {
            // The value must be made before DropText: shortText is a view and not a copy, so it
            // has to be read while the literal still holds its text.
            AEValueExprPtr value(new AELiteral(kind, shortText, IsWide(), true));
            literal.DropText();
            return value;
        }
        // No short text is at hand, so the string itself is moved out of the node.
        return AEValueExprPtr(new AELiteral(kind, literal.TakeText(), IsWide(), true));
    }

    // May be null. Literals can do without a context and are then built as not wide, while
    // parameters and the coercion handler assert that there is one.
    DSIExtDataEngineContext* AEValueExprBuilder::GetContext() const
    {
        return m_queryScope->GetDataEngineContext();
    }

    bool AEValueExprBuilder::IsWide() const
    {
        const DSIExtDataEngineContext* context = GetContext();
        return (nullptr != context) && context->IsUnicodeApplication();
    }

    // Needed by the nodes that work out a result type from their operands: the arithmetic
    // operators and the aggregates. A value made only of literals and signs never asks for it.
    ICoercionHandler* AEValueExprBuilder::GetCoercionHandler() const
    {
        DSIExtDataEngineContext* context = GetContext();
        KELVO_ASSERT_MSG(nullptr != context, "%s", "context");
        KELVO_ASSERT(context->GetCustomBehaviorProvider());
        return context->GetCustomBehaviorProvider()->GetCoercionHandler();
    }

    AEValueExprPtr AEValueExprBuilder::BuildLiteral(const PSParseNode& in_node, bool in_isUnsigned)
    {
        return BuildLiteral(in_node, *m_queryScope, in_isUnsigned);
    }

    // The form for callers that have a scope but no builder. in_isUnsigned tells whether a sign
    // stood before the literal: a bare 5 is passed as unsigned, the 5 of +5 as signed.
    AEValueExprPtr AEValueExprBuilder::BuildLiteral(const PSParseNode& in_node, const AEQueryScope& in_scope, bool in_isUnsigned)
    {
        KELVO_ASSERT(PS_DT_LITERAL == in_node.GetDataType());
        // A literal is a leaf; children would mean a malformed tree, and their content would be
        // lost without notice.
        if (0 != in_node.GetChildCount())
        {
            PS_THROW_INVALID_PT(VALUE_UNIT);
        }
        // A literal's kind is read from the literal node itself, once, without a virtual call.
        const auto& literal = static_cast<const PSLiteralParseNode&>(in_node);
        const std::int32_t kind = literal.GetLiteralType();
        // NULL has no text to type, so it leaves before the context and the text are read.
        if (PS_LITERAL_NULL == kind)
        {
            return AEValueExprPtr(new AENull());
        }
        const DSIExtDataEngineContext* context = in_scope.GetDataEngineContext();
        const bool isWide = (nullptr != context) && context->IsUnicodeApplication();
        const std::string_view shortText = literal.GetShortText();
        if (!shortText.empty())
        {
            // Read from the lexed bytes: the node's text would be made as a string first.
            return AEValueExprPtr(new AELiteral(kind, shortText, isWide, in_isUnsigned));
        }
        return AEValueExprPtr(new AELiteral(kind, in_node.ToString(), isWide, in_isUnsigned));
    }

    // Build handles literals before any visit, so this serves a visitor that is applied to the
    // node directly.
    void AEValueExprBuilder::VisitLiteralParseNode(PSLiteralParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        m_nodePtr = BuildLiteral(*in_node, true);
    }

    void AEValueExprBuilder::VisitIdentifierParseNode(PSIdentifierParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        BuildIdentifier(in_node);
    }

    void AEValueExprBuilder::BuildIdentifier(PSParseNode* in_node)
    {
        // A bare word in value position, as the type name of CAST and CONVERT: its text.
        KELVO_ASSERT(PS_DT_IDENTIFIER == in_node->GetDataType());
        if (0 != in_node->GetChildCount())
        {
            PS_THROW_INVALID_PT(VALUE_UNIT);
        }
        // No column is looked up here. AEColumnBuilder reads the same kind of node as an
        // unqualified column name, so the choice of builder decides what a bare word means.
        m_nodePtr = AEValueExprPtr(new AELiteral(PS_LITERAL_CHARSTR, in_node->ToString(), IsWide(), true));
    }

    // The caller pairs the node kind with the literal type, for example PS_NT_TIME_LITERAL with
    // PS_LITERAL_TIME. The text is passed on as it stands and is not checked for a valid date,
    // time or GUID here.
    void AEValueExprBuilder::BuildDatetimeOrGUIDLiteral(PSParseNode* in_node, std::int32_t in_literalType)
    {
        const std::int32_t kind = in_node->GetNonTerminalType();
        KELVO_ASSERT(
            (PS_NT_DATE_LITERAL_STR == kind) || (PS_NT_GUID_LITERAL == kind) || (PS_NT_TIME_LITERAL == kind) ||
            (PS_NT_TIMESTAMP_LITERAL == kind));
        // Ensures that the one child holding the text exists before it is dereferenced.
        CheckOperands(*in_node, 1);
        m_nodePtr = AEValueExprPtr(new AELiteral(in_literalType, in_node->GetChild(0)->ToString(), IsWide(), true));
    }

    void AEValueExprBuilder::VisitIntervalLiteralParseNode(PSIntervalLiteralParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        BuildIntervalLiteral(in_node);
    }

    void AEValueExprBuilder::BuildIntervalLiteral(PSParseNode* in_node)
    {
        KELVO_ASSERT(PS_DT_INTERVAL_LITERAL == in_node->GetDataType());
        if (0 != in_node->GetChildCount())
        {
            PS_THROW_INVALID_PT(VALUE_UNIT);
        }
        // The cast relies on the data type asserted above.
        const auto& interval = static_cast<const PSIntervalLiteralParseNode&>(*in_node);
        // The leading and fractional precision are kept on the parse node beside the text, so they
        // are handed over separately; an ordinary AELiteral has no place for them in its
        // constructor call.
        m_nodePtr = AEValueExprPtr(new AEIntervalLiteral(
            interval.GetLiteralType(), interval.ToString(), interval.GetLeadingPrecision(), interval.GetFractionalPrecision()));
    }

    void AEValueExprBuilder::VisitFlagParseNode(PSFlagParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        switch (in_node->GetFlagValue())
        {
            case PS_FLAG_DEFAULT:
                BuildDefault(in_node);
                return;
            case PS_FLAG_NULL:
                BuildNull(in_node);
                return;
            case PS_FLAG_USER:
                // USER is accepted only on a node of kind PS_NT_VALUE; on another kind it leaves
                // the switch and is thrown. DEFAULT and NULL are accepted whatever the kind of
                // their node.
                if (PS_NT_VALUE == in_node->GetNonTerminalType())
                {
                    BuildUser(in_node);
                    return;
                }
                break;
            default:
                break;
        }
        PS_THROW_INVALID_PT(VALUE_UNIT);
    }

    void AEValueExprBuilder::BuildDefault(PSParseNode* in_node)
    {
        KELVO_ASSERT(PS_FLAG_DEFAULT == in_node->GetFlagValue());
        if (0 != in_node->GetChildCount())
        {
            PS_THROW_INVALID_PT(VALUE_UNIT);
        }
        // The node is made without a column or a type, as nothing in the parse node tells whose
        // default is meant.
        m_nodePtr = AEValueExprPtr(new AEDefault());
    }

    // NULL can reach the builder as this flag or as a literal of kind PS_LITERAL_NULL; both end as
    // an AENull, so later code needs to know only one form.
    void AEValueExprBuilder::BuildNull(PSParseNode* in_node)
    {
        KELVO_ASSERT(PS_FLAG_NULL == in_node->GetFlagValue());
        if (0 != in_node->GetChildCount())
        {
            PS_THROW_INVALID_PT(VALUE_UNIT);
        }
        m_nodePtr = AEValueExprPtr(new AENull());
    }

    void AEValueExprBuilder::BuildUser(PSParseNode* in_node)
    {
        // USER is the built-in scalar function of that name without arguments.
        const kelvo_wstring name = in_node->ToString();
        // USER takes no arguments, so both the context and the argument list are null. The types
        // must be made first, because the node's constructor takes the result and column metadata
        // out of them.
        AEScalarFnTypes types = AEScalarFnMetadataFactory::MakeNewMetadata(nullptr, name, AE_USER_FN_ID, nullptr);
        m_nodePtr = AEValueExprPtr(new AEScalarFn(
            name, AE_USER_FN_ID, std::move(types.m_result), std::move(types.m_column), nullptr, types.m_arguments));
    }

    void AEValueExprBuilder::VisitParameterParseNode(PSParameterParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        BuildParameter(in_node);
    }

    void AEValueExprBuilder::BuildParameter(PSParameterParseNode* in_node)
    {
        DSIExtDataEngineContext* context = GetContext();
        KELVO_ASSERT_MSG(nullptr != context, "%s", "context");
        // Held by its own type so that the context can be given an AEParameter, while m_nodePtr
        // shares the same object as a plain value.
        SharedPtr<AEParameter> parameter(
            new AEParameter(in_node->GetParameterIndex(), in_node->IsDefaultParameter(), context));
        m_nodePtr = parameter;
        // The context learns of parameters in the order they are built. Code that builds operands
        // must therefore keep their written order, or the registration order changes.
        context->RegisterParameter(parameter.Get());
    }

    // Builds the literal below a sign and reports whether the sign went into it. For -5 the text
    // is "-5" and out_signApplied is true. For -1.5 the literal is 1.5 and the flag is false, so
    // the caller must add the negation. For +5 the literal is 5 and the flag is false, with
    // nothing left to add.
    AEValueExprPtr AEValueExprBuilder::BuildSignedLiteral(const PSParseNode& in_literal, bool in_isMinus, bool& out_signApplied)
    {
        out_signApplied = false;
        if (in_isMinus && FoldsSign(in_literal))
        {
            // The sign belongs to the number: -9223372036854775808 is the least BIGINT, not
            // the negation of a value no signed BIGINT holds.
            kelvo_wstring text(u"-");
            text += in_literal.ToString();
            out_signApplied = true;
            // The kind is set to PS_LITERAL_USINT even where the lexer made a decimal, so that
            // -9223372036854775808 is read as an integer. The last argument, false, marks it as
            // signed.
            return AEValueExprPtr(new AELiteral(PS_LITERAL_USINT, text, IsWide(), false));
        }
        return BuildLiteral(in_literal, false);
    }

    // For 1 + 2 * 3 the walk meets + and puts it back below its operands, builds 1, meets * and
    // does the same, then builds 2 and 3. The value stack is now 1, 2, 3. Returning to * leaves 1
    // and the product, and returning to + leaves the sum alone.
    AEValueExprPtr AEValueExprBuilder::BuildOperatorTree(PSNonTerminalParseNode* in_root)
    {
        // Operands are built left to right (parameters register in that order); an operator is
        // made once its operands are on the value stack. Nothing recurses along a chain.
        struct Pending
        {
            // Borrowed from the parse tree, which must outlive the walk.
            PSParseNode* m_node;
            // False when the node is first met. True when it comes back, at which point its
            // operands are the topmost entries of the value stack.
            bool m_operandsBuilt;
        };
        std::vector<Pending> pending{{in_root, false}};
        std::vector<AEValueExprPtr> values;
        // Fetched by the first two-operand operator and kept for the rest, so a tree of signs
        // alone needs no data engine context for it.
        ICoercionHandler* handler = nullptr;
        while (!pending.empty())
        {
            // A copy and not a reference: the pop and the pushes below would leave a reference
            // dangling.
            const Pending current = pending.back();
            pending.pop_back();
            PSParseNode& node = *current.m_node;
            if (!IsOperator(node))
            {
                // Recursion happens only here. Its depth follows the nesting of function calls,
                // subqueries and the like, and not the length of a chain such as a + b + c.
                values.push_back(AEValueExprBuilder(m_queryScope).Build(&node));
                continue;
            }
            const std::int32_t kind = node.GetNonTerminalType();
            if (!current.m_operandsBuilt)
            {
                if (IsSign(kind))
                {
                    CheckOperands(node, 1);
                    PSParseNode& operand = *node.GetChild(0);
                    // A literal is built here and not pushed, because the ordinary path would type
                    // it as unsigned and could not fold the minus into it.
                    if (PS_DT_LITERAL == operand.GetDataType())
                    {
                        // A signed literal is typed as signed.
                        const bool isMinus = (PS_NT_UNARY_MINUS_SIGN == kind);
                        bool signApplied = false;
                        AEValueExprPtr literal = BuildSignedLiteral(operand, isMinus, signApplied);
                        // Where the minus was not folded it becomes a node: -1.5 is AENegate over
                        // 1.5, and -NULL is AENegate over AENull.
                        values.push_back(
                            (isMinus && !signApplied) ? AEValueExprPtr(new AENegate(std::move(literal))) : std::move(literal));
                        continue;
                    }
                    // The operand is not a literal, so the sign waits for its value. In -(-5),
                    // given as two nested minus nodes, the inner one folds into the literal -5 and
                    // the outer one becomes an AENegate.
                    pending.push_back({&node, true});
                    pending.push_back({&operand, false});
                    continue;
                }
                CheckOperands(node, 2);
                // The stack gives back the last entry first, so the operator goes in first, then
                // the right operand, then the left. Swapping the last two would build, and so
                // register, the parameters from right to left.
                pending.push_back({&node, true});
                pending.push_back({node.GetChild(1), false});
                pending.push_back({node.GetChild(0), false});
                continue;
            }
            if (IsSign(kind))
            {
                KELVO_ASSERT(!values.empty());
                if (PS_NT_UNARY_MINUS_SIGN == kind)
                {
                    // The negation takes the place of its operand on the stack, so the count of
                    // values stays the same.
                    values.back() = AEValueExprPtr(new AENegate(std::move(values.back())));
                }
                // A plus sign adds no node.
                continue;
            }
            KELVO_ASSERT(values.size() >= 2);
            if (nullptr == handler)
            {
                handler = GetCoercionHandler();
            }
            // The right operand was built last and lies on top. Taking the two the other way round
            // would turn a - b into b - a.
            AEValueExprPtr right = std::move(values.back());
            values.pop_back();
            // One side of bytes is enough, and only || is treated this way, not +. In a chain each
            // || tests the result of the one before it, so the choice is made anew at every step.
            if ((PS_NT_CONCAT_SIGN == kind) && (IsBytes(*values.back()) || IsBytes(*right)))
            {
                // Bytes joined by || are the server's CONCAT: bytes with bytes, else text.
                DSIExtDataEngineContext* engineContext = GetContext();
                // Lives in this block, so the pointer passed to MakeConcatCall is valid for the
                // length of that call. It stays empty, and the pointer null, when there is no data
                // engine context.
                std::optional<AEDataEngineMetadataContext> metadataContext;
                if (nullptr != engineContext)
                {
                    metadataContext.emplace(*engineContext);
                }
                values.back() = AEScalarOrAggrFnCallBuilder::MakeConcatCall(metadataContext ? &*metadataContext : nullptr,
                                                                            kelvo_wstring(u"CONCAT"), std::move(values.back()), std::move(right));
                continue;
            }
            // The node replaces the left operand, the right one having been popped already: two
            // values become one.
            values.back() = MakeArithmeticNode(ArithmeticNodeType(kind), handler, std::move(values.back()), std::move(right));
            if (PS_NT_CONCAT_SIGN == kind)
            {
                // The cast holds because PS_NT_CONCAT_SIGN maps to AE_NT_VX_ADD, for which
                // MakeArithmeticNode makes an AEAdd. Without the mark, a || b could not be told
                // from a + b.
                static_cast<AEAdd*>(values.back().Get())->SetConcatenation(true);
            }
        }
        // Each operand adds one value and each two-operand operator removes one, so a complete
        // walk ends with the root's value alone.
        KELVO_ASSERT(1 == values.size());
        return std::move(values.back());
    }

    // Reached only by the topmost operator of an expression; the operators directly below it are
    // taken apart inside the walk and do not come back through the visitor.
    void AEValueExprBuilder::BuildUnaryMinusSign(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(PS_NT_UNARY_MINUS_SIGN == in_node->GetNonTerminalType());
        m_nodePtr = BuildOperatorTree(in_node);
    }

    void AEValueExprBuilder::BuildUnaryPlusSign(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(PS_NT_UNARY_PLUS_SIGN == in_node->GetNonTerminalType());
        m_nodePtr = BuildOperatorTree(in_node);
    }

    void AEValueExprBuilder::BuildBinaryArithmetic(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        if (!IsArithmetic(in_node->GetNonTerminalType()))
        {
            PS_THROW_INVALID_PT(VALUE_UNIT);
        }
        m_nodePtr = BuildOperatorTree(in_node);
    }

    // Expects an id from AggregateId for this same node, as the id decides which child layout is
    // checked: one child for COUNT(*), a quantifier and an operand for the others.
    void AEValueExprBuilder::BuildAggrFunction(std::int32_t in_aggrFnId, PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        if (AE_AGGR_COUNT_STAR == in_aggrFnId)
        {
            if (1 != in_node->GetChildCount())
            {
                PS_THROW_INVALID_PT(VALUE_UNIT);
            }
            // COUNT(*) counts this query's rows: refused where an aggregate of it may not stand.
            SharedPtr<AEQueryScope> owner;
            // There is no operand whose columns could name the query the aggregate belongs to, so
            // null is passed. The owner is filled in for the check and not used afterwards.
            AESemantics::CheckAggrFnColRefs(owner, nullptr, m_queryScope);
            m_nodePtr = AEValueExprPtr(new AECountStarAggrFunction());
            return;
        }
        // Only the operand is tested for null; the first child, the quantifier, is left to
        // GetSetQuantifier.
        if ((2 != in_node->GetChildCount()) || IsNull(in_node->GetChild(1)))
        {
            PS_THROW_INVALID_PT(VALUE_UNIT);
        }
        // A separate builder, so that the operand's result does not pass through this builder's
        // m_nodePtr.
        AEValueExprPtr operand = AEValueExprBuilder(m_queryScope).Build(in_node->GetChild(1));
        // Tested on the built operand, so it also finds what is nested deeper: SUM(1 + MAX(x)) is
        // refused, and so is an aggregate over a subquery, with the same error.
        if (AEUtils::ContainsAggrFnOrSubQuery(operand.Get()))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_NESTED_AGGR_FN_NOT_ALLOWED));
        }
        SharedPtr<AEQueryScope> owner;
        // This check reads the operand and must come before the operand is moved into the
        // aggregate node below.
        AESemantics::CheckAggrFnColRefs(owner, operand.Get(), m_queryScope);
        const SESetQuantifier quantifier = AEUtils::GetSetQuantifier(in_node, 0);
        m_nodePtr = AEValueExprPtr(new AEAggrFunction(in_aggrFnId, quantifier, std::move(operand), GetCoercionHandler()));
    }

    void AEValueExprBuilder::BuildSubQuery(PSNonTerminalParseNode* in_node)
    {
        // A query in value position yields its one column of its one row; it sees the
        // columns of this query as outer references.
        AERelationalExprPtr query = AERelationalExprBuilder(m_queryScope, true).Build(in_node);
        // The column check works on the finished subquery node, hence the wrap comes first. The
        // result is stored only after the check, so a refused query leaves m_nodePtr as it was.
        SharedPtr<AEValueSubQuery> subquery(new AEValueSubQuery(std::move(query), false));
        AESemantics::RejectSQWithMultiExprs(subquery.Get());
        m_nodePtr = subquery;
    }

    void AEValueExprBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        const std::int32_t kind = in_node->GetNonTerminalType();
        if (IsArithmetic(kind))
        {
            BuildBinaryArithmetic(in_node);
            return;
        }
        // The id is computed once and kept, as for COUNT it means reading the first child.
        // Arithmetic and aggregates are settled before the switch, so their kinds have no case in
        // it.
        const std::int32_t aggregate = AggregateId(*in_node);
        if (0 <= aggregate)
        {
            BuildAggrFunction(aggregate, in_node);
            return;
        }
        switch (kind)
        {
            case PS_NT_UNARY_MINUS_SIGN:
                BuildUnaryMinusSign(in_node);
                return;
            case PS_NT_UNARY_PLUS_SIGN:
                BuildUnaryPlusSign(in_node);
                return;
            case PS_NT_COLUMN_REFERENCE:
                m_nodePtr = AEColumnBuilder::BuildReference(*in_node, m_queryScope);
                return;
            case PS_NT_DATE_LITERAL_STR:
                BuildDatetimeOrGUIDLiteral(in_node, PS_LITERAL_DATE);
                return;
            case PS_NT_TIME_LITERAL:
                BuildDatetimeOrGUIDLiteral(in_node, PS_LITERAL_TIME);
                return;
            case PS_NT_TIMESTAMP_LITERAL:
                BuildDatetimeOrGUIDLiteral(in_node, PS_LITERAL_TIMESTAMP);
                return;
            case PS_NT_GUID_LITERAL:
                BuildDatetimeOrGUIDLiteral(in_node, PS_LITERAL_GUID);
                return;
            // A query standing where a value is expected; set operations join these in the default
            // branch.
            case PS_NT_SELECT_STATEMENT:
            case PS_NT_SORTED_SELECT_STATEMENT:
            case PS_NT_QUERY_SPEC_WITH_WITH_CLAUSE:
                BuildSubQuery(in_node);
                return;
            case PS_NT_SCALAR_OR_AGGR_FN:
                m_nodePtr = AEScalarOrAggrFnCallBuilder(m_queryScope).Build(in_node);
                return;
            // COALESCE, NULLIF and IF go to the same builder as the two written forms of CASE.
            case PS_NT_SEARCHED_CASE:
            case PS_NT_SIMPLE_CASE:
            case PS_NT_COALESCE:
            case PS_NT_NULLIF:
            case PS_NT_IF:
                m_nodePtr = AECaseExprBuilder(m_queryScope).Build(in_node);
                return;
            case PS_NT_NATIVE_VALUE:
                m_nodePtr = AENativeValueExprBuilder(m_queryScope).Build(in_node);
                return;
            // PS_NT_NULL stands here among the predicates and is built as a condition. The value
            // NULL arrives as a literal or a flag and never takes this branch.
            case PS_NT_AND:
            case PS_NT_OR:
            case PS_NT_NOT:
            case PS_NT_BETWEEN:
            case PS_NT_EXISTS:
            case PS_NT_IN:
            case PS_NT_LIKE:
            case PS_NT_NULL:
            case PS_NT_EQUALS_OP:
            case PS_NT_NOT_EQUALS_OP:
            case PS_NT_LESS_THAN_OP:
            case PS_NT_LESS_THAN_OR_EQUALS_OP:
            case PS_NT_GREATER_THAN_OP:
            case PS_NT_GREATER_THAN_OR_EQUALS_OP:
            case PS_NT_QUANTIFIED_COMPARISON_PREDICATE:
                // A condition used as a value: its truth as a bit.
                m_nodePtr = AEValueExprPtr(new AEBooleanValueExpr(AEBooleanExprBuilder(m_queryScope).Build(in_node)));
                return;
            default:
                // Set operations are recognised by AESetOperationBuilder and not by a case here,
                // so this test must come before the throw.
                if (AESetOperationBuilder::IsSetOperationNode(in_node))
                {
                    BuildSubQuery(in_node);
                    return;
                }
                // A form no value builder knows: the statement goes to the data source as it
                // stands.
                PS_THROW_INVALID_OPR("VisitNonTerminalParseNode", VALUE_UNIT);
        }
    }

    namespace
    {
        /// The part as written, NULL when the reference lacks it.
        void TakeNamePart(const PSParseNode& in_node, std::uint32_t in_index, kelvo_wstring& io_text, bool& out_delimited)
        {
            // Reads one part of a column reference into io_text, which may still hold the part of
            // an earlier reference.
            const PSParseNode* part = in_node.GetChild(in_index);
            if (IsNull(part))
            {
                // The old text has to be cleared, or a reference without a table would keep the
                // table of the name read before it. A text that is already null is left alone,
                // which spares the assignment.
                if (!io_text.IsNull())
                {
                    io_text = kelvo_wstring();
                }
                out_delimited = false;
                return;
            }
            GetIdentifier(part, io_text);
            out_delimited = part->IsQuoted();
        }
    }

    // An empty result means that the node offers no plain name. For a leaf, out_delimited is then
    // left untouched, so callers must look at it only when the name is not empty.
    inline std::string_view AEColumnBuilder::ReadPlainNameInLine(const PSParseNode& in_node, bool& out_delimited)
    {
        if (!in_node.IsInterior())
        {
            return {};
        }
        return ReadPlainNameOf(static_cast<const PSNonTerminalParseNode&>(in_node), out_delimited);
    }

    // The callable form of the inline reader above, which BuildReference uses directly.
    std::string_view AEColumnBuilder::ReadPlainName(const PSParseNode& in_node, bool& out_delimited)
    {
        return ReadPlainNameInLine(in_node, out_delimited);
    }

    AEColumnBuilder::AEColumnBuilder(const SharedPtr<AEQueryScope>& in_scope) : m_queryScope(CheckedBuilderScope(in_scope))
    {
    }

    AEValueExprPtr AEColumnBuilder::Build(PSParseNode* in_node)
    {
        return VisitForResult(in_node, *this, m_nodePtr);
    }

    AEValueExprPtr AEColumnBuilder::Build(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        // The visitor interface takes a non-const node, which is why the cast is needed; the visit
        // methods of this class only read the node.
        return AEColumnBuilder(in_scope).Build(const_cast<PSParseNode*>(&in_node));
    }

    void AEColumnBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        // Stricter than the value builder: any other non-terminal is thrown, so a caller that
        // needs a column does not get an expression instead.
        if (PS_NT_COLUMN_REFERENCE != in_node->GetNonTerminalType())
        {
            PS_THROW_INVALID_PT(VALUE_UNIT);
        }
        // A builder makes one column; a result already present would mean it was visited twice.
        KELVO_ASSERT(m_nodePtr.IsNull());
        m_nodePtr = BuildReference(*in_node, m_queryScope);
    }

    void AEColumnBuilder::VisitIdentifierParseNode(PSIdentifierParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        BuildColumnName(in_node);
    }

    // Tries the quick lookup first and falls back to the full one. Both end in an AEColumn, made
    // from table, column position and scope in the first case and from an AEColumnInfo in the
    // second.
    AEValueExprPtr AEColumnBuilder::BuildReference(const PSParseNode& in_node, const SharedPtr<AEQueryScope>& in_scope)
    {
        AEQueryScope& scope = *in_scope;
        KELVO_ASSERT(PS_NT_COLUMN_REFERENCE == KindOf(in_node));
        // Most references are a plain name of a column of this level: found from the lexed
        // name as it is, without the name read into a string of each part.
        bool delimited = false;
        const std::string_view plain = ReadPlainNameInLine(in_node, delimited);
        AENamedRelationalExpr* table = nullptr;
        std::uint16_t column = 0;
        // A miss is no error: a qualified name or a column of an outer query simply goes on to the
        // full resolution. The table and column are used only after a hit.
        if (!plain.empty() && scope.FindOwnColumn(plain, delimited, table, column))
        {
            return AEValueExprPtr(new AEColumn(table, column, in_scope));
        }
        // The name object belongs to the scope and is reused from one reference to the next. The
        // read below therefore has to set every part, absent ones included, and nobody should keep
        // this reference beyond the next lookup.
        AEQColumnName& name = scope.GetReadColumnName();
        ReadQualifiedColumnName(scope.GetDataEngineContext(), in_node, name);
        return Resolve(name, scope);
    }

    void AEColumnBuilder::BuildColumnName(PSIdentifierParseNode* in_node)
    {
        // An unqualified name: no catalog or schema to fit.
        AEQColumnName name;
        // The name is new, so its catalog, schema and table stay unset and only the column takes
        // part in the lookup.
        GetIdentifier(in_node, name.m_column);
        name.m_isColumnDelimited = in_node->IsQuoted();
        KELVO_ASSERT(m_nodePtr.IsNull());
        m_nodePtr = Resolve(name, *m_queryScope);
    }

    AEValueExprPtr AEColumnBuilder::Resolve(const AEQColumnName& in_name, AEQueryScope& io_scope)
    {
        AEColumnInfo info;
        // There is no return value to test: the column is made from what ResolveColumn put into
        // info.
        io_scope.ResolveColumn(in_name, info);
        return AEValueExprPtr(new AEColumn(info));
    }

    // Returns a name of its own, for callers that keep it; BuildReference uses the reused name of
    // the scope instead.
    AEQColumnName AEColumnBuilder::GetQualifiedColumnName(DSIExtDataEngineContext* in_context, const PSParseNode& in_node)
    {
        AEQColumnName name;
        ReadQualifiedColumnName(in_context, in_node, name);
        return name;
    }

    void AEColumnBuilder::ReadQualifiedColumnName(DSIExtDataEngineContext* in_context, const PSParseNode& in_node, AEQColumnName& io_name)
    {
        ReadWrittenName(in_node, true, io_name);
        // The context is needed only when a catalog or schema was written. A name such as c or t.c
        // passes without one, while s.t.c has its catalog and schema adjusted.
        if ((0 < io_name.m_catalog.GetLength()) || (0 < io_name.m_schema.GetLength()))
        {
            KELVO_ASSERT_MSG(nullptr != in_context, "%s", "context");
            AEUtils::AdjustCatalogAndSchema(in_context, io_name.m_catalog, io_name.m_schema, false);
        }
    }

    // The column part is neither read nor checked, so a reference ending in a star is accepted
    // here. The parts stay as written, without the adjustment of catalog and schema.
    AEQColumnName AEColumnBuilder::GetQualifier(const PSParseNode& in_node)
    {
        AEQColumnName name;
        ReadWrittenName(in_node, false, name);
        return name;
    }

    // Unlike GetQualifiedColumnName, leaves catalog and schema exactly as written, so it needs no
    // context.
    AEQColumnName AEColumnBuilder::GetQColumnName(const PSParseNode& in_node)
    {
        AEQColumnName name;
        ReadWrittenName(in_node, true, name);
        return name;
    }

    void AEColumnBuilder::ReadWrittenName(const PSParseNode& in_node, bool in_withColumn, AEQColumnName& io_name)
    {
        // A column reference has four children whatever was written, in the order catalog, schema,
        // table, column, with null for an absent part. For t.c they are null, null, t and c.
        if ((PS_NT_COLUMN_REFERENCE != in_node.GetNonTerminalType()) || (4 != in_node.GetChildCount()))
        {
            PS_THROW_INVALID_PT(VALUE_UNIT);
        }
        if (in_withColumn)
        {
            // Checked before any part is stored, so a reference thrown here leaves io_name
            // unchanged.
            const PSParseNode* column = in_node.GetChild(3);
            if (IsNull(column) || (PS_DT_IDENTIFIER != column->GetDataType()))
            {
                // A star is a select-list item, never a value.
                PS_THROW_INVALID_PT(VALUE_UNIT);
            }
        }
        TakeNamePart(in_node, 0, io_name.m_catalog, io_name.m_isCatalogDelimited);
        TakeNamePart(in_node, 1, io_name.m_schema, io_name.m_isSchemaDelimited);
        TakeNamePart(in_node, 2, io_name.m_table, io_name.m_isTableDelimited);
        // Without the column, io_name.m_column keeps its former content; GetQualifier, which asks
        // for this, passes a new name, so there it stays unset.
        if (in_withColumn)
        {
            TakeNamePart(in_node, 3, io_name.m_column, io_name.m_isColumnDelimited);
        }
    }
}
