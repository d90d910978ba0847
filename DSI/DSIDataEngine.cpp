/*
 * Builds the result of a catalog function from its arguments. MakeNewMetadataResult drives the
 * work in a fixed order: type codes are mapped first, filters are made from the mapped values, the
 * restriction map from the filters, then come the driver's source, the output columns and finally
 * the result that joins them. The client kind and ODBC version are read once, at construction, and
 * steer the mapping and the columns. The nested helper answers column lengths from a tag table
 * that mixes fixed sizes with limits reported by the connection.
 */
#include "DSI/DSIDataEngine.h"

#include <utility>

#include "DSI/Client/DSIEmptyMetadataSource.h"
#include "DSI/Client/DSIMetadataFilter.h"
#include "DSI/Client/DSIMetadataFilterFactory.h"
#include "DSI/Client/DSIMetadataRestrictionGenerator.h"
#include "DSI/Client/DSIMetadataSource.h"
#include "DSI/Client/DSIMetadataTableId.h"
#include "DSI/Client/DSIOutputMetadataColumn.h"
#include "DSI/Client/DSIOutputMetadataColumnFactory.h"
#include "DSI/Client/DSIOutputMetadataColumnTag.h"
#include "DSI/Client/FilteredMetadataResult.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIDefaultCollation.h"
#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIEnvironment.h"
#include "DSI/DSIException.h"
#include "DSI/ICollation.h"
#include "DSI/IConnection.h"
#include "DSI/IDriver.h"
#include "DSI/IEnvironment.h"
#include "DSI/IQueryExecutor.h"
#include "DSI/IStatement.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::SharedPtr;
    using Support::Variant;

    namespace
    {
        // Compared for inequality only: an environment version of 2 selects ODBC 2 behavior, and
        // every other value counts as ODBC 3.
        constexpr std::int32_t ODBC2 = 2;

        // A connection that does not know a name limit reports 0.
        constexpr std::uint16_t UNKNOWN_LIMIT_SIZE = 1024;

        // Takes the statement as a parameter instead of reading m_statement, so the constructor
        // can use it in its initializer list. A null statement or a statement without a connection
        // fails an assertion here, before the pointer is used.
        IConnection* ConnectionOf(IStatement* in_statement)
        {
            KELVO_ASSERT(in_statement);
            IConnection* const connection = in_statement->GetParentConnection();
            KELVO_ASSERT(connection);
            return connection;
        }

        IEnvironment* EnvironmentOf(IStatement* in_statement)
        {
            IEnvironment* const environment = ConnectionOf(in_statement)->GetParentEnvironment();
            KELVO_ASSERT(environment);
            return environment;
        }

        // The connection property giving the length of a catalog string column, or -1 for
        // a fixed length (out_size).
        std::int32_t LimitPropertyOf(std::int32_t in_columnTag, std::uint16_t& out_size)
        {
            // Two kinds of answer leave this switch. A property id means the length must be asked
            // of the connection, and out_size is left untouched; -1 means out_size holds the final
            // length. A new string column needs a case here, since otherwise the default branch
            // gives it length 0.
            switch (in_columnTag)
            {
                case 0: case 29: case 34: case 82: case 84: case 87: case 104: case 113: case 116: case 126:
                    return DSI_CONN_MAX_CATALOG_NAME_LEN;
                case 1: case 30: case 35: case 83: case 85: case 88: case 105: case 114: case 117: case 127:
                    return DSI_CONN_MAX_SCHEMA_NAME_LEN;
                case 2: case 31: case 36: case 112: case 128:
                    return DSI_CONN_MAX_TABLE_NAME_LEN;
                case 5: case 73:
                    return DSI_CONN_MAX_PROCEDURE_NAME_LEN;
                case 10: case 32: case 33: case 37: case 41: case 45: case 50: case 122:
                    return DSI_CONN_MAX_COLUMN_NAME_LEN;
                case 11: case 12: case 92:
                    return DSI_CONN_MAX_USER_NAME_LEN;
                case 44:
                    return DSI_CONN_MAX_IDENTIFIER_LEN;
                case 3: case 13: case 53: case 54: case 55:
                    out_size = 32;
                    return -1;
                case 4: case 27: case 110: case 111:
                    out_size = 254;
                    return -1;
                case 14:
                    out_size = 3;
                    return -1;
                case 16: case 61: case 86: case 89: case 90: case 102: case 103: case 106: case 107: case 115:
                case 118: case 120: case 123:
                    out_size = 128;
                    return -1;
                case 22: case 91: case 125:
                    out_size = 4000;
                    return -1;
                case 47:
                    out_size = 1;
                    return -1;
                // These tags must be listed although they may lie inside the range tested below:
                // without their own case the default branch would accept them as non-string
                // columns of size 0 instead of letting them reach the throw.
                case 51: case 52: case 67: case 68: case 69: case 70: case 74:
                    break;
                default:
                    // Reached only by tags without a case above. A tag of -1 fails the lower
                    // bound, breaks out and raises the exception, as does one above
                    // DSI_MAX_COLUMN_TAG.
                    if ((0 <= in_columnTag) && (in_columnTag <= DSI_MAX_COLUMN_TAG))
                    {
                        // The numeric, bit, GUID and timestamp columns.
                        out_size = 0;
                        return -1;
                    }
                    break;
            }
            KELVO_THROW(DSIException(
                kelvo_wstring(Support::MessageKeys::InvalidColumnTag), {Support::NumberConverter::ConvertInt32ToWString(in_columnTag)}));
        }
    }

    // CatalogFunctionHelper -----------------------------------------------------------------

    DSIDataEngine::CatalogFunctionHelper::CatalogFunctionHelper(IConnection* in_connection) :
        m_connection(in_connection)
    {
        KELVO_ASSERT(m_connection);
    }

    DSIDataEngine::CatalogFunctionHelper::~CatalogFunctionHelper() = default;

    std::uint16_t DSIDataEngine::CatalogFunctionHelper::GetColumnSize(
        std::int32_t in_columnTag,
        std::int32_t /* in_tableId */)
    {
        std::uint16_t size = 0;
        const std::int32_t property = LimitPropertyOf(in_columnTag, size);
        // Relies on the limit property ids being non-negative, as the sign alone tells the two
        // answers apart. Returning here also keeps a fixed size of 0 away from the replacement of
        // 0 below, so a numeric column stays 0 and does not become 1024.
        if (property < 0)
        {
            return size;
        }
        // The limit is read at each call, so a changed property shows in the next catalog result.
        // A reported 64 is returned as 64; a reported 0 becomes 1024.
        const std::uint16_t limit = m_connection->GetProperty(property)->GetUInt16Value();
        return (0 == limit) ? UNKNOWN_LIMIT_SIZE : limit;
    }

    SharedPtr<ICollation> DSIDataEngine::CatalogFunctionHelper::GetCollation(
        std::int32_t /* in_columnTag */,
        std::int32_t /* in_tableId */)
    {
        return DSIDefaultCollation::Get();
    }

    // DSIDataEngine -------------------------------------------------------------------------

    DSIDataEngine::DSIDataEngine(IStatement* in_statement) :
        m_statement(in_statement),
        m_isInternal(false),
        m_clientKind(EnvironmentOf(in_statement)->GetProperty(DSI_ENV_CLIENT_KIND)->GetInt32Value()),
        m_isODBC3(ODBC2 != EnvironmentOf(in_statement)->GetProperty(DSI_ENV_ODBC_VERSION)->GetInt32Value()),
        m_catalogHelper(ConnectionOf(in_statement))
    {
    }

    DSIDataEngine::~DSIDataEngine() = default;

    void DSIDataEngine::SetDirectExecute()
    {
        m_isDirectExecute = true;
    }

    void DSIDataEngine::SetInternalFlag()
    {
        m_isInternal = true;
    }

    DSIDataEngine::CatalogFunctionHelper* DSIDataEngine::GetCatalogFunctionHelper()
    {
        return &m_catalogHelper;
    }

    // Answers from the version read at construction, so a later change of the environment property
    // does not reach an existing engine. The method is virtual, and both the type mapping and the
    // column list ask it instead of the field, so an override governs both.
    bool DSIDataEngine::IsODBC3Behavior()
    {
        return m_isODBC3;
    }

    // Read from the driver each time, unlike the client kind. One catalog call can ask twice, for
    // the restriction generator and for the result.
    bool DSIDataEngine::IsDriverSideFilteringOn()
    {
        IDriver* const driver = EnvironmentOf(m_statement)->GetParentDriver();
        KELVO_ASSERT(driver);
        return 1 == driver->GetProperty(DSI_DRIVER_FILTER_METADATA)->GetUInt32Value();
    }

    std::unique_ptr<IResult> DSIDataEngine::MakeNewMetadataResult(
        std::int32_t in_tableId,
        const std::vector<Variant>& in_restrictions,
        const kelvo_wstring& in_escapeChar,
        const kelvo_wstring& in_identifierQuoteChar,
        bool in_filterAsIdentifier)
    {
        // Without identifier filtering the call is treated as plain ODBC whatever the
        // environment's client kind, so the type codes are then mapped one by one and not
        // collapsed to the single code 0.
        const std::int32_t effectiveClientKind = in_filterAsIdentifier ? m_clientKind : ODBC_CLIENT_KIND;

        std::vector<Variant> mappedRestrictions;
        // A pointer spares a copy for the tables that need no mapping. The mapped vector is
        // declared outside the branch because the pointer refers to it until the restriction map
        // has been generated.
        const std::vector<Variant>* restrictions = &in_restrictions;
        if (METADATA_TYPE_INFO == in_tableId)
        {
            mappedRestrictions = MapTypeValuesIfNecessary(in_restrictions, effectiveClientKind);
            restrictions = &mappedRestrictions;
        }

        std::vector<std::unique_ptr<DSIMetadataFilter>> filters;
        DSIMetadataFilterFactory::PopulateDSIMetadataFilterList(
            *restrictions,
            in_tableId,
            in_escapeChar,
            in_identifierQuoteChar,
            in_filterAsIdentifier,
            filters,
            ConnectionOf(m_statement));

        DSIMetadataRestrictions restrictionMap;
        DSIMetadataRestrictionGenerator generator(&restrictionMap, IsDriverSideFilteringOn());
        generator.Generate(in_tableId, *restrictions, filters);

        // May be null. The column factory below is then handed a null source, and the empty one is
        // put in its place only in GetMetadataResultImplementation.
        std::unique_ptr<DSIMetadataSource> source = MakeNewMetadataTable(
            in_tableId, restrictionMap, filters, in_escapeChar, in_identifierQuoteChar, in_filterAsIdentifier);

        std::vector<std::unique_ptr<DSIOutputMetadataColumn>> columns;
        DSIOutputMetadataColumnFactory::PopulateDSIOutputMetadataColumnList(
            m_statement, in_tableId, IsOLEDBClient(), IsODBC3Behavior(), columns, GetCatalogFunctionHelper(), source.get());

        // Schema rowsets (effective client kind 3) would be adapted here; the column factory
        // has already refused that client kind.
        return GetMetadataResultImplementation(in_tableId, restrictionMap, std::move(source), columns, filters);
    }

    std::unique_ptr<IResult> DSIDataEngine::GetMetadataResultImplementation(
        std::int32_t /* in_tableId */,
        const DSIMetadataRestrictions& in_restrictions,
        std::unique_ptr<DSIMetadataSource> in_metadataSource,
        std::vector<std::unique_ptr<DSIOutputMetadataColumn>>& io_columns,
        std::vector<std::unique_ptr<DSIMetadataFilter>>& io_filters)
    {
        const bool isDriverSideFiltering = in_metadataSource && IsDriverSideFilteringOn();
        if (!in_metadataSource)
        {
            in_metadataSource = std::make_unique<DSIEmptyMetadataSource>(in_restrictions, this);
        }
        return std::make_unique<FilteredMetadataResult>(
            std::move(in_metadataSource), io_columns, io_filters, m_statement->GetLog(), isDriverSideFiltering);
    }

    std::vector<Variant> DSIDataEngine::MapTypeValuesIfNecessary(
        const std::vector<Variant>& in_restrictions,
        std::int32_t in_clientKind)
    {
        std::vector<Variant> mapped;
        // The incoming restrictions are ignored here, even an empty list: the answer is always one
        // int16 0.
        if (OLEDB_CLIENT_KIND == in_clientKind)
        {
            mapped.emplace_back(static_cast<std::int16_t>(0));
            return mapped;
        }
        const bool isODBC3 = IsODBC3Behavior();
        mapped.reserve(in_restrictions.size());
        for (const Variant& filterValue : in_restrictions)
        {
            // Checked before the value is read as an int16; the caller has to supply that exact
            // Variant type.
            KELVO_ASSERT(Support::VARIANT_INT16 == filterValue.GetType());
            std::int16_t type = filterValue.GetInt16();
            if (isODBC3)
            {
                // SQL_DATE, SQL_TIME, SQL_TIMESTAMP to SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP.
                if ((9 <= type) && (type <= 11))
                {
                    // The two code ranges lie 82 apart, so one addition serves all three: 9
                    // becomes 91, 10 becomes 92 and 11 becomes 93.
                    type = static_cast<std::int16_t>(type + 82);
                }
            }
            else if ((91 <= type) && (type <= 93))
            {
                // The reverse for an ODBC 2 application: 92 becomes 10. Codes already in the
                // application's own range match neither test and pass through.
                type = static_cast<std::int16_t>(type - 82);
            }
            // Every input yields one output at the same position. Codes outside the date and time
            // ranges are kept, so 4 stays 4, and an empty list stays empty.
            mapped.emplace_back(type);
        }
        return mapped;
    }
}
