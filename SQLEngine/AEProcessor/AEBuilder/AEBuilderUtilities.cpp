/*
 * Turns parse nodes for row limits, passing clauses and data types into the values, type metadata
 * and columns that the rest of the builder works with. The functions that read a node check its
 * kind and children first and throw an invalid-tree error on a mismatch, so the later child access
 * relies on that shape. Values are built by AEValueExprBuilder in the caller's query scope, which
 * also supplies the data engine context for type lookups. ReadDeclaredType reads type nodes for
 * columns and passing clauses alike. Native parameters take two steps: BuildNativeParameters
 * collects them, and DescribePassedParameters later gives the parameter markers their metadata.
 */
#include "SQLEngine/AEProcessor/AEBuilder/AEBuilderUtilities.h"

#include <sql.h>

#include <string>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AENativeRelationalExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AETopNSort.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/DSIExt/DSIExtColumnFactory.h"
#include "SQLEngine/DSIExt/DSIExtCustomBehaviorProvider.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Parser/PSIntervalDataTypeParseNode.h"
#include "DSI/IColumn.h"
#include "DSI/IColumnFactory.h"
#include "DSI/IConnection.h"
#include "DSI/IStatement.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "SQLEngine/Parser/PSParseTypes.h"
#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* UTILITIES_UNIT = "AEBuilderUtilities.cpp";

        /// The flag of TOP n PERCENT.
        constexpr std::int32_t PERCENT_FLAG = 20;

        /// A data type as written: a name with its attributes, or an INTERVAL type.
        struct AEDeclaredType
        {
            // The name and the attributes stay empty for an INTERVAL type, because reading stops
            // at its node.
            Support::kelvo_wstring m_name;
            std::vector<Support::kelvo_wstring> m_attributes;
            // Points into the parse tree without owning the node, so it must not outlive the tree.
            // A non-null value is what marks the type as an INTERVAL.
            const PSIntervalDataTypeParseNode* m_interval = nullptr;
        };

        // Turns a scope without a context into an invalid-argument error, so that callers can use
        // the reference without a null check.
        DSIExtDataEngineContext& ScopeContext(const AEQueryScope& in_scope)
        {
            DSIExtDataEngineContext* context = in_scope.GetDataEngineContext();
            if (nullptr == context)
            {
                PS_THROW_INVALID_ARG(UTILITIES_UNIT);
            }
            return *context;
        }

        /// Reads a data-type node: PS_NT_DATA_TYPE over a type name and its attribute list,
        /// or an INTERVAL type, bare or as the type name. Anything else is an invalid tree.
        AEDeclaredType ReadDeclaredType(const PSParseNode& in_node)
        {
            AEDeclaredType type;
            // A bare INTERVAL node serves as its own name, so the search starts at the node itself
            // and moves to child 0 only under a PS_NT_DATA_TYPE parent.
            const PSParseNode* name = &in_node;
            const bool isDataTypeNode =
                (PS_DT_PARENT == in_node.GetDataType()) && (PS_NT_DATA_TYPE == in_node.GetNonTerminalType());
            if (isDataTypeNode)
            {
                if ((0 == in_node.GetChildCount()) || (nullptr == in_node.GetChild(0)))
                {
                    PS_THROW_INVALID_PT(UTILITIES_UNIT);
                }
                name = in_node.GetChild(0);
            }
            if (PS_DT_INTERVAL_DATATYPE == name->GetDataType())
            {
                type.m_interval = static_cast<const PSIntervalDataTypeParseNode*>(name);
                return type;
            }
            // A plain name is accepted only inside a data-type node; a bare identifier is refused.
            // A null node may stand in the name's place.
            if (!isDataTypeNode || ((PS_DT_IDENTIFIER != name->GetDataType()) && !IsNull(name)))
            {
                PS_THROW_INVALID_PT(UTILITIES_UNIT);
            }
            GetIdentifier(name, type.m_name);
            // The attribute list has to exist as child 1 even for a type written without
            // attributes. In that case it is a null node, which the loop below skips, whereas a
            // missing child is an invalid tree.
            const PSParseNode* attributes = (2 <= in_node.GetChildCount()) ? in_node.GetChild(1) : nullptr;
            if (nullptr == attributes)
            {
                PS_THROW_INVALID_PT(UTILITIES_UNIT);
            }
            for (std::uint32_t i = 0; !IsNull(attributes) && (i < attributes->GetChildCount()); ++i)
            {
                type.m_attributes.emplace_back();
                GetIdentifier(attributes->GetChild(i), type.m_attributes.back());
            }
            return type;
        }

        /// The metadata of an INTERVAL type with its precisions, as an interval literal has.
        std::unique_ptr<Support::SqlTypeMetadata> MakeIntervalMetadata(
            DSIExtDataEngineContext& in_context,
            const PSIntervalDataTypeParseNode& in_interval)
        {
            std::unique_ptr<Support::SqlTypeMetadata> metadata =
                in_context.GetStatement()->GetParentConnection()->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(
                    in_interval.GetSqlType(), false);
            // A null result of the factory is passed on, and the passing clause then stores it as
            // a null entry.
            if (metadata)
            {
                // The leading field's precision becomes the interval precision and the fractional
                // one the ordinary precision. For INTERVAL DAY(3) TO SECOND(2) that is 3 and 2.
                metadata->SetIntervalPrecision(static_cast<std::int32_t>(in_interval.GetLeadingPrecision()));
                metadata->SetPrecision(static_cast<std::int16_t>(in_interval.GetFractionalPrecision()));
            }
            return metadata;
        }
    }

    // Both accepted nodes have two children with different meanings. In PS_NT_SELECT_LIMIT they
    // are the row count and a possible percent flag; in PS_NT_SELECT_LIMIT_SKIP they are the skip
    // and the row count. m_skip stays null in the first form, and BuildTopNSortNode tells the
    // forms apart by that.
    AESelectLimitValues BuildSelectLimitValues(const PSParseNode& in_selLimitNode, const Support::SharedPtr<AEQueryScope>& in_scope)
    {
        KELVO_ASSERT(!in_scope.IsNull());
        const std::int32_t type = in_selLimitNode.GetNonTerminalType();
        if ((PS_DT_PARENT != in_selLimitNode.GetDataType()) || ((PS_NT_SELECT_LIMIT != type) && (PS_NT_SELECT_LIMIT_SKIP != type)) ||
            (2 != in_selLimitNode.GetChildCount()) || (nullptr == in_selLimitNode.GetChild(0)) ||
            (nullptr == in_selLimitNode.GetChild(1)))
        {
            PS_THROW_INVALID_PT(UTILITIES_UNIT);
        }
        // The limit values belong to no clause of the query. The scope keeps this setting after
        // the return, so a caller that goes on with a clause has to set it again.
        in_scope->SetCurrentClause(AE_QS_NONE);
        AESelectLimitValues values;
        if (PS_NT_SELECT_LIMIT == type)
        {
            values.m_rowCount = AEValueExprBuilder(in_scope).Build(in_selLimitNode.GetChild(0));
            const PSParseNode* percent = in_selLimitNode.GetChild(1);
            // Only a flag node holding PERCENT_FLAG makes the count a percentage. TOP 10 PERCENT
            // gives a count of 10 with m_isPercent true; for TOP 10 the flag is absent and
            // m_isPercent is false.
            values.m_isPercent = !IsNull(percent) && (PS_DT_FLAG == percent->GetDataType()) && (PERCENT_FLAG == percent->GetFlagValue());
        }
        else
        {
            values.m_skip = AEValueExprBuilder(in_scope).Build(in_selLimitNode.GetChild(0));
            values.m_rowCount = AEValueExprBuilder(in_scope).Build(in_selLimitNode.GetChild(1));
        }
        return values;
    }

    AERelationalExprPtr BuildTopNSortNode(
        const PSParseNode& in_selLimitNode,
        AERelationalExprPtr in_relExpr,
        const Support::SharedPtr<AEQueryScope>& in_queryScope)
    {
        KELVO_ASSERT(in_relExpr);
        KELVO_ASSERT(!in_queryScope.IsNull());
        // The limit is read first, so a malformed limit node throws before the sort specification
        // is taken from the scope.
        AESelectLimitValues values = BuildSelectLimitValues(in_selLimitNode, in_queryScope);
        std::vector<AESortSpec> specs = in_queryScope->TakeSortSpec();
        const std::uint16_t shown = in_queryScope->GetRestrictedColumnCount();
        // A null skip means the TOP form, the only one that can carry PERCENT, so the other
        // constructor is not given m_isPercent.
        if (values.m_skip.IsNull())
        {
            return std::make_unique<AETopNSort>(std::move(in_relExpr), values.m_rowCount, values.m_isPercent, std::move(specs), shown);
        }
        return std::make_unique<AETopNSort>(std::move(in_relExpr), values.m_skip, values.m_rowCount, std::move(specs), shown);
    }

    // Adds one entry per definition to the values, the metadata and the names, so that the same
    // index means the same parameter in all three. The children of a definition are its name, its
    // value and its declared type. The name is added first and the rest at the end of the pass, so
    // an exception in between leaves the lists uneven and the caller has to drop them, as
    // BuildNativeParameters does with its local result.
    void BuildNativePassingClause(
        const PSParseNode& in_passingClauseNode,
        const Support::SharedPtr<AEQueryScope>& in_queryScope,
        AEValueList& io_values,
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>>& io_metadata,
        std::vector<Support::kelvo_wstring>& io_names)
    {
        KELVO_ASSERT(!in_queryScope.IsNull());
        if ((PS_DT_PARENT != in_passingClauseNode.GetDataType()) ||
            (PS_NT_PASSING_CLAUSE_LIST != in_passingClauseNode.GetNonTerminalType()))
        {
            PS_THROW_INVALID_PT(UTILITIES_UNIT);
        }
        DSIExtDataEngineContext& context = ScopeContext(*in_queryScope);
        AEValueExprBuilder builder(in_queryScope);
        for (std::uint32_t i = 0; i < in_passingClauseNode.GetChildCount(); ++i)
        {
            const PSParseNode* parameter = in_passingClauseNode.GetChild(i);
            if ((nullptr == parameter) || (PS_DT_PARENT != parameter->GetDataType()) ||
                (PS_NT_PASSING_CLAUSE_DEFINITION != parameter->GetNonTerminalType()) || (3 != parameter->GetChildCount()) ||
                (nullptr == parameter->GetChild(0)) || (nullptr == parameter->GetChild(1)) || (nullptr == parameter->GetChild(2)))
            {
                PS_THROW_INVALID_PT(UTILITIES_UNIT);
            }
            const PSParseNode* name = parameter->GetChild(0);
            if ((PS_DT_IDENTIFIER != name->GetDataType()) && !IsNull(name))
            {
                PS_THROW_INVALID_PT(UTILITIES_UNIT);
            }
            // A parameter whose name is a null node still takes a slot here, which keeps the names
            // aligned with the values.
            io_names.emplace_back();
            GetIdentifier(name, io_names.back());
            AEValueExprPtr value = builder.Build(parameter->GetChild(1));
            const PSParseNode* declared = parameter->GetChild(2);
            // Stays null for an untyped parameter marker and for a value that has no metadata.
            std::unique_ptr<Support::SqlTypeMetadata> metadata;
            if (IsNull(declared))
            {
                // Untyped: the value's own type. A parameter marker has none of its own yet:
                // the native result set supplies it.
                if ((AE_NT_VX_PARAMETER != value->GetNodeType()) && (nullptr != value->GetMetadata()))
                {
                    metadata = value->GetMetadata()->Clone();
                }
            }
            else
            {
                const AEDeclaredType type = ReadDeclaredType(*declared);
                if (nullptr != type.m_interval)
                {
                    // An INTERVAL type has no name to look up: its kind and precisions say it.
                    metadata = MakeIntervalMetadata(context, *type.m_interval);
                }
                else
                {
                    const std::uint16_t sqlType = context.GetSqlTypeFromString(type.m_name);
                    if (0 == sqlType)
                    {
                        // Named as the column definitions' types are refused.
                        SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SQL_TYPE_SPECIFIED), AEMakeTextParams({type.m_name}));
                    }
                    // The lookup returns the type code unsigned, so a negative ODBC type needs the
                    // cast to regain its sign: SQL_WVARCHAR, -9, travels as 65527 and becomes -9
                    // again.
                    metadata = context.GetStatement()->GetParentConnection()->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(
                        static_cast<std::int16_t>(sqlType), false);
                }
            }
            // Null metadata is pushed too, since leaving it out would shift the entries of later
            // parameters. The value is moved last, after its node type and metadata have been
            // read.
            io_metadata.push_back(std::move(metadata));
            io_values.AddValue(std::move(value));
        }
    }

    // Makes a column from a column definition, with its name in child 0 and its type in child 1,
    // or from a returning clause, which has its type in child 0 and gives the column an empty
    // name. The caller owns the result.
    std::unique_ptr<DSI::IColumn> CreateColumn(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_queryScope)
    {
        KELVO_ASSERT(!in_queryScope.IsNull());
        const bool isDefinition = (PS_DT_PARENT == in_node.GetDataType()) && (PS_NT_COLUMN_DEFINITION == in_node.GetNonTerminalType());
        const bool isReturning = (PS_DT_PARENT == in_node.GetDataType()) && (PS_NT_RETURNING_CLAUSE == in_node.GetNonTerminalType());
        // The index also sets the smallest child count: a returning clause needs at least one
        // child, while a definition must have exactly three.
        const std::uint32_t typeIndex = isDefinition ? 1 : 0;
        if ((!isDefinition && !isReturning) || (isDefinition && (3 != in_node.GetChildCount())) ||
            (in_node.GetChildCount() <= typeIndex) || (nullptr == in_node.GetChild(0)) || (nullptr == in_node.GetChild(typeIndex)))
        {
            PS_THROW_INVALID_PT(UTILITIES_UNIT);
        }
        Support::kelvo_wstring columnName;
        if (isDefinition)
        {
            GetIdentifier(in_node.GetChild(0), columnName);
        }
        DSIExtDataEngineContext& context = ScopeContext(*in_queryScope);
        const AEColumnType type = ReadColumnType(*in_node.GetChild(typeIndex), context);
        // Only a name and a type are read from the node, so the three leading names are passed
        // empty and nullability as unknown.
        const Support::kelvo_wstring none;
        return GetColumnFactory(context).CreateColumn(none, none, none, columnName, type.m_name, type.m_parameters, SQL_NULLABLE_UNKNOWN);
    }

    // Gives a type as a name with textual parameters, the form the column factory takes. A named
    // type passes through as written, while an INTERVAL type has both made from its type code and
    // precisions.
    AEColumnType ReadColumnType(const PSParseNode& in_dataType, DSIExtDataEngineContext& in_context)
    {
        AEDeclaredType declared = ReadDeclaredType(in_dataType);
        AEColumnType type;
        if (nullptr == declared.m_interval)
        {
            type.m_name = std::move(declared.m_name);
            type.m_parameters = std::move(declared.m_attributes);
            return type;
        }
        // The source's name for the interval type, with the precisions it takes.
        type.m_isInterval = true;
        const std::int16_t sqlType = declared.m_interval->GetSqlType();
        type.m_name = in_context.GetStringFromSqlType(sqlType);
        // An empty answer means the context has no name for this interval type, so the parse
        // node's own name is used.
        if (0 == type.m_name.GetLength())
        {
            type.m_name = declared.m_interval->GetTypeName();
        }
        // The leading precision comes first and the seconds precision follows only where the type
        // takes one: DAY(3) TO SECOND(2) gives "3" and "2", DAY(3) gives just "3".
        type.m_parameters.emplace_back(std::to_string(declared.m_interval->GetLeadingPrecision()));
        if (IntervalTakesSecondsPrecision(sqlType))
        {
            type.m_parameters.emplace_back(std::to_string(declared.m_interval->GetFractionalPrecision()));
        }
        return type;
    }

    // A missing provider and a provider without a factory end in the same invalid-argument error.
    // The caller gets a reference and does not own the factory.
    DSI::IColumnFactory& GetColumnFactory(DSIExtDataEngineContext& in_context)
    {
        DSIExtCustomBehaviorProvider* provider = in_context.GetCustomBehaviorProvider();
        DSI::IColumnFactory* factory = (nullptr == provider) ? nullptr : provider->GetColumnFactory();
        if (nullptr == factory)
        {
            PS_THROW_INVALID_ARG(UTILITIES_UNIT);
        }
        return *factory;
    }

    AENativeParameters BuildNativeParameters(const PSParseNode& in_passing, const Support::SharedPtr<AEQueryScope>& in_queryScope)
    {
        AENativeParameters parameters;
        // Created before the null test, so that a query without a passing clause still has a list
        // and DescribePassedParameters can ask for its size.
        parameters.m_values = std::make_unique<AEValueList>();
        if (!IsNull(&in_passing))
        {
            BuildNativePassingClause(in_passing, in_queryScope, *parameters.m_values, parameters.m_metadata, parameters.m_names);
        }
        return parameters;
    }

    // Gives each parameter marker among the values its type. It has to run after the null entries
    // that untyped markers leave in the metadata have been filled in.
    void DescribePassedParameters(AENativeParameters& io_parameters)
    {
        // Comes first because the loop dereferences the metadata entry of each marker without a
        // test of its own.
        AEUtils::CheckNativeParameterForNullMetadata(io_parameters.GetMetadata());
        for (std::size_t i = 0; i < io_parameters.m_values->GetSize(); ++i)
        {
            AEValueExpr* value = io_parameters.m_values->GetElement(i);
            // Values that are not markers are left alone, since their type does not depend on the
            // passed metadata.
            if (AE_NT_VX_PARAMETER == value->GetNodeType())
            {
                // Index i fits both lists because BuildNativePassingClause fills them in step. The
                // marker gets a copy, so io_parameters keeps its own entry.
                value->GetAsParameter()->SetMetadata(io_parameters.m_metadata[i]->Clone());
            }
        }
    }
}
