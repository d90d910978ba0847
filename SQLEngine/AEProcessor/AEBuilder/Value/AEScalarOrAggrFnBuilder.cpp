#include "SQLEngine/AEProcessor/AEBuilder/Value/AEScalarOrAggrFnBuilder.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "SQLEngine/AEProcessor/AEBuilder/AEMetadataContext.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEScalarFnMetadataFactory.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AESemantics.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEAggrFunction.h"
#include "SQLEngine/AEProcessor/AETree/Value/AELiteral.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEScalarFn.h"
#include "SQLEngine/Common/AEScalarFnTable.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/Parser/PSNonTerminalParseNode.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseNode.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* FN_UNIT = "AEScalarOrAggrFnBuilder.cpp";

        constexpr std::int32_t AE_CONVERT_FN_ID = 72;
        constexpr std::int32_t AE_CAST_FN_ID = 73;

        /// Children of a call: name and argument list; a custom aggregate has its set
        /// quantifier between them.
        enum : std::uint32_t
        {
            FN_NAME = 0,
            FN_ARGUMENTS = 1,
            AGGR_QUANTIFIER = 1,
            AGGR_ARGUMENTS = 2
        };

        /// A bare call of a name the server defines otherwise than ODBC is the server's
        /// function; written as {fn ...} it keeps ODBC's meaning.
        std::int32_t ServerFormUnlessEscaped(std::int32_t in_id, const PSNonTerminalParseNode& in_function)
        {
            const PSParseNode* const name = in_function.GetChildren()[FN_NAME];
            const bool escaped = (nullptr != name) && (PS_DT_SCALARORAGGRFN == name->GetDataType()) &&
                                 static_cast<const PSScalarOrAggrFnParseNode*>(name)->IsEscaped();
            return escaped ? in_id : AEServerFormOfBareName(in_id);
        }

        bool IsCastOrConvert(std::int32_t in_functionId)
        {
            return (AE_CAST_FN_ID == in_functionId) || (AE_CONVERT_FN_ID == in_functionId);
        }

        const char16_t* CastOrConvertName(std::int32_t in_functionId)
        {
            return (AE_CAST_FN_ID == in_functionId) ? SE_CAST_STR : SE_CONVERT_STR;
        }

        /// Whether the node is an unsigned integer literal above zero.
        bool IsPositiveInteger(const PSParseNode& in_node)
        {
            if ((PS_DT_LITERAL != in_node.GetDataType()) || (PS_LITERAL_USINT != in_node.GetLiteralType()))
            {
                return false;
            }
            const std::string digits = in_node.ToString().GetAsUTF8();
            return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char in_c) { return (in_c >= '0') && (in_c <= '9'); }) &&
                   std::any_of(digits.begin(), digits.end(), [](char in_c) { return '0' != in_c; });
        }

        /// A length, precision or scale of a CAST or CONVERT type: an unsigned integer
        /// literal, possibly under a plus sign; above zero unless in_zeroAllowed (a scale).
        /// Anything else, a minus sign included, is InvalidTypeParamForCastOrConvert.
        void CheckNodeContainsPositiveInteger(const PSParseNode& in_parseNode, std::int32_t in_functionId, bool in_zeroAllowed)
        {
            const PSParseNode* literal = &in_parseNode;
            if ((PS_DT_PARENT == in_parseNode.GetDataType()) && (PS_NT_UNARY_PLUS_SIGN == in_parseNode.GetNonTerminalType()) &&
                (1 == in_parseNode.GetChildCount()) && (nullptr != in_parseNode.GetChild(0)))
            {
                literal = in_parseNode.GetChild(0);
            }
            const bool isZero = (PS_DT_LITERAL == literal->GetDataType()) && (PS_LITERAL_USINT == literal->GetLiteralType()) &&
                                !IsPositiveInteger(*literal) && (0 < literal->ToString().GetLength());
            if (IsPositiveInteger(*literal) || (in_zeroAllowed && isZero))
            {
                return;
            }
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_INVALID_TYPE_PARAM_FOR_CAST_OR_CONVERT),
                AEMakeTextParams({in_parseNode.ToString(), kelvo_wstring(CastOrConvertName(in_functionId))}));
        }

        /// The length or precision, then the scale, of a CAST or CONVERT type. Out of line:
        /// the calls of other functions pass by.
        [[gnu::noinline]] void CheckCastTypeParameters(const PSParseNode& in_argsList, std::int32_t in_functionId, std::uint32_t in_argumentCount)
        {
            for (std::uint32_t i = 2; (i < 4) && (i < in_argumentCount); ++i)
            {
                const PSParseNode* argument = in_argsList.GetChild(i);
                if (nullptr == argument)
                {
                    PS_THROW_INVALID_PT(FN_UNIT);
                }
                CheckNodeContainsPositiveInteger(*argument, in_functionId, 3 == i);
            }
        }

        /// The type name argument of CAST or CONVERT: a literal or a bare word as it is, a
        /// type name read as a column reference by its column part. (Out of the argument
        /// loop's lines, which the other calls run through.)
        [[gnu::noinline]] PSParseNode* TypeNameArgument(PSParseNode* in_argument, std::int32_t in_functionId)
        {
            const std::int32_t dataType = in_argument->GetDataType();
            if ((PS_DT_LITERAL == dataType) || (PS_DT_IDENTIFIER == dataType))
            {
                return in_argument;
            }
            if (IsParentOfKind(*in_argument, PS_NT_COLUMN_REFERENCE) && (4 == in_argument->GetChildCount()) &&
                (nullptr != in_argument->GetChild(3)) && (PS_DT_IDENTIFIER == in_argument->GetChild(3)->GetDataType()))
            {
                return in_argument->GetChild(3);
            }
            SETHROW_SQL_ERROR(
                SESqlError((AE_CAST_FN_ID == in_functionId) ? SE_ERR_INVALID_SECOND_ARG_FOR_CAST : SE_ERR_INVALID_SECOND_ARG_FOR_CONVERT),
                AEMakeTextParams({in_argument->ToString()}));
        }

        /// An argument other than a column or a literal, by the call's value builder (made
        /// by the first such argument).
        [[gnu::noinline]] AEValueExprPtr BuiltArgument(
            PSParseNode& in_argument,
            std::optional<AEValueExprBuilder>& io_builder,
            const SharedPtr<AEQueryScope>& in_scope)
        {
            if (!io_builder)
            {
                io_builder.emplace(in_scope);
            }
            return io_builder->Build(&in_argument);
        }

        std::vector<const Support::SqlTypeMetadata*> ArgumentTypesOf(const AEValueList* in_arguments)
        {
            std::vector<const Support::SqlTypeMetadata*> types;
            for (std::size_t i = 0; (nullptr != in_arguments) && (i < in_arguments->GetSize()); ++i)
            {
                types.push_back(in_arguments->GetElement(i)->GetMetadata());
            }
            return types;
        }

        [[gnu::always_inline]] inline std::uint32_t ArgumentCount(const PSParseNode& in_argsList)
        {
            return IsNullLeaf(&in_argsList) ? 0 : ChildCountOf(in_argsList);
        }

        /// The FORMAT string a CAST's arguments end with, its quotes taken off, and the count
        /// of the arguments before it; empty, the count as it is, without one.
        [[gnu::noinline]] kelvo_wstring TakeCastFormat(const PSParseNode& in_argsList, std::uint32_t& io_count)
        {
            kelvo_wstring format;
            const PSParseNode* last = in_argsList.GetChild(io_count - 1);
            if ((nullptr != last) && (PS_DT_LITERAL == last->GetDataType()) && (PS_LITERAL_FORMATSTR == last->GetLiteralType()))
            {
                format = last->ToString();
                const kelvo_wstring quote(u"'");
                if ((format.GetLength() >= 2) && (quote == format.Substr(0, 1)) && (quote == format.Substr(format.GetLength() - 1)))
                {
                    format = format.Substr(1, format.GetLength() - 2);
                }
                --io_count;
            }
            return format;
        }

        /// The CAST node of the typed call, its arguments' types made first where the
        /// catalogue left them to be made.
        [[gnu::noinline]] AEValueExprPtr MakeCastFn(
            const kelvo_wstring& in_name,
            AEScalarFnTypes in_types,
            std::unique_ptr<AEValueList> in_arguments,
            const kelvo_wstring& in_format)
        {
            if (0 != in_types.m_unmadeArguments.m_count)
            {
                in_types.m_unmadeArguments.MakeAll(*in_types.m_result, in_types.m_arguments);
            }
            return AEValueExprPtr(new AECastFn(
                in_name, AE_CAST_FN_ID, std::move(in_types.m_result), std::move(in_types.m_column), std::move(in_arguments), in_types.m_arguments,
                in_format));
        }
    }

    AEScalarOrAggrFnCallBuilder::AEScalarOrAggrFnCallBuilder(const SharedPtr<AEQueryScope>& in_scope)
        : m_queryScope(CheckedBuilderScope(in_scope))
    {
    }

    AEValueExprPtr AEScalarOrAggrFnCallBuilder::Build(PSParseNode* in_node)
    {
        if ((nullptr == in_node) || !in_node->IsInterior())
        {
            // A null node is refused as an argument, a node of another kind by the visit.
            return VisitForResult(in_node, *this, m_nodePtr);
        }
        // A call is a non-terminal: built without the visit, which would only tell that.
        return BuildCall(*static_cast<PSNonTerminalParseNode*>(in_node));
    }

    void AEScalarOrAggrFnCallBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        m_nodePtr = BuildCall(*in_node);
    }

    AEValueExprPtr AEScalarOrAggrFnCallBuilder::BuildCall(PSNonTerminalParseNode& in_node)
    {
        // The call's parts are read in place: its one child, and that child's name and
        // arguments when it is a non-terminal, as the parser makes it.
        if ((PS_NT_SCALAR_OR_AGGR_FN != in_node.GetNonTerminalType()) || (1 != in_node.GetChildCount()) ||
            (nullptr == in_node.GetChildren()[0]) || IsNullLeaf(in_node.GetChildren()[0]))
        {
            PS_THROW_INVALID_PT(FN_UNIT);
        }
        PSParseNode* funcNode = in_node.GetChildren()[0];
        DSIExtDataEngineFrame* dataEngine = m_queryScope->GetDataEngine();
        KELVO_ASSERT_MSG(nullptr != dataEngine, "%s", "dataEngine");

        if (IsParentOfKind(*funcNode, PS_NT_CUSTOM_AGGR))
        {
            CheckChildren(*funcNode, 3, 1);
            PSParseNode* argsList = funcNode->GetChild(AGGR_ARGUMENTS);
            if ((nullptr == argsList) || IsNull(argsList) || (1 != argsList->GetChildCount()))
            {
                PS_THROW_INVALID_PT(FN_UNIT);
            }
            const SESetQuantifier quantifier = AEUtils::GetSetQuantifier(funcNode, AGGR_QUANTIFIER);
            const kelvo_wstring name = funcNode->GetChild(FN_NAME)->ToString();
            SharedPtr<DSIExtCustomAggregateFunction> aggregate = dataEngine->OpenAggregateFunction(name, quantifier, 1);
            if (aggregate.IsNull())
            {
                SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SET_FN), AEMakeTextParams({name}));
            }
            return BuildCustomAggregateFn(aggregate, *argsList);
        }

        if (!funcNode->IsInterior() || (2 != static_cast<const PSNonTerminalParseNode*>(funcNode)->GetChildCount()))
        {
            PS_THROW_INVALID_PT(FN_UNIT);
        }
        PSParseNode* const* const parts = static_cast<const PSNonTerminalParseNode*>(funcNode)->GetChildren();
        if ((nullptr == parts[FN_NAME]) || (nullptr == parts[FN_ARGUMENTS]))
        {
            PS_THROW_INVALID_PT(FN_UNIT);
        }
        PSParseNode* identNode = parts[FN_NAME];
        PSParseNode* argsList = parts[FN_ARGUMENTS];
        const std::uint32_t count = ArgumentCount(*argsList);
        // The name node's own text: the parse tree outlives the call's building.
        const kelvo_wstring& name = identNode->ToString();
        // The data engine's functions come before the built-in ones of the same name.
        SharedPtr<DSIExtCustomScalarFunction> scalar = dataEngine->OpenScalarFunction(name, count);
        if (!scalar.IsNull())
        {
            return BuildCustomScalarFn(scalar, argsList);
        }
        if (1 == count)
        {
            SharedPtr<DSIExtCustomAggregateFunction> aggregate = dataEngine->OpenAggregateFunction(name, SE_SQ_ALL, 1);
            if (!aggregate.IsNull())
            {
                return BuildCustomAggregateFn(aggregate, *argsList);
            }
        }
        return BuildScalarFn(in_node, name);
    }

    AEValueExprPtr AEScalarOrAggrFnCallBuilder::BuildScalarFn(PSNonTerminalParseNode& in_node, const kelvo_wstring& in_name)
    {
        KELVO_ASSERT(PS_NT_SCALAR_OR_AGGR_FN == in_node.GetNonTerminalType());
        // Read in place: the call's visit found its child a non-terminal of a name and an
        // argument list.
        const auto* const funcNode = static_cast<const PSNonTerminalParseNode*>(in_node.GetChildren()[0]);
        KELVO_ASSERT(funcNode->IsInterior() && (2 == funcNode->GetChildCount()));
        PSParseNode* argsList = funcNode->GetChildren()[FN_ARGUMENTS];
        std::uint32_t count = ArgumentCount(*argsList);
        const std::int32_t functionId = ServerFormUnlessEscaped(AEScalarOrAggrFnBuilder::GetScalarFnID(in_name, count), *funcNode);
        if (IsCastOrConvert(functionId) && (count < 2)) [[unlikely]]
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SCALAR_FN_ARG_COUNT), AEMakeTextParams({kelvo_wstring(CastOrConvertName(functionId))}));
        }

        // A FORMAT string ends the arguments of CAST; it is no argument of its own. The
        // parse tree stays as it is, so a statement handed on unbuilt keeps its FORMAT. Read
        // apart: the string sat in the road of every other function.
        std::optional<kelvo_wstring> format;
        if (AE_CAST_FN_ID == functionId) [[unlikely]]
        {
            format = TakeCastFormat(*argsList, count);
        }
        // The catalogue types the call with the data engine's conversions, properties and
        // type names; a scope without an engine context gets the plain engine's answers.
        DSIExtDataEngineContext* engineContext = m_queryScope->GetDataEngineContext();
        std::optional<AEDataEngineMetadataContext> metadataContext;
        if (nullptr != engineContext)
        {
            metadataContext.emplace(*engineContext);
        }
        AEMetadataContext* context = metadataContext ? &*metadataContext : nullptr;
        if ((SE_FN_CONCAT == functionId) && (count > 2)) [[unlikely]]
        {
            return BuildConcatOfMany(*argsList, in_name, count, context);
        }
        std::unique_ptr<AEValueList> arguments = BuildArguments(argsList, functionId, count);
        if (((SE_FN_ROUND == functionId) || (SE_FN_BROUND == functionId)) && (1 == count)) [[unlikely]]
        {
            // The server's ROUND or BROUND of one value rounds it to a whole number: ROUND(x, 0).
            arguments->AddValue(AEValueExprPtr(new AELiteral(PS_LITERAL_USINT, std::string_view("0"), false, true)));
        }
        // The catalogue is read once for the typing and the checks.
        AEScalarFnCatalog& catalog = AEScalarFnMetadataFactory::Catalog();
        AEScalarFnTypes types = catalog.MakeNodeMetadata(context, in_name, functionId, arguments.get());
        const AEValueList* builtArguments = arguments.get();
        AEValueExprPtr node;
        if (format) [[unlikely]]
        {
            node = MakeCastFn(in_name, std::move(types), std::move(arguments), *format);
        }
        else
        {
            node = AEValueExprPtr(new AEScalarFn(
                in_name, functionId, std::move(types.m_result), std::move(types.m_column), std::move(arguments), types.m_arguments,
                types.m_unmadeArguments));
        }
        catalog.ValidateMetadata(context, in_name, functionId, builtArguments);
        return node;
    }

    std::unique_ptr<AEValueList> AEScalarOrAggrFnCallBuilder::BuildArguments(PSParseNode* in_argsList, std::int32_t in_functionId, std::uint32_t in_argumentCount)
    {
        KELVO_ASSERT(in_argsList);
        if (IsNullLeaf(in_argsList))
        {
            return nullptr;
        }
        KELVO_ASSERT(in_argumentCount <= ChildCountOf(*in_argsList));
        const bool castOrConvert = IsCastOrConvert(in_functionId);
        if (castOrConvert)
        {
            CheckCastTypeParameters(*in_argsList, in_functionId, in_argumentCount);
        }
        // Room for every argument in the list's own block: grown one by one, two arguments
        // took three allocations.
        std::unique_ptr<AEValueList> argsList = AEValueList::MakeWithRoom(in_argumentCount);
        // Made by the first argument that is no column or literal, which most calls lack.
        std::optional<AEValueExprBuilder> builder;
        // The parser's argument list is a non-terminal: its arguments are read in place.
        PSParseNode* const* const arguments =
            in_argsList->IsInterior() ? static_cast<const PSNonTerminalParseNode*>(in_argsList)->GetChildren() : nullptr;
        for (std::uint32_t i = 0; i < in_argumentCount; ++i)
        {
            PSParseNode* argument = (nullptr != arguments) ? arguments[i] : in_argsList->GetChild(i);
            if ((nullptr == argument) || IsNullLeaf(argument))
            {
                PS_THROW_INVALID_ARG(FN_UNIT);
            }
            if (castOrConvert && (1 == i)) [[unlikely]]
            {
                argument = TypeNameArgument(argument, in_functionId);
            }
            argsList->AddValue(BuildArgument(*argument, builder));
        }
        KELVO_ASSERT(0 != argsList->GetChildCount());
        return argsList;
    }

    AEValueExprPtr AEScalarOrAggrFnCallBuilder::BuildArgument(PSParseNode& in_argument, std::optional<AEValueExprBuilder>& io_builder)
    {
        // A column or a literal is built as the value builder builds it, without one.
        AEValueExprPtr value;
        if (IsParentOfKind(in_argument, PS_NT_COLUMN_REFERENCE))
        {
            value = AEColumnBuilder::BuildReference(in_argument, m_queryScope);
        }
        else if (!in_argument.IsInterior() && (PS_DT_LITERAL == in_argument.GetDataType()))
        {
            value = AEValueExprBuilder::BuildLiteral(in_argument, *m_queryScope, true);
        }
        else [[unlikely]]
        {
            value = BuiltArgument(in_argument, io_builder, m_queryScope);
        }
        KELVO_ASSERT(!value.IsNull());
        return value;
    }

    AEValueExprPtr AEScalarOrAggrFnCallBuilder::MakeConcatCall(
        AEMetadataContext* in_context, const kelvo_wstring& in_name, AEValueExprPtr in_left, AEValueExprPtr in_right)
    {
        AEScalarFnCatalog& catalog = AEScalarFnMetadataFactory::Catalog();
        std::unique_ptr<AEValueList> pair = AEValueList::MakeWithRoom(2);
        pair->AddValue(std::move(in_left));
        pair->AddValue(std::move(in_right));
        const AEValueList* pairArguments = pair.get();
        AEScalarFnTypes types = catalog.MakeNodeMetadata(in_context, in_name, SE_FN_CONCAT, pairArguments);
        AEValueExprPtr call(new AEScalarFn(in_name, SE_FN_CONCAT, std::move(types.m_result), std::move(types.m_column), std::move(pair),
                                           types.m_arguments, types.m_unmadeArguments));
        catalog.ValidateMetadata(in_context, in_name, SE_FN_CONCAT, pairArguments);
        return call;
    }

    AEValueExprPtr AEScalarOrAggrFnCallBuilder::BuildConcatOfMany(PSParseNode& in_argsList,
                                                                  const kelvo_wstring& in_name,
                                                                  std::uint32_t in_argumentCount,
                                                                  AEMetadataContext* in_context)
    {
        KELVO_ASSERT(in_argumentCount > 2);
        std::vector<AEValueExprPtr> parts;
        parts.reserve(in_argumentCount);
        std::optional<AEValueExprBuilder> builder;
        for (std::uint32_t i = 0; i < in_argumentCount; ++i)
        {
            PSParseNode* argument = in_argsList.GetChild(i);
            if ((nullptr == argument) || IsNullLeaf(argument))
            {
                PS_THROW_INVALID_ARG(FN_UNIT);
            }
            parts.push_back(BuildArgument(*argument, builder));
        }
        // Joining is associative and any NULL part makes the whole NULL, as the server's
        // CONCAT of many parts does: the parts are joined pairwise in a balanced tree of
        // two-part calls, whose depth grows with the logarithm of the count.
        while (parts.size() > 1)
        {
            std::vector<AEValueExprPtr> joined;
            joined.reserve((parts.size() + 1) / 2);
            for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
            {
                joined.push_back(MakeConcatCall(in_context, in_name, std::move(parts[i]), std::move(parts[i + 1])));
            }
            if (1 == (parts.size() % 2))
            {
                joined.push_back(std::move(parts.back()));
            }
            parts = std::move(joined);
        }
        return std::move(parts.front());
    }

    AEValueExprPtr AEScalarOrAggrFnCallBuilder::BuildCustomScalarFn(const SharedPtr<DSIExtCustomScalarFunction>& in_scalarFn, PSParseNode* in_argsList)
    {
        KELVO_ASSERT(!in_scalarFn.IsNull());
        std::unique_ptr<AEValueList> arguments = BuildArguments(in_argsList, AE_SCALAR_FN_BY_NAME, ArgumentCount(*in_argsList));
        in_scalarFn->UpdateMetadata(ArgumentTypesOf(arguments.get()), true);
        return AEValueExprPtr(new AECustomScalarFn(in_scalarFn, std::move(arguments)));
    }

    AEValueExprPtr AEScalarOrAggrFnCallBuilder::BuildCustomAggregateFn(const SharedPtr<DSIExtCustomAggregateFunction>& in_aggrFn, PSParseNode& in_argsList)
    {
        KELVO_ASSERT(!in_aggrFn.IsNull());
        KELVO_ASSERT(1 == in_argsList.GetChildCount());
        AEValueExprPtr argument = AEValueExprBuilder(m_queryScope).Build(in_argsList.GetChild(0));
        if (AEUtils::ContainsAggrFnOrSubQuery(argument.Get()))
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_NESTED_AGGR_FN_NOT_ALLOWED));
        }
        SharedPtr<AEQueryScope> owner;
        AESemantics::CheckAggrFnColRefs(owner, argument.Get(), m_queryScope);
        in_aggrFn->UpdateMetadata({argument->GetMetadata()}, true);
        return AEValueExprPtr(new AECustomAggregateFn(in_aggrFn, std::move(argument)));
    }
}
