#pragma once
// The execute step and the schema names the service clients share.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace Kelvo::DSI
{
    class IStatement;
}

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::Tolva
{
    class ITolvaHiveClient;
    class TolvaHS2AutoQueryExecutionContext;
    class TolvaQueryExecutionContext;
    class TolvaSettings;
    class TolvaTCLIServiceClient;

    /// While it lives, the requests this thread sends for no statement (the connect's own
    /// once the session stands: the server's name and version, its system-environment rows)
    /// are bounded as a statement's call is by its query time-out: by the connect time-out,
    /// counted from the connect's start, through each request's transport deadline. A request
    /// the bound ended fails as timed out, and the connect then fails with its own time-out
    /// (HYT01). Scopes nest; the innermost applies.
    class TolvaConnectSetUpScope
    {
    public:
        /// in_startMs on the steady clock (NowMs); in_timeoutSeconds above 0.
        TolvaConnectSetUpScope(std::uint64_t in_startMs, std::uint32_t in_timeoutSeconds);
        ~TolvaConnectSetUpScope();

        TolvaConnectSetUpScope(const TolvaConnectSetUpScope&) = delete;
        TolvaConnectSetUpScope& operator=(const TolvaConnectSetUpScope&) = delete;

        /// The innermost scope of this thread, or null.
        static const TolvaConnectSetUpScope* Current();

        /// The steady clock in milliseconds.
        static std::uint64_t NowMs();

        /// The connect time-out has run out.
        bool IsOver() const;

        const std::uint64_t m_startMs;
        const std::uint32_t m_timeoutSeconds;

    private:
        const TolvaConnectSetUpScope* const m_outer;
    };

    class TolvaHiveClientUtils
    {
    public:
        /// Executes the context once (errors of a system-table query are logged and
        /// swallowed), retrieves its result schema and records the SQL type of every result
        /// column in column order.
        static void ExecuteBase(TolvaHS2AutoQueryExecutionContext& io_context,
                                TolvaTCLIServiceClient& in_client,
                                Support::ILogger* in_logger);

        /// Learns the result columns of an unexecuted SELECT by running it wrapped as
        /// "SELECT * FROM (...) LIMIT_ZERO LIMIT 0" through the client (a new context of the
        /// client's, marked a probe and lent the asking context's preset columns), then with
        /// its original text when there is one. True when the columns were learnt: they are
        /// then the asking context's prepared and current columns. False without a call when
        /// DisableLimitZero is on, the statement returns no rows, the context forbids the
        /// probe, the text does not begin with SELECT or the server is older than Hive 0.14
        /// (no derived tables); false when the probe fails (logged). A cancel passes.
        static bool RunLimitZeroSchemaQuery(TolvaQueryExecutionContext& io_context,
                                            ITolvaHiveClient& in_client,
                                            const TolvaSettings& in_settings,
                                            Support::ILogger* in_logger);

        /// Whether an unexecuted statement must run for its result columns to be known: not
        /// with native parameters, not for a call with parameter markers; always without
        /// FastSQLPrepare; with it, only a statement that returns no rows and is neither a
        /// SELECT nor a WITH (and none with ApplyFastSQLPrepareToAllQueries).
        static bool NeedsExecutionForMetadata(const std::string& in_text, const TolvaSettings& in_settings);

        /// The query time-out of the statement in seconds, 0 for none: QueryTimeoutOverride when
        /// it is set, else the application's SQL_ATTR_QUERY_TIMEOUT when it set one (a
        /// statement of another kind has none). No statement has none either, except in a
        /// connect's set-up scope: the connect time-out (the override when shorter).
        static std::uint64_t GetQueryTimeoutSeconds(DSI::IStatement* in_statement,
                                                    const TolvaSettings& in_settings,
                                                    Support::ILogger* in_logger);

        /// How long the statement's current call has run, in milliseconds: its query
        /// time-out counts from the call's start, not from each request's. 0 outside a call
        /// and for a statement of another kind, or none.
        /// When the statement's current call of the application began (steady clock,
        /// milliseconds); 0 between its calls, or for a statement that does not tell. No
        /// statement in a connect's set-up scope: the connect's start.
        static std::uint64_t GetCallStartMs(DSI::IStatement* in_statement);

        static std::uint64_t GetCallElapsedMs(DSI::IStatement* in_statement);

        /// What the statement's query time-out leaves the application's current call on it
        /// (milliseconds, counted from the call's start): none without a time-out, outside
        /// a call, and for a statement of another kind, or none.
        static std::optional<std::uint64_t> GetCallTimeLeftMs(DSI::IStatement* in_statement,
                                                              const TolvaSettings& in_settings,
                                                              Support::ILogger* in_logger);

        /// How long (milliseconds) a close made for the statement (a result's close, a
        /// first-generation server's clean) waits for its reply: the statement's query time-out
        /// as it stands now, 0 for no bound beyond the socket's. Made for no statement in a
        /// connect's set-up scope, it is part of the connect: what the connect time-out leaves,
        /// and none (nullopt) once it left nothing: the close is then not sent (the server ends
        /// the operation with its session or connection).
        static std::optional<std::uint64_t> GetCloseBoundMs(DSI::IStatement* in_statement,
                                                            const TolvaSettings& in_settings,
                                                            Support::ILogger* in_logger);

        /// The statement's cancel flag for requests made on its behalf outside its executions;
        /// null for a statement of another kind, or none.
        static std::atomic<bool>* GetStatementCancelFlag(DSI::IStatement* in_statement);

        /// The schema under which the driver lists the local temporary views.
        static constexpr const char* LOCAL_TEMP_SCHEMA = "#temp";

        /// Whether the name is the local temporary-view schema (ASCII case ignored).
        static bool IsLocalTempSchema(const std::string& in_schema);

        /// Whether tables' columns are read with a DESC statement rather than the catalog
        /// call: GetColumnsWithQuery on a server of Hive 0.13 or later.
        static bool IsGetColumnsWithQuery(const TolvaSettings& in_settings);

        /// Whether the columns of a table of the schema are read with a statement: those of
        /// the local temporary schema always, every table's with IsGetColumnsWithQuery.
        static bool IsDescribedByStatement(const std::string& in_schema, const TolvaSettings& in_settings);
    };
}
