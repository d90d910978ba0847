#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEMetadataContext;
    class AEQueryScope;
    class AEValueExprBuilder;
    class DSIExtCustomAggregateFunction;
    class DSIExtCustomScalarFunction;

    /// The names the arity errors of the overloaded functions and of CAST and CONVERT carry.
    inline constexpr const char16_t* SE_CAST_STR = u"CAST";
    inline constexpr const char16_t* SE_CONVERT_STR = u"CONVERT";
    inline constexpr const char16_t* SE_CURRENT_TIME_STR = u"CURRENT_TIME";
    inline constexpr const char16_t* SE_CURRENT_TIMESTAMP_STR = u"CURRENT_TIMESTAMP";
    inline constexpr const char16_t* SE_LOCATE_STR = u"LOCATE";
    inline constexpr const char16_t* SE_RAND_STR = u"RAND";
    inline constexpr const char16_t* SE_SUBSTRING_STR = u"SUBSTRING";

    /// Builds a call written as a name and arguments (also inside {fn ...}): a scalar or
    /// aggregate function of the data engine when it offers one of that name and argument
    /// count (it wins over a built-in function of the same name), else a built-in scalar
    /// function typed by the scalar-function catalogue, CAST and CONVERT included.
    class AEScalarOrAggrFnCallBuilder : public AEParseTreeVisitor
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        explicit AEScalarOrAggrFnCallBuilder(const Support::SharedPtr<AEQueryScope>& in_scope);

        /// The node must be a function call (PS_NT_SCALAR_OR_AGGR_FN).
        AEValueExprPtr Build(PSParseNode* in_node);

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

        /// The arguments of a call built in order; null for a call written without any. The
        /// type arguments of CAST and CONVERT (in_functionId 73 or 72) are their type name and
        /// positive length, precision or scale; in_argumentCount (at most the list's) leaves
        /// out a trailing FORMAT string.
        std::unique_ptr<AEValueList> BuildArguments(PSParseNode* in_argsList, std::int32_t in_functionId, std::uint32_t in_argumentCount);

        /// The two-argument CONCAT call of two built values, typed and checked as a written
        /// call of in_name is (a || b of bytes is this call: bytes joined stay bytes).
        static AEValueExprPtr MakeConcatCall(
            AEMetadataContext* in_context, const Support::kelvo_wstring& in_name, AEValueExprPtr in_left, AEValueExprPtr in_right);

    private:
        /// The call of a non-terminal, as the visit builds it.
        AEValueExprPtr BuildCall(PSNonTerminalParseNode& in_node);
        AEValueExprPtr BuildScalarFn(PSNonTerminalParseNode& in_node, const Support::kelvo_wstring& in_name);
        AEValueExprPtr BuildCustomScalarFn(const Support::SharedPtr<DSIExtCustomScalarFunction>& in_scalarFn, PSParseNode* in_argsList);
        AEValueExprPtr BuildCustomAggregateFn(const Support::SharedPtr<DSIExtCustomAggregateFunction>& in_aggrFn, PSParseNode& in_argsList);
        /// One argument: a column or a literal directly, anything else by the value builder
        /// (made by the first such argument).
        AEValueExprPtr BuildArgument(PSParseNode& in_argument, std::optional<AEValueExprBuilder>& io_builder);
        /// CONCAT of more than two arguments, as two-argument calls joined pairwise.
        AEValueExprPtr BuildConcatOfMany(PSParseNode& in_argsList,
                                         const Support::kelvo_wstring& in_name,
                                         std::uint32_t in_argumentCount,
                                         AEMetadataContext* in_context);

        AEValueExprPtr m_nodePtr;
        Support::SharedPtr<AEQueryScope> m_queryScope;
    };
}
