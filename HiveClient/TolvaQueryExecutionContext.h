#pragma once
// The state of one statement or catalog call on the server, owned by whoever made it.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HiveClient/TolvaRowCursor.h"
#include "Support/KelvoStringUtils.h"
#include "generated/TCLIService.h"

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
    class IColumns;
    class IStatement;
}

namespace Kelvo::Tolva
{
    class ITolvaDataRetriever;
    class TolvaSSPropertyManager;

    /// Columns a caller knows of a result before the server does, made only when they are
    /// reported as they stand: after execution the server's columns take no more of them than
    /// their names, which are answered without making them.
    class ITolvaDeferredColumns
    {
    public:
        virtual ~ITolvaDeferredColumns() = default;

        /// The columns, made on the first call; the same list on every later one.
        virtual DSI::DSIResultSetColumns* GetColumns() = 0;

        /// As many columns as GetColumns has, each answering GetName, GetLabel, IsUnnamed and
        /// whether its type's local name is "timestamp_ntz" as its column there does (nothing
        /// else of them may be read).
        virtual const DSI::IColumns& GetNames() = 0;
    };

    /// The result columns of one execution: the caller's (when it knows them before the
    /// server does), the server's, and which of the two is current.
    struct TolvaResultColumnsHolder
    {
        /// Given by the caller; not owned.
        DSI::DSIResultSetColumns* m_callerColumns = nullptr;
        /// Given by the caller instead of m_callerColumns, which it makes when first asked
        /// for; not owned.
        ITolvaDeferredColumns* m_deferredCallerColumns = nullptr;
        /// Made from the server's schema; owned.
        std::unique_ptr<DSI::DSIResultSetColumns> m_serverColumns;
        /// Learnt before execution (the LIMIT 0 probe's columns, or an empty list); owned.
        std::unique_ptr<DSI::DSIResultSetColumns> m_preparedColumns;
        /// One of these, or null.
        DSI::DSIResultSetColumns* m_currentColumns = nullptr;

        /// The caller's columns (made now when they were deferred), or null.
        DSI::DSIResultSetColumns* GetCallerColumns();

        /// What the server's columns take of the caller's (the names, and whether a type is a
        /// timestamp without time zone), without making deferred columns; null when the
        /// caller gave none.
        const DSI::IColumns* GetCallerNames();
    };

    class TolvaQueryExecutionContext
    {
    public:
        /// The holder may be null (the context makes its own); the original text too. The
        /// original text is read where it stands, not copied: the caller keeps it while the
        /// context lives, as it keeps the cancel flag.
        TolvaQueryExecutionContext(
            std::atomic<bool>& in_cancelFlag,
            bool in_isNoResultSet,
            DSI::IStatement* in_statement,
            TolvaResultColumnsHolder* in_holder,
            const kelvo_string* in_originalQuery);

        virtual ~TolvaQueryExecutionContext();

        TolvaQueryExecutionContext(const TolvaQueryExecutionContext&) = delete;
        TolvaQueryExecutionContext& operator=(const TolvaQueryExecutionContext&) = delete;

        virtual const kelvo_string& GetStatementText() const = 0;

        /// Replaces the text that will be sent (a property manager rewrites DESC statements).
        virtual void SetStatementText(const kelvo_string& in_text) = 0;

        TolvaResultColumnsHolder& GetResultColumns()
        {
            return *m_holder;
        }

        /// The untranslated text, when the caller gave one.
        const kelvo_string* GetOriginalQuery() const
        {
            return m_originalQuery;
        }

        std::atomic<bool>& GetCancelFlag()
        {
            return m_cancelFlag;
        }

        const std::atomic<bool>& GetCancelFlag() const
        {
            return m_cancelFlag;
        }

        DSI::IStatement* GetStatement() const
        {
            return m_statement;
        }

        /// The statement whose query time-out bounds the context's requests: its own, else
        /// the one it is made for (null: none).
        DSI::IStatement* BoundingStatement() const
        {
            return (nullptr != m_statement) ? m_statement : m_boundingStatement;
        }

        /// The identifiers a describe statement was built from, when it was.
        const std::optional<kelvo_string>& GetDescribeSchema() const
        {
            return m_describeSchema;
        }

        const std::optional<kelvo_string>& GetDescribeTable() const
        {
            return m_describeTable;
        }

        bool IsDescribeTable() const
        {
            return m_describeSchema.has_value() && m_describeTable.has_value();
        }

        /// The value a property manager found in this execution's statement, kept per
        /// execution so that statements of other threads cannot overwrite it.
        std::map<const TolvaSSPropertyManager*, kelvo_string> m_pendingSSPValues;

        std::vector<apache::hive::service::cli::thrift::TSparkParameter> m_parameters;
        bool m_isExecuted = false;
        bool m_isNoResultSet = false;
        /// The last execution's status was a success, with or without information.
        bool m_isSucceeded = false;
        bool m_isSystemTableQuery = false;
        /// The context of the LIMIT 0 probe.
        bool m_isProbe = false;
        /// The creator forbids learning the columns through the LIMIT 0 probe.
        bool m_isLimitZeroProbeDisabled = false;
        bool m_isFirstFetchDone = false;
        bool m_hasMoreRows = true;
        /// The executor runs this context once per parameter set.
        bool m_isParameterized = false;
        /// The service client asks for the statement to be sent again at the next execution
        /// (its first result was consumed or dropped).
        bool m_isReexecute = false;

        /// The row state the result set moves and the retrievers read: the buffer being read
        /// and the current row in it.
        TolvaRowCursor m_rowCursor;
        /// One retriever per result column, in column order; made by the service client.
        std::vector<std::unique_ptr<ITolvaDataRetriever>> m_retrievers;

        /// The statement a catalog call or statement of the client's own is made for (the
        /// context has no statement of its own): its query time-out, counted from the start of
        /// its call, bounds the context's requests. Not owned; null for none.
        DSI::IStatement* m_boundingStatement = nullptr;

    protected:
        std::optional<kelvo_string> m_describeSchema;
        std::optional<kelvo_string> m_describeTable;

    private:
        const kelvo_string* m_originalQuery;
        std::unique_ptr<TolvaResultColumnsHolder> m_ownHolder;
        TolvaResultColumnsHolder* m_holder;
        std::atomic<bool>& m_cancelFlag;
        DSI::IStatement* m_statement;
    };
}
