/*
 * Builds result-set columns from the parts of a column definition. CreateColumn first offers the
 * definition to CreateCustomColumn; without a result from there it resolves the type name through
 * the engine's context, fills the column metadata, and has the connection's factory make the type
 * metadata. ApplyColumnTypeParameters then writes the textual parameters into that type metadata
 * before both are moved into the new column. Errors in the type or its parameters are raised with
 * the type name as written in the definition.
 */
#include "SQLEngine/DSIExt/DSIExtColumnFactory.h"

#include <sql.h>
#include <sqlext.h>

#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIDefaultCollation.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/IConnection.h"
#include "DSI/IStatement.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::NumberConverter;
    using Support::SqlTypeMetadata;

    namespace
    {
        // Lets the constructor check the pointer inside its initializer list, before the reference
        // member is bound to it.
        DSIExtDataEngineFrame& ColumnFactoryEngine(DSIExtDataEngineFrame* in_toDeref)
        {
            KELVO_ASSERT(in_toDeref);
            return *in_toDeref;
        }

        [[noreturn]] void ThrowInvalidTypeParameters(const kelvo_wstring& in_typeName)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_NUM_TYPE_PARAMS), {Support::LocalizableString(in_typeName)});
        }

        // Interprets the parameters by type family, since the same position means different
        // things: a length, an interval's leading precision, a seconds precision or a numeric
        // precision.
        void ApplyColumnTypeParameters(
            SqlTypeMetadata& io_metadata,
            const kelvo_wstring& in_typeName,
            const std::vector<kelvo_wstring>& in_parameters)
        {
            const std::size_t count = in_parameters.size();
            // No family takes more than two parameters, so the branches below need only tell one
            // from two.
            if (count > 2)
            {
                ThrowInvalidTypeParameters(in_typeName);
            }
            if (0 == count)
            {
                // Without parameters the metadata keeps the values its factory gave it.
                return;
            }
            const std::int16_t sqlType = io_metadata.GetSqlType();
            if (io_metadata.IsCharacterOrBinaryType())
            {
                if (2 == count)
                {
                    ThrowInvalidTypeParameters(in_typeName);
                }
                // The text is parsed as an unsigned 64-bit number and then cast to the signed type
                // used for the length.
                io_metadata.SetLength(
                    static_cast<std::int64_t>(NumberConverter::ConvertWStringToUInt64(in_parameters[0], true)));
            }
            else if (io_metadata.IsIntervalType())
            {
                // A second parameter is the seconds precision, so it needs an interval that ends
                // in seconds. SQL_INTERVAL_DAY_TO_SECOND with 3 and 6 gets interval precision 3
                // and precision 6; SQL_INTERVAL_DAY with the same two raises.
                if ((2 == count) && !IntervalTakesSecondsPrecision(sqlType))
                {
                    ThrowInvalidTypeParameters(in_typeName);
                }
                io_metadata.SetIntervalPrecision(NumberConverter::ConvertWStringToInt32(in_parameters[0], true));
                if (2 == count)
                {
                    io_metadata.SetPrecision(NumberConverter::ConvertWStringToInt16(in_parameters[1], true));
                }
            }
            else if ((SQL_TIME == sqlType) || (SQL_TIMESTAMP == sqlType) || (SQL_TYPE_TIME == sqlType) ||
                     (SQL_TYPE_TIMESTAMP == sqlType))
            {
                // Both the ODBC 2 and the ODBC 3 codes for time and timestamp come here. Their one
                // parameter is the precision of the fractional seconds.
                if (2 == count)
                {
                    ThrowInvalidTypeParameters(in_typeName);
                }
                io_metadata.SetPrecision(NumberConverter::ConvertWStringToInt16(in_parameters[0], true));
            }
            else if (io_metadata.IsExactNumericType())
            {
                io_metadata.SetPrecision(NumberConverter::ConvertWStringToInt16(in_parameters[0], true));
                // The scale is optional: 10 and 2 set precision 10 and scale 2, while 10 alone
                // leaves the scale as the type's factory set it.
                if (2 == count)
                {
                    io_metadata.SetScale(NumberConverter::ConvertWStringToInt16(in_parameters[1], true));
                }
            }
            else
            {
                // A type of none of the families above takes no parameters, so even a single one
                // raises.
                ThrowInvalidTypeParameters(in_typeName);
            }
        }
    }

    bool IntervalTakesSecondsPrecision(std::int16_t in_sqlType)
    {
        return (SQL_INTERVAL_SECOND == in_sqlType) || (SQL_INTERVAL_DAY_TO_SECOND == in_sqlType) ||
            (SQL_INTERVAL_HOUR_TO_SECOND == in_sqlType) || (SQL_INTERVAL_MINUTE_TO_SECOND == in_sqlType);
    }

    DSIExtColumnFactory::DSIExtColumnFactory(DSIExtDataEngineFrame* in_dataEngine) :
        m_dataEngine(ColumnFactoryEngine(in_dataEngine))
    {
    }

    DSIExtColumnFactory::~DSIExtColumnFactory() = default;

    std::unique_ptr<DSI::IColumn> DSIExtColumnFactory::CreateColumn(
        const kelvo_wstring& in_catalogName,
        const kelvo_wstring& in_schemaName,
        const kelvo_wstring& in_tableName,
        const kelvo_wstring& in_columnName,
        const kelvo_wstring& in_typeName,
        const std::vector<kelvo_wstring>& in_typeParameters,
        std::int32_t in_nullable)
    {
        // The custom column is tried before the name lookup, so a driver can also serve type names
        // that its context does not know.
        if (std::unique_ptr<DSI::IColumn> custom = CreateCustomColumn(
                in_catalogName, in_schemaName, in_tableName, in_columnName, in_typeName, in_typeParameters, in_nullable))
        {
            return custom;
        }
        const std::uint16_t sqlType = m_dataEngine.GetContext()->GetSqlTypeFromString(in_typeName);
        // Zero is the lookup's answer for an unknown name; it must be caught before the code is
        // used to create type metadata.
        if (0 == sqlType)
        {
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SQL_TYPE_SPECIFIED), {Support::LocalizableString(in_typeName)});
        }

        auto columnMetadata = std::make_unique<DSI::DSIColumnMetadata>(DSI::DSIDefaultCollation::Get());
        columnMetadata->m_catalogName = in_catalogName;
        columnMetadata->m_schemaName = in_schemaName;
        columnMetadata->m_tableName = in_tableName;
        columnMetadata->m_name = in_columnName;
        // The label starts out equal to the name, and a NULL name marks the column as unnamed.
        columnMetadata->m_label = in_columnName;
        columnMetadata->m_unnamed = in_columnName.IsNull();
        columnMetadata->m_nullable = in_nullable;

        DSI::IConnection* connection = m_dataEngine.GetStatement()->GetParentConnection();
        // The lookup returns the code unsigned, while ODBC has negative type codes. The cast
        // brings them back: SQL_WVARCHAR, -9, arrives as 65527 and becomes -9 again.
        std::unique_ptr<SqlTypeMetadata> typeMetadata =
            connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(static_cast<std::int16_t>(sqlType), false);
        // Parameters have to be applied while the type metadata is still held here, as the next
        // statement moves it into the column.
        ApplyColumnTypeParameters(*typeMetadata, in_typeName, in_typeParameters);
        return std::make_unique<DSI::DSIResultSetColumn>(std::move(typeMetadata), std::move(columnMetadata));
    }

    std::unique_ptr<DSI::IColumn> DSIExtColumnFactory::CreateCustomColumn(
        const kelvo_wstring&,
        const kelvo_wstring&,
        const kelvo_wstring&,
        const kelvo_wstring&,
        const kelvo_wstring&,
        const std::vector<kelvo_wstring>&,
        std::int32_t)
    {
        // Null is the signal for CreateColumn to build the standard column.
        return nullptr;
    }
}
