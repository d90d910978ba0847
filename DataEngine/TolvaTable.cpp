/*
 * Presents one server table to the SQL engine as a result set, and builds and runs the statements
 * that create and drop tables. A table is opened for its columns first, and its SELECT is sent at
 * the first move to a row. Columns come either from the metadata cache or from a kept entry that
 * the statement holds; both ways fill m_tableColumns, which is also handed to the execution
 * context. The table holds bare pointers to those columns, so their owner must outlive it.
 * Inserts, updates and deletes through the result set throw.
 */
#include "DataEngine/TolvaTable.h"

#include <atomic>
#include <memory>

#include <sql.h>
#include <sqlext.h>

#include "DriverCommon/TolvaSettings.h"
#include "DataEngine/TolvaMetadataCache.h"
#include "DSI/IColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IColumns.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveResultSetUtilities.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "Support/ErrorException.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/AsciiWidening.h"
#include "Support/KelvoLogging.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "Utils/TolvaSQLStatementTexts.h"
#include "Utils/TolvaUtils.h"

namespace Kelvo::Tolva
{
    namespace
    {
        // These texts stand in the log instead of the C++ class name, so entries written by
        // TolvaTable are found under QOTable.
        constexpr const char* TOLVA_TABLE_LOG_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* TOLVA_TABLE_LOG_CLASS = "QOTable";
        // The column factory's mark for the server type VARCHAR, as opposed to STRING.
        constexpr std::int16_t TOLVA_TABLE_VARCHAR_MARK = 1;

        // Callers append the length straight after their check and rely on this not returning.
        [[noreturn]] void ThrowTolvaTableInvalidLength(std::int64_t in_value)
        {
            throw Support::ErrorException(
                Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"InvalidVarcharColLenError"),
                {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(std::to_string(in_value)))});
        }

        /// Every name a table is opened with is copied through this one routine: the copies
        /// of a statement's tables run through one piece of code instead of one inlined copy
        /// per name. The copy is the library's general replace, which every statement's other
        /// texts run through anyway, not a copy of its own inlined here.
        [[gnu::noinline]] void TolvaTableKeepName(std::string& out_name, const std::string& in_name)
        {
            out_name.assign(in_name.data(), in_name.size());
        }

        /// As TolvaTableKeepName, for the names as given (none: a null text).
        [[gnu::noinline]] void TolvaTableKeepGivenName(Support::kelvo_wstring& out_name, const Support::kelvo_wstring* in_name)
        {
            // The null text left for a missing name is what makes WideName decode the stored name.
            out_name = (nullptr != in_name) ? *in_name : Support::kelvo_wstring();
        }

        /// Whether the name is all ASCII: one routine for the three names of a table.
        [[gnu::noinline]] bool TolvaTableIsAsciiName(const std::string& in_name)
        {
            const auto* const bytes = reinterpret_cast<const unsigned char*>(in_name.data());
            // The name passes when its leading run of ASCII bytes covers its whole size, so an
            // empty name passes too.
            return in_name.size() == Support::AsciiWidening::CountAsciiPrefix(bytes, in_name.size());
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
            // The Unicode setting decides which of the two codes is matched. With it on, a column
            // typed SQL_VARCHAR matches none of the branches and gets its bare type name.
            if ((unicode ? SQL_WVARCHAR : SQL_VARCHAR) == sqlType)
            {
                // STRING and VARCHAR columns share this SQL type, and the mark alone tells them
                // apart. STRING is written without a length; a marked column of size 20 gets
                // "(20)".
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
                // No mark is looked at here: a CHAR column of size 5 gets "(5)", and a size the
                // server would not take is raised before anything is appended.
                if (!TolvaHiveResultSetUtilities::IsValidCharLength(length))
                {
                    ThrowTolvaTableInvalidLength(length);
                }
                io_statement += "(" + std::to_string(length) + ")";
                return;
            }
            // Below level 4 the type is written with no precision or scale. From level 4 on,
            // precision 10 and scale 2 give "(10, 2)".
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

    TolvaTableContextOwner::TolvaTableContextOwner() = default;

    TolvaTableContextOwner::~TolvaTableContextOwner() = default;

    TolvaTable::TolvaTable(ITolvaHiveClient* in_client,
                           Support::ILogger* in_logger,
                           TolvaSettings* in_settings,
                           TolvaMetadataCache* in_metadataCache,
                           const std::string& in_catalog,
                           const std::string& in_currentCatalog,
                           const std::string& in_schema,
                           const std::string& in_table,
                           const std::string& in_retrievalStatement)
        : TolvaResultSetBase(in_client, in_logger, in_settings, nullptr),
          m_metadataCache(in_metadataCache)
    {
        TolvaTableKeepName(m_catalog, in_catalog);
        TolvaTableKeepName(m_currentCatalog, in_currentCatalog);
        TolvaTableKeepName(m_schema, in_schema);
        TolvaTableKeepName(m_table, in_table);
        // Left empty, the statement is written on demand by GetTableDataRetrievalStatment. A
        // derived table passes its own text here, as the system-environment table does with its
        // set command.
        if (!in_retrievalStatement.empty())
        {
            TolvaTableKeepName(m_retrievalStatement, in_retrievalStatement);
        }
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TOLVA_TABLE_LOG_NAMESPACE, TOLVA_TABLE_LOG_CLASS);
        // Schema and table are required in all cases. An empty catalog is accepted when the server
        // supports catalogs, and GetColumnsCatalog later passes it to the rectification together
        // with the current catalog.
        if (m_schema.empty() || m_table.empty() || (m_catalog.empty() && !in_settings->m_isServerSupportsCatalogs))
        {
            SETHROW_INVALID_ARG();
        }
    }

    // Reopens a table from names recorded by DescribeOpened and columns already kept. There is no
    // metadata cache on this path, so UseKeptColumns has to run here: GetSelectColumns would
    // otherwise reach for the null cache. The entry in_kept is pointed to, not copied, and must
    // outlive the table.
    TolvaTable::TolvaTable(ITolvaHiveClient* in_client,
                           Support::ILogger* in_logger,
                           TolvaSettings* in_settings,
                           const TolvaTableColumnsStore::Opened& in_opened,
                           const TolvaKeptTableColumns& in_kept)
        : TolvaResultSetBase(in_client, in_logger, in_settings, nullptr),
          m_metadataCache(nullptr)
    {
        // The names were checked when the reference was first opened.
        TolvaTableKeepName(m_catalog, in_opened.m_tableCatalog);
        TolvaTableKeepName(m_currentCatalog, in_opened.m_key.m_currentCatalog);
        TolvaTableKeepName(m_schema, in_opened.m_key.m_schema);
        TolvaTableKeepName(m_table, in_opened.m_key.m_table);
        // Takes over the result of the scan made in DescribeOpened, which spares GetNamesIfASCII
        // from scanning the three names again.
        m_isAsciiNames = in_opened.m_isAscii;
        KELVO_LOG_FUNCTION_ENTRANCE(in_logger, TOLVA_TABLE_LOG_NAMESPACE, TOLVA_TABLE_LOG_CLASS);
        UseKeptColumns(in_kept);
    }

    TolvaTable::~TolvaTable()
    {
        KELVO_LOG_TRACE(GetLogger(), TOLVA_TABLE_LOG_NAMESPACE, TOLVA_TABLE_LOG_CLASS, "%s", "~QOTable");
    }

    // The copy takes the names and the statement text but not the row position or the sent mark,
    // so it runs its own retrieval when it is first moved.
    Support::SharedPtr<SQLEngine::DSIExtResultSet> TolvaTable::Duplicate()
    {
        TolvaTable* const copy = new TolvaTable(GetClient(), GetLogger(), GetSettings(), m_metadataCache, m_catalog,
                                                m_currentCatalog, m_schema, m_table, m_retrievalStatement);
        // Ownership is taken before UseKeptColumns is called. The bare pointer is still needed,
        // because that method belongs to TolvaTable and not to the engine's result set type.
        Support::SharedPtr<SQLEngine::DSIExtResultSet> duplicate(copy);
        // The constructor that leaves the cache null also sets m_keptColumns, which is why the
        // entry can be dereferenced here without a test.
        if (nullptr == m_metadataCache)
        {
            // Served before the statement made its cache: the copy takes the kept entry the
            // statement holds, as the cache would hand it.
            copy->UseKeptColumns(*m_keptColumns);
        }
        return duplicate;
    }

    TolvaQueryExecutionContext* TolvaTable::MakeContext()
    {
        // The qualified call runs this class's own version and bypasses any override in a derived
        // class.
        const std::string& retrieval = TolvaTable::GetTableDataRetrievalStatment();
        // The context works with this table's own cancel flag and column holder, and the table
        // owns it. A second call replaces the context held before, so a pointer returned earlier
        // must not be used afterwards.
        m_tableContext =
            GetClient()->CreateQueryExecutionContext(retrieval, m_tableCancelFlag, false, nullptr, &m_tableColumns, nullptr);
        return m_tableContext.get();
    }

    // Schema and name are quoted separately and joined by a dot, so a dot inside either name stays
    // part of that name. No catalog is written.
    std::string TolvaTable::BuildRetrievalStatement(const std::string& in_schema, const std::string& in_backendName)
    {
        return "SELECT * FROM " + TolvaTableQuoted(in_schema) + "." + TolvaTableQuoted(in_backendName);
    }

    std::string TolvaTable::GetBackendTableName()
    {
        return m_table;
    }

    // The reference is to a member and lasts as long as the table. A statement given to the
    // constructor is not empty, so it is returned unchanged.
    const std::string& TolvaTable::GetTableDataRetrievalStatment()
    {
        // Written when first asked: a table the server's statement reads whole is opened for
        // its columns alone.
        if (m_retrievalStatement.empty())
        {
            m_retrievalStatement = BuildRetrievalStatement(m_schema, m_table);
        }
        return m_retrievalStatement;
    }

    Support::LocalizableString TolvaTable::GetQualifiedName() const
    {
        return Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(m_catalog + "." + m_schema + "." + m_table));
    }

    DSI::IColumns* TolvaTable::GetSelectColumns()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLogger(), TOLVA_TABLE_LOG_NAMESPACE, TOLVA_TABLE_LOG_CLASS);
        TolvaResultColumnsHolder& holder = m_tableColumns;
        // Filled by an earlier call or by UseKeptColumns. For a table opened without a metadata
        // cache this early return is required, because the lookup below uses the cache without
        // testing it.
        if (nullptr != holder.m_currentColumns)
        {
            return holder.m_currentColumns;
        }
        const std::string catalog = GetColumnsCatalog();
        // The cache also gets the address of m_keptColumns, the pointer that the name index
        // getters and GetKeptColumnsInUse depend on.
        DSI::DSIResultSetColumns& columns = m_metadataCache->GetTableColumns(catalog, m_schema, m_table, &m_keptColumns);
        // An empty column list stands for a table that is gone. The throw comes before the holder
        // is filled, so a later call asks the cache again instead of returning an empty list.
        if (0 == columns.GetColumnCount())
        {
            throw Support::ErrorException(
                Support::DIAG_BASE_TABLE_OR_VIEW_MISSING, 100, Support::kelvo_wstring(u"TolvaTableNoLongerExistError"),
                {Support::LocalizableString(Support::kelvo_wstring::CreateFromUTF8(catalog + "." + m_schema + "." + m_table))});
        }
        holder.m_callerColumns = &columns;
        holder.m_currentColumns = &columns;
        return &columns;
    }

    std::string TolvaTable::GetColumnsCatalog() const
    {
        // Asked at every table a statement opens: the fixed names are compared as they stand,
        // no string made of them.
        const auto isNamed = [](const std::string& in_name, std::string_view in_fixed) {
            return Support::EqualsNoCase(in_name.data(), in_name.size(), in_fixed.data(), in_fixed.size());
        };
        constexpr std::string_view systemEnv(TolvaMetadataCache::SYSTEM_ENV_NAME);
        // The system-environment table keeps its synthetic catalog, which the rectification could
        // replace with another. All three names must match, ignoring case: catalog SPARK with
        // schema sales still goes through the rectification.
        if (isNamed(m_catalog, "SPARK") && isNamed(m_schema, systemEnv) && isNamed(m_table, systemEnv))
        {
            return m_catalog;
        }
        // Always set by the rectification.
        std::string catalog;
        TolvaUtils::RectifyCatalogName(m_catalog, m_currentCatalog, catalog, *GetSettings(), GetLogger());
        return catalog;
    }

    // Tries to serve the columns without the metadata cache. On false the table is unchanged, and
    // GetSelectColumns can still fetch them the usual way.
    bool TolvaTable::TakeKeptColumns(TolvaBorrowedTables& io_borrowed,
                                     const TolvaTableColumnsStore& in_store,
                                     const std::string& in_currentSchema)
    {
        if (!TolvaMetadataCache::IsSharedTable(*GetSettings(), m_schema, m_table))
        {
            return false;
        }
        const std::string catalog = GetColumnsCatalog();
        const TolvaKeptTableColumns* kept = io_borrowed.Find(catalog, m_schema, m_table);
        // A full set takes no new entry but still serves the ones it holds, which is why Find
        // comes first and IsFull is asked only after a miss.
        if ((nullptr == kept) && !io_borrowed.IsFull())
        {
            // The store's key carries the current catalog and schema besides the resolved names,
            // while Find in the statement's own set needs the resolved names alone.
            kept = io_borrowed.Borrow(in_store,
                                      TolvaTableColumnsStore::KeyView{m_currentCatalog, in_currentSchema, catalog, m_schema, m_table},
                                      nullptr);
        }
        if (nullptr == kept)
        {
            return false;
        }
        UseKeptColumns(*kept);
        return true;
    }

    // The counterpart of the constructor that takes an Opened record. The catalog is recorded
    // twice: as the table was opened with it, for the reopened table's own name, and as resolved,
    // for the key.
    void TolvaTable::DescribeOpened(TolvaTableColumnsStore::Opened& io_opened, const std::string& in_currentSchema) const
    {
        io_opened.m_tableCatalog = m_catalog;
        io_opened.m_isAscii = TolvaTableIsAsciiName(m_catalog) && TolvaTableIsAsciiName(m_schema) && TolvaTableIsAsciiName(m_table);
        // The key is filled by position with five names in a row, so their order must follow the
        // declaration of Key: current catalog, current schema, resolved catalog, schema, table.
        io_opened.m_key = TolvaTableColumnsStore::Key{m_currentCatalog, in_currentSchema, GetColumnsCatalog(), m_schema, m_table};
    }

    void TolvaTable::UseKeptColumns(const TolvaKeptTableColumns& in_kept)
    {
        // Never empty: the store keeps no table without columns.
        TolvaResultColumnsHolder& holder = m_tableColumns;
        // Both pointers are replaced, whatever the holder had before, so GetSelectColumns returns
        // this list from now on. The entry keeps ownership of the columns.
        holder.m_callerColumns = in_kept.m_columns.get();
        holder.m_currentColumns = in_kept.m_columns.get();
        m_keptColumns = &in_kept;
    }

    // Gives null for a table without a kept entry, so callers need another way to find a column by
    // name.
    const SQLEngine::AEColumnNameIndex* TolvaTable::GetColumnNameIndex() const
    {
        return (nullptr != m_keptColumns) ? &m_keptColumns->GetColumnNameIndex() : nullptr;
    }

    // Passes on the entry's pointer as it stands, so null can also come back when there is a kept
    // entry. GetColumnNameIndex takes the address of a reference and has no such case.
    const SQLEngine::AEColumnNameIndex* TolvaTable::GetMadeColumnNameIndex() const
    {
        return (nullptr != m_keptColumns) ? m_keptColumns->FindColumnNameIndex() : nullptr;
    }

    const TolvaKeptTableColumns* TolvaTable::GetKeptColumnsInUse() const
    {
        // Compares addresses, not contents. A kept entry does not count while the holder is still
        // empty or points at another list.
        const bool isInUse = (nullptr != m_keptColumns) && (m_tableColumns.m_currentColumns == m_keptColumns->m_columns.get());
        return isInUse ? m_keptColumns : nullptr;
    }

    void TolvaTable::AppendRow()
    {
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"InsertNotSupportedError"),
                                      {GetQualifiedName()});
    }

    void TolvaTable::DeleteRow()
    {
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100, Support::kelvo_wstring(u"DeleteNotSupportedError"),
                                      {GetQualifiedName()});
    }

    bool TolvaTable::WriteData(std::uint16_t, Support::SqlData*, std::uint32_t, bool)
    {
        // Needs no return value, because the call always throws.
        ThrowWriteBackNotSupported();
    }

    void TolvaTable::OnStartRowUpdate()
    {
        ThrowWriteBackNotSupported();
    }

    void TolvaTable::ThrowWriteBackNotSupported() const
    {
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, 100,
                                      Support::kelvo_wstring(u"WriteBackNotSupportedError"), {GetQualifiedName()});
    }

    // WideName may rewrite m_givenCatalog, so asking for a name can change the table's kept text
    // although the name itself stays the same. The schema and table getters work the same way.
    void TolvaTable::GetCatalogName(Support::kelvo_wstring& out_catalogName)
    {
        out_catalogName = WideName(m_givenCatalog, m_catalog);
    }

    void TolvaTable::GetSchemaName(Support::kelvo_wstring& out_schemaName)
    {
        out_schemaName = WideName(m_givenSchema, m_schema);
    }

    void TolvaTable::GetTableName(Support::kelvo_wstring& out_tableName)
    {
        out_tableName = WideName(m_givenTable, m_table);
    }

    const Support::kelvo_wstring& TolvaTable::WideName(Support::kelvo_wstring& io_kept, const std::string& in_name)
    {
        // The kept text serves when it is the name all in ASCII, whose UTF-8 decodes back to
        // the same units; anything else is decoded from the stored name, and kept for the next
        // request when it is.
        bool isSame = !io_kept.IsNull() && (static_cast<std::size_t>(io_kept.GetLength()) == in_name.size());
        if (isSame)
        {
            const char16_t* const units = io_kept.GetConstBuffer();
            for (std::size_t index = 0; isSame && (index < in_name.size()); ++index)
            {
                // The comparison is exact as to case: a kept "Sales" against a stored "sales"
                // fails at the first unit, and the stored spelling replaces it.
                isSame = (units[index] < 0x80) && (units[index] == static_cast<unsigned char>(in_name[index]));
            }
        }
        if (!isSame)
        {
            io_kept = Support::kelvo_wstring::CreateFromUTF8(in_name);
        }
        return io_kept;
    }

    // The given texts are hints. One that is missing or spelled differently costs a decoding in
    // WideName but does not change the name reported.
    void TolvaTable::KeepGivenNames(const Support::kelvo_wstring* in_catalog,
                                    const Support::kelvo_wstring* in_schema,
                                    const Support::kelvo_wstring* in_table)
    {
        // Compared with the stored names only when a name is asked for.
        TolvaTableKeepGivenName(m_givenCatalog, in_catalog);
        TolvaTableKeepGivenName(m_givenSchema, in_schema);
        TolvaTableKeepGivenName(m_givenTable, in_table);
    }

    bool TolvaTable::GetNamesIfASCII(const std::string*& out_catalog,
                                     const std::string*& out_schema,
                                     const std::string*& out_table) const
    {
        // The flag is set only for a table reopened from a record; others are scanned at each
        // call, since this const method does not keep the result. On false the three outputs are
        // left untouched, and on true they point into this table's own strings.
        if (!m_isAsciiNames &&
            (!TolvaTableIsAsciiName(m_catalog) || !TolvaTableIsAsciiName(m_schema) || !TolvaTableIsAsciiName(m_table)))
        {
            return false;
        }
        out_catalog = &m_catalog;
        out_schema = &m_schema;
        out_table = &m_table;
        return true;
    }

    void TolvaTable::ExecuteRetrieval()
    {
        // The sent mark is tested first, so later moves do not ask for the context at all. The
        // second test covers a context that was already executed without this method.
        if (m_isRetrievalSent || GetContext()->m_isExecuted)
        {
            return;
        }
        // Set before Execute, so an attempt that throws still counts as sent and a later move does
        // not repeat the statement.
        m_isRetrievalSent = true;
        GetClient()->Execute(*GetContext());
    }

    bool TolvaTable::MoveToNextRow()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetLogger(), TOLVA_TABLE_LOG_NAMESPACE, TOLVA_TABLE_LOG_CLASS);
        // Sends the statement on the first move and returns at once on later ones.
        ExecuteRetrieval();
        return TolvaResultSetBase::MoveToNextRow();
    }

    // Writes, for example, CREATE TABLE, the quoted name, then "(id INT, price DECIMAL(10, 2) NOT
    // NULL)", with the column names quoted. Nothing is sent from here; CreateTable does that.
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
        // A null or empty kind gives "CREATE TABLE", while "TEMPORARY" gives "CREATE TEMPORARY
        // TABLE".
        if ((nullptr != in_tableKind) && ('\0' != in_tableKind[0]))
        {
            statement += std::string(in_tableKind) + " ";
        }
        statement += "TABLE ";
        std::string catalog;
        TolvaUtils::RectifyCatalogName(in_catalog, in_currentCatalog, catalog, in_settings, in_logger);
        // The catalog is resolved in either case but written only for a server that supports
        // catalogs; others get a name of two parts.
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
            // Follows the type name directly, since the length is written in brackets behind it.
            // It throws on a length the server does not take, which abandons the whole statement.
            AppendTolvaTableTypeLength(type, in_settings, statement);
            // Nullable columns and those of unknown nullability are both written without a
            // constraint.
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
        // The text is built in a local and handed over at the end, so out_statement keeps its old
        // value when a step above throws.
        out_statement.swap(statement);
    }

    // Backslashes pass two layers of escaping. The C++ text '\\\\N' reaches the server as '\\N',
    // which its string literal reads as \N, the mark for a null value. The escape character comes
    // out as a single backslash in the same way. The table property has line breaks inside values
    // escaped, so they are not read as the end of a row.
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
        // Reached only when the statement did not throw, so a failed CREATE leaves no entry in the
        // cache. A null cache skips the step.
        if (nullptr != in_metadataCache)
        {
            std::string catalog;
            // Resolved again with the same arguments as in BuildCreateTableStatement, which does
            // not return the catalog, so that the cache entry and the statement agree on it.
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
        // The application's catalog is resolved first (the synthetic one may stand for the
        // current catalog); an unknown current catalog writes none.
        std::string catalog;
        // For a server without catalogs, or a null or empty catalog, the local stays empty. It is
        // then passed on as a null pointer, which stands for no catalog.
        if (in_settings.m_isServerSupportsCatalogs && !in_catalog.IsNull() && (0 < in_catalog.GetLength()))
        {
            TolvaUtils::RectifyCatalogName(in_catalog, std::string(), catalog, in_settings, in_logger);
        }
        std::string statement =
            GenerateDropTableIfExists(catalog.empty() ? nullptr : &catalog, in_schema, in_table, in_settings);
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
        // Runs before anything is sent, so an error while resolving the catalog leaves the
        // server's table as it was.
        BuildDropTableStatement(in_catalog, in_schema, in_table, in_settings, in_logger, statement);
        ExecuteStatement(in_client, statement);
    }

    void TolvaTable::ExecuteStatement(ITolvaHiveClient& in_client, const std::string& in_statement)
    {
        // The flag is declared before the context that is given a reference to it, so it is
        // destroyed after it. It belongs to this call alone, and nothing here sets it, so a
        // table's own cancel flag has no effect on this statement.
        std::atomic<bool> cancelled(false);
        const std::unique_ptr<TolvaQueryExecutionContext> context =
            in_client.CreateQueryExecutionContext(in_statement, cancelled, true, nullptr, nullptr, nullptr);
        // The context goes away when this returns, and no result is passed back; a failure reaches
        // the caller as the exception Execute raises.
        in_client.Execute(*context);
    }
}
