#include "DataEngine/TolvaTable.h"

#include <atomic>
#include <memory>

#include <sql.h>
#include <sqlext.h>

#include "Core/TolvaSettings.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DSI/IColumn.h"
#include "DSI/IColumns.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* TOLVA_TABLE_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* TOLVA_TABLE_LOG_CLASS = "QOTable";
        // The column factory's mark for the server type VARCHAR, as opposed to STRING.
        constexpr std::int16_t TOLVA_TABLE_VARCHAR_MARK = 1;

        [[noreturn]] void ThrowTolvaTableInvalidLength(std::int64_t in_value)
        {
            throw Support::ErrorException(
                Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"InvalidVarcharColLenError"),
                {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(std::to_string(in_value)))});
        }

        std::string TolvaTableQuoted(const std::string& in_name)
        {
            std::string quoted;
            TolvaUtils::QuoteIdentifier(in_name, quoted);
            return quoted;
        }

        /// The type's length part, checked against what the server takes.
        void AppendTolvaTableTypeLength(const Support::SqlTypeMetadata& in_type,
                                        const TolvaSettings& in_settings,
                                        std::string& io_statement)
        {
            const std::int16_t sqlType = in_type.GetSqlType();
            const bool unicode = in_settings.m_useUnicodeSqlCharacterTypes;
            if ((unicode ? SQL_WVARCHAR : SQL_VARCHAR) == sqlType)
            {
                if (TOLVA_TABLE_VARCHAR_MARK != in_type.GetCustomTypeFlag())
                {
                    return;
                }
                const std::int64_t length = in_type.GetColumnSize();
                if (!TolvaHiveResultSetUtilities::IsValidVarcharLength(length))
                {
                    ThrowTolvaTableInvalidLength(length);
                }
                io_statement += "(" + std::to_string(length) + ")";
                return;
            }
            if ((unicode ? SQL_WCHAR : SQL_CHAR) == sqlType)
            {
                const std::int64_t length = in_type.GetColumnSize();
                if (!TolvaHiveResultSetUtilities::IsValidCharLength(length))
                {
                    ThrowTolvaTableInvalidLength(length);
                }
                io_statement += "(" + std::to_string(length) + ")";
                return;
            }
            if ((SQL_DECIMAL == sqlType) && (in_settings.m_hiveVersionLevel >= 4))
            {
                const std::int16_t precision = in_type.GetPrecision();
                const std::int16_t scale = in_type.GetScale();
                if (!TolvaHiveResultSetUtilities::IsValidDecimalPrecisionScale(precision, scale))
                {
                    ThrowTolvaTableInvalidLength(precision);
                }
                io_statement += "(" + std::to_string(precision) + ", " + std::to_string(scale) + ")";
            }
        }

        /// A statement string literal holding the text: quotes, backslashes and control
        /// characters escaped, so that a setting cannot end the literal.
        std::string TolvaTableLiteral(const std::string& in_text)
        {
            std::string escaped;
            TolvaUtils::EscapeString(TolvaUtils::GetStringLiteralEscapeMap(), in_text, escaped);
            return "'" + escaped + "'";
        }
    }

    void TolvaTable::BuildCreateTableStatement(const Support::kelvo_wstring& in_catalog,
                                               const std::string& in_currentCatalog,
                                               const std::string& in_schema,
                                               const std::string& in_table,
                                               const DSI::IColumns& in_columns,
                                               const TolvaSettings& in_settings,
                                               Support::ILogger* in_logger,
                                               bool in_isRowFormatDelimited,
                                               const char* in_tableKind,
                                               std::string& out_statement)
    {
        std::string statement = "CREATE ";
        if ((nullptr != in_tableKind) && ('\0' != in_tableKind[0]))
        {
            statement += std::string(in_tableKind) + " ";
        }
        statement += "TABLE ";
        std::string catalog;
        TolvaUtils::RectifyCatalogName(in_catalog, in_currentCatalog, catalog, in_settings, in_logger);
        if (in_settings.m_isServerSupportsCatalogs)
        {
            statement += TolvaTableQuoted(catalog) + ".";
        }
        statement += TolvaTableQuoted(in_schema) + "." + TolvaTableQuoted(in_table) + " (";
        for (std::uint16_t i = 0; i < in_columns.GetColumnCount(); ++i)
        {
            const DSI::IColumn* column = in_columns.GetColumn(i);
            if (0 < i)
            {
                statement += ", ";
            }
            const Support::SqlTypeMetadata& type = *column->GetMetadata();
            statement += TolvaTableQuoted(column->GetName().GetAsUTF8()) + " " + type.GetTypeName().GetAsUTF8();
            AppendTolvaTableTypeLength(type, in_settings, statement);
            if (SQL_NO_NULLS == column->IsNullable())
            {
                statement += " NOT NULL";
            }
        }
        statement += ")";
        if (in_isRowFormatDelimited)
        {
            AppendDelimitedRowFormat(in_settings, statement);
        }
        out_statement.swap(statement);
    }

    void TolvaTable::AppendDelimitedRowFormat(const TolvaSettings& in_settings, std::string& io_statement)
    {
        io_statement += " ROW FORMAT DELIMITED FIELDS TERMINATED BY " + TolvaTableLiteral(in_settings.m_tableFieldDelimiter) +
                        " ESCAPED BY '\\\\' LINES TERMINATED BY " + TolvaTableLiteral(in_settings.m_tableRowTerminator) +
                        " NULL DEFINED AS '\\\\N' TBLPROPERTIES ('serialization.escape.crlf'='true')";
    }

    void TolvaTable::CreateTable(const Support::kelvo_wstring& in_catalog,
                                 const std::string& in_currentCatalog,
                                 const std::string& in_schema,
                                 const std::string& in_table,
                                 const DSI::IColumns& in_columns,
                                 const TolvaSettings& in_settings,
                                 ITolvaHiveClient& in_client,
                                 Support::ILogger* in_logger,
                                 bool in_isRowFormatDelimited,
                                 const char* in_tableKind,
                                 TolvaMetadataCache* in_metadataCache)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TOLVA_TABLE_LOG_NAMESPACE, TOLVA_TABLE_LOG_CLASS);
        std::string statement;
        BuildCreateTableStatement(in_catalog, in_currentCatalog, in_schema, in_table, in_columns, in_settings, in_logger,
                                  in_isRowFormatDelimited, in_tableKind, statement);
        ExecuteStatement(in_client, statement);
        if (nullptr != in_metadataCache)
        {
            std::string catalog;
            TolvaUtils::RectifyCatalogName(in_catalog, in_currentCatalog, catalog, in_settings, in_logger);
            in_metadataCache->AddTable(catalog, in_schema, TolvaTableMetadata(in_table, Support::kelvo_wstring(), "TABLE"));
        }
    }

    void TolvaTable::BuildDropTableStatement(const Support::kelvo_wstring& in_catalog,
                                             const std::string& in_schema,
                                             const std::string& in_table,
                                             const TolvaSettings& in_settings,
                                             Support::ILogger* in_logger,
                                             std::string& out_statement)
    {
        std::string statement = "DROP TABLE IF EXISTS ";
        if (in_settings.m_isServerSupportsCatalogs && !in_catalog.IsNull() && (0 < in_catalog.GetLength()))
        {
            std::string catalog;
            TolvaUtils::RectifyCatalogName(in_catalog, std::string(), catalog, in_settings, in_logger);
            if (!catalog.empty())
            {
                statement += TolvaTableQuoted(catalog) + ".";
            }
        }
        statement += TolvaTableQuoted(in_schema) + "." + TolvaTableQuoted(in_table);
        out_statement.swap(statement);
    }

    void TolvaTable::DropTable(const Support::kelvo_wstring& in_catalog,
                               const std::string& in_schema,
                               const std::string& in_table,
                               ITolvaHiveClient& in_client,
                               const TolvaSettings& in_settings,
                               Support::ILogger* in_logger)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TOLVA_TABLE_LOG_NAMESPACE, TOLVA_TABLE_LOG_CLASS);
        std::string statement;
        BuildDropTableStatement(in_catalog, in_schema, in_table, in_settings, in_logger, statement);
        ExecuteStatement(in_client, statement);
    }

    void TolvaTable::ExecuteStatement(ITolvaHiveClient& in_client, const std::string& in_statement)
    {
        std::atomic<bool> cancelled(false);
        const std::unique_ptr<TolvaQueryExecutionContext> context =
            in_client.CreateQueryExecutionContext(in_statement, cancelled, true, nullptr, nullptr, nullptr);
        in_client.Execute(*context);
    }
}
