#include "ODBC/Statement/CatalogFunctionUtilities.h"

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "DSI/DSIEnvironment.h"
#include "DSI/DSIPropertyUtilities.h"
#include "DSI/IConnection.h"
#include "DSI/IEnvironment.h"
#include "DSI/IStatement.h"
#include "DSI/ODBCSemantics.h"
#include "ODBC/Connection/Connection.h"
#include "ODBC/Driver/Driver.h"
#include "ODBC/MessageKeys.h"
#include "ODBC/CatalogFunctions/CatalogFunctionInfo.h"
#include "ODBC/Statement/Statement.h"
#include "ODBC/Statement/StatementAttributes.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/MessageComponents.h"

namespace Kelvo::ODBC
{
    using Support::ErrorException;
    using Support::kelvo_wstring;
    using Support::Variant;

    namespace
    {
        using CatalogArguments = std::vector<Variant>;

        // DSI metadata column tags of the name arguments.
        constexpr std::int32_t CATALOG_TAG_CATALOG = 0;
        constexpr std::int32_t CATALOG_TAG_SCHEMA = 1;
        constexpr std::int32_t CATALOG_TAG_TABLE = 2;
        constexpr std::int32_t CATALOG_TAG_PROCEDURE = 5;
        constexpr std::int32_t CATALOG_TAG_COLUMN = 10;
        constexpr std::int32_t CATALOG_TAG_PK_CATALOG = 29;
        constexpr std::int32_t CATALOG_TAG_PK_SCHEMA = 30;
        constexpr std::int32_t CATALOG_TAG_PK_TABLE = 31;
        constexpr std::int32_t CATALOG_TAG_FK_CATALOG = 34;
        constexpr std::int32_t CATALOG_TAG_FK_SCHEMA = 35;
        constexpr std::int32_t CATALOG_TAG_FK_TABLE = 36;

        const kelvo_wstring& ArgumentText(const CatalogArguments& in_arguments, std::size_t in_index)
        {
            return in_arguments[in_index].GetWString();
        }

        /// The text as code points.
        std::u32string CodePoints(const kelvo_wstring& in_text)
        {
            std::u32string points;
            if (in_text.IsNull())
            {
                return points;
            }
            const std::u16string units = in_text.GetAsPlatformWString();
            for (std::size_t i = 0; i < units.size(); ++i)
            {
                const char16_t unit = units[i];
                if ((unit >= 0xD800) && (unit <= 0xDBFF) && ((i + 1) < units.size()) && (units[i + 1] >= 0xDC00) &&
                    (units[i + 1] <= 0xDFFF))
                {
                    points.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
                    ++i;
                    continue;
                }
                points.push_back(unit);
            }
            return points;
        }

        [[noreturn]] void ThrowInvalidNull(const char16_t* in_key)
        {
            throw ErrorException(Support::DIAG_INVALID_NULL_PTR, Support::ODBC_ERROR, kelvo_wstring(in_key));
        }

        void CheckInvalidUseOfNullPointerForCatalogName(Statement& in_statement, const kelvo_wstring& in_argument, bool in_flag)
        {
            if (!in_flag || !in_argument.IsNull())
            {
                return;
            }
            const Support::SharedAttributeData catalogName = in_statement.GetConnection().GetInfoValue(SQL_CATALOG_NAME);
            if ((nullptr != catalogName) && (Support::ATTR_WSTRING == catalogName->GetAttributeType()) &&
                (kelvo_wstring(u"Y") == catalogName->GetWStringValue()))
            {
                ThrowInvalidNull(MessageKeys::InvalidNullCatalogName);
            }
        }

        void CheckInvalidUseOfNullPointerForSchemaName(const kelvo_wstring& in_argument, bool in_flag)
        {
            if (in_flag && in_argument.IsNull())
            {
                ThrowInvalidNull(MessageKeys::InvalidNullSchemaName);
            }
        }

        void CheckInvalidUseOfNullPointerForColumnName(const kelvo_wstring& in_argument, bool in_flag)
        {
            if (in_flag && in_argument.IsNull())
            {
                ThrowInvalidNull(MessageKeys::InvalidNullColumnName);
            }
        }

        void CheckInvalidUseOfNullPointerForProcedureName(const kelvo_wstring& in_argument, bool in_flag)
        {
            if (in_flag && in_argument.IsNull())
            {
                ThrowInvalidNull(MessageKeys::InvalidNullProcName);
            }
        }

        void CheckInvalidUseOfNullPointerForTableName(const kelvo_wstring& in_argument)
        {
            if (in_argument.IsNull())
            {
                ThrowInvalidNull(MessageKeys::InvalidNullTableName);
            }
        }

        void CheckInvalidUseOfNullPointerForTableNames(const kelvo_wstring& in_primary, const kelvo_wstring& in_foreign)
        {
            if (in_primary.IsNull() && in_foreign.IsNull())
            {
                ThrowInvalidNull(MessageKeys::InvalidNullTableName);
            }
        }

        /// The length of a search pattern: "%" counts nothing, an escaped character is
        /// counted with its escape as one.
        std::size_t GetActualLength(const kelvo_wstring& in_argument, Statement& in_statement)
        {
            const Support::SharedAttributeData escapeValue = in_statement.GetConnection().GetInfoValue(SQL_SEARCH_PATTERN_ESCAPE);
            const std::u32string escape = ((nullptr != escapeValue) && (Support::ATTR_WSTRING == escapeValue->GetAttributeType()))
                                              ? CodePoints(escapeValue->GetWStringValue())
                                              : std::u32string();
            if (1 != escape.size())
            {
                throw ErrorException(Support::DIAG_INVALID_ESC_CHAR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidArgumentValue));
            }
            const std::u32string pattern = CodePoints(in_argument);
            std::size_t length = 0;
            for (std::size_t i = 0; i < pattern.size(); ++i)
            {
                const char32_t c = pattern[i];
                if (c == escape[0])
                {
                    ++length;
                    if (((i + 1) < pattern.size()) &&
                        ((pattern[i + 1] == escape[0]) || (U'%' == pattern[i + 1]) || (U'_' == pattern[i + 1])))
                    {
                        ++i;
                    }
                    continue;
                }
                if (U'%' != c)
                {
                    ++length;
                }
            }
            return length;
        }

        void CheckNameLength(
            Statement& in_statement,
            const kelvo_wstring& in_argument,
            bool in_metadataId,
            bool in_pattern,
            SQLUSMALLINT in_maximumInfo,
            const char16_t* in_key)
        {
            const Support::SharedAttributeData limit = in_statement.GetConnection().GetInfoValue(in_maximumInfo);
            const std::uint16_t maximum = (nullptr == limit) ? 0 : static_cast<std::uint16_t>(Connection::ReadInteger(*limit));
            if (0 == maximum)
            {
                return;
            }
            const std::size_t length = (in_metadataId || !in_pattern) ? CodePoints(in_argument).size()
                                                                      : GetActualLength(in_argument, in_statement);
            if (length > maximum)
            {
                throw ErrorException(
                    Support::DIAG_INVALID_STR_OR_BUFFER_LENGTH, Support::ODBC_ERROR, kelvo_wstring(in_key),
                    std::vector<Support::LocalizableString>{Support::LocalizableString(in_argument.IsNull() ? kelvo_wstring(u"") : in_argument)});
            }
        }

        void CheckInvalidCatalogNameLength(Statement& in_statement, const kelvo_wstring& in_argument, bool in_metadataId, bool in_pattern)
        {
            CheckNameLength(in_statement, in_argument, in_metadataId, in_pattern, SQL_MAX_CATALOG_NAME_LEN, MessageKeys::CatalogNameTooLong);
        }

        void CheckInvalidSchemaNameLength(Statement& in_statement, const kelvo_wstring& in_argument, bool in_metadataId, bool in_pattern)
        {
            CheckNameLength(in_statement, in_argument, in_metadataId, in_pattern, SQL_MAX_SCHEMA_NAME_LEN, MessageKeys::SchemaNameTooLong);
        }

        void CheckInvalidTableNameLength(Statement& in_statement, const kelvo_wstring& in_argument, bool in_metadataId, bool in_pattern)
        {
            CheckNameLength(in_statement, in_argument, in_metadataId, in_pattern, SQL_MAX_TABLE_NAME_LEN, MessageKeys::TableNameTooLong);
        }

        void CheckInvalidColumnNameLength(Statement& in_statement, const kelvo_wstring& in_argument, bool in_metadataId, bool in_pattern)
        {
            CheckNameLength(in_statement, in_argument, in_metadataId, in_pattern, SQL_MAX_COLUMN_NAME_LEN, MessageKeys::ColumnNameTooLong);
        }

        void CheckInvalidProcedureNameLength(Statement& in_statement, const kelvo_wstring& in_argument, bool in_metadataId, bool in_pattern)
        {
            CheckNameLength(in_statement, in_argument, in_metadataId, in_pattern, SQL_MAX_PROCEDURE_NAME_LEN, MessageKeys::ProcNameTooLong);
        }

        /// The application asked for ODBC 2 behaviour (the DSI environment's version).
        bool IsODBC2Application(Statement& in_statement)
        {
            try
            {
                DSI::IConnection* const connection = in_statement.GetDSIStatement().GetParentConnection();
                const Support::SharedAttributeData version = connection->GetParentEnvironment()->GetProperty(DSI::DSI_ENV_ODBC_VERSION);
                if (nullptr != version)
                {
                    return SQL_OV_ODBC2 == Connection::ReadInteger(*version);
                }
            }
            catch (const ErrorException&)
            {
            }
            return SQL_OV_ODBC2 == in_statement.GetConnection().GetEnvironmentODBCVersion();
        }

        bool IsSpecified(const kelvo_wstring& in_argument, bool in_allowPercent)
        {
            if (in_argument.IsNull() || (0 == in_argument.GetLength()))
            {
                return false;
            }
            return !in_allowPercent || (kelvo_wstring(u"%") != in_argument);
        }

        void CheckCatalogSpecifiedButNotSupported(Statement& in_statement, const kelvo_wstring& in_argument, bool in_allowPercent)
        {
            if (IsSpecified(in_argument, in_allowPercent) &&
                !DSI::DSIPropertyUtilities::HasCatalogSupport(&in_statement.GetConnection().GetDSIConnection()))
            {
                throw ErrorException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::CatalogNameNotSupported));
            }
        }

        void CheckSchemaSpecifiedButNotSupported(Statement& in_statement, const kelvo_wstring& in_argument, bool in_allowPercent)
        {
            if (IsSpecified(in_argument, in_allowPercent) &&
                !DSI::DSIPropertyUtilities::HasSchemaSupport(&in_statement.GetConnection().GetDSIConnection()))
            {
                throw ErrorException(Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::SchemaNotSupported));
            }
        }

        void RequireArguments(const CatalogArguments& in_arguments, std::size_t in_count, const char* in_text)
        {
            KELVO_ASSERT_MSG(in_count <= in_arguments.size(), "%s", in_text);
        }
    }

    void CatalogFunctionUtilities::ValidateParametersForCatalogFunction(
        Statement& in_statement,
        std::int32_t in_functionId,
        const std::vector<Variant>& in_arguments,
        bool in_metadataId)
    {
        const bool m = in_metadataId;
        const auto ssp = [in_functionId](std::int32_t in_tag) {
            return CatalogPatternFilterMap::SupportsSearchPattern(in_functionId, in_tag);
        };
        const auto arg = [&in_arguments](std::size_t in_index) -> const kelvo_wstring& {
            return ArgumentText(in_arguments, in_index);
        };
        switch (in_functionId)
        {
            case DSI::METADATA_TABLES:
            case DSI::METADATA_TABLE_PRIVILEGES:
            {
                RequireArguments(in_arguments, 3, "3 <= in_parameters.size()");
                CheckInvalidUseOfNullPointerForCatalogName(in_statement, arg(0), m);
                CheckInvalidUseOfNullPointerForSchemaName(arg(1), m);
                if (m)
                {
                    CheckInvalidUseOfNullPointerForTableName(arg(2));
                }
                const bool catalogPattern =
                    (DSI::METADATA_TABLES == in_functionId) ? !IsODBC2Application(in_statement) : ssp(CATALOG_TAG_CATALOG);
                CheckInvalidCatalogNameLength(in_statement, arg(0), m, catalogPattern);
                CheckInvalidSchemaNameLength(in_statement, arg(1), m, ssp(CATALOG_TAG_SCHEMA));
                CheckInvalidTableNameLength(in_statement, arg(2), m, ssp(CATALOG_TAG_TABLE));
                return;
            }
            case DSI::METADATA_CATALOGS_ONLY:
            case DSI::METADATA_SCHEMAS_ONLY:
            case DSI::METADATA_TABLE_TYPES_ONLY:
                KELVO_ASSERT_MSG(4 == in_arguments.size(), "%s", "in_parameters.size() == 4");
                return;
            case DSI::METADATA_COLUMNS:
            case DSI::METADATA_COLUMN_PRIVILEGES:
                RequireArguments(in_arguments, 4, "4 <= in_parameters.size()");
                CheckInvalidUseOfNullPointerForCatalogName(in_statement, arg(0), m);
                CheckInvalidUseOfNullPointerForSchemaName(arg(1), m);
                if (m || (DSI::METADATA_COLUMN_PRIVILEGES == in_functionId))
                {
                    CheckInvalidUseOfNullPointerForTableName(arg(2));
                }
                CheckInvalidUseOfNullPointerForColumnName(arg(3), m);
                CheckInvalidCatalogNameLength(in_statement, arg(0), m, ssp(CATALOG_TAG_CATALOG));
                CheckInvalidSchemaNameLength(in_statement, arg(1), m, ssp(CATALOG_TAG_SCHEMA));
                CheckInvalidTableNameLength(in_statement, arg(2), m, ssp(CATALOG_TAG_TABLE));
                CheckInvalidColumnNameLength(in_statement, arg(3), m, ssp(CATALOG_TAG_COLUMN));
                return;
            case DSI::METADATA_FOREIGN_KEYS:
                RequireArguments(in_arguments, 6, "6 <= in_parameters.size()");
                CheckInvalidUseOfNullPointerForCatalogName(in_statement, arg(0), m);
                CheckInvalidUseOfNullPointerForSchemaName(arg(1), m);
                if (m)
                {
                    CheckInvalidUseOfNullPointerForTableName(arg(2));
                    CheckInvalidUseOfNullPointerForTableName(arg(5));
                }
                else
                {
                    CheckInvalidUseOfNullPointerForTableNames(arg(2), arg(5));
                }
                CheckInvalidCatalogNameLength(in_statement, arg(0), m, ssp(CATALOG_TAG_PK_CATALOG));
                CheckInvalidSchemaNameLength(in_statement, arg(1), m, ssp(CATALOG_TAG_PK_SCHEMA));
                CheckInvalidTableNameLength(in_statement, arg(2), m, ssp(CATALOG_TAG_PK_TABLE));
                CheckInvalidUseOfNullPointerForCatalogName(in_statement, arg(3), m);
                CheckInvalidUseOfNullPointerForSchemaName(arg(4), m);
                CheckInvalidCatalogNameLength(in_statement, arg(3), m, ssp(CATALOG_TAG_FK_CATALOG));
                CheckInvalidSchemaNameLength(in_statement, arg(4), m, ssp(CATALOG_TAG_FK_SCHEMA));
                CheckInvalidTableNameLength(in_statement, arg(5), m, ssp(CATALOG_TAG_FK_TABLE));
                return;
            case DSI::METADATA_PRIMARY_KEYS:
            case DSI::METADATA_STATISTICS:
                RequireArguments(in_arguments, 3, "3 <= in_parameters.size()");
                CheckInvalidUseOfNullPointerForCatalogName(in_statement, arg(0), m);
                CheckInvalidUseOfNullPointerForSchemaName(arg(1), m);
                CheckInvalidUseOfNullPointerForTableName(arg(2));
                CheckInvalidCatalogNameLength(in_statement, arg(0), m, false);
                CheckInvalidSchemaNameLength(in_statement, arg(1), m, false);
                CheckInvalidTableNameLength(in_statement, arg(2), m, false);
                return;
            case DSI::METADATA_SPECIAL_COLUMNS:
                RequireArguments(in_arguments, 4, "4 <= in_parameters.size()");
                CheckInvalidUseOfNullPointerForCatalogName(in_statement, arg(1), m);
                CheckInvalidUseOfNullPointerForSchemaName(arg(2), m);
                CheckInvalidUseOfNullPointerForTableName(arg(3));
                CheckInvalidCatalogNameLength(in_statement, arg(1), m, ssp(CATALOG_TAG_CATALOG));
                CheckInvalidSchemaNameLength(in_statement, arg(2), m, ssp(CATALOG_TAG_SCHEMA));
                CheckInvalidTableNameLength(in_statement, arg(3), m, ssp(CATALOG_TAG_TABLE));
                return;
            case DSI::METADATA_PROCEDURES:
            case DSI::METADATA_PROCEDURE_COLUMNS:
            {
                const bool columns = (DSI::METADATA_PROCEDURE_COLUMNS == in_functionId);
                RequireArguments(in_arguments, columns ? 4 : 3, columns ? "4 <= in_parameters.size()" : "3 <= in_parameters.size()");
                CheckInvalidUseOfNullPointerForCatalogName(in_statement, arg(0), m);
                CheckInvalidUseOfNullPointerForSchemaName(arg(1), m);
                CheckInvalidUseOfNullPointerForProcedureName(arg(2), m);
                if (columns)
                {
                    CheckInvalidUseOfNullPointerForColumnName(arg(3), m);
                }
                CheckInvalidCatalogNameLength(in_statement, arg(0), m, ssp(CATALOG_TAG_CATALOG));
                CheckInvalidSchemaNameLength(in_statement, arg(1), m, ssp(CATALOG_TAG_SCHEMA));
                CheckInvalidProcedureNameLength(in_statement, arg(2), m, ssp(CATALOG_TAG_PROCEDURE));
                if (columns)
                {
                    CheckInvalidColumnNameLength(in_statement, arg(3), m, ssp(CATALOG_TAG_COLUMN));
                }
                return;
            }
            case DSI::METADATA_TYPE_INFO:
                return;
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_functionId));
        }
    }

    void CatalogFunctionUtilities::CheckOptionalFeaturesSupportedForCatalogFunction(
        Statement& in_statement,
        std::int32_t in_functionId,
        const std::vector<Variant>& in_arguments,
        bool in_metadataId)
    {
        KELVO_ASSERT_MSG(
            (0 <= in_functionId) && (in_functionId <= DSI::METADATA_TYPE_INFO), "Invalid enum value %lld",
            static_cast<long long>(in_functionId));
        switch (in_functionId)
        {
            case DSI::METADATA_CATALOGS_ONLY:
            case DSI::METADATA_SCHEMAS_ONLY:
            case DSI::METADATA_TABLE_TYPES_ONLY:
            case DSI::METADATA_TYPE_INFO:
                break;
            case DSI::METADATA_FOREIGN_KEYS:
                RequireArguments(in_arguments, 5, "5 <= in_parameters.size()");
                CheckCatalogSpecifiedButNotSupported(in_statement, ArgumentText(in_arguments, 0), false);
                CheckCatalogSpecifiedButNotSupported(in_statement, ArgumentText(in_arguments, 3), false);
                CheckSchemaSpecifiedButNotSupported(in_statement, ArgumentText(in_arguments, 1), false);
                CheckSchemaSpecifiedButNotSupported(in_statement, ArgumentText(in_arguments, 4), false);
                break;
            case DSI::METADATA_SPECIAL_COLUMNS:
                RequireArguments(in_arguments, 3, "3 <= in_parameters.size()");
                CheckCatalogSpecifiedButNotSupported(in_statement, ArgumentText(in_arguments, 1), false);
                CheckSchemaSpecifiedButNotSupported(in_statement, ArgumentText(in_arguments, 2), false);
                break;
            default:
            {
                RequireArguments(in_arguments, 2, "2 <= in_parameters.size()");
                const bool catalogPercent =
                    (DSI::METADATA_TABLES == in_functionId) && !in_metadataId && !IsODBC2Application(in_statement);
                const bool schemaPercent = !in_metadataId &&
                                           ((DSI::METADATA_TABLES == in_functionId) || (DSI::METADATA_TABLE_PRIVILEGES == in_functionId) ||
                                            (DSI::METADATA_COLUMNS == in_functionId) || (DSI::METADATA_PROCEDURES == in_functionId) ||
                                            (DSI::METADATA_PROCEDURE_COLUMNS == in_functionId));
                CheckCatalogSpecifiedButNotSupported(in_statement, ArgumentText(in_arguments, 0), catalogPercent);
                CheckSchemaSpecifiedButNotSupported(in_statement, ArgumentText(in_arguments, 1), schemaPercent);
                break;
            }
        }
        StatementAttributes& attributes = in_statement.GetAttributes();
        if ((SQL_UB_VARIABLE == attributes.GetUIntNativeAttribute(SQL_ATTR_USE_BOOKMARKS)) &&
            (SQL_CURSOR_FORWARD_ONLY == attributes.GetUIntNativeAttribute(SQL_ATTR_CURSOR_TYPE)))
        {
            throw ErrorException(
                Support::DIAG_OPTL_FEAT_NOT_IMPLD, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::BookmarkNotSupportedForCursorType));
        }
    }

    kelvo_wstring CatalogFunctionUtilities::GetFilterForNullCatalog(std::int32_t in_functionId, Statement& in_statement, bool in_escape)
    {
        Driver* const driver = DriverSingleton::GetInstanceUnlocked();
        KELVO_ASSERT_MSG(nullptr != driver, "%s", "driver");
        const kelvo_wstring name = driver->GetSemantics().GetCatalogName(in_functionId, &in_statement.GetDSIStatement());
        if (!in_escape || name.IsNull() || (0 == name.GetLength()))
        {
            return name;
        }
        const Support::SharedAttributeData escapeValue = in_statement.GetConnection().GetInfoValue(SQL_SEARCH_PATTERN_ESCAPE);
        KELVO_ASSERT_MSG(nullptr != escapeValue, "%s", "escapeCharAttr");
        const std::u16string escape = escapeValue->GetWStringValue().IsNull() ? std::u16string() : escapeValue->GetWStringValue().GetAsPlatformWString();
        KELVO_ASSERT_MSG(!escape.empty(), "%s", "escapeChar");
        std::u16string escaped;
        for (const char16_t unit : name.GetAsPlatformWString())
        {
            if ((unit == escape[0]) || (u'%' == unit) || (u'_' == unit))
            {
                escaped.push_back(escape[0]);
            }
            escaped.push_back(unit);
        }
        return kelvo_wstring(escaped);
    }

    std::int32_t CatalogFunctionUtilities::ResolveTablesSpecialCase(
        std::int32_t in_functionId,
        const std::vector<Variant>& in_arguments,
        bool in_metadataId)
    {
        if ((DSI::METADATA_TABLES != in_functionId) || in_metadataId || (in_arguments.size() < 4))
        {
            return in_functionId;
        }
        const auto is = [&in_arguments](std::size_t in_index, const char16_t* in_text) {
            const kelvo_wstring& text = ArgumentText(in_arguments, in_index);
            return !text.IsNull() && (kelvo_wstring(in_text) == text);
        };
        if (is(0, u"%") && is(1, u"") && is(2, u""))
        {
            return DSI::METADATA_CATALOGS_ONLY;
        }
        if (is(0, u"") && is(1, u"%") && is(2, u""))
        {
            return DSI::METADATA_SCHEMAS_ONLY;
        }
        if (is(0, u"") && is(1, u"") && is(2, u"") && is(3, u"%"))
        {
            return DSI::METADATA_TABLE_TYPES_ONLY;
        }
        return in_functionId;
    }

    DSI::DSIMetadataTableId CatalogFunctionUtilities::CheckCatalogFunction(
        Statement& in_statement,
        std::int32_t in_functionId,
        const std::vector<Variant>& in_arguments)
    {
        const bool metadataId = in_statement.IsMetadataId();
        const std::int32_t functionId = ResolveTablesSpecialCase(in_functionId, in_arguments, metadataId);
        ValidateParametersForCatalogFunction(in_statement, functionId, in_arguments, metadataId);
        CheckOptionalFeaturesSupportedForCatalogFunction(in_statement, functionId, in_arguments, metadataId);
        return CatalogFunctionInfo::GetInstance().GetDSIMetadataTableIdForCatalogFunctionId(functionId);
    }
}
