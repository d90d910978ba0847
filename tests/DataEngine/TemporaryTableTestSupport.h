/*
 * Lets temporary-table tests run against a service client that keeps statements in memory instead
 * of sending them to a server. A TemporaryTableClientScope makes the client factory hand out
 * recording clients and resets their record; the test then sets failures, table names or column
 * counts, runs the code and reads Statements(). That state is static, so clients share it and a
 * test needs no pointer to the one the driver created. The settings and column builders supply the
 * matching connection and table descriptions.
 */
#pragma once

// Fixtures of the temporary-table tests: settings of a connection with temporary tables, a
// service client that records the statements it runs, and column lists.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

#include "DriverCommon/TolvaSettings.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "HiveClient/ITolvaHiveClient.h"
#include "HiveClient/TolvaHiveClientFactory.h"
#include "HiveClient/TolvaQueryExecutionContext.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace KelvoTest
{
    /// The connection id of the settings below (32 lower-case hexadecimal digits).
    inline const std::string& TemporaryTableOwnId()
    {
        // A function-local static in an inline function is one object for the whole program, so
        // the returned reference stays valid and is the same in each test file.
        static const std::string id = "0123456789abcdef0123456789abcdef";
        return id;
    }

    /// Another connection's id of the same length.
    inline const std::string& TemporaryTableOtherId()
    {
        static const std::string id = "fedcba9876543210fedcba9876543210";
        return id;
    }

    /// Default settings over process-wide locks that are never destroyed.
    inline std::unique_ptr<Kelvo::Tolva::TolvaSettings> TemporaryTableBaseSettings()
    {
        // The settings receive raw pointers to these three locks. Leaving the array allocated
        // means settings destroyed late, during static destruction, still point at live locks. All
        // settings built here share the same three.
        static Kelvo::Support::CriticalSection* const locks = new Kelvo::Support::CriticalSection[3];
        return std::make_unique<Kelvo::Tolva::TolvaSettings>(&locks[0], &locks[1], &locks[2]);
    }

    /// Settings of a connection with temporary tables over the directory, on a server of
    /// the given version (0.13: ordinary backend tables; 0.14: TEMPORARY ones).
    inline std::unique_ptr<Kelvo::Tolva::TolvaSettings> TemporaryTableSettings(const std::string& in_directory,
                                                                               std::uint16_t in_minorVersion)
    {
        auto settings = TemporaryTableBaseSettings();
        settings->m_isEnableTempTable = true;
        settings->m_hiveMajorVersion = 0;
        // With 14 the three fields read 0, 14 and 4; only the minor number varies between tests.
        settings->m_hiveMinorVersion = in_minorVersion;
        settings->m_hiveVersionLevel = 4;
        settings->m_tempTableNameSuffix = TemporaryTableOwnId();
        // The length is stored apart from the suffix, so both must come from the same id; here it
        // is 32.
        settings->m_tempTableNameSuffixLength = static_cast<std::uint32_t>(TemporaryTableOwnId().size());
        settings->m_hdfsTempTableDir = in_directory;
        // The encoded directory is a plain copy, which suits a directory that encoding would leave
        // unchanged.
        settings->m_hdfsTempTableDirEncoded = in_directory;
        // For the directory "/tmp/d" this gives
        // "/tmp/d/kelvotemp_0123456789abcdef0123456789abcdef_timestamp".
        settings->m_tempTablePath = in_directory + "/kelvotemp_" + TemporaryTableOwnId() + "_timestamp";
        settings->m_initialSchema = "default";
        return settings;
    }

    /// One column of a table to create.
    struct TemporaryTableColumn
    {
        // Callers may fill this struct by position, as GetTableSchema below does, so a new field
        // belongs at the end and the order must not change.
        std::u16string m_name;
        std::int16_t m_sqlType;
        // Used for the four character types only; other types ignore it.
        std::int64_t m_columnSize = 0;
        // Precision and scale take effect for SQL_DECIMAL only.
        std::int16_t m_precision = 0;
        std::int16_t m_scale = 0;
        /// 1: the server type VARCHAR (not STRING).
        std::int16_t m_customFlag = 0;
        std::int32_t m_nullable = SQL_NULLABLE;
        std::u16string m_typeName;
    };

    // Builds a column in two halves, type and metadata, and hands ownership of both to the result.
    // Size, precision and scale are copied only where the SQL type has a use for them; for an
    // SQL_INTEGER column the values in the struct are dropped.
    inline std::unique_ptr<Kelvo::DSI::DSIResultSetColumn> TemporaryTableColumnObject(const TemporaryTableColumn& in_column)
    {
        const TemporaryTableColumn& c = in_column;
        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> type =
            Kelvo::Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(c.m_sqlType);
        type->SetTypeName(Kelvo::Support::kelvo_wstring(c.m_typeName.c_str()));
        type->SetCustomTypeFlag(c.m_customFlag);
        if ((SQL_CHAR == c.m_sqlType) || (SQL_VARCHAR == c.m_sqlType) || (SQL_WCHAR == c.m_sqlType) ||
            (SQL_WVARCHAR == c.m_sqlType))
        {
            type->SetLength(c.m_columnSize);
        }
        if (SQL_DECIMAL == c.m_sqlType)
        {
            type->SetPrecision(c.m_precision);
            type->SetScale(c.m_scale);
        }
        auto metadata = std::make_unique<Kelvo::DSI::DSIColumnMetadata>();
        metadata->m_name = Kelvo::Support::kelvo_wstring(c.m_name.c_str());
        // The label repeats the name, so a lookup by either finds the same text.
        metadata->m_label = metadata->m_name;
        metadata->m_nullable = c.m_nullable;
        return std::make_unique<Kelvo::DSI::DSIResultSetColumn>(std::move(type), std::move(metadata));
    }

    // Columns keep the order of the vector; an empty vector gives an empty column list.
    inline std::unique_ptr<Kelvo::DSI::DSIResultSetColumns> TemporaryTableColumns(
        const std::vector<TemporaryTableColumn>& in_columns)
    {
        auto columns = std::make_unique<Kelvo::DSI::DSIResultSetColumns>();
        for (const TemporaryTableColumn& c : in_columns)
        {
            columns->AddColumn(TemporaryTableColumnObject(c));
        }
        return columns;
    }

    /// An execution context that only holds its text.
    class TemporaryTableTextContext : public Kelvo::Tolva::TolvaQueryExecutionContext
    {
    public:
        // The text is copied, so the caller's string may go away while the context lives. The
        // cancel flag goes to the base class by reference.
        TemporaryTableTextContext(const std::string& in_text, std::atomic<bool>& in_cancel)
            : TolvaQueryExecutionContext(in_cancel, true, nullptr, nullptr, nullptr), m_text(in_text)
        {
        }

        const std::string& GetStatementText() const override
        {
            return m_text;
        }

        void SetStatementText(const std::string& in_text) override
        {
            m_text = in_text;
        }

    private:
        std::string m_text;
    };

    /// Records every statement run through it (process-wide, in order); a statement
    /// beginning with the failing prefix fails as the server would.
    class TemporaryTableRecordingClient : public Kelvo::Tolva::ITolvaHiveClient
    {
    public:
        // Returns a copy made under the lock, so a test can walk the list while another thread is
        // still running statements.
        static std::vector<std::string> Statements()
        {
            std::lock_guard<std::mutex> lock(Mutex());
            return StatementList();
        }

        // Puts the shared state back to its defaults, since it would otherwise leak from one test
        // into the next. The lock protects the statement list; the other settings are handed out
        // as plain references, so call this and change them while no statement or fetch is
        // running.
        static void Clear()
        {
            std::lock_guard<std::mutex> lock(Mutex());
            StatementList().clear();
            FailingPrefix().clear();
            TableNames().clear();
            TableColumnCounts().clear();
            FailureState() = Kelvo::Support::DIAG_GENERAL_ERROR;
            SysEnvRows().clear();
            FetchFails() = false;
            FetchCalls() = 0;
        }

        /// The state of the failure of a statement with the failing prefix: a general error
        /// is the server refusing it.
        static Kelvo::Support::DiagState& FailureState()
        {
            static Kelvo::Support::DiagState s_state = Kelvo::Support::DIAG_GENERAL_ERROR;
            return s_state;
        }

        /// The driver's own rows of the system-environment table, as "key=value".
        static std::vector<std::string>& SysEnvRows()
        {
            static std::vector<std::string> s_rows;
            return s_rows;
        }

        /// Fetches fail as the server would; otherwise they find no rows.
        static bool& FetchFails()
        {
            static bool s_fails = false;
            return s_fails;
        }

        // Counts fetches, failed ones included. It is atomic because fetches may come from a
        // thread other than the test's.
        static std::atomic<int>& FetchCalls()
        {
            static std::atomic<int> s_calls{0};
            return s_calls;
        }

        bool IsRowParsingRequired() override
        {
            return false;
        }

        bool IsNullCellInfosRequired() override
        {
            return false;
        }

        // The count goes up before the failure check, so a throwing fetch is still seen. Without a
        // failure it returns false at once and leaves the buffer untouched, which the caller sees
        // as the end of the rows.
        bool FetchNext(Kelvo::Tolva::TolvaRowSetBuffer&, Kelvo::Tolva::TolvaQueryExecutionContext&) override
        {
            ++FetchCalls();
            if (FetchFails())
            {
                throw Kelvo::Support::ErrorException(Kelvo::Support::DIAG_GENERAL_ERROR, 100,
                                                     Kelvo::Support::kelvo_wstring(u"TolvaServerOperationError"),
                                                     {Kelvo::Support::LocalizableString(Kelvo::Support::kelvo_wstring(u"FetchResults")),
                                                      Kelvo::Support::LocalizableString(Kelvo::Support::kelvo_wstring(u"gone"))});
            }
            return false;
        }

        // Turns a failure noted in the buffer into an exception; a buffer without one passes
        // through silently.
        void ThrowOnFetchFailure(Kelvo::Tolva::TolvaRowSetBuffer& io_buffer) override
        {
            if (io_buffer.HasFetchFailure())
            {
                throw Kelvo::Support::ErrorException(Kelvo::Support::DIAG_GENERAL_ERROR, 100,
                                                     Kelvo::Support::kelvo_wstring(u"TolvaGenericRSFetchError"));
            }
        }

        void ThrowOnFetchFailure(Kelvo::Tolva::TolvaRowSetBuffer& io_buffer, Kelvo::Tolva::TolvaQueryExecutionContext&) override
        {
            // The context plays no part, so both overloads behave alike.
            ThrowOnFetchFailure(io_buffer);
        }

        // Keeps the row as text and leaves the buffer alone: key "a" with value "b" is stored as
        // "a=b".
        void AddSysEnvTableRowTorBuffer(const std::string& in_key,
                                        const std::string& in_value,
                                        Kelvo::Tolva::TolvaRowSetBuffer&) override
        {
            SysEnvRows().push_back(in_key + "=" + in_value);
        }

        void PrepareSysEnvResultBufferForDataRetrieval(Kelvo::Tolva::TolvaRowSetBuffer&,
                                                       Kelvo::Tolva::TolvaQueryExecutionContext&) override
        {
        }

        void ParseCurrentRow(Kelvo::Tolva::TolvaRowSetBuffer&, std::int64_t) override
        {
        }

        /// The INT columns GetTableSchema gives each table (none for a table not listed).
        static std::map<std::string, int>& TableColumnCounts()
        {
            static std::map<std::string, int> s_counts;
            return s_counts;
        }

        // While this is empty, no statement fails.
        static std::string& FailingPrefix()
        {
            static std::string s_prefix;
            return s_prefix;
        }

        /// What GetTableNames lists.
        static std::vector<std::string>& TableNames()
        {
            static std::vector<std::string> s_names;
            return s_names;
        }

        std::unique_ptr<Kelvo::Tolva::TolvaQueryExecutionContext> CreateQueryExecutionContext(
            const std::string& in_statementText,
            std::atomic<bool>& in_cancelFlag,
            bool,
            Kelvo::DSI::IStatement*,
            Kelvo::Tolva::TolvaResultColumnsHolder*,
            const std::string*) override
        {
            // Only the text and the cancel flag are carried over; the other arguments have no
            // effect on the recorded statements.
            return std::make_unique<TemporaryTableTextContext>(in_statementText, in_cancelFlag);
        }

        // Records first and fails afterwards, so a refused statement still appears in Statements()
        // and a test can check that it was attempted.
        void Execute(Kelvo::Tolva::TolvaQueryExecutionContext& io_context) override
        {
            const std::string text = io_context.GetStatementText();
            {
                // The inner block ends the lock before the failure check, so the exception is
                // built and thrown without holding it.
                std::lock_guard<std::mutex> lock(Mutex());
                StatementList().push_back(text);
            }
            // The search is limited to position 0, making it a starts-with test: "DROP" matches
            // "DROP TABLE t" but not "-- DROP". An empty prefix would match any text, hence the
            // check before it.
            if (!FailingPrefix().empty() && (0 == text.rfind(FailingPrefix(), 0)))
            {
                throw Kelvo::Support::ErrorException(
                    FailureState(), 100, Kelvo::Support::kelvo_wstring(u"TolvaServerOperationError"),
                    {Kelvo::Support::LocalizableString(Kelvo::Support::kelvo_wstring(u"ExecuteStatement")),
                     Kelvo::Support::LocalizableString(Kelvo::Support::kelvo_wstring(u"path does not exist"))});
            }
        }

        void GetTableNames(std::vector<Kelvo::Tolva::TolvaTableMetadata>& out_tables,
                           std::vector<Kelvo::Tolva::TolvaTableMetadata>&,
                           std::vector<Kelvo::Tolva::TolvaTableMetadata>&,
                           const std::string&,
                           const std::string&,
                           const std::string&) override
        {
            // Names are appended to the first list as type "TABLE"; the other two lists stay as
            // they were and the filter arguments are ignored.
            for (const std::string& name : TableNames())
            {
                out_tables.emplace_back(name, Kelvo::Support::kelvo_wstring(), "TABLE");
            }
        }

        void GetTableSchema(Kelvo::DSI::DSIResultSetColumns& out_columns,
                            const Kelvo::Support::kelvo_wstring&,
                            const std::string&,
                            const Kelvo::Support::kelvo_wstring&,
                            const Kelvo::Support::kelvo_wstring& in_table,
                            Kelvo::Tolva::TolvaColumnRemarksMap*) override
        {
            const auto found = TableColumnCounts().find(in_table.GetAsUTF8());
            // The end test stands before the use of found->second, so an unlisted table adds no
            // columns. A count of 3 gives c0, c1 and c2; the suffix is a single character, so
            // counts up to 10 keep it a digit.
            for (int i = 0; (found != TableColumnCounts().end()) && (i < found->second); ++i)
            {
                out_columns.AddColumn(
                    TemporaryTableColumnObject({u"c" + std::u16string(1, u'0' + i), SQL_INTEGER, 0, 0, 0, 0, SQL_NULLABLE, u"INT"}));
            }
        }

        // Records the text without looking at the failing prefix, so failures can be provoked only
        // through Execute.
        void ExecuteStatement(const std::string& in_statement, void*) override
        {
            std::lock_guard<std::mutex> lock(Mutex());
            StatementList().push_back(in_statement);
        }

        std::string GetServerName() override
        {
            // Name and version are fixed and do not follow the version numbers in the settings
            // above.
            return "Spark SQL";
        }

        std::string GetServerVersion() override
        {
            return "3.5.0";
        }

        void SendCommit() override
        {
        }

        void TestConnection() override
        {
        }

        // Matches the factory's creator signature. A new client holds no data of its own, so the
        // record carries on across clients.
        static std::unique_ptr<Kelvo::Tolva::ITolvaHiveClient> Create(Kelvo::Tolva::TolvaHiveClientFactory&,
                                                                     Kelvo::Support::IWarningListener*)
        {
            return std::make_unique<TemporaryTableRecordingClient>();
        }

    private:
        static std::mutex& Mutex()
        {
            static std::mutex s_mutex;
            return s_mutex;
        }

        // Callers must hold Mutex() for as long as they use the returned reference.
        static std::vector<std::string>& StatementList()
        {
            static std::vector<std::string> s_statements;
            return s_statements;
        }
    };

    /// Installs the recording client as every factory's client for the scope.
    class TemporaryTableClientScope
    {
    public:
        // The previous creator is saved as the new one goes in. Clearing happens here and not at
        // the end, so the record can still be read after the scope closes; a nested scope wipes
        // the outer one's record.
        TemporaryTableClientScope()
            : m_previous(Kelvo::Tolva::TolvaHiveClientFactory::SetClientCreator(&TemporaryTableRecordingClient::Create))
        {
            TemporaryTableRecordingClient::Clear();
        }

        ~TemporaryTableClientScope()
        {
            // Restoring the saved creator lets nested scopes unwind in reverse order, even when a
            // test leaves by an exception.
            Kelvo::Tolva::TolvaHiveClientFactory::SetClientCreator(m_previous);
        }

    private:
        Kelvo::Tolva::TolvaHiveClientFactory::ClientCreator m_previous;
    };

    /// The message key of a driver error as UTF-8.
    inline std::string TemporaryTableErrorKey(const Kelvo::Support::ErrorException& in_exception)
    {
        return in_exception.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
    }
}
