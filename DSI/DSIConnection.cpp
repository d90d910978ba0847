/*
 * Provides the base behaviour of a driver's connection: a locked store of properties, the
 * factories for SQL and C types, and default answers for a driver to replace. The constructor can
 * fill the store from a table of defaults, then links the factories with plain pointers.
 * SetProperty replaces a shared value under m_propertyLock and publishes a new generation number,
 * by which readers learn of a change. A second lock, m_lock, guards the resolved locale and what
 * is made or set up on first use. Operations without a general answer, such as Connect, throw.
 */
#include "DSI/DSIConnection.h"

#include <utility>

#include "DSI/Client/DSIDefaultMetadataFilterFactory.h"
#include "DSI/Client/DSISqlToCBulkConverterFactory.h"
#include "DSI/DSIConnProperties.h"
#include "DSI/DSIDefaultCollation.h"
#include "DSI/DSIException.h"
#include "DSI/DSIPropertyUtilities.h"
#include "DSI/ICollation.h"
#include "DSI/IDriver.h"
#include "DSI/IEnvironment.h"
#include "DSI/InvalidCatalogException.h"
#include "Support/AttributeData.h"
#include "Support/Assertions.h"
#include "Support/ErrorTrace.h"
#include "Support/MessageComponents.h"
#include "Support/PlatformAbstraction/ICU/ICUUtils.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/SqlCDataPool.h"
#include "Support/TypedDataWrapper/SqlCDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "Support/TypedDataWrapper/UtilityFactory.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
{
    using Support::AttributeData;
    using Support::kelvo_wstring;

    namespace
    {
        /// One count for every connection of the process, so a connection made where a freed
        /// one was never shows a number the freed one showed.
        std::uint64_t NextPropertyGeneration()
        {
            // fetch_add returns the count before the addition, so the first number handed out is
            // 1, and 0 is not issued short of a 64-bit wrap. Relaxed order is enough because only
            // distinctness matters here; SetProperty supplies the ordering when it stores the
            // number.
            static std::atomic<std::uint64_t> s_generation{0};
            return s_generation.fetch_add(1, std::memory_order_relaxed) + 1;
        }

        /// How a default value is made.
        enum DefaultKind : std::int32_t
        {
            // The kind fixes the type of the stored value, and readers ask for a particular type.
            // GetSqlCTypeMetadataFactory, for one, takes the application encoding with
            // GetInt16Value, and DEFAULT_APP_ENCODING makes an int16 to match. Changing the kind
            // of a row means looking at its readers too.
            DEFAULT_WSTRING,
            DEFAULT_UINT32,
            DEFAULT_UINT16,
            DEFAULT_INT16,
            DEFAULT_INT32,
            DEFAULT_UINT_NATIVE,
            DEFAULT_COLLATION_SEQ, ///< the database wide encoding's name, "_", the default collation's name
            DEFAULT_APP_ENCODING,  ///< the application's ANSI encoding (int16)
            DEFAULT_DRIVER_COPY    ///< a copy of the driver property m_value
        };

        // One row of the table of defaults. Which fields count depends on the kind: text rows use
        // m_text, number rows and driver copies use m_value, and the collation sequence and the
        // application encoding use neither.
        struct DefaultProperty
        {
            std::int32_t m_key;
            DefaultKind m_kind;
            // The number to store, or for DEFAULT_DRIVER_COPY the key of the driver property to
            // copy: the row for DSI_CONN_DRIVER_NAME holds 3, so driver property 3 is cloned.
            // MakeDefault casts it to the type of the kind, so a value above 65535 in a uint16 row
            // would lose its upper bits silently.
            std::uint32_t m_value;
            // Read for DEFAULT_WSTRING rows only; the other rows carry nullptr.
            const char16_t* m_text;
        };

        // Every default but those of the property utilities (catalog, schema, procedure and
        // read-only switches), which ApplyDefaultProperties stores first; in the order they
        // are stored.
        constexpr DefaultProperty DEFAULT_PROPERTIES[] = {
            {DSI_CONN_ACCESSIBLE_TABLES, DEFAULT_WSTRING, 0, u"Y"},
            {DSI_CONN_ACCESSIBLE_PROCEDURES, DEFAULT_WSTRING, 0, u"Y"},
            {DSI_CONN_CATALOG_NAME_SEPARATOR, DEFAULT_WSTRING, 0, u"."},
            {DSI_CONN_COLLATION_SEQ, DEFAULT_COLLATION_SEQ, 0, nullptr},
            {DSI_CONN_COLUMN_ALIAS, DEFAULT_WSTRING, 0, u"Y"},
            {DSI_CONN_CURRENT_CATALOG, DEFAULT_WSTRING, 0, u""},
            {DSI_CONN_DBMS_NAME, DEFAULT_WSTRING, 0, u"TEXT"},
            {DSI_CONN_DBMS_VER, DEFAULT_WSTRING, 0, u"00.00.0000"},
            {DSI_CONN_DESCRIBE_PARAMETER, DEFAULT_WSTRING, 0, u"Y"},
            {DSI_CONN_EXPRESSIONS_IN_ORDERBY, DEFAULT_WSTRING, 0, u"Y"},
            {DSI_CONN_IDENTIFIER_QUOTE_CHAR, DEFAULT_WSTRING, 0, u"\""},
            {DSI_CONN_INTEGRITY, DEFAULT_WSTRING, 0, u"N"},
            {DSI_CONN_KEYWORDS, DEFAULT_WSTRING, 0, u""},
            {DSI_CONN_LIKE_ESCAPE_CLAUSE, DEFAULT_WSTRING, 0, u"Y"},
            {DSI_CONN_MAX_ROW_SIZE_INCLUDES_LONG, DEFAULT_WSTRING, 0, u"N"},
            {DSI_CONN_MULT_RESULT_SETS, DEFAULT_WSTRING, 0, u"N"},
            {DSI_CONN_MULTIPLE_ACTIVE_TXN, DEFAULT_WSTRING, 0, u"Y"},
            {DSI_CONN_ORDER_BY_COLUMNS_IN_SELECT, DEFAULT_WSTRING, 0, u"N"},
            {DSI_CONN_OUTER_JOINS, DEFAULT_WSTRING, 0, u"F"},
            {DSI_CONN_SERVER_NAME, DEFAULT_WSTRING, 0, u""},
            {DSI_CONN_SPECIAL_CHARACTERS, DEFAULT_WSTRING, 0, u""},
            {DSI_CONN_TABLE_TERM, DEFAULT_WSTRING, 0, u"table"},
            {DSI_CONN_USER_NAME, DEFAULT_WSTRING, 0, u""},
            {DSI_CONN_SEARCH_PATTERN_ESCAPE, DEFAULT_WSTRING, 0, u"\\"},
            {DSI_CONN_ROW_UPDATES, DEFAULT_WSTRING, 0, u"N"},
            {DSI_CONN_ADVANCED_CURSOR_TYPES, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_AGGREGATE_FUNCTIONS, DEFAULT_UINT32, 127, nullptr},
            {DSI_CONN_ALTER_DOMAIN, DEFAULT_UINT32, 1, nullptr},
            {DSI_CONN_ALTER_TABLE, DEFAULT_UINT32, 256, nullptr},
            {DSI_CONN_BOOKMARK_PERSISTENCE, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_CATALOG_LOCATION, DEFAULT_UINT16, 1, nullptr},
            {DSI_CONN_CONCAT_NULL_BEHAVIOR, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_ANSI_APP, DEFAULT_INT32, 0, nullptr},
            {DSI_CONN_AUTO_IPD, DEFAULT_UINT32, 1, nullptr},
            {DSI_CONN_AUTOCOMMIT, DEFAULT_UINT32, 1, nullptr},
            {DSI_CONN_CONNECTION_DEAD, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_CONNECTION_TIMEOUT, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_LOGIN_TIMEOUT, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_PACKET_SIZE, DEFAULT_UINT32, 4096, nullptr},
            {DSI_CONN_QUIET_MODE, DEFAULT_UINT_NATIVE, 0, nullptr},
            {DSI_CONN_TRANSACTION_ISOLATION, DEFAULT_UINT32, 1, nullptr},
            {DSI_CONN_CONVERT_FUNCTIONS, DEFAULT_UINT32, 3, nullptr},
            {DSI_CONN_CORRELATION_NAME, DEFAULT_UINT16, 2, nullptr},
            {DSI_CONN_CREATE_ASSERTION, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_CREATE_CHARACTER_SET, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_CREATE_COLLATION, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_CREATE_DOMAIN, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_CREATE_SCHEMA, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_CREATE_TABLE, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_CREATE_TRANSLATION, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_CREATE_VIEW, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_CURSOR_COMMIT_BEHAVIOR, DEFAULT_UINT16, 1, nullptr},
            {DSI_CONN_CURSOR_ROLLBACK_BEHAVIOR, DEFAULT_UINT16, 1, nullptr},
            {DSI_CONN_CURSOR_SENSITIVITY, DEFAULT_UINT_NATIVE, 0, nullptr},
            {DSI_CONN_DATETIME_LITERALS, DEFAULT_UINT32, 65535, nullptr},
            {DSI_CONN_DDL_INDEX, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_DEFAULT_TXN_ISOLATION, DEFAULT_UINT32, 1, nullptr},
            {DSI_CONN_DROP_ASSERTION, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_DROP_CHARACTER_SET, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_DROP_COLLATION, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_DROP_DOMAIN, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_DROP_SCHEMA, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_DROP_TABLE, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_DROP_TRANSLATION, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_DROP_VIEW, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_GROUP_BY, DEFAULT_UINT16, 2, nullptr},
            {DSI_CONN_IDENTIFIER_CASE, DEFAULT_UINT16, 4, nullptr},
            {DSI_CONN_INDEX_KEYWORDS, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_INSERT_STATEMENT, DEFAULT_UINT32, 7, nullptr},
            {DSI_CONN_MAX_ASYNC_CONCURRENT_STATEMENTS, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_MAX_BINARY_LITERAL_LEN, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_MAX_CATALOG_NAME_LEN, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_MAX_CHAR_LITERAL_LEN, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_MAX_COLUMN_NAME_LEN, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_MAX_COLUMNS_IN_GROUP_BY, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_MAX_COLUMNS_IN_INDEX, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_MAX_COLUMNS_IN_ORDER_BY, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_MAX_COLUMNS_IN_SELECT, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_MAX_COLUMNS_IN_TABLE, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_MAX_CONCURRENT_ACTIVITIES, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_MAX_CURSOR_NAME_LEN, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_MAX_IDENTIFIER_LEN, DEFAULT_UINT16, 255, nullptr},
            {DSI_CONN_MAX_INDEX_SIZE, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_MAX_PROCEDURE_NAME_LEN, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_MAX_ROW_SIZE, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_MAX_STATEMENT_LEN, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_MAX_TABLE_NAME_LEN, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_MAX_TABLES_IN_SELECT, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_MAX_USER_NAME_LEN, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_NON_NULLABLE_COLUMNS, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_NULL_COLLATION, DEFAULT_UINT16, 1, nullptr},
            {DSI_CONN_NUMERIC_FUNCTIONS, DEFAULT_UINT32, 16777215, nullptr},
            {DSI_CONN_ODBC_SQL_CONFORMANCE, DEFAULT_INT16, 1, nullptr},
            {DSI_CONN_OJ_CAPABILITIES, DEFAULT_UINT32, 127, nullptr},
            {DSI_CONN_PARAM_ARRAY_ROW_COUNTS, DEFAULT_UINT32, 1, nullptr},
            {DSI_CONN_QUOTED_IDENTIFIER_CASE, DEFAULT_UINT16, 3, nullptr},
            {DSI_CONN_SQL_CONFORMANCE, DEFAULT_UINT32, 1, nullptr},
            {DSI_CONN_STRING_FUNCTIONS, DEFAULT_UINT32, 491519, nullptr},
            {DSI_CONN_SUBQUERIES, DEFAULT_UINT32, 31, nullptr},
            {DSI_CONN_SUPPORTED_SQL_CHAR_CONVERSIONS, DEFAULT_UINT32, 33554431, nullptr},
            {DSI_CONN_SUPPORTED_SQL_VARCHAR_CONVERSIONS, DEFAULT_UINT32, 33554431, nullptr},
            {DSI_CONN_SUPPORTED_SQL_LONGVARCHAR_CONVERSIONS, DEFAULT_UINT32, 33289215, nullptr},
            {DSI_CONN_SUPPORTED_SQL_WCHAR_CONVERSIONS, DEFAULT_UINT32, 33554431, nullptr},
            {DSI_CONN_SUPPORTED_SQL_WVARCHAR_CONVERSIONS, DEFAULT_UINT32, 33554431, nullptr},
            {DSI_CONN_SUPPORTED_SQL_WLONGVARCHAR_CONVERSIONS, DEFAULT_UINT32, 33289215, nullptr},
            {DSI_CONN_SUPPORTED_SQL_BIT_CONVERSIONS, DEFAULT_UINT32, 14974975, nullptr},
            {DSI_CONN_SUPPORTED_SQL_BINARY_CONVERSIONS, DEFAULT_UINT32, 14946049, nullptr},
            {DSI_CONN_SUPPORTED_SQL_VARBINARY_CONVERSIONS, DEFAULT_UINT32, 14946049, nullptr},
            {DSI_CONN_SUPPORTED_SQL_LONGVARBINARY_CONVERSIONS, DEFAULT_UINT32, 14946049, nullptr},
            {DSI_CONN_SUPPORTED_SQL_NUMERIC_CONVERSIONS, DEFAULT_UINT32, 16278527, nullptr},
            {DSI_CONN_SUPPORTED_SQL_DECIMAL_CONVERSIONS, DEFAULT_UINT32, 16278527, nullptr},
            {DSI_CONN_SUPPORTED_SQL_TINYINT_CONVERSIONS, DEFAULT_UINT32, 16285695, nullptr},
            {DSI_CONN_SUPPORTED_SQL_SMALLINT_CONVERSIONS, DEFAULT_UINT32, 16285695, nullptr},
            {DSI_CONN_SUPPORTED_SQL_INTEGER_CONVERSIONS, DEFAULT_UINT32, 16285695, nullptr},
            {DSI_CONN_SUPPORTED_SQL_BIGINT_CONVERSIONS, DEFAULT_UINT32, 16285695, nullptr},
            {DSI_CONN_SUPPORTED_SQL_REAL_CONVERSIONS, DEFAULT_UINT32, 16285695, nullptr},
            {DSI_CONN_SUPPORTED_SQL_FLOAT_CONVERSIONS, DEFAULT_UINT32, 16285695, nullptr},
            {DSI_CONN_SUPPORTED_SQL_DOUBLE_CONVERSIONS, DEFAULT_UINT32, 16285695, nullptr},
            {DSI_CONN_SUPPORTED_SQL_DATE_CONVERSIONS, DEFAULT_UINT32, 14847745, nullptr},
            {DSI_CONN_SUPPORTED_SQL_TIME_CONVERSIONS, DEFAULT_UINT32, 14880513, nullptr},
            {DSI_CONN_SUPPORTED_SQL_TIMESTAMP_CONVERSIONS, DEFAULT_UINT32, 14913281, nullptr},
            {DSI_CONN_SUPPORTED_SQL_INTERVAL_YEAR_MONTH_CONVERSIONS, DEFAULT_UINT32, 15232799, nullptr},
            {DSI_CONN_SUPPORTED_SQL_INTERVAL_DAY_TIME_CONVERSIONS, DEFAULT_UINT32, 15757087, nullptr},
            {DSI_CONN_SUPPORTED_SQL_GUID_CONVERSIONS, DEFAULT_UINT32, 31461121, nullptr},
            {DSI_CONN_SYSTEM_FUNCTIONS, DEFAULT_UINT32, 7, nullptr},
            {DSI_CONN_TIMEDATE_ADD_INTERVALS, DEFAULT_UINT32, 511, nullptr},
            {DSI_CONN_TIMEDATE_DIFF_INTERVALS, DEFAULT_UINT32, 511, nullptr},
            {DSI_CONN_TIMEDATE_FUNCTIONS, DEFAULT_UINT32, 1048575, nullptr},
            {DSI_CONN_TXN_CAPABLE, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_TXN_ISOLATION_OPTION, DEFAULT_UINT32, 1, nullptr},
            {DSI_CONN_UNION, DEFAULT_UINT32, 3, nullptr},
            {DSI_CONN_BATCH_ROW_COUNT, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_BATCH_SUPPORT, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_DYNAMIC_CURSOR_ATTRIBUTES1, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_DYNAMIC_CURSOR_ATTRIBUTES2, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_FORWARD_ONLY_CURSOR_ATTRIBUTES1, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_FORWARD_ONLY_CURSOR_ATTRIBUTES2, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_INFO_SCHEMA_VIEWS, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_KEYSET_CURSOR_ATTRIBUTES1, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_KEYSET_CURSOR_ATTRIBUTES2, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_PARAM_ARRAY_SELECTS, DEFAULT_UINT32, 3, nullptr},
            {DSI_CONN_STATIC_CURSOR_ATTRIBUTES1, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_STATIC_CURSOR_ATTRIBUTES2, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_SQL92_DATETIME_FUNCTIONS, DEFAULT_UINT32, 7, nullptr},
            {DSI_CONN_SQL92_FOREIGN_KEY_DELETE_RULE, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_SQL92_FOREIGN_KEY_UPDATE_RULE, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_SQL92_NUMERIC_VALUE_FUNCTIONS, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_SQL92_PREDICATES, DEFAULT_UINT32, 16135, nullptr},
            {DSI_CONN_SQL92_GRANT, DEFAULT_UINT32, 16, nullptr},
            {DSI_CONN_SQL92_RELATIONAL_JOIN_OPERATORS, DEFAULT_UINT32, 346, nullptr},
            {DSI_CONN_SQL92_REVOKE, DEFAULT_UINT32, 16, nullptr},
            {DSI_CONN_SQL92_ROW_VALUE_CONSTRUCTOR, DEFAULT_UINT32, 15, nullptr},
            {DSI_CONN_SQL92_STRING_FUNCTIONS, DEFAULT_UINT32, 6, nullptr},
            {DSI_CONN_SQL92_VALUE_EXPRESSIONS, DEFAULT_UINT32, 13, nullptr},
            {DSI_CONN_MAX_PARAMSET_COUNT, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_SHOULD_COMPRESS, DEFAULT_UINT16, 0, nullptr},
            {DSI_CONN_CONNECTION_STRING, DEFAULT_WSTRING, 0, u""},
            {DSI_CONN_REFRESH_MODEL, DEFAULT_INT16, 1, nullptr},
            {DSI_CONN_DRIVER_NAME, DEFAULT_DRIVER_COPY, 3, nullptr},
            {DSI_CONN_DRIVER_VER, DEFAULT_DRIVER_COPY, 5, nullptr},
            {DSI_CONN_TRANSLATE_LIB, DEFAULT_WSTRING, 0, u""},
            {DSI_CONN_TRANSLATE_OPTION, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_APP_CHAR_ENCODING, DEFAULT_APP_ENCODING, 0, nullptr},
            {DSI_CONN_RETURN_ESCAPE_CLAUSE, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_ALLOW_CURSOR_ABANDONMENT, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_ODBC_PARAMSET_EXECUTION_ERROR_BEHAVIOUR, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_STOP_ON_ERROR, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_ODBC_VALIDATE_PARAMETER_COUNT, DEFAULT_UINT32, 0, nullptr},
            {DSI_CONN_KEEP_NUMSTRING_LEADING_ZERO, DEFAULT_DRIVER_COPY, 17, nullptr},
            {DSI_CONN_PAD_LEADING_INTERVAL_FIELD, DEFAULT_DRIVER_COPY, 21, nullptr},
            {DSI_CONN_KEEP_TIMESTAMPSTRING_FRACTION_ZERO, DEFAULT_DRIVER_COPY, 25, nullptr},
            {DSI_CONN_KEEP_TIMESTRING_FRACTION_ZERO, DEFAULT_DRIVER_COPY, 26, nullptr},
            {DSI_CONN_TRUNCATE_NUMSTRING_ZERO, DEFAULT_DRIVER_COPY, 27, nullptr},
            {DSI_CONN_ENABLE_DEFAULT_ENCODING_FOR_BINARY_CONVERSION, DEFAULT_DRIVER_COPY, 32, nullptr},
            {DSI_CONN_STRING_DATA_ENCODING, DEFAULT_DRIVER_COPY, 14, nullptr},
            {DSI_CONN_WIDE_STRING_DATA_ENCODING, DEFAULT_DRIVER_COPY, 15, nullptr},
        };

        // Guards the sum 186 - 10 = 176: a row added to the table or dropped from it stops the
        // build until this number is changed with it.
        static_assert(std::size(DEFAULT_PROPERTIES) == 176, "186 properties, 10 of them set by the utilities");

        /// The name of the process default collation.
        kelvo_wstring GetDefaultCollationName()
        {
            return DSIDefaultCollation::Get()->GetName();
        }

        /// The database wide-character encoding's name, "_", the default collation's name;
        /// the collation's name alone while no database encoding is known.
        kelvo_wstring MakeCollationSequence()
        {
            // Stays empty when the encoding is unknown or has no name, so the result then has no
            // leading underscore. An encoding named A and a collation named B give A_B.
            kelvo_wstring sequence;
            // The try block covers the encoding part only. An exception there is traced and
            // swallowed, while one from GetDefaultCollationName below still reaches the caller.
            try
            {
                const char* const encodingName =
                    Support::ICUUtils::GetEncodingName(kelvo_wstring::GetDataBaseWCharEncoding());
                // The pointer is tested before its first character is read.
                if ((nullptr != encodingName) && ('\0' != encodingName[0]))
                {
                    sequence = kelvo_wstring::CreateFromUTF8(encodingName) + kelvo_wstring(u"_");
                }
            }
            catch (const std::exception&)
            {
                // No database encoding was recorded yet: the collation name stands alone.
                KELVO_ERROR_TRACE();
            }
            return sequence + GetDefaultCollationName();
        }

        // Makes a new value for one row and hands it to the caller, who passes it on to
        // SetProperty. in_driver is used for DEFAULT_DRIVER_COPY alone and must not be null there.
        // A kind without a case falls out of the switch into the assertion, so a new DefaultKind
        // needs a case here.
        std::unique_ptr<AttributeData> MakeDefault(const DefaultProperty& in_default, IDriver* in_driver)
        {
            switch (in_default.m_kind)
            {
                case DEFAULT_WSTRING:
                    return AttributeData::MakeNewWStringAttributeData(kelvo_wstring(in_default.m_text));
                case DEFAULT_UINT32:
                    return AttributeData::MakeNewUInt32AttributeData(in_default.m_value);
                case DEFAULT_UINT16:
                    return AttributeData::MakeNewUInt16AttributeData(static_cast<std::uint16_t>(in_default.m_value));
                case DEFAULT_INT16:
                    return AttributeData::MakeNewInt16AttributeData(static_cast<std::int16_t>(in_default.m_value));
                case DEFAULT_INT32:
                    return AttributeData::MakeNewInt32AttributeData(static_cast<std::int32_t>(in_default.m_value));
                case DEFAULT_UINT_NATIVE:
                    return AttributeData::MakeNewUIntNativeAttributeData(in_default.m_value);
                case DEFAULT_COLLATION_SEQ:
                    // Put together anew each time the defaults are applied, in a Reset as well as
                    // in the constructor.
                    return AttributeData::MakeNewWStringAttributeData(MakeCollationSequence());
                case DEFAULT_APP_ENCODING:
                    return AttributeData::MakeNewInt16AttributeData(
                        static_cast<std::int16_t>(kelvo_wstring::GetAppCharEncoding()));
                case DEFAULT_DRIVER_COPY:
                    // A copy: later changes on either side stay apart.
                    return in_driver->GetProperty(static_cast<std::int32_t>(in_default.m_value))->Clone();
            }
            ::Kelvo::Impl::throw_assertion_exception(__func__, __FILE__, __LINE__, "Invalid enum value %lld",
                                                     static_cast<long long>(in_default.m_kind));
        }

        // Maps setting numbers to connection string keys; GetLocale looks up number 0.
        const std::map<std::int32_t, kelvo_wstring>& GetBaseOdbcSettingKeys()
        {
            // Built by the first call, and only once even if threads race for it. The map is not
            // deleted, so references to it stay valid while other static objects are destroyed at
            // process exit.
            static const std::map<std::int32_t, kelvo_wstring>* const s_keys =
                new std::map<std::int32_t, kelvo_wstring>{{0, kelvo_wstring(u"LOCALE")}};
            return *s_keys;
        }

        /// The one allowed value of a setting that is still asked for: any value.
        const Support::Variant& GetAnyValue()
        {
            // Allocated once and kept for the life of the process, like the key map above.
            static const Support::Variant* const s_anyValue = new Support::Variant(kelvo_wstring(u"?"));
            return *s_anyValue;
        }

        // Tells whether a setting was supplied and, if not, describes it in io_response so that it
        // can be asked for. Take PWD present but empty: with in_acceptEmpty true it passes; with
        // false the result is false and io_response gets an entry labelled PWD. A setting that
        // passes leaves io_response alone, including an entry from an earlier call.
        bool VerifySetting(
            const kelvo_wstring& in_key,
            const DSIConnSettingRequestMap& in_settings,
            DSIConnSettingResponseMap& io_response,
            bool in_acceptEmpty,
            Support::SettingStatus in_status)
        {
            const auto found = in_settings.find(in_key);
            // The end test comes first, and the text is looked at only when an empty value would
            // matter.
            if ((in_settings.end() != found) && (in_acceptEmpty || !found->second.GetString().empty()))
            {
                return true;
            }

            // The status is all that separates a required setting from an optional one in this
            // function; a missing optional setting gives false as well.
            Support::ConnectionSetting setting(in_status);
            setting.SetLabel(in_key);
            setting.SetFlag(in_acceptEmpty);
            setting.InsertValue(GetAnyValue());
            // Replaces an entry already there for the key, so checking the same setting twice
            // leaves one entry, the later one.
            io_response.insert_or_assign(in_key, std::move(setting));
            return false;
        }

        // Shared by the get and set paths of custom properties. Being [[noreturn]], it lets
        // GetCustomProperty end without a return statement.
        [[noreturn]] void ThrowCustomPropNotFound(std::int32_t in_key)
        {
            KELVO_THROW(DSIException(kelvo_wstring(Support::MessageKeys::CustomPropNotFound),
                                     {Support::NumberConverter::ConvertInt32ToWString(in_key)}));
        }

        // Takes a finished sentence, where ThrowCustomPropNotFound passes a message key and a
        // number to go with it. Being [[noreturn]], it lets the bool PromptDialog end without a
        // return value.
        [[noreturn]] void ThrowNotImplemented(const char16_t* in_text)
        {
            KELVO_THROW(DSIException(true, kelvo_wstring(in_text), DSI_INVALID_ERRORCODE));
        }
    }

    // The order matters: the factories have to exist before the objects that point at them are
    // made. Virtual calls made from here, those of ApplyDefaultProperties included, cannot reach
    // overrides in a derived driver class, because that part of the object does not exist yet.
    DSIConnection::DSIConnection(IEnvironment* in_environment, bool in_loadDefaults) :
        m_environment(in_environment),
        m_locale(Support::KelvoSettingReader::GetDriverLocale())
    {
        KELVO_ASSERT_MSG(nullptr != m_environment, "%s", "m_environment");

        // Without the defaults the store starts empty, and GetProperty throws for a key until
        // something sets it. IsPropertyOne and GetSqlCTypeMetadataFactory rely on their keys being
        // there.
        if (in_loadDefaults)
        {
            ApplyDefaultProperties();
        }

        // The utility factory lives only to the end of the constructor; what it makes is kept in
        // members. The driver chooses the factory, and through it the type handling of its
        // connections.
        std::unique_ptr<Support::UtilityFactory> utilityFactory = m_environment->GetParentDriver()->CreateUtilityFactory();
        KELVO_ASSERT(utilityFactory);
        m_sqlConverterFactory = utilityFactory->CreateSqlConverterFactory();
        m_sqlDataFactory = utilityFactory->CreateSqlDataFactory();
        m_sqlDataTypeUtilities = utilityFactory->CreateSqlDataTypeUtilities();
        m_sqlTypeMetadataFactory = utilityFactory->CreateSqlTypeMetadataFactory();
        m_sqlCDataTypeUtilities = utilityFactory->CreateSqlCDataTypeUtilities();
        m_sqlCTypeMetadataFactory = utilityFactory->CreateSqlCTypeMetadataFactory();

        // Both factories get this connection as their source of conversion flags. The flag
        // methods, such as KeepNumStringLeadingZero, read the current property on each call, so a
        // flag changed with SetProperty needs no new wiring.
        m_sqlConverterFactory->SetConversionFlagsSource(this);
        m_sqlTypeMetadataFactory->SetConversionFlagsSource(this);
        // A first value, from the process-wide setting. GetSqlCTypeMetadataFactory replaces it
        // with the connection's own property when it is first called.
        m_sqlCTypeMetadataFactory->SetCharEncoding(kelvo_wstring::GetAppCharEncoding());
        // Fills a gap only: a factory that came with its own type utilities keeps them, and
        // otherwise the connection lends its own. The C type factory below is treated the same
        // way.
        if (!m_sqlTypeMetadataFactory->HasSqlDataTypeUtilities())
        {
            m_sqlTypeMetadataFactory->SetSqlDataTypeUtilities(m_sqlDataTypeUtilities.get());
        }
        if (!m_sqlCTypeMetadataFactory->HasSqlCDataTypeUtilities())
        {
            m_sqlCTypeMetadataFactory->SetSqlCDataTypeUtilities(m_sqlCDataTypeUtilities.get());
        }

        // The conversion info is given the utilities and the converter factory, and the factory is
        // then pointed back at the info. The factory therefore has to exist first, and since these
        // are plain pointers, neither object may be used through the other once it is gone.
        m_typeConversionInfo = std::make_unique<Support::TypeConversionInfo>(
            m_sqlCDataTypeUtilities.get(), m_sqlDataTypeUtilities.get(), m_sqlConverterFactory.get());
        m_sqlConverterFactory->SetTypeConversionInfo(m_typeConversionInfo.get());
        m_sqlCDataPool = std::make_unique<Support::SqlCDataPool>(m_sqlCTypeMetadataFactory.get());
    }

    DSIConnection::~DSIConnection()
    {
        // A destructor's body runs before the members are destroyed, so the store lets go of its
        // values while the rest of the connection still stands. A value that a reader holds lives
        // on until that reader drops it.
        m_properties.clear();
    }

    // Runs from the constructor and from Reset. It overwrites and does not clear the store, so in
    // a Reset a property without a default keeps the value it had.
    void DSIConnection::ApplyDefaultProperties()
    {
        // The table is stored after these calls, so if both set the same key, the table's value
        // stands. A connection starts out read-only, with catalogs and schemas on and stored
        // procedures off.
        DSIPropertyUtilities::SetCatalogSupport(this, true);
        DSIPropertyUtilities::SetReadOnly(this, true);
        DSIPropertyUtilities::SetSchemaSupport(this, true);
        DSIPropertyUtilities::SetStoredProcedureSupport(this, false);

        IDriver* const driver = m_environment->GetParentDriver();
        KELVO_ASSERT(driver);
        for (const DefaultProperty& property : DEFAULT_PROPERTIES)
        {
            // Each row takes the ordinary way through SetProperty, so it gets the lock and a new
            // generation number like other changes. If making one value fails, the rows before it
            // remain stored.
            SetProperty(property.m_key, MakeDefault(property, driver));
        }
    }

    Support::SharedPtr<DSIMessageSource> DSIConnection::GetMessageSource()
    {
        KELVO_ASSERT(m_environment);
        return m_environment->GetMessageSource();
    }

    Support::IWarningListener* DSIConnection::GetWarningListener()
    {
        return m_warningListener;
    }

    // Keeps the pointer without taking ownership, so the listener has to outlive its registration.
    // Passing null removes it, and GetWarningListener then returns null.
    void DSIConnection::RegisterWarningListener(Support::IWarningListener* in_listener)
    {
        m_warningListener = in_listener;
    }

    // Only the number 1 counts as on: 0 gives false, and so does 2. A missing property is an error
    // and not a false, since GetProperty throws.
    bool DSIConnection::IsPropertyOne(std::int32_t in_key) const
    {
        // The shared value stays whole while it is read, whatever SetProperty stores meanwhile.
        return 1 == GetProperty(in_key)->GetUInt32Value();
    }

    // This switch and the four after it answer from the current property on each call. Their
    // defaults are clones of driver properties, taken when the defaults were applied, so a later
    // change on the driver does not show here until a Reset.
    bool DSIConnection::KeepNumStringLeadingZero() const
    {
        return IsPropertyOne(DSI_CONN_KEEP_NUMSTRING_LEADING_ZERO);
    }

    bool DSIConnection::TruncateNumStringZero() const
    {
        return IsPropertyOne(DSI_CONN_TRUNCATE_NUMSTRING_ZERO);
    }

    bool DSIConnection::PadLeadingIntervalField() const
    {
        return IsPropertyOne(DSI_CONN_PAD_LEADING_INTERVAL_FIELD);
    }

    bool DSIConnection::KeepTimestampStringFractionZero() const
    {
        return IsPropertyOne(DSI_CONN_KEEP_TIMESTAMPSTRING_FRACTION_ZERO);
    }

    bool DSIConnection::KeepTimeStringFractionZero() const
    {
        return IsPropertyOne(DSI_CONN_KEEP_TIMESTRING_FRACTION_ZERO);
    }

    // GetLocale takes the connection string key of number 0 from this map and copes with a map
    // that lacks it.
    const std::map<std::int32_t, kelvo_wstring>& DSIConnection::GetOdbcSettingKeys()
    {
        return GetBaseOdbcSettingKeys();
    }

    // Transactions are refused here, in line with the default of 0 for DSI_CONN_TXN_CAPABLE, which
    // in ODBC means no transaction support. A driver that offers them needs BeginTransaction,
    // Commit and Rollback together, and another value for that property.
    void DSIConnection::BeginTransaction()
    {
        KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::FuncNotSupported)));
    }

    void DSIConnection::Commit()
    {
        KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::FuncNotSupported)));
    }

    void DSIConnection::Rollback()
    {
        KELVO_THROW(DSIException(Support::DIAG_GENERAL_ERROR, kelvo_wstring(Support::MessageKeys::FuncNotSupported)));
    }

    // Hands out a snapshot. The values are cloned, so the caller may alter or delete its copies
    // without touching the connection; whatever out_properties held before is dropped first.
    void DSIConnection::CopyProperties(std::map<std::int32_t, std::unique_ptr<AttributeData>>& out_properties)
    {
        out_properties.clear();
        // Held over the whole loop, because SetProperty may insert a key from another thread, and
        // the loop must not walk a map that is changing.
        Support::CriticalSectionLock lock(m_propertyLock);
        for (const auto& [key, value] : m_properties)
        {
            out_properties.emplace(key, value->Clone());
        }
    }

    // Unwraps the request and passes its settings to the map form below, so a driver can implement
    // either one.
    void DSIConnection::Connect(const ConnectionSettingsRequest& in_connSettingsRequest)
    {
        Connect(in_connSettingsRequest.GetSettings());
    }

    // There is no general way to connect, so a driver has to supply one of the two forms. If it
    // supplies neither, both end in this exception.
    void DSIConnection::Connect(const DSIConnSettingRequestMap& /* in_connectionSettings */)
    {
        ThrowNotImplemented(u"Connect(const ConnectionSettingsRequest& in_connSettingsRequest) must be implemented");
    }

    // No custom property exists at this level, so whatever key is asked for is unknown.
    // IsCustomProperty and SetCustomProperty agree with that, and a driver that adds custom
    // properties has to change the three together.
    const AttributeData* DSIConnection::GetCustomProperty(std::int32_t in_key)
    {
        ThrowCustomPropNotFound(in_key);
    }

    // Derived from the value itself, so a driver that supplies GetCustomProperty gets the type
    // along with it. Here it throws, as that method does.
    Support::AttributeType DSIConnection::GetCustomPropertyType(std::int32_t in_key)
    {
        return GetCustomProperty(in_key)->GetAttributeType();
    }

    // The reference returned points into m_connectionSettings and is valid only as long as that
    // entry is; without a DSN entry it is the shared empty string. No lock is taken.
    const kelvo_wstring& DSIConnection::GetDataSourceName()
    {
        const auto found = m_connectionSettings.find(kelvo_wstring(u"DSN"));
        if (m_connectionSettings.end() == found)
        {
            return kelvo_wstring::GetEmptyString();
        }
        return found->second.GetWString();
    }

    // A locale among the connection settings wins over the driver locale that the constructor
    // stored. The search is made once and remembered until Reset, so the settings have to be in
    // m_connectionSettings before the first call; otherwise the answer stays the driver locale.
    // With a LOCALE setting of de-DE the result is de-DE. It is returned by value, copied while
    // the lock is held.
    kelvo_string DSIConnection::GetLocale()
    {
        Support::CriticalSectionLock lock(m_lock);
        if (!m_isLocaleResolved)
        {
            const std::map<std::int32_t, kelvo_wstring>& keys = GetOdbcSettingKeys();
            const auto key = keys.find(0);
            if (keys.end() != key)
            {
                const auto setting = m_connectionSettings.find(key->second);
                if (m_connectionSettings.end() != setting)
                {
                    m_locale = setting->second.GetString();
                }
            }
            // Set even when nothing was found, so later calls do not search again.
            m_isLocaleResolved = true;
        }
        return m_locale;
    }

    // The connection has no log of its own; it fetches the driver's through the environment on
    // each call.
    Support::ILogger* DSIConnection::GetLog()
    {
        return GetParentEnvironment()->GetParentDriver()->GetDriverLog();
    }

    // Made on first use under m_lock, so two statements asking at once get the same factory. The
    // connection keeps ownership, and the pointer must not be used after it is gone.
    DSIMetadataFilterFactory* DSIConnection::GetMetadataFilterFactory()
    {
        Support::CriticalSectionLock lock(m_lock);
        if (!m_metadataFilterFactory)
        {
            m_metadataFilterFactory = CreateMetadataFilterFactory();
            // A null result becomes an exception. The member is then still empty, so the next call
            // tries again.
            if (!m_metadataFilterFactory)
            {
                KELVO_THROW(DSIException(kelvo_wstring(Support::MessageKeys::GenErr1),
                                         {kelvo_wstring(u"Kelvo::DSI::DSIConnection::GetMetadataFilterFactory returned NULL")}));
            }
        }
        return m_metadataFilterFactory.get();
    }

    // No extension is offered here, whatever kind is asked for, so a caller has to expect null.
    void* DSIConnection::GetExtension(std::int32_t /* in_extensionKind */, void* /* in_argument */)
    {
        return nullptr;
    }

    IEnvironment* DSIConnection::GetParentEnvironment()
    {
        KELVO_ASSERT(m_environment);
        return m_environment;
    }

    // Returns a share of the stored value and not a copy: it can still be read after SetProperty
    // has put another in its place. An unknown key throws instead of giving null, so callers in
    // this class use the result without a test.
    Support::SharedAttributeData DSIConnection::GetProperty(std::int32_t in_key) const
    {
        {
            // Covers only the lookup and the copying of the reference. The inner block ends before
            // the exception is built, so the property's name is looked up without the lock.
            Support::CriticalSectionLock lock(m_propertyLock);
            const auto found = m_properties.find(in_key);
            if (m_properties.end() != found)
            {
                return found->second;
            }
        }
        KELVO_THROW(DSIException(kelvo_wstring(Support::MessageKeys::DSIConnPropNotFound), {DSIConnProperties::GetPropertyName(in_key)}));
    }

    ISqlToCBulkConverterFactory* DSIConnection::GetSqlToCBulkConverterFactory()
    {
        // Statements of one connection may ask at the same moment: made once, under the
        // lock. A failed construction leaves nothing behind, and the next call tries again.
        Support::CriticalSectionLock lock(m_lock);
        if (!m_bulkConverterFactory)
        {
            m_bulkConverterFactory = std::make_unique<DSISqlToCBulkConverterFactory>(this);
        }
        return m_bulkConverterFactory.get();
    }

    Support::SqlConverterFactory* DSIConnection::GetSqlConverterFactory()
    {
        return m_sqlConverterFactory.get();
    }

    Support::SqlDataFactory* DSIConnection::GetSqlDataFactory()
    {
        return m_sqlDataFactory.get();
    }

    Support::SqlDataTypeUtilities* DSIConnection::GetSqlDataTypeUtilities()
    {
        return m_sqlDataTypeUtilities.get();
    }

    Support::SqlTypeMetadataFactory* DSIConnection::GetSqlTypeMetadataFactory()
    {
        return m_sqlTypeMetadataFactory.get();
    }

    Support::SqlCDataTypeUtilities* DSIConnection::GetSqlCDataTypeUtilities()
    {
        return m_sqlCDataTypeUtilities.get();
    }

    // Brings the C type factory in line with the connection's own encoding before handing it out.
    // Because this waits for the first call, a driver can still set DSI_CONN_APP_CHAR_ENCODING
    // after construction.
    Support::SqlCTypeMetadataFactory* DSIConnection::GetSqlCTypeMetadataFactory()
    {
        Support::CriticalSectionLock lock(m_lock);
        if (!m_isCMetadataEncodingSet)
        {
            // GetProperty takes m_propertyLock while m_lock is held. That fixes the order, m_lock
            // first: code holding m_propertyLock must not ask for m_lock, or two threads can block
            // each other. If the property is missing, the throw leaves the flag unset and the next
            // call tries again.
            const std::int16_t encoding = GetProperty(DSI_CONN_APP_CHAR_ENCODING)->GetInt16Value();
            m_sqlCTypeMetadataFactory->SetCharEncoding(static_cast<Support::EncodingType>(encoding));
            m_isCMetadataEncodingSet = true;
        }
        return m_sqlCTypeMetadataFactory.get();
    }

    Support::TypeConversionInfo* DSIConnection::GetTypeConversionInfo()
    {
        return m_typeConversionInfo.get();
    }

    Support::SqlCDataPool* DSIConnection::GetSqlCDataPool()
    {
        return m_sqlCDataPool.get();
    }

    // With false for whatever key is given, the connection claims no custom properties, which
    // matches the exceptions of GetCustomProperty and SetCustomProperty.
    bool DSIConnection::IsCustomProperty(std::int32_t /* in_key */)
    {
        return false;
    }

    // Matches the user name and password keys only. A driver with other secret settings has to add
    // them here and in IsSensitiveSetting separately.
    bool DSIConnection::IsSensitiveAttribute(const kelvo_wstring& in_key)
    {
        return in_key.IsEqual(kelvo_wstring(u"UID"), false) || in_key.IsEqual(kelvo_wstring(u"PWD"), false);
    }

    bool DSIConnection::IsSensitiveSetting(const kelvo_wstring& in_key)
    {
        // The same test, not a call of IsSensitiveAttribute: a driver overriding one leaves
        // the other alone.
        return in_key.IsEqual(kelvo_wstring(u"UID"), false) || in_key.IsEqual(kelvo_wstring(u"PWD"), false);
    }

    // Looks at two on/off properties only: for access mode and autocommit, 0 and 1 pass and 2
    // fails, while other keys pass whatever their value. It merely answers; SetProperty does not
    // call it, so asking is up to the caller.
    bool DSIConnection::IsValidPropertyValue(std::int32_t in_key, const AttributeData& in_value)
    {
        if ((DSI_CONN_ACCESS_MODE == in_key) || (DSI_CONN_AUTOCOMMIT == in_key))
        {
            const std::uintptr_t value = in_value.GetUIntNativeValue();
            return (0 == value) || (1 == value);
        }
        return true;
    }

    // Says yes to whatever option is asked about, so a driver that lacks one has to answer for
    // itself.
    bool DSIConnection::IsOptionSupported(std::int32_t /* in_option */)
    {
        return true;
    }

    // Bridges to the map form: the dialog works on a copy of the settings, which is written back
    // only when it returns true. io_connResponseMap is passed straight through, so changes to it
    // stay even when the result is false.
    bool DSIConnection::PromptDialog(
        DSIConnSettingResponseMap& io_connResponseMap,
        ConnectionSettingsRequest& io_connSettingsRequest,
        WindowHandle in_parentWindow,
        DSIPromptType in_promptType)
    {
        constexpr const char* FUNCTION_NAME = "Kelvo::DSI::IConnection::PromptDialog";
        if (KELVO_TRACE_ENABLED())
        {
            kelvo_trace(2, FUNCTION_NAME, __FILE__, __LINE__, "%s", "Default Impl.");
        }

        DSIConnSettingRequestMap settings = io_connSettingsRequest.GetSettings();
        const bool result = PromptDialog(io_connResponseMap, settings, in_parentWindow, in_promptType);
        if (KELVO_TRACE_ENABLED())
        {
            kelvo_trace(2, FUNCTION_NAME, __FILE__, __LINE__, "Old PromptDialog() returned %s", result ? "True" : "False");
        }

        if (result)
        {
            // Settings are written back key by key, so a key that the dialog removed from its copy
            // is not removed from the request.
            for (const auto& [key, value] : settings)
            {
                io_connSettingsRequest.SetSetting(key, value);
            }
        }
        return result;
    }

    // A driver with a dialog supplies one of the two forms. Otherwise both end in this exception,
    // the other one by way of its call to this.
    bool DSIConnection::PromptDialog(
        DSIConnSettingResponseMap& /* io_connResponseMap */,
        DSIConnSettingRequestMap& /* io_connectionSettings */,
        WindowHandle /* in_parentWindow */,
        DSIPromptType /* in_promptType */)
    {
        ThrowNotImplemented(u"Kelvo::DSI::IConnection::PromptDialog not implemented");
    }

    void DSIConnection::SetTransactionManager(ITransactionStateListener* in_transactionManager)
    {
        m_transactionManager = in_transactionManager;
    }

    // Puts the properties back to their defaults and then gives DoReset its turn, which so starts
    // from default values. If applying the defaults throws, DoReset is skipped and the values
    // stored up to then stay.
    void DSIConnection::Reset()
    {
        // Resets do not nest: code called from here, DoReset included, must not call Reset again.
        KELVO_ASSERT(!m_isBeingReset);

        /// Clears the flag however the reset ends.
        struct ResetScope
        {
            explicit ResetScope(bool& io_flag) : m_flag(io_flag)
            {
                m_flag = true;
            }
            ~ResetScope()
            {
                m_flag = false;
            }
            // A copy would clear the flag at its own end, while the reset was still going on.
            ResetScope(const ResetScope&) = delete;
            ResetScope& operator=(const ResetScope&) = delete;

            bool& m_flag;
        } scope(m_isBeingReset);

        {
            // Makes the next GetLocale look in the settings again. The block lets the lock go
            // before the defaults are applied, so m_lock is not held during that work.
            Support::CriticalSectionLock lock(m_lock);
            m_isLocaleResolved = false;
        }
        // The flag is set by now, so SetProperty stores the default catalog without asking
        // IsValidCatalog, which in a driver may reject that value. The same holds for a catalog
        // that DoReset sets.
        ApplyDefaultProperties();
        DoReset();
    }

    // Takes ownership as SetProperty does but has nowhere to store the value, so it is freed
    // before the exception is thrown.
    void DSIConnection::SetCustomProperty(std::int32_t in_key, std::unique_ptr<AttributeData> in_value)
    {
        in_value.reset();
        ThrowCustomPropNotFound(in_key);
    }

    // Takes ownership of the value and puts it in the place of the old one. The checks come before
    // the store is touched, so a rejected value leaves both the old value and the generation
    // number as they were.
    void DSIConnection::SetProperty(std::int32_t in_key, std::unique_ptr<AttributeData> in_value)
    {
        KELVO_ASSERT_MSG(nullptr != in_value, "%s", "in_value");

        // The current catalog is the one property examined here, and its value is read as text.
        // The check runs before m_propertyLock is taken, so an IsValidCatalog that reads
        // properties does not meet a lock held by this call.
        if (!m_isBeingReset && (DSI_CONN_CURRENT_CATALOG == in_key))
        {
            // Refers into in_value, which is moved from further down, so it must not be used after
            // this block.
            const kelvo_wstring& catalog = in_value->GetWStringValue();
            if (!IsValidCatalog(catalog))
            {
                KELVO_THROW(InvalidCatalogException(Support::DSI_ERROR, kelvo_wstring(Support::MessageKeys::InvalidCurrentCatalog), {catalog}));
            }
        }

        // Made shared before the lock; the swap leaves the replaced value here, let go after
        // the lock is released: a reader holding it keeps it, the last holder deletes it.
        Support::SharedAttributeData value(std::move(in_value));
        Support::CriticalSectionLock lock(m_propertyLock);
        // For a new key, operator[] first makes an empty holder, and the swap leaves that in
        // value; for a known key, value ends up with the old one. The generation number is taken
        // and stored under this same lock, so the numbers of one connection only grow.
        m_properties[in_key].swap(value);
        // A reader takes the number before it reads: it sees the new value, or keeps an old
        // number that no longer matches.
        m_propertyGeneration.store(NextPropertyGeneration(), std::memory_order_release);
    }

    // Meant for caches built from properties: take the number, read the properties, and read them
    // again once the number differs. Say a cache was made at 41 and another connection then took
    // 42; this one still answers 41, and its own next change may give 43. The acquire load pairs
    // with the release store in SetProperty, so whoever sees a new number also sees the change
    // that came with it.
    std::uint64_t DSIConnection::GetPropertyGeneration() const
    {
        return m_propertyGeneration.load(std::memory_order_acquire);
    }

    // The text passes through unchanged, which suits a driver whose data source takes the SQL as
    // written.
    void DSIConnection::ToNativeSQL(const kelvo_wstring& in_string, kelvo_wstring& out_nativeString)
    {
        out_nativeString = in_string;
    }

    // Unwraps the request and passes it to the map form. Nothing at this level clears or fills
    // out_connectionSettings.
    void DSIConnection::UpdateConnectionSettings(
        const ConnectionSettingsRequest& in_connectionSettingsHelper,
        DSIConnSettingResponseMap& out_connectionSettings)
    {
        UpdateConnectionSettings(in_connectionSettingsHelper.GetSettings(), out_connectionSettings);
    }

    // A driver has to supply one of the two forms to say which settings are still wanted.
    // VerifyRequiredSetting and VerifyOptionalSetting can write the response entries for it.
    void DSIConnection::UpdateConnectionSettings(
        const DSIConnSettingRequestMap& /* in_connectionSettings */,
        DSIConnSettingResponseMap& /* out_connectionSettings */)
    {
        ThrowNotImplemented(u"UpdateConnectionSettings(const ConnectionSettingsRequest& in_connectionSettingsHelper, "
                            u"DSIConnSettingResponseMap& out_connectionSettings) must be implemented");
    }

    // An empty hook: unless a driver fills it in, the settings stay as they were passed.
    void DSIConnection::AdjustResultConnectionSettings(DSIConnSettingRequestMap& /* io_connectionSettings */)
    {
    }

    // Does nothing, so a cancel request that arrives here has no effect, and ClearCancel has
    // nothing to undo.
    void DSIConnection::Cancel()
    {
    }

    void DSIConnection::ClearCancel()
    {
    }

    // Gives the live map and not a copy, and takes no lock: what is changed through the reference
    // is changed in the connection.
    DSIAuxiliarySettingMap& DSIConnection::GetAuxiliarySettings()
    {
        return m_auxiliarySettings;
    }

    // Records whether a dialog may be shown and over which window, for IsPromptAllowed and
    // GetPromptParentWindow to report. The two values belong together but are written without a
    // lock, so they should be in place before another thread reads them.
    void DSIConnection::SetPromptContext(bool in_isPromptAllowed, WindowHandle in_parentWindow)
    {
        m_isPromptAllowed = in_isPromptAllowed;
        m_promptParentWindow = in_parentWindow;
    }

    void DSIConnection::OnDataAccessApiContextSet(IDataAccessApiContext* /* in_context */)
    {
    }

    // Called by GetMetadataFilterFactory while m_lock is held. The result passes into the
    // connection's ownership and must not be null, since the caller turns a null into an
    // exception.
    std::unique_ptr<DSIMetadataFilterFactory> DSIConnection::CreateMetadataFilterFactory()
    {
        return std::make_unique<DSIDefaultMetadataFilterFactory>(this);
    }

    // Accepts whatever catalog is given. A version that returns false makes SetProperty throw
    // InvalidCatalogException before the value is stored; during a Reset it is not asked.
    bool DSIConnection::IsValidCatalog(const kelvo_wstring& /* in_catalog */)
    {
        return true;
    }

    bool DSIConnection::IsPromptAllowed()
    {
        return m_isPromptAllowed;
    }

    WindowHandle DSIConnection::GetPromptParentWindow()
    {
        return m_promptParentWindow;
    }

    // For a setting the connection cannot do without. False means that it is missing, or is empty
    // while in_acceptEmpty is false, and that io_response now has an entry asking for it.
    bool DSIConnection::VerifyRequiredSetting(
        const kelvo_wstring& in_key,
        const DSIConnSettingRequestMap& in_settings,
        DSIConnSettingResponseMap& io_response,
        bool in_acceptEmpty)
    {
        return VerifySetting(in_key, in_settings, io_response, in_acceptEmpty, Support::SETTING_REQUIRED);
    }

    // The same test, with the entry marked optional. False tells only that the setting was not
    // given, so on its own it is no reason to refuse the connection.
    bool DSIConnection::VerifyOptionalSetting(
        const kelvo_wstring& in_key,
        const DSIConnSettingRequestMap& in_settings,
        DSIConnSettingResponseMap& io_response,
        bool in_acceptEmpty)
    {
        return VerifySetting(in_key, in_settings, io_response, in_acceptEmpty, Support::SETTING_OPTIONAL);
    }

    // Looks a setting up without copying it. On success out_value points at the value inside
    // in_settings and is valid only as long as that entry is. On a miss it is left as it was, so
    // test the result before reading it. Unlike the two Verify methods, this one counts an empty
    // value as found and reports nothing missing.
    bool DSIConnection::FindSetting(
        const kelvo_wstring& in_key,
        const DSIConnSettingRequestMap& in_settings,
        const Support::Variant*& out_value)
    {
        const auto found = in_settings.find(in_key);
        if (in_settings.end() == found)
        {
            return false;
        }
        out_value = &found->second;
        return true;
    }
}
