#pragma once

#include <cstdint>

#include "DSI/IColumnFactory.h"

namespace Kelvo::SQLEngine
{
    class DSIExtDataEngineFrame;

    /// Whether an interval SQL type ends in seconds, so that it takes a precision of its
    /// seconds beside its leading precision.
    bool IntervalTakesSecondsPrecision(std::int16_t in_sqlType);

    /// Turns a column definition of CREATE TABLE into a result-set column: the type name is
    /// looked up in the data source's type names, its parameters become length, precision,
    /// scale or interval precisions as the type allows.
    class DSIExtColumnFactory : public DSI::IColumnFactory
    {
    public:
        /// The engine (not owned, required: assertion "in_toDeref") outlives the factory.
        explicit DSIExtColumnFactory(DSIExtDataEngineFrame* in_dataEngine);

        ~DSIExtColumnFactory() override;

        /// The driver's own column for the definition, else the standard one. An unknown type
        /// name raises SE_ERR_INVALID_SQL_TYPE_SPECIFIED, parameters the type does not take
        /// SE_ERR_INVALID_NUM_TYPE_PARAMS, both with the type name.
        std::unique_ptr<DSI::IColumn> CreateColumn(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName,
            const Support::kelvo_wstring& in_columnName,
            const Support::kelvo_wstring& in_typeName,
            const std::vector<Support::kelvo_wstring>& in_typeParameters,
            std::int32_t in_nullable) override;

        /// A driver's own column for the definition, or null (the base has none).
        virtual std::unique_ptr<DSI::IColumn> CreateCustomColumn(
            const Support::kelvo_wstring& in_catalogName,
            const Support::kelvo_wstring& in_schemaName,
            const Support::kelvo_wstring& in_tableName,
            const Support::kelvo_wstring& in_columnName,
            const Support::kelvo_wstring& in_typeName,
            const std::vector<Support::kelvo_wstring>& in_typeParameters,
            std::int32_t in_nullable);

    protected:
        DSIExtDataEngineFrame& m_dataEngine;
    };
}
