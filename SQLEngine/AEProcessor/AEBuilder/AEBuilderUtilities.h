#pragma once

#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/AEValueExpr.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IColumn;
    class IColumnFactory;
}

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class DSIExtDataEngineContext;
    class PSParseNode;
    struct AENativeParameters;

    /// The values of a TOP or LIMIT clause: the rows to keep, the rows to skip first (LIMIT
    /// skip, count; empty otherwise) and whether the count is a percentage.
    struct AESelectLimitValues
    {
        AEValueExprPtr m_skip;
        AEValueExprPtr m_rowCount;
        bool m_isPercent = false;
    };

    /// Builds the values of a select-limit node in the scope, whose clause becomes AE_QS_NONE;
    /// a node of another kind is SEInvalidParseTreeException.
    AESelectLimitValues BuildSelectLimitValues(const PSParseNode& in_selLimitNode, const Support::SharedPtr<AEQueryScope>& in_scope);

    /// The first-rows sort of a sorted query: the limit's values over the relation, sorted by
    /// the keys the scope resolved (SEInvalidOperationException when it has none) and showing
    /// the scope's select-list columns only.
    AERelationalExprPtr BuildTopNSortNode(
        const PSParseNode& in_selLimitNode,
        AERelationalExprPtr in_relExpr,
        const Support::SharedPtr<AEQueryScope>& in_queryScope);

    /// Reads a passing clause of native text into three lists, appended in clause order: the
    /// values (built in the scope), one type per value (the declared type, or the value's own
    /// without one; null where none can be made) and one name per value (empty when unnamed).
    /// The values stay bound parameters of the native text. A name that is no identifier or a
    /// declared type that is no data type is SEInvalidParseTreeException.
    void BuildNativePassingClause(
        const PSParseNode& in_passingClauseNode,
        const Support::SharedPtr<AEQueryScope>& in_queryScope,
        AEValueList& io_values,
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>>& io_metadata,
        std::vector<Support::kelvo_wstring>& io_names);

    /// The column a column definition (or, unnamed, a RETURNING clause) of native text
    /// declares, made by the data engine's column factory: the type name with its attributes,
    /// for an INTERVAL type its name and its two precisions. Errors of the factory (an unknown
    /// type name, attributes the type does not take) pass through.
    std::unique_ptr<DSI::IColumn> CreateColumn(const PSParseNode& in_node, const Support::SharedPtr<AEQueryScope>& in_queryScope);

    /// What a data-type node tells the column factory: the type name as written with its
    /// attributes in order; for an INTERVAL type the data source's name for it (the written
    /// form when it has none) with its leading precision and, for a type that ends in seconds,
    /// its seconds precision.
    struct AEColumnType
    {
        Support::kelvo_wstring m_name;
        std::vector<Support::kelvo_wstring> m_parameters;
        bool m_isInterval = false;
    };

    /// Reads a data-type node (PS_NT_DATA_TYPE, or a bare INTERVAL type); anything else is
    /// SEInvalidParseTreeException.
    AEColumnType ReadColumnType(const PSParseNode& in_dataType, DSIExtDataEngineContext& in_context);

    /// The data engine's column factory; a context without one is SEInvalidArgumentException.
    DSI::IColumnFactory& GetColumnFactory(DSIExtDataEngineContext& in_context);

    /// The values passed to native text by a passing clause, or an empty list for the
    /// placeholder of an absent one (see BuildNativePassingClause).
    AENativeParameters BuildNativeParameters(const PSParseNode& in_passing, const Support::SharedPtr<AEQueryScope>& in_queryScope);

    /// After the data engine typed the values passed to native text: a value left without a
    /// type is InvalidSqlTypeSpecified ("NULL"); a parameter marker passed on takes the type
    /// the text gives it, as the application sees it described.
    void DescribePassedParameters(AENativeParameters& io_parameters);
}
