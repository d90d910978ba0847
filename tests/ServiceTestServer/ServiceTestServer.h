#pragma once

// The service test server: a scriptable TCLIService server on 127.0.0.1 (a free port) built
// from the generated processor, with the service's extensions (direct results, Arrow
// batches, result links, staging replies), over buffered TCP, SASL, TLS, HTTP or HTTPS. Tests
// script statements, sessions, faults and gates, and read back the record of every decoded
// request. Nothing here waits on a clock: delays are gates the test opens, polls are counted.

#include <any>
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "generated/TCLIService.h"

namespace KelvoTest
{
    namespace thrift_cli = apache::hive::service::cli::thrift;

    class LoopbackHttpServer;
    class TestCertificateAuthority;
    struct SaslServerRecord;

    /// How clients reach the server.
    enum class ServiceTransportKind
    {
        /// Plain buffered binary protocol (a server without SASL).
        Tcp,
        /// SASL framing; PLAIN checked against the user and password (or any, see options).
        Sasl,
        /// TLS with a certificate of the run-time test CA, then buffered.
        Tls,
        /// Thrift over HTTP POST at the configured path.
        Http,
        /// HTTP as above over TLS with a certificate of the run-time test CA (the side
        /// endpoints too); connections are kept alive across requests.
        Https
    };

    /// One result column: name and type.
    struct ServiceColumn
    {
        ServiceColumn() = default;
        ServiceColumn(std::string in_name,
                      thrift_cli::TTypeId::type in_type = thrift_cli::TTypeId::STRING_TYPE,
                      std::map<std::string, std::int32_t> in_qualifiers = {},
                      std::string in_arrowSqlName = {})
            : m_name(std::move(in_name)),
              m_type(in_type),
              m_qualifiers(std::move(in_qualifiers)),
              m_arrowSqlName(std::move(in_arrowSqlName))
        {
        }

        std::string m_name;
        thrift_cli::TTypeId::type m_type = thrift_cli::TTypeId::STRING_TYPE;
        /// The type's qualifiers ("precision", "scale", "characterMaximumLength").
        std::map<std::string, std::int32_t> m_qualifiers;
        /// The Arrow field's "Spark:DataType:SqlName" metadata; none when empty.
        std::string m_arrowSqlName;
    };

    /// A cell as text (numbers in their decimal form, booleans "true"/"false"); none is NULL.
    using ServiceCell = std::optional<std::string>;

    /// How fetched rows travel.
    enum class ServiceResultFormat
    {
        Columns,
        Rows,
        ArrowBatches,
        ResultLinks
    };

    /// The parts of direct results the server answers when a request asks for them.
    enum ServiceDirectPart : unsigned
    {
        DIRECT_STATUS = 1,
        DIRECT_METADATA = 2,
        DIRECT_RESULT_SET = 4,
        DIRECT_CLOSE = 8,
        DIRECT_ALL = 15
    };

    /// What a statement does. The first scenario whose pattern matches the whole statement
    /// (ECMAScript, any case) answers; a statement without one is answered from the catalog
    /// model's client statements, else with an error.
    struct ServiceScenario
    {
        std::string m_pattern;
        std::vector<ServiceColumn> m_columns;
        std::vector<std::vector<ServiceCell>> m_rows;
        /// No result set: the operation reports this many modified rows.
        bool m_hasResultSet = true;
        std::int64_t m_modifiedRows = 0;
        /// A CREATE TABLE or DROP TABLE the statement runs changes the catalog, as on a
        /// real service (see ServiceCatalogStatements::Define).
        bool m_definesTables = false;
        /// An error, answered by ExecuteStatement itself or, after the polls, as ERROR_STATE.
        bool m_error = false;
        bool m_errorAtPoll = false;
        std::string m_sqlState = "42000";
        std::int32_t m_errorCode = 0;
        std::string m_message = "statement failed";
        /// A final state other than FINISHED (CANCELED, TIMEDOUT, UKNOWN and the like),
        /// answered with the message after the polls.
        std::optional<thrift_cli::TOperationState::type> m_finalState;
        /// Polls answered RUNNING before the final state; -1 never ends.
        int m_runningPolls = 0;
        /// Pages answered empty with hasMoreRows before the rows.
        int m_emptyPages = 0;
        /// Every page announces a startRowOffset one past the true one.
        bool m_wrongStartRowOffset = false;
        ServiceResultFormat m_format = ServiceResultFormat::Columns;
        /// Pages of columns or rows carry this many columns (values per row) instead of the
        /// result's: fewer drop the last ones, more repeat the last (an empty one for a
        /// result without columns). Unset: the result's width.
        std::optional<std::size_t> m_rowSetWidth;
        bool m_lz4 = false;
        /// Arrow batches carry TIMESTAMP cells ("YYYY-MM-DD HH:MM:SS[.ffffff]", UTC) as
        /// microsecond timestamps instead of text, as the service does when asked to.
        bool m_timestampsAsArrow = false;
        /// Arrow batches carry DECIMAL cells as decimal128 at the column's precision and scale
        /// instead of text, as the service does when the client asks (decimalAsArrow).
        bool m_decimalsAsArrow = false;
        /// Rows per Arrow batch or result link (0: all in one).
        std::size_t m_rowsPerBatch = 0;
        /// Expiry time of result links (milliseconds since 1970).
        std::int64_t m_linkExpiry = 4102444800000;
        /// The links of the operation's first pages expired long ago; a fetch whose
        /// request names a startRowOffset answers links from that row, as the service does
        /// when a client asks again for links that expired.
        int m_expiredLinkPages = 0;
        bool m_staging = false;
        unsigned m_directParts = DIRECT_ALL;
        /// Answers only a statement whose native parameters carry these values, in the order
        /// sent (none: NULL); unset answers whatever parameters came.
        std::optional<std::vector<ServiceCell>> m_parameters;
    };

    /// What the server does wrong at a call.
    enum class ServiceFaultKind
    {
        /// Closes the connection before reading the arguments (the call is not recorded).
        DropBeforeReading,
        /// Reads and records the request, then closes without a reply.
        DropAfterReading,
        /// Replies with an application exception carrying the text.
        ExceptionReply,
        /// Replies under another method name.
        WrongMethodName,
        /// Replies with a result whose required status is missing.
        MissingRequiredField,
        /// Answers INVALID_HANDLE_STATUS.
        InvalidHandle,
        /// Replies with a list announcing 10^9 elements and no body, then closes.
        HugeListCount,
        /// Replies with a binary announcing 2^31 - 16 bytes and no body, then closes.
        OversizeBinary,
        /// Reads and records the request, then fails it as the server's own error with the
        /// text: over HTTP a 500 whose X-ThriftServer-Error-Message is the text, over the
        /// other transports the connection closes without a reply.
        ServerError,
        /// Reads and records the request, closes the connection without a reply, then pauses
        /// the server as a machine that stops answering would: from the fault on nothing is
        /// answered on any connection, new ones included (a request read meanwhile is
        /// held), until EndPause. The journal gets a line of the method "Paused" once the
        /// connection is closed, and one of "Held" for each connection or call the pause
        /// holds: a test that reads it knows the client's next step waits. The pause is
        /// the server's own, not a stopped process, so that nothing but EndPause (in the
        /// program: SIGUSR1) ends it. Not over HTTP.
        DropAndPause
    };

    struct ServiceFault
    {
        std::string m_method;
        /// The method's call number, counted from 1 over all connections.
        int m_callNumber = 1;
        ServiceFaultKind m_kind = ServiceFaultKind::DropAfterReading;
        std::string m_text = "scripted failure";
    };

    /// One decoded request, in the order the server read them.
    struct ServiceRequestRecord
    {
        std::string m_method;
        std::int32_t m_sequenceId = 0;
        /// Connections are numbered from 1 in the order they were accepted.
        int m_connection = 0;
        int m_callNumber = 0;
        /// The request struct of the method (TOpenSessionReq and the like).
        std::any m_request;
        /// The ids of the request's fields present on the wire, in order. The decoded
        /// struct cannot tell: fields with a default start with their isset flag on.
        std::vector<std::int16_t> m_sentFields;

        bool Sent(std::int16_t in_fieldId) const
        {
            for (std::int16_t id : m_sentFields)
            {
                if (id == in_fieldId)
                {
                    return true;
                }
            }
            return false;
        }

        template <typename TRequest>
        const TRequest& As() const
        {
            return std::any_cast<const TRequest&>(m_request);
        }
    };

    /// Holds the reply of one call until opened. The server opens every gate when it stops.
    class ServiceGate
    {
    public:
        void Open();
        /// Waits until a call is held at the gate.
        void WaitUntilHeld();
        bool IsHeld() const;

    private:
        friend class ServiceTestServer;
        /// Holds the calling thread until the gate opens.
        void Hold();

        mutable std::mutex m_mutex;
        std::condition_variable m_changed;
        bool m_open = false;
        bool m_held = false;
    };

    /// The in-memory catalog the catalog calls and the client's statements read.
    struct ServiceCatalogColumn
    {
        std::string m_name;
        thrift_cli::TTypeId::type m_type = thrift_cli::TTypeId::STRING_TYPE;
        /// "DECIMAL(p,s)" is reported by GetColumns as the type DECIMAL of size p and scale s.
        std::string m_typeName = "STRING";
        bool m_nullable = true;
        std::string m_comment;
    };

    struct ServiceCatalogTable
    {
        std::string m_catalog;
        std::string m_schema;
        std::string m_name;
        /// "TABLE", "VIEW" or "TEMPORARY VIEW" (a global one when its schema is
        /// "global_temp", else a session's own, of no schema).
        std::string m_type = "TABLE";
        std::string m_comment;
        std::vector<ServiceCatalogColumn> m_columns;
        /// Partition columns: DESC lists them after the columns and again under its
        /// "# Partition Information" section.
        std::vector<ServiceCatalogColumn> m_partitionColumns;
        /// Column names of the primary key, in key order.
        std::vector<std::string> m_primaryKey;
        /// Foreign keys: column, parent table (catalog.schema.table) and parent column.
        struct ForeignKey
        {
            std::string m_column;
            std::string m_parentCatalog;
            std::string m_parentSchema;
            std::string m_parentTable;
            std::string m_parentColumn;
        };
        std::vector<ForeignKey> m_foreignKeys;
    };

    /// A stored procedure, as information_schema.routines and .parameters list it.
    struct ServiceCatalogProcedure
    {
        std::string m_catalog;
        std::string m_schema;
        std::string m_name;
        std::string m_comment;
        struct Parameter
        {
            std::string m_name;
            /// "IN", "OUT" or "INOUT".
            std::string m_mode = "IN";
            std::string m_dataType = "INT";
            std::string m_fullDataType = "int";
            /// "YES" for a function's result.
            std::string m_isResult = "NO";
            /// The size columns; NULL when not set.
            std::optional<std::int32_t> m_numericPrecision = std::nullopt;
            std::optional<std::int32_t> m_numericPrecisionRadix = std::nullopt;
            std::optional<std::int32_t> m_numericScale = std::nullopt;
            std::optional<std::int64_t> m_characterMaximumLength = std::nullopt;
            std::optional<std::int64_t> m_characterOctetLength = std::nullopt;
            std::optional<std::string> m_default = std::nullopt;
            std::optional<std::string> m_comment = std::nullopt;
        };
        std::vector<Parameter> m_parameters;
    };

    struct ServiceCatalogModel
    {
        std::vector<std::string> m_catalogs{"spark_catalog"};
        /// Schemas per catalog.
        std::map<std::string, std::vector<std::string>> m_schemas{{"spark_catalog", {"default"}}};
        std::vector<ServiceCatalogTable> m_tables;
        std::vector<std::string> m_functions{"abs", "concat", "upper"};
        std::vector<ServiceCatalogProcedure> m_procedures;
        /// Without it, information_schema queries fail as on servers whose catalog has none.
        bool m_hasInformationSchema = true;
        /// Answers of "set" and "SET -v" (key, value).
        std::vector<std::pair<std::string, std::string>> m_settings{{"spark.sql.ansi.enabled", "false"}};
        std::string m_version = "3.5.0";
        /// Polls each catalog call's operation answers RUNNING before it finishes; -1 never.
        int m_catalogRunningPolls = 0;
        /// The form of the catalog calls' rows (Arrow batches as the forwarding mode sends).
        ServiceResultFormat m_catalogFormat = ServiceResultFormat::Columns;
        /// The direct result parts the catalog calls answer when asked (without "close" the
        /// driver closes their operations by a request of its own).
        unsigned m_catalogDirectParts = DIRECT_ALL;
    };

    /// The OpenSession answer's namespace.
    enum class ServiceNamespaceAnswer
    {
        Present,
        Absent,
        Empty
    };

    struct HttpRecordedRequest;

    /// What an HTTP gate decides for one service request: a reply that is sent instead of
    /// serving it, or else extra header lines (CR LF each) for the service's own reply.
    struct ServiceHttpGateResult
    {
        std::optional<std::string> m_reply;
        std::string m_headers;
    };

    /// Runs before each service request of the HTTP side (the sign-in modes of
    /// ServiceTestAuth.h); called from the server's connection threads.
    using ServiceHttpGate = std::function<ServiceHttpGateResult(const HttpRecordedRequest&)>;

    /// What the service test server does; see ServiceTestServer.
    struct ServiceServerOptions
    {
        ServiceTransportKind m_transport = ServiceTransportKind::Tcp;
        /// The service's port on 127.0.0.1; 0 takes a free one.
        std::uint16_t m_port = 0;

        /// SASL: the service name, user and password PLAIN checks; any pass when asked
        /// (a server whose authentication is NONE still frames PLAIN).
        std::string m_saslService = "hive";
        std::string m_saslHost = "localhost";
        std::string m_user = "alice";
        std::string m_password = "s3cret";
        bool m_acceptAnyPassword = false;

        /// TLS and HTTPS: the server certificate's chain and key (see MakeTlsFiles).
        std::string m_tlsChainFile;
        std::string m_tlsKeyFile;
        /// TLS and HTTPS: when not empty, the server asks every client for a certificate and
        /// refuses the handshake unless one arrives that chains to this CA file.
        std::string m_tlsClientCaFile;
        /// The HTTP side (the service in HTTP mode, result-link files, the status document)
        /// speaks HTTPS with the same certificate; result links then name "https".
        bool m_httpTls = false;

        /// HTTP and HTTPS: the path of the service, and whether a Basic header is required (the
        /// NONE authentication of stock servers in HTTP mode still wants one).
        std::string m_httpPath = "/cliservice";
        bool m_httpRequireBasic = false;
        /// A cookie every service reply sets ("name=value"); none when empty.
        std::string m_httpSetCookie;
        /// Checks the credentials of each service request; none when empty.
        ServiceHttpGate m_httpGate;

        /// The highest protocol the server knows; a client asking above it is refused.
        std::int32_t m_maxProtocol = thrift_cli::TProtocolVersion::SPARK_CLI_SERVICE_PROTOCOL_V9;
        /// Answers this version whatever the client asked.
        std::optional<std::int32_t> m_fixedProtocol;
        /// The version a request without client_protocol gets (stock servers answer 9);
        /// unset: the field's default, HIVE_CLI_SERVICE_PROTOCOL_V8.
        std::optional<std::int32_t> m_protocolWithoutClientProtocol;
        /// Stock servers know nothing of client_protocol_i64 and skip it.
        bool m_ignoreClientProtocolI64 = false;
        /// Puts the answered version into the session handle too.
        bool m_protocolInHandle = false;
        ServiceNamespaceAnswer m_namespace = ServiceNamespaceAnswer::Absent;
        std::string m_namespaceCatalog = "spark_catalog";
        std::string m_namespaceSchema = "default";
        std::optional<bool> m_canUseMultipleCatalogs;
        /// The getInfos answers by info type, as strings.
        std::map<std::int32_t, std::string> m_infos{{thrift_cli::TGetInfoType::CLI_DBMS_NAME, "Spark SQL"},
                                                   {thrift_cli::TGetInfoType::CLI_DBMS_VER, "3.5.0"}};
        /// Info types answered with ERROR_STATUS.
        std::set<std::int32_t> m_failingInfos;
        /// OpenSession answers the getInfos it is asked for; off, the field is ignored as a
        /// stock server does, and the client has to ask GetInfo.
        bool m_answerOpenSessionInfos = true;
        /// Closes a connection's sessions when it drops, as stock servers do.
        bool m_closeSessionsWithConnection = false;
        /// Whether FETCH_FIRST and FETCH_PRIOR are answered (else ERROR_STATUS).
        bool m_allowFetchFirst = true;
        bool m_allowFetchPrior = true;

        /// Forwarding: when not 0, every session, statement without a matching scenario and
        /// catalog call runs on the stock server at this loopback port (buffered binary, no
        /// SASL), and each result is answered in this format as the service does.
        std::uint16_t m_forwardPort = 0;
        ServiceResultFormat m_forwardFormat = ServiceResultFormat::ArrowBatches;
        /// How long a forwarded statement is held back for its direct results, as the service
        /// does; one still running then is answered RUNNING, polled and cancelled on the stock
        /// server.
        std::chrono::milliseconds m_forwardWait{10000};

        /// For tests in another process: a file that gets one JSON line per request read,
        /// {"method": "FetchResults", "call": 2}, with "statement" and "parameters"
        /// ([{"ordinal": 1, "type": "STRING", "value": "x"}], a NULL without "value") for
        /// ExecuteStatement. None when empty.
        std::string m_journalFile;

        /// The service's telemetry routes on the HTTP side (in HTTP mode the service's own
        /// host and port), answered only when m_featureFlagsAnswer is set: a GET on a path
        /// beginning with "/api/2.0/connector-service/feature-flags/" gets that JSON text, a
        /// POST of "/telemetry-ext" gets m_telemetryStatus with {"numProtoSuccess": N} (N:
        /// the records of its "protoLogs") when 200, else an empty body. The journal gets
        /// {"method": "FeatureFlags", "call": 1, "authorization": "..."} and
        /// {"method": "TelemetryPost", "call": 1, "authorization": "...", "records": N,
        /// "body": "..."}.
        std::string m_featureFlagsAnswer;
        int m_telemetryStatus = 200;
    };

    class ServiceTestServer
    {
    public:
        using Options = ServiceServerOptions;

        explicit ServiceTestServer(Options in_options = Options());
        ~ServiceTestServer();

        ServiceTestServer(const ServiceTestServer&) = delete;
        ServiceTestServer& operator=(const ServiceTestServer&) = delete;

        /// The service's port.
        std::uint16_t Port() const;
        /// The port of the HTTP side server: result-link files, the status document, the
        /// token-refresh endpoint (in HTTP mode also the service).
        std::uint16_t HttpPort() const;
        /// Its replies scripted with AddReply come before the service's own, in order: 401,
        /// 403, 429 or 503 with or without Retry-After, Set-Cookie or
        /// X-ThriftServer-Error-Message, as the test writes them. Its Requests() record every
        /// request with its headers.
        LoopbackHttpServer& Http();

        /// Stops accepting, opens every gate, wakes and joins every thread. Idempotent.
        void Stop();

        /// Throws std::regex_error when the pattern does not compile.
        void AddScenario(ServiceScenario in_scenario);
        void AddFault(ServiceFault in_fault);
        /// A gate holding the reply of the method's in_callNumber-th call.
        std::shared_ptr<ServiceGate> AddGate(const std::string& in_method, int in_callNumber);
        /// Ends the pause of a DropAndPause fault: the held calls are answered.
        void EndPause();
        void SetCatalog(ServiceCatalogModel in_model);

        /// The status document's services: host, port, status.
        struct StatusService
        {
            std::string m_connectionHost;
            std::string m_connectionAddress;
            int m_port = 0;
            int m_status = 1;
        };
        void SetStatusServices(std::vector<StatusService> in_services);
        /// The token the refresh endpoint answers; empty answers 401.
        void SetRefreshToken(std::string in_token);

        std::vector<ServiceRequestRecord> Requests() const;
        /// Only the requests of that method.
        std::vector<ServiceRequestRecord> Requests(const std::string& in_method) const;
        /// Waits until the server read this many requests.
        void WaitForRequests(std::size_t in_count) const;
        /// Waits until this many connections ended.
        void WaitForClosedConnections(int in_count) const;
        int OpenSessions() const;
        /// What the SASL negotiation saw on each connection, in the order they were accepted.
        std::vector<SaslServerRecord> SaslRecords() const;

        /// Writes a server certificate for "localhost" and 127.0.0.1 issued by the CA and puts
        /// its files into the options.
        static void MakeTlsFiles(TestCertificateAuthority& io_authority, Options& io_options);

    private:
        class Impl;
        std::unique_ptr<Impl> m_impl;
    };
}
