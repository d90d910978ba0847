/*
 * Turns the positional arguments of one catalog call into a list of column filters. CreateFilters
 * chooses a sequence of steps by table id, and the steps share one cursor, m_position, and one
 * output list, m_filters. A step reads the argument at the cursor, usually asks the connection's
 * factory for a filter, and moves the cursor on. The order of the steps therefore has to equal the
 * order of the arguments: a missing or extra step would bind later arguments to the wrong columns.
 */
#include "DSI/Client/FilterCreator.h"

#include "DSI/Client/DSIMetadataFilter.h"
#include "DSI/Client/DSIMetadataFilterFactory.h"
#include "DSI/Client/DSIMetadataTableId.h"
#include "DSI/Client/DSIOutputMetadataColumnTag.h"
#include "DSI/DSIEnvironment.h"
#include "DSI/DSIException.h"
#include "DSI/IConnection.h"
#include "DSI/IEnvironment.h"
#include "Support/Assertions.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::Variant;

    namespace
    {
        // Filters of the catalog calls work on wide character data.
        constexpr bool WIDE = true;

        // Values for the pattern flags of the string steps. They have no effect when
        // m_filterAsIdentifier is set, because that flag is tested first.
        constexpr bool PATTERN = true;
        constexpr bool ORDINARY = false;

        // The two values IsCatalogPattern compares with. Any other client kind, or version 2,
        // makes the catalog an ordinary value there.
        constexpr std::int32_t ODBC_CLIENT_KIND = 0;
        constexpr std::int32_t ODBC2 = 2;

        // Used in the constructor's initializer list, so it runs before the constructor body. The
        // connection must not be null, and a missing environment is an assertion failure before a
        // property is read from it.
        IEnvironment* EnvironmentOf(IConnection* in_connection)
        {
            IEnvironment* const environment = in_connection->GetParentEnvironment();
            KELVO_ASSERT(environment);
            return environment;
        }
    }

    // The arguments are held by reference, while the escape and quote strings are copied. Both
    // environment properties are read once here, so the pattern decision stays the same for the
    // life of the object.
    FilterCreator::FilterCreator(
        const std::vector<Variant>& in_arguments,
        std::int32_t in_tableId,
        const kelvo_wstring& in_escapeChar,
        const kelvo_wstring& in_identifierQuoteChar,
        bool in_filterAsIdentifier,
        IConnection* in_connection) :
        m_arguments(in_arguments),
        m_tableId(in_tableId),
        m_escapeChar(in_escapeChar),
        m_identifierQuoteChar(in_identifierQuoteChar),
        m_connection(in_connection),
        m_clientKind(EnvironmentOf(in_connection)->GetProperty(DSI_ENV_CLIENT_KIND)->GetInt32Value()),
        m_odbcVersion(EnvironmentOf(in_connection)->GetProperty(DSI_ENV_ODBC_VERSION)->GetInt32Value()),
        m_factory(in_connection->GetMetadataFilterFactory()),
        m_filterAsIdentifier(in_filterAsIdentifier),
        m_position(0)
    {
        KELVO_ASSERT(m_factory);
    }

    // Reading and moving are separate so that a caller can inspect an argument before deciding how
    // to consume it. With three arguments, position 2 is the last valid one and position 3 throws.
    // The returned reference points into the caller's vector, so it stays valid when the cursor
    // moves.
    const Variant& FilterCreator::PeekNextFilterValue() const
    {
        if (m_position >= m_arguments.size())
        {
            KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::CatFnTooFewFilters)));
        }
        return m_arguments[m_position];
    }

    void FilterCreator::Skip()
    {
        // Called only for its bounds check: a skipped argument still has to be present, otherwise
        // the call fails here.
        PeekNextFilterValue();
        ++m_position;
    }

    void FilterCreator::AddStringFilter(std::int32_t in_columnTag, bool in_isPattern)
    {
        const Variant& argument = PeekNextFilterValue();
        // Null is tested before length, because null and empty text lead to different filters. A
        // null variant or a null string falls through to the plain rule, and only a real string of
        // length 0 takes this branch.
        if (!argument.IsNull() && !argument.GetWString().IsNull() && (0 == argument.GetWString().GetLength()))
        {
            m_filters.push_back(m_factory->CreateIsNullOrEmptyFilter(m_connection, m_tableId, in_columnTag, WIDE));
            // The cursor moves here because this path returns early. The other path leaves the
            // move to AddPlainStringFilter, so the argument is consumed exactly once either way.
            ++m_position;
            return;
        }
        AddPlainStringFilter(in_columnTag, in_isPattern);
    }

    void FilterCreator::AddPlainStringFilter(std::int32_t in_columnTag, bool in_isPattern)
    {
        // The value goes to the factory as it is, null or empty included. This is where a name
        // argument differs from a catalog or schema argument, whose empty text is caught earlier.
        const kelvo_wstring& value = PeekNextFilterValue().GetWString();
        // The identifier flag outranks in_isPattern: when it is set, even a column that allows
        // patterns gets an ID filter.
        if (m_filterAsIdentifier)
        {
            m_filters.push_back(
                m_factory->CreateIDFilter(value, m_escapeChar, m_identifierQuoteChar, m_tableId, in_columnTag, WIDE));
        }
        else if (in_isPattern)
        {
            m_filters.push_back(
                m_factory->CreatePVFilter(value, m_escapeChar, m_identifierQuoteChar, m_tableId, in_columnTag, WIDE));
        }
        else
        {
            m_filters.push_back(
                m_factory->CreateOAFilter(value, m_escapeChar, m_identifierQuoteChar, m_tableId, in_columnTag, WIDE));
        }
        ++m_position;
    }

    void FilterCreator::AddSmallIntFilter(std::int32_t in_columnTag)
    {
        // A number has no use for the escape and quote characters or the identifier flag, so only
        // the value and its column go to the factory.
        const std::int16_t value = PeekNextFilterValue().GetInt16();
        m_filters.push_back(m_factory->CreateSmallIntFilter(m_tableId, in_columnTag, value));
        ++m_position;
    }

    // Consumes the rest of the argument list, so it has to be the last step of a table. With five
    // arguments and the cursor at 3, the set holds arguments 3 and 4. With none left it does not
    // throw: a filter with an empty set is still added.
    void FilterCreator::AddIntegerSetFilter(std::int32_t in_columnTag)
    {
        std::vector<std::int32_t> values;
        for (; m_position < m_arguments.size(); ++m_position)
        {
            values.push_back(m_arguments[m_position].GetInt32());
        }
        m_filters.push_back(m_factory->CreateIntegerSetFilter(m_tableId, in_columnTag, values));
    }

    // The whole list travels as one string in one argument. The identifier flag is not consulted,
    // so it does not turn this filter into an ID filter.
    void FilterCreator::AddValueListFilter(std::int32_t in_columnTag)
    {
        const kelvo_wstring& value = PeekNextFilterValue().GetWString();
        m_filters.push_back(
            m_factory->CreateVLFilter(value, m_escapeChar, m_identifierQuoteChar, m_tableId, in_columnTag, WIDE));
        ++m_position;
    }

    // Kind 0 with version 3 gives true; kind 0 with version 2, or any other kind, gives false.
    bool FilterCreator::IsCatalogPattern() const
    {
        return (ODBC_CLIENT_KIND == m_clientKind) && (ODBC2 != m_odbcVersion);
    }

    // Consumes three arguments. The schema and name tags are computed as the catalog tag plus 1
    // and plus 2, so this only suits tables whose three tags are consecutive. The name uses the
    // plain rule, so an empty name is not turned into an IsNullOrEmpty filter.
    void FilterCreator::AddCatalogSchemaName(std::int32_t in_catalogTag, bool in_isCatalogPattern, bool in_isPattern)
    {
        AddStringFilter(in_catalogTag, in_isCatalogPattern);
        AddStringFilter(in_catalogTag + 1, in_isPattern);
        AddPlainStringFilter(in_catalogTag + 2, in_isPattern);
    }

    // The cursor is not rewound, so one object serves one call. Arguments left over after the last
    // step are not reported; only missing ones raise an error.
    std::vector<std::unique_ptr<DSIMetadataFilter>> FilterCreator::CreateFilters()
    {
        switch (m_tableId)
        {
            case METADATA_TABLES:
                // Four arguments: catalog, schema, table name and the list of table types.
                AddCatalogSchemaName(DSI_CATALOG_NAME_COLUMN_TAG, IsCatalogPattern(), PATTERN);
                AddValueListFilter(DSI_TABLE_TYPE_COLUMN_TAG);
                break;
            // These tables take no filters: the arguments are not looked at and the returned list
            // is empty.
            case METADATA_CATALOGS_ONLY:
            case METADATA_SCHEMAS_ONLY:
            case METADATA_TABLE_TYPES_ONLY:
                break;
            case METADATA_TABLE_PRIVILEGES:
            case METADATA_COLUMNS:
            case METADATA_PSEUDO_COLUMNS:
                AddCatalogSchemaName(DSI_CATALOG_NAME_COLUMN_TAG, ORDINARY, PATTERN);
                // Table privileges stop after three arguments; the other two tables sharing this
                // case take a column name as the fourth.
                if (METADATA_TABLE_PRIVILEGES != m_tableId)
                {
                    AddPlainStringFilter(DSI_COLUMN_NAME_COLUMN_TAG, PATTERN);
                }
                break;
            case METADATA_COLUMN_PRIVILEGES:
                // Here the table itself is named exactly, and only the column name may be a
                // pattern.
                AddCatalogSchemaName(DSI_CATALOG_NAME_COLUMN_TAG, ORDINARY, ORDINARY);
                AddPlainStringFilter(DSI_COLUMN_NAME_COLUMN_TAG, PATTERN);
                break;
            case METADATA_FOREIGN_KEYS:
                // Six arguments: the three names of the primary key table come first, then the
                // three of the foreign key table.
                AddCatalogSchemaName(DSI_PK_CATALOG_NAME_COLUMN_TAG, ORDINARY, ORDINARY);
                AddCatalogSchemaName(DSI_FK_CATALOG_NAME_COLUMN_TAG, ORDINARY, ORDINARY);
                break;
            case METADATA_PRIMARY_KEYS:
                AddCatalogSchemaName(DSI_PK_CATALOG_NAME_COLUMN_TAG, ORDINARY, ORDINARY);
                break;
            case METADATA_SPECIAL_COLUMNS:
                // Of the six arguments, 0 is skipped, 1 to 3 are the names, 4 is the scope and 5
                // is skipped. Without this first skip the identifier type would be read as the
                // catalog.
                Skip(); // identifier type: a restriction-map entry only
                AddCatalogSchemaName(DSI_CATALOG_NAME_COLUMN_TAG, ORDINARY, ORDINARY);
                AddSmallIntFilter(DSI_SCOPE_COLUMN_TAG);
                Skip(); // nullable: a restriction-map entry only
                break;
            case METADATA_STATISTICS:
                AddCatalogSchemaName(DSI_CATALOG_NAME_COLUMN_TAG, ORDINARY, ORDINARY);
                Skip(); // unique: a restriction-map entry only
                Skip(); // reserved: a restriction-map entry only
                break;
            case METADATA_PROCEDURES:
            case METADATA_FUNCTIONS:
            case METADATA_PROCEDURE_COLUMNS:
            case METADATA_FUNCTION_COLUMNS:
                // The three names are added one by one because the third goes to the procedure
                // name tag, given explicitly and not derived from the catalog tag.
                AddStringFilter(DSI_CATALOG_NAME_COLUMN_TAG, ORDINARY);
                AddStringFilter(DSI_SCHEMA_NAME_COLUMN_TAG, PATTERN);
                AddPlainStringFilter(DSI_PROCEDURE_NAME_COLUMN_TAG, PATTERN);
                if ((METADATA_PROCEDURE_COLUMNS == m_tableId) || (METADATA_FUNCTION_COLUMNS == m_tableId))
                {
                    AddPlainStringFilter(DSI_COLUMN_NAME_COLUMN_TAG, PATTERN);
                }
                break;
            case METADATA_TYPE_INFO:
                // 0 asks for every type.
                if (0 == PeekNextFilterValue().GetInt16())
                {
                    Skip();
                }
                else
                {
                    AddSmallIntFilter(DSI_DATA_TYPE_COLUMN_TAG);
                }
                break;
            case METADATA_CATALOG_SCHEMAS:
                AddStringFilter(DSI_CATALOG_NAME_COLUMN_TAG, ORDINARY);
                AddStringFilter(DSI_SCHEMA_NAME_COLUMN_TAG, PATTERN);
                break;
            case METADATA_ATTRIBUTES:
                AddCatalogSchemaName(DSI_TYPE_CATALOG_NAME_COLUMN_TAG, IsCatalogPattern(), PATTERN);
                AddPlainStringFilter(DSI_ATTR_NAME_COLUMN_TAG, PATTERN);
                break;
            case METADATA_SUPER_TABLES:
                AddCatalogSchemaName(DSI_CATALOG_NAME_COLUMN_TAG, IsCatalogPattern(), PATTERN);
                break;
            case METADATA_SUPER_TYPES:
                AddCatalogSchemaName(DSI_TYPE_CATALOG_NAME_COLUMN_TAG, IsCatalogPattern(), PATTERN);
                break;
            case METADATA_USER_DEFINED_TYPES:
                AddCatalogSchemaName(DSI_TYPE_CATALOG_NAME_COLUMN_TAG, IsCatalogPattern(), PATTERN);
                // Everything after the three names is a type code, however many there are.
                AddIntegerSetFilter(DSI_UDT_DATA_TYPE_COLUMN_TAG);
                break;
            default:
                KELVO_THROW(DSIException(
                    kelvo_wstring(Support::MessageKeys::InvalidMetadataTableID),
                    {Support::NumberConverter::ConvertInt32ToWString(m_tableId)}));
        }
        // The swap hands ownership of the filters to the caller and leaves m_filters empty.
        std::vector<std::unique_ptr<DSIMetadataFilter>> filters;
        filters.swap(m_filters);
        return filters;
    }
}
