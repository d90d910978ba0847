#pragma once

// The first-generation test server: a scriptable query-service server (with the metastore
// calls the driver makes) on 127.0.0.1, a free port, built from the generated processor over
// the binary protocol and a buffered transport. Tests script statements, a catalog and faults
// by method and call number, and read back every call of every connection. Nothing here waits
// on a clock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace apache::thrift::protocol
{
    class TProtocol;
}

namespace KelvoTest
{
    /// A result column: its name and its type as the server names it ("string", "int", ...).
    struct HS1Column
    {
        std::string m_name;
        std::string m_type = "string";
        std::string m_comment{};
    };

    /// A cell as text; none is NULL (sent as "NULL").
    using HS1Cell = std::optional<std::string>;
    using HS1Row = std::vector<HS1Cell>;

    /// The query service's error record.
    struct HS1Error
    {
        std::string m_message = "statement failed";
        std::int32_t m_errorCode = 0;
        std::string m_sqlState = "42000";
    };

    /// What a statement answers. The first scenario whose text equals the statement (trimmed,
    /// any case) or whose pattern matches all of it (ECMAScript, any case) answers; a statement
    /// without one goes to the built-in statements, and else fails with a parse error.
    struct HS1Scenario
    {
        std::string m_text;
        std::string m_pattern;
        std::vector<HS1Column> m_columns;
        std::vector<HS1Row> m_rows;
        /// execute fails with this error.
        std::optional<HS1Error> m_error;
    };

    struct HS1Table
    {
        std::string m_name;
        std::vector<HS1Column> m_columns;
        std::vector<HS1Row> m_rows;
    };

    /// What the built-in statements and the metastore calls read.
    struct HS1Catalog
    {
        /// Databases by name, each with its tables in order.
        std::map<std::string, std::vector<HS1Table>> m_databases{{"default", {}}};
        std::vector<std::string> m_functions{"abs", "concat", "upper"};
    };

    /// What the server does wrong at a call instead of answering it.
    enum class HS1FaultKind
    {
        /// Closes the connection before reading the arguments.
        CloseBeforeReading,
        /// Reads the call, then closes without a reply.
        CloseAfterReading,
        /// Sends the first half of the proper reply, then closes.
        CloseMidReply,
        /// Reads the call and answers nothing; the connection stays open until the client closes.
        NoReply,
        /// Answers with message type 1 (a call) under the call's name.
        WrongMessageType,
        /// Answers a proper result under another operation's name.
        WrongName,
        /// Answers an application exception (INTERNAL_ERROR) with the fault's text.
        ExceptionReply,
        /// Answers a result record with both its success field and its exception field.
        BothResultFields,
        /// Answers the proper reply with sequence id 7.
        SequenceId7,
        /// Answers a result whose field 0 announces a list of 20,000,000 elements and no body.
        HugeCount,
        /// Answers a result holding 64 structs nested in one another (depth 65 with the record).
        Depth65,
        /// Reads the call, then lets the fault's raw-reply hook write whatever it wants.
        RawReply
    };

    /// Writes a reply by hand: the call's name and sequence id, and the protocol to write on
    /// (flushed afterwards).
    using HS1RawReply = std::function<void(const std::string& in_method, std::int32_t in_sequenceId,
                                           apache::thrift::protocol::TProtocol& io_output)>;

    struct HS1Fault
    {
        std::string m_method;
        /// The method's call number, counted from 1 over all connections.
        int m_callNumber = 1;
        HS1FaultKind m_kind = HS1FaultKind::CloseAfterReading;
        std::string m_text = "scripted failure";
        HS1RawReply m_rawReply{};
        /// When set, m_callNumber counts only the method's calls made after the server first
        /// ran this statement (trimmed, any case), on any connection: a fault of one
        /// statement's calls, whatever the connect sent before it.
        std::string m_afterStatement{};
    };

    /// One call the server read, in order.
    struct HS1CallRecord
    {
        /// Connections are numbered from 1 in the order the server began serving them.
        int m_connection = 0;
        std::string m_method;
        int m_callNumber = 0;
        std::int32_t m_sequenceId = 0;
        /// 1 call, 4 one-way.
        int m_messageType = 1;
        /// The call's string, integer and boolean arguments as text, in field order
        /// (execute: the statement; fetchN: the row count; get_schema: database, table).
        std::vector<std::string> m_arguments;
    };

    struct HS1ServerOptions
    {
        /// The port on 127.0.0.1; 0 takes a free one.
        std::uint16_t m_port = 0;
        /// "0.7", "0.8", "0.10", "0.13" or "1.2": named by "set -v"; a 0.7 server knows no
        /// clean (it answers it as an unknown method).
        std::string m_hiveVersion = "0.13";
        /// For tests in another process: a file that gets one JSON line per call read,
        /// {"connection": 1, "method": "execute", "call": 2, "arguments": ["select 1"]}. None
        /// when empty.
        std::string m_journalFile;
        /// The command line the server's "set -v" names as system:sun.java.command (its last
        /// row); none when empty. The default names a SharkServer, which the driver accepts.
        std::string m_javaCommand = "kelvo.test.SharkServer --hiveconf hive.root.logger=INFO";
    };

    class HiveServer1TestServer
    {
    public:
        using Options = HS1ServerOptions;

        /// Throws std::invalid_argument for a Hive version it does not know.
        explicit HiveServer1TestServer(Options in_options = Options());
        ~HiveServer1TestServer();

        HiveServer1TestServer(const HiveServer1TestServer&) = delete;
        HiveServer1TestServer& operator=(const HiveServer1TestServer&) = delete;

        std::uint16_t Port() const;

        /// Stops accepting, wakes and joins every connection thread. Idempotent.
        void Stop();

        /// Throws std::regex_error when the pattern does not compile.
        void AddScenario(HS1Scenario in_scenario);
        void AddFault(HS1Fault in_fault);
        void SetCatalog(HS1Catalog in_catalog);

        std::vector<HS1CallRecord> Calls() const;
        /// The calls of one connection.
        std::vector<HS1CallRecord> Calls(int in_connection) const;
        /// Waits until the server read this many calls.
        void WaitForCalls(std::size_t in_count) const;

        /// The versions a server can play.
        static const std::vector<std::string>& HiveVersions();

        /// The server itself (opaque; named here so that its connection sessions can see it).
        class Impl;

    private:
        std::unique_ptr<Impl> m_impl;
    };
}
