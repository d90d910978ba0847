#pragma once

// Fixtures of the state-machine tests: a scripted query manager, executor and result
// standing in for the execution layer, a data engine that records what the catalog road
// asks of it, and a statement fixture that installs them and drives a statement into any
// of the ten states.

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "DSI/ConnectionTestSupport.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/IConnection.h"
#include "DSI/IDataEngine.h"
#include "DSI/IQueryExecutor.h"
#include "DSI/IResult.h"
#include "ODBC/Statement/QueryManager.h"
#include "ODBC/Statement/StatementState1.h"
#include "ODBC/Statement/StatementState10.h"
#include "ODBC/Statement/StatementState2.h"
#include "ODBC/Statement/StatementState3.h"
#include "ODBC/Statement/StatementState4.h"
#include "ODBC/Statement/StatementState5.h"
#include "ODBC/Statement/StatementState6.h"
#include "ODBC/Statement/StatementState7.h"
#include "ODBC/Statement/StatementState8.h"
#include "ODBC/Statement/StatementState9.h"
#include "ODBC/Statement/StatementTestSupport.h"
#include "Support/ErrorException.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace KelvoTest
{
    /// What the stand-in execution layer does, shared by the managers a test makes.
    struct QueryScript
    {
        /// The prepared statement describes result columns.
        bool m_describesColumns = false;
        /// The results of each execution, in order (none: the execution has no result).
        std::vector<Kelvo::DSI::ResultType> m_results{Kelvo::DSI::ROW_COUNT};
        // Returned by an execution that needs no data. SQL_ERROR also keeps the results above from
        // being made; any other code makes them.
        SQLRETURN m_executeResult = SQL_SUCCESS;
        /// Data-at-execution parameters (their tokens); an execution then needs data.
        std::vector<SQLPOINTER> m_needDataTokens;
        // Ends an execution that had asked for data, in place of m_executeResult and with the same
        // effect of SQL_ERROR on the results.
        SQLRETURN m_completeResult = SQL_SUCCESS;
        // Makes the factory throw a syntax error, but only after it has recorded the kind and the
        // text, so a failed preparation still shows in the lists below.
        bool m_prepareFails = false;
        // Answered by result sets too, since a scripted result of either kind says it has a row
        // count.
        std::uint64_t m_rowCount = 1;
        /// Rows of every result set and the number of the first.
        std::uint64_t m_rows = 2;
        // With 5 here and two rows, the fetches land on rows 5 and 6 and the third one finds no
        // data.
        std::uint64_t m_firstRow = 1;
        /// The columns of every result set and of the prepared statement.
        Kelvo::DSI::IColumns* m_columns = nullptr;

        // What happened.
        std::vector<Kelvo::ODBC::QueryKind> m_kinds;
        // Pushed in step with m_kinds, so one index in both lists describes one request to the
        // factory.
        std::vector<std::string> m_texts;
        /// The same texts as the factory was given them, kept as a query manager would.
        std::vector<Kelvo::Support::kelvo_wstring> m_keptTexts;
        // One entry for each cancel that reaches an executor, holding the running flag it came
        // with. The manager of a catalog result has no executor and leaves nothing here.
        std::vector<bool> m_cancels;
        std::vector<std::string> m_pieces;
        // Noted before the orientation is checked, so a refused fetch is listed as well.
        std::vector<SQLULEN> m_rowsetSizes;
        // Counts executions begun, including those that ask for data or fail; completing one later
        // does not add to it.
        int m_executions = 0;
        // Counts OnClose calls on managers of both kinds; CloseCursor does not touch it.
        int m_closes = 0;
        int m_catalogManagers = 0;
        /// What the data engine answers when asked whether its direct preparation of a text
        /// may run again, and the texts it was asked of.
        bool m_isDirectReusable = false;
        std::vector<std::string> m_reuseAsked;
    };

    /// A result of the script: a row count or a result set over the script's columns.
    class ScriptedResult : public Kelvo::DSI::IResult
    {
    public:
        // Keeps a reference, so the script must outlive the result, and a row count changed after
        // the execution is the one a later GetRowCount answers.
        ScriptedResult(QueryScript& in_script, Kelvo::DSI::ResultType in_type) : m_script(in_script), m_type(in_type)
        {
        }

        // No rows come from here: the query manager counts them itself in FetchScroll, so bulk
        // fetching, moving and marking cells do nothing in this class.
        std::uint64_t BulkFetch(const Kelvo::DSI::BulkFetchRequest&) override
        {
            return 0;
        }

        void CloseCursor() override
        {
        }

        void SetDataNeeded(std::uint16_t, bool) override
        {
        }

        bool GetDataNeeded(std::uint16_t) override
        {
            return false;
        }

        void MarkCell(const void*) override
        {
        }

        Kelvo::DSI::ResultType GetResultType() override
        {
            return m_type;
        }

        bool HasRowCount() override
        {
            return true;
        }

        std::int64_t GetRowCount() override
        {
            return static_cast<std::int64_t>(m_script.m_rowCount);
        }

        Kelvo::DSI::IColumns* GetSelectColumns() override
        {
            // A row count has no columns and answers null. The column set is only lent; it belongs
            // to the fixture.
            return (Kelvo::DSI::RESULT_SET == m_type) ? m_script.m_columns : nullptr;
        }

        bool IsBulkFetchSupported(const Kelvo::DSI::BulkFetchRequest&) override
        {
            return false;
        }

        void SetCursorType(std::uint32_t) override
        {
        }

        void SetFetchRowsetSize(std::uint64_t) override
        {
        }

        bool Move(std::int32_t, std::int64_t) override
        {
            return false;
        }

    private:
        QueryScript& m_script;
        Kelvo::DSI::ResultType m_type;
    };

    /// The executor of a scripted text: its results, its data-at-execution parameters.
    class ScriptedExecutor : public Kelvo::ODBC::QueryExecutor
    {
    public:
        explicit ScriptedExecutor(QueryScript& in_script) : m_script(in_script)
        {
        }

        // Needed before a text runs again: Finish appends to m_results, so without this the new
        // results would queue behind the old ones and m_current would still count from the earlier
        // run. It destroys the results, so pointers taken from GetCurrentResult end here.
        void ResetExecution() override
        {
            m_results.clear();
            m_current = 0;
            m_pending.clear();
        }

        SQLRETURN Execute() override
        {
            ++m_script.m_executions;
            if (!m_script.m_needDataTokens.empty())
            {
                // A copy, because GetNextNeedDataPtr uses its list up while the script's list must
                // serve the next execution too. No result is made yet; that waits for
                // CompleteExecution.
                m_pending.assign(m_script.m_needDataTokens.begin(), m_script.m_needDataTokens.end());
                return SQL_NEED_DATA;
            }
            return Finish(m_script.m_executeResult);
        }

        // Hands out the tokens in script order, one a call. With two tokens the third call answers
        // false and leaves out_token as it was.
        bool GetNextNeedDataPtr(SQLPOINTER& out_token) override
        {
            if (m_pending.empty())
            {
                return false;
            }
            out_token = m_pending.front();
            m_pending.pop_front();
            return true;
        }

        void PutData(SQLPOINTER in_data, SQLLEN in_length) override
        {
            // A null value is the scripted failure of this method. It has to be caught before the
            // cast below, which would turn -1 into a huge size; what gets past here is taken as a
            // count of bytes.
            if (SQL_NULL_DATA == in_length)
            {
                throw Kelvo::Support::ErrorException(
                    Kelvo::Support::DIAG_INVALID_NULL_PTR, Kelvo::Support::ODBC_ERROR, Kelvo::Support::kelvo_wstring(u"GenErr1"));
            }
            m_script.m_pieces.emplace_back(static_cast<const char*>(in_data), static_cast<std::size_t>(in_length));
        }

        // Makes the results that Execute held back when it asked for data. It does not look at the
        // pending tokens, so calling it only after the last one is up to the caller.
        SQLRETURN CompleteExecution() override
        {
            return Finish(m_script.m_completeResult);
        }

        // Only notes the request: results and pending tokens stay as they are.
        void CancelExecute(bool in_running) override
        {
            m_script.m_cancels.push_back(in_running);
        }

        Kelvo::DSI::IResult* GetCurrentResult()
        {
            // Null before an execution, past the last result, and when the script lists no results
            // at all.
            return (m_current < m_results.size()) ? m_results[m_current].get() : nullptr;
        }

        bool MoveToNextResult()
        {
            // The index stops one past the end, so calls after the last result keep answering
            // false. With two results it goes 0, 1, 2 and the calls answer true, then false.
            if (m_current < m_results.size())
            {
                ++m_current;
            }
            return nullptr != GetCurrentResult();
        }

    private:
        // Common ending of an execution that ran straight through and of one that waited for data.
        // Each script entry becomes one result unless the code is SQL_ERROR, so
        // SQL_SUCCESS_WITH_INFO or SQL_NO_DATA leaves results too.
        SQLRETURN Finish(SQLRETURN in_result)
        {
            if (SQL_ERROR != in_result)
            {
                for (const Kelvo::DSI::ResultType type : m_script.m_results)
                {
                    m_results.push_back(std::make_unique<ScriptedResult>(m_script, type));
                }
            }
            return in_result;
        }

        QueryScript& m_script;
        std::vector<std::unique_ptr<ScriptedResult>> m_results;
        std::size_t m_current = 0;
        std::deque<SQLPOINTER> m_pending;
    };

    /// The query manager of a text (with an executor) or of a catalog result (without).
    class ScriptedQueryManager : public Kelvo::ODBC::QueryManager
    {
    public:
        ScriptedQueryManager(QueryScript& in_script, Kelvo::ODBC::Statement& in_statement)
            : m_script(in_script), m_statement(in_statement), m_executor(std::make_unique<ScriptedExecutor>(in_script))
        {
            // Publishes the columns as soon as the text is prepared, before anything runs. Called
            // from a constructor, GetPrepareMetadata resolves to this class's own version, and it
            // needs m_script, which is initialized by then. Without described columns a null is
            // passed on.
            m_statement.GetImplicitIRD().SetResultMetadata(GetPrepareMetadata());
        }

        // Makes no executor, and the methods below tell a catalog result from a text by that null.
        // The row descriptor is left alone here.
        ScriptedQueryManager(QueryScript& in_script, Kelvo::ODBC::Statement& in_statement, std::unique_ptr<Kelvo::DSI::IResult> in_result)
            : m_script(in_script), m_statement(in_statement), m_catalogResult(std::move(in_result))
        {
        }

        Kelvo::ODBC::QueryExecutor* GetQueryExecutor() override
        {
            return m_executor.get();
        }

        void OnClose() override
        {
            ++m_script.m_closes;
        }

        Kelvo::DSI::IResult* GetCurrentResult() override
        {
            return m_executor ? m_executor->GetCurrentResult() : m_catalogResult.get();
        }

        bool MoveToNextResult() override
        {
            // Comes first, even when no result follows, so that the old columns and position do
            // not carry over and the next fetch starts again at the first row. A catalog manager
            // has a single result and answers false.
            CloseCursor();
            return m_executor && m_executor->MoveToNextResult();
        }

        std::uint16_t GetNumParams() override
        {
            // The tokens double as the parameter count: question marks in the text are not looked
            // at, so without tokens the answer is 0.
            return static_cast<std::uint16_t>(m_script.m_needDataTokens.size());
        }

        Kelvo::DSI::IColumns* GetPrepareMetadata() override
        {
            // Null says that the prepared text returns no columns, which is how Reach tells state
            // 2 from state 3.
            return m_script.m_describesColumns ? m_script.m_columns : nullptr;
        }

        void CancelExecute(bool in_running) override
        {
            if (m_executor)
            {
                m_executor->CancelExecute(in_running);
            }
        }

        void InitializeCursor() override
        {
            m_cursor = true;
            // Stands one before the first row because FetchScroll adds one on arrival: a first row
            // of 1 gives 0 here and 1 after the first fetch.
            m_row = m_script.m_firstRow - 1;
            m_left = m_script.m_rows;
            m_onRow = false;
        }

        void CloseCursor() override
        {
            // The described columns go with the cursor. Row and remaining count keep their old
            // values until InitializeCursor sets them again.
            m_statement.GetImplicitIRD().ClearResultMetadata();
            m_cursor = false;
        }

        // Advances a single row however large a rowset is asked for. With two rows the calls
        // answer success, success, no data.
        SQLRETURN FetchScroll(SQLSMALLINT in_orientation, SQLLEN, SQLULEN in_rowsetSize, SQLUSMALLINT* out_rowStatus, SQLULEN* out_rowsFetched) override
        {
            m_script.m_rowsetSizes.push_back(in_rowsetSize);
            // Thrown before anything moves, so the position survives a refused orientation.
            if (SQL_FETCH_NEXT != in_orientation)
            {
                throw Kelvo::Support::ErrorException(
                    Kelvo::Support::DIAG_FETCH_TYPE_OUT_OF_RANGE, Kelvo::Support::ODBC_ERROR,
                    Kelvo::Support::kelvo_wstring(u"FetchTypeNotSupported"));
            }
            // Opens the cursor on demand, so a fetch needs no InitializeCursor before it and
            // starts over after CloseCursor.
            if (!m_cursor)
            {
                InitializeCursor();
            }
            // Past the end the cursor stays open but stands on no row, while GetCursorRow still
            // tells the number of the last one.
            if (0 == m_left)
            {
                m_onRow = false;
                return SQL_NO_DATA;
            }
            --m_left;
            ++m_row;
            m_onRow = true;
            // One entry is enough for a rowset of one row. Both output pointers may be null.
            if (nullptr != out_rowStatus)
            {
                out_rowStatus[0] = SQL_ROW_SUCCESS;
            }
            if (nullptr != out_rowsFetched)
            {
                *out_rowsFetched = 1;
            }
            return SQL_SUCCESS;
        }

        std::uint64_t GetCursorRow() override
        {
            return m_row;
        }

        bool HasCursorOnRow() override
        {
            // Both flags count: CloseCursor clears only m_cursor and leaves m_onRow as it was.
            return m_cursor && m_onRow;
        }

        // Answers the number of the current row for any column and type, so a test can see which
        // row it reads. The target must not be null and needs room for an SQLINTEGER, as the
        // buffer length passed in is not consulted.
        SQLRETURN GetData(Kelvo::ODBC::AppDescriptor&, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER out_target, SQLLEN, SQLLEN* out_length) override
        {
            *static_cast<SQLINTEGER*>(out_target) = static_cast<SQLINTEGER>(m_row);
            if (nullptr != out_length)
            {
                *out_length = sizeof(SQLINTEGER);
            }
            return SQL_SUCCESS;
        }

    private:
        QueryScript& m_script;
        Kelvo::ODBC::Statement& m_statement;
        std::unique_ptr<ScriptedExecutor> m_executor;
        std::unique_ptr<Kelvo::DSI::IResult> m_catalogResult;
        bool m_cursor = false;
        bool m_onRow = false;
        std::uint64_t m_row = 0;
        // Rows still to come, counted down from the script's m_rows to 0.
        std::uint64_t m_left = 0;
    };

    /// Makes scripted query managers; records the kinds and texts it was asked for.
    class ScriptedQueryManagerFactory : public Kelvo::ODBC::IQueryManagerFactory
    {
    public:
        explicit ScriptedQueryManagerFactory(QueryScript& in_script) : m_script(in_script)
        {
        }

        std::unique_ptr<Kelvo::ODBC::QueryManager> MakePreparedQueryManager(
            Kelvo::ODBC::QueryKind in_kind,
            Kelvo::DSI::IDataEngine& in_dataEngine,
            const Kelvo::Support::kelvo_wstring& in_text,
            Kelvo::ODBC::Statement& in_statement) override
        {
            m_script.m_kinds.push_back(in_kind);
            m_script.m_texts.push_back(in_text.GetAsUTF8());
            m_script.m_keptTexts.push_back(in_text);
            // The engine is told before a scripted failure can throw, so DirectExecutes counts
            // failed direct preparations too.
            if (Kelvo::ODBC::QUERY_KIND_EXECUTE_DIRECT == in_kind)
            {
                in_dataEngine.SetDirectExecute();
            }
            if (m_script.m_prepareFails)
            {
                throw Kelvo::Support::ErrorException(
                    Kelvo::Support::DIAG_SYNTAX_ERR_OR_ACCESS_VIOLATION, Kelvo::Support::ODBC_ERROR, Kelvo::Support::kelvo_wstring(u"GenErr1"));
            }
            return std::make_unique<ScriptedQueryManager>(m_script, in_statement);
        }

        // Takes over the result. Only the counter notes the request; kinds and texts are kept for
        // prepared texts alone.
        std::unique_ptr<Kelvo::ODBC::QueryManager> MakeCatalogQueryManager(
            std::unique_ptr<Kelvo::DSI::IResult> in_result,
            Kelvo::ODBC::Statement& in_statement) override
        {
            ++m_script.m_catalogManagers;
            return std::make_unique<ScriptedQueryManager>(m_script, in_statement, std::move(in_result));
        }

    private:
        QueryScript& m_script;
    };

    /// A data engine that answers catalog functions with a scripted result set and records
    /// what it was asked.
    class RecordingDataEngine : public Kelvo::DSI::IDataEngine
    {
    public:
        explicit RecordingDataEngine(QueryScript& in_script) : m_script(in_script)
        {
        }

        std::unique_ptr<Kelvo::DSI::IResult> MakeNewMetadataResult(
            std::int32_t in_tableId,
            const std::vector<Kelvo::Support::Variant>& in_restrictions,
            const Kelvo::Support::kelvo_wstring&,
            const Kelvo::Support::kelvo_wstring&,
            bool in_filterAsIdentifier) override
        {
            TableIds().push_back(in_tableId);
            Identifiers().push_back(in_filterAsIdentifier);
            // Replaced on each call, whereas the ids and identifier flags above pile up: after two
            // catalog calls there are two ids but only the second call's restrictions.
            Restrictions() = in_restrictions;
            return std::make_unique<ScriptedResult>(m_script, Kelvo::DSI::RESULT_SET);
        }

        std::unique_ptr<Kelvo::DSI::IQueryExecutor> Prepare(const Kelvo::Support::kelvo_wstring&, bool) override
        {
            // Null is enough, because the scripted managers make their own executor and do not ask
            // the engine for one.
            return nullptr;
        }

        void SetDirectExecute() override
        {
            ++DirectExecutes();
        }

        bool IsDirectPreparationReusable(const Kelvo::Support::kelvo_wstring& in_text) const override
        {
            // Can be written from a const method because m_script is a reference to a struct
            // outside the engine.
            m_script.m_reuseAsked.push_back(in_text.GetAsUTF8());
            return m_script.m_isDirectReusable;
        }

        void SetInternalFlag() override
        {
        }

        // Kept past the engine, which the statement drops with its query manager.
        static std::vector<std::int32_t>& TableIds()
        {
            // One list for all engines of the process. It outlives a single test, so the fixture's
            // constructor has to clear it.
            static std::vector<std::int32_t> s_ids;
            return s_ids;
        }

        static std::vector<bool>& Identifiers()
        {
            static std::vector<bool> s_identifiers;
            return s_identifiers;
        }

        static std::vector<Kelvo::Support::Variant>& Restrictions()
        {
            // Not cleared by the fixture, so it is meaningful only after the test's own catalog
            // call has replaced its contents.
            static std::vector<Kelvo::Support::Variant> s_restrictions;
            return s_restrictions;
        }

        static int& DirectExecutes()
        {
            static int s_count = 0;
            return s_count;
        }

    private:
        QueryScript& m_script;
    };

    /// A connected statement over the scripted execution layer.
    class StatementStateFixture : public StatementFixture
    {
    protected:
        StatementStateFixture()
        {
            RecordingDataEngine::TableIds().clear();
            RecordingDataEngine::Identifiers().clear();
            RecordingDataEngine::DirectExecutes() = 0;
            // This pointer and the engine maker below are static and lead into this fixture, so
            // the destructor must take both back.
            Kelvo::ODBC::IQueryManagerFactory::SetInstance(&m_factory);
            TestStatement::DataEngineMaker() = [this](TestStatement&) { return std::make_unique<RecordingDataEngine>(m_script); };
            // Gives each test one column to describe before its body runs. It needs the
            // connection, which the base class has made by this point.
            AddColumn(SQL_INTEGER, 0, u"id");
            m_script.m_columns = &m_columns;
        }

        ~StatementStateFixture() override
        {
            // The statement goes first: its query manager reads the script.
            if (nullptr != m_stmt)
            {
                // Leaving this to the base class would be too late, since m_script, m_factory and
                // m_columns are destroyed before its destructor runs.
                SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
                m_stmt = nullptr;
            }
            TestStatement::DataEngineMaker() = nullptr;
            Kelvo::ODBC::IQueryManagerFactory::SetInstance(nullptr);
        }

        // Appends a nullable column. The length matters only for character and binary types, which
        // is why SQL_INTEGER passes 0; an empty name marks the column as unnamed.
        void AddColumn(SQLSMALLINT in_sqlType, std::int64_t in_length, const std::u16string& in_name)
        {
            std::unique_ptr<Kelvo::Support::SqlTypeMetadata> metadata =
                m_connection->GetDSIConnection().GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(in_sqlType);
            if (metadata->IsCharacterOrBinaryType())
            {
                metadata->SetLength(in_length);
            }
            auto columnMetadata = std::make_unique<Kelvo::DSI::DSIColumnMetadata>();
            columnMetadata->m_name = Kelvo::Support::kelvo_wstring(in_name);
            columnMetadata->m_label = Kelvo::Support::kelvo_wstring(in_name);
            columnMetadata->m_unnamed = in_name.empty();
            columnMetadata->m_nullable = SQL_NULLABLE;
            m_columns.AddColumn(std::make_unique<Kelvo::DSI::DSIResultSetColumn>(std::move(metadata), std::move(columnMetadata)));
        }

        /// The number of the statement's current state (1 to 10).
        int StateNumber()
        {
            // Goes by the dynamic type and the first match wins, so a state class derived from one
            // tested earlier would report the earlier number.
            Kelvo::ODBC::StatementState* const state = &m_statement->GetState();
            if (nullptr != dynamic_cast<Kelvo::ODBC::StatementState1*>(state)) return 1;
            if (nullptr != dynamic_cast<Kelvo::ODBC::StatementState2*>(state)) return 2;
            if (nullptr != dynamic_cast<Kelvo::ODBC::StatementState3*>(state)) return 3;
            if (nullptr != dynamic_cast<Kelvo::ODBC::StatementState4*>(state)) return 4;
            if (nullptr != dynamic_cast<Kelvo::ODBC::StatementState5*>(state)) return 5;
            if (nullptr != dynamic_cast<Kelvo::ODBC::StatementState6*>(state)) return 6;
            if (nullptr != dynamic_cast<Kelvo::ODBC::StatementState7*>(state)) return 7;
            if (nullptr != dynamic_cast<Kelvo::ODBC::StatementState8*>(state)) return 8;
            if (nullptr != dynamic_cast<Kelvo::ODBC::StatementState9*>(state)) return 9;
            if (nullptr != dynamic_cast<Kelvo::ODBC::StatementState10*>(state)) return 10;
            // No state has this number, so the check at the end of Reach fails for an unknown
            // class.
            return 0;
        }

        SQLRETURN Prepare(const std::u16string& in_text = u"SELECT id FROM t")
        {
            // The export wants a writable buffer, and SQL_NTS needs the terminator added below.
            // The buffer lives only for this call.
            std::vector<SQLWCHAR> text(in_text.begin(), in_text.end());
            text.push_back(0);
            return SQLPrepareW(m_stmt, text.data(), SQL_NTS);
        }

        SQLRETURN ExecDirect(const std::u16string& in_text = u"SELECT id FROM t")
        {
            std::vector<SQLWCHAR> text(in_text.begin(), in_text.end());
            text.push_back(0);
            return SQLExecDirectW(m_stmt, text.data(), SQL_NTS);
        }

        /// Drives the fresh statement into the state (1 to 10) through the exports.
        void Reach(int in_state)
        {
            // The ASSERT macros leave only this function, so a caller that must stop on a failure
            // has to check HasFatalFailure itself. What is written to the script here stays in
            // force for the later calls of the test.
            switch (in_state)
            {
                case 1:
                    break;
                case 2:
                case 3:
                    m_script.m_describesColumns = (3 == in_state);
                    ASSERT_EQ(SQL_SUCCESS, Prepare());
                    break;
                case 4:
                    m_script.m_results = {Kelvo::DSI::ROW_COUNT};
                    ASSERT_EQ(SQL_SUCCESS, ExecDirect(u"DELETE FROM t"));
                    break;
                case 5:
                case 6:
                case 7:
                    // The three states share an open cursor and differ only in the fetch that
                    // follows: none for 5, SQLFetch for 6, SQLExtendedFetch for 7.
                    m_script.m_results = {Kelvo::DSI::RESULT_SET};
                    ASSERT_EQ(SQL_SUCCESS, ExecDirect());
                    if (6 == in_state)
                    {
                        ASSERT_EQ(SQL_SUCCESS, SQLFetch(m_stmt));
                    }
                    else if (7 == in_state)
                    {
                        SQLULEN rows = 0;
                        SQLUSMALLINT status[1] = {};
                        ASSERT_EQ(SQL_SUCCESS, SQLExtendedFetch(m_stmt, SQL_FETCH_NEXT, 0, &rows, status));
                    }
                    break;
                default:
                    // The addresses of two fixture members serve as tokens, distinct and valid for
                    // the whole test. They stay in the script, so a later execution needs data
                    // again unless the test clears the list.
                    m_script.m_needDataTokens = {&m_tokens[0], &m_tokens[1]};
                    ASSERT_EQ(SQL_NEED_DATA, ExecDirect(u"INSERT INTO t VALUES (?, ?)"));
                    // State 10 passes through here as well: it takes the first token like 9 and
                    // then sends a piece, while 8 stops after the execution.
                    if (in_state >= 9)
                    {
                        SQLPOINTER token = nullptr;
                        ASSERT_EQ(SQL_NEED_DATA, SQLParamData(m_stmt, &token));
                    }
                    if (10 == in_state)
                    {
                        ASSERT_EQ(SQL_SUCCESS, SQLPutData(m_stmt, const_cast<char*>("ab"), 2));
                    }
                    break;
            }
            // Also catches a number outside 1 to 10, which the default branch lets through.
            ASSERT_EQ(in_state, StateNumber());
        }

        // Declared before the factory, whose initializer takes a reference to it.
        QueryScript m_script;
        ScriptedQueryManagerFactory m_factory{m_script};
        // The script points here without owning it.
        Kelvo::DSI::DSIResultSetColumns m_columns;
        int m_tokens[2] = {1, 2};
    };
}
