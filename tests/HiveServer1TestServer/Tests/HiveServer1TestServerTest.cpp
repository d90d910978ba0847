// The first-generation test server through the generated client: built-in statements per
// Hive version, scripted statements, the metastore calls, the call log, every fault kind and
// the standalone program with its scenario file and journal.
#include "HiveServer1TestServer/HiveServer1TestServer.h"
#include "HiveServer1TestClient.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <thrift/TApplicationException.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

// Drives the test server over real loopback connections through the generated client and compares
// what comes back as flat text. A test sets up a catalog, scenarios or faults, opens a Session on
// the server's port, makes calls and checks one string per call. Rows are joined with "|", and
// exceptions become text through Outcome, so success and failure go through the same comparison.
// Where a server and a session share a scope, the server is declared first, so the client closes
// its connection before the server is destroyed. The last test runs the server as a child process
// instead and reaches it through a scenario file, its output and signals.
extern char** environ;

using namespace KelvoTest;
namespace hive = Apache::Hadoop::Hive;
using apache::thrift::TApplicationException;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TTransportException;

namespace
{
    // The subscript adds "sales" beside the "default" database that HS1Catalog already holds, and
    // the map sorts by name, hence the expected "default|sales". Tables sit in a vector and keep
    // the order written here, "orders" before "items". The second order's note is a NULL cell,
    // which the tests see as the text "NULL".
    HS1Catalog SalesCatalog()
    {
        HS1Catalog catalog;
        catalog.m_databases["sales"] = {
            {"orders", {{"id", "int", "key"}, {"note", "string", ""}}, {{"1", "first"}, {"2", std::nullopt}}},
            {"items", {{"sku", "string", ""}}, {}}};
        return catalog;
    }

    // One client on one connection, opened by the constructor. The current database and the
    // settings belong to the connection, so a test that needs a fresh state opens another Session
    // on the same server.
    struct Session
    {
        explicit Session(HiveServer1TestServer& io_server, int in_receiveMs = 30000,
                         Kelvo::Tolva::TolvaProtocolLimits in_limits = Kelvo::Tolva::TolvaProtocolLimits())
            : m_connection(io_server.Port(), in_receiveMs, in_limits), m_client(m_connection.m_protocol)
        {
        }

        // Makes two calls, execute and fetchAll, which matters wherever calls are counted. When
        // execute throws, the fetch is not sent and the exception reaches the caller, usually
        // Outcome.
        std::vector<std::string> Run(const std::string& in_statement)
        {
            m_client.execute(in_statement);
            std::vector<std::string> rows;
            m_client.fetchAll(rows);
            return rows;
        }

        // Must stay declared before m_client: members are initialized in declaration order, and
        // the client is built from this connection's protocol.
        HS1TestConnection m_connection;
        hive::ThriftHiveClient m_client;
    };

    // Describes the columns of the connection's current result as "name:type" pairs joined by
    // commas, such as "id:int,note:string". It gives an empty string when there are no columns, as
    // after clean.
    std::string Schema(hive::ThriftHiveClient& io_client)
    {
        hive::Schema schema;
        io_client.getSchema(schema);
        std::string text;
        for (const hive::FieldSchema& field : schema.fieldSchemas)
        {
            text += (text.empty() ? "" : ",") + field.name + ":" + field.type;
        }
        return text;
    }

    // The outcome of a call: "ok" and its value, or the exception's class, kind and text.
    std::string Outcome(const std::function<std::string()>& in_call)
    {
        // The types caught here do not derive from one another, so the order of the handlers does
        // not matter. An exception of another type passes through and fails the test.
        try
        {
            return "ok " + in_call();
        }
        catch (const hive::HiveServerException& e)
        {
            // Message, error code and SQL state are separated by slashes, as in "Table not found
            // nowhere/10001/42S02".
            return "HiveServerException " + e.message + "/" + std::to_string(e.errorCode) + "/" + e.SQLState;
        }
        catch (const hive::MetaException& e)
        {
            return "MetaException " + e.message;
        }
        catch (const hive::UnknownDBException& e)
        {
            return "UnknownDBException " + e.message;
        }
        catch (const hive::UnknownTableException& e)
        {
            return "UnknownTableException " + e.message;
        }
        catch (const TApplicationException& e)
        {
            // The number is Thrift's exception type. The tests below meet 1 (unknown method), 2
            // (invalid message type), 3 (wrong method name) and 6 (internal error).
            return "TApplicationException " + std::to_string(e.getType()) + " " + e.what();
        }
        catch (const TProtocolException& e)
        {
            // Only the type is kept. The fault test relies on 3 (size limit) and 6 (depth limit).
            return "TProtocolException " + std::to_string(e.getType());
        }
        catch (const TTransportException& e)
        {
            // The kind is left out, so a closed connection and a receive time-out give the same
            // text.
            return "TTransportException";
        }
    }

    // Puts "|" between values, while the cells within a row are already separated by tabs. An
    // empty list gives an empty string, and so does a list holding one empty string.
    std::string Joined(const std::vector<std::string>& in_values)
    {
        std::string text;
        for (const std::string& value : in_values)
        {
            text += (text.empty() ? "" : "|") + value;
        }
        return text;
    }
}

TEST(HiveServer1TestServer, BuiltInStatementsAnswerFromTheCatalog)
{
    HiveServer1TestServer server;
    server.SetCatalog(SalesCatalog());
    Session session(server);
    EXPECT_EQ("default|sales", Joined(session.Run("SHOW DATABASES")));
    EXPECT_EQ("database_name:string", Schema(session.m_client));
    EXPECT_EQ("orders|items", Joined(session.Run("show tables from sales")));
    // A new connection starts in "default", which has no tables in this catalog. The same
    // statement lists the sales tables once "use sales" has run.
    EXPECT_EQ("", Joined(session.Run("show tables")));
    EXPECT_EQ("abs|concat|upper", Joined(session.Run("show functions")));
    EXPECT_EQ("", Joined(session.Run("use sales")));
    EXPECT_EQ("orders|items", Joined(session.Run("show tables")));
    EXPECT_EQ("1\tfirst|2\tNULL", Joined(session.Run("select * from orders")));
    EXPECT_EQ("id:int,note:string", Schema(session.m_client));
    // The qualified name looks in "default" although the connection now uses "sales". The error
    // names the table without its database.
    EXPECT_EQ("HiveServerException Table not found nowhere/10001/42S02",
              Outcome([&] { return Joined(session.Run("SELECT * FROM default.nowhere")); }));
    EXPECT_EQ("HiveServerException Database does not exist: nowhere/10072/42000",
              Outcome([&] { return Joined(session.Run("use nowhere")); }));
    EXPECT_EQ("HiveServerException ParseException line 1:0 cannot recognize input near 'frobnicate'/40000/42000",
              Outcome([&] { return Joined(session.Run("frobnicate")); }));
}

// The fetch calls share one position in the result. Of two rows, fetchOne takes the first, and
// fetchN(10) returns the one that is left rather than failing for want of ten.
TEST(HiveServer1TestServer, FetchCallsWalkTheResult)
{
    HiveServer1TestServer server;
    server.SetCatalog(SalesCatalog());
    Session session(server);
    session.m_client.execute("select * from sales.orders");
    std::string row;
    session.m_client.fetchOne(row);
    EXPECT_EQ("1\tfirst", row);
    std::vector<std::string> rows;
    session.m_client.fetchN(rows, 10);
    EXPECT_EQ("2\tNULL", Joined(rows));
    session.m_client.fetchN(rows, 10);
    // Checks the vector itself, since Joined would also give an empty string for one empty row.
    EXPECT_TRUE(rows.empty());
    session.m_client.fetchOne(row);
    // Past the end, fetchOne answers an empty string and not an exception.
    EXPECT_EQ("", row);
    session.m_client.clean();
    // After clean the result's columns are gone too, so the schema is empty.
    EXPECT_EQ("", Schema(session.m_client));
}

TEST(HiveServer1TestServer, SettingsAndVersionPerHiveVersion)
{
    for (const std::string& version : HiveServer1TestServer::HiveVersions())
    {
        SCOPED_TRACE(version);
        HS1ServerOptions options;
        options.m_hiveVersion = version;
        HiveServer1TestServer server(options);
        Session session(server);
        // The spaces around "=" are dropped when the setting is stored, as the listing below
        // shows. The next statement has a second "=", which must survive as part of the setting.
        session.Run("set hive.mapred.mode = strict");
        session.Run("SET a=b=c");
        // Settings are listed in the order they were made, not by name: "a" comes after
        // "hive.mapred.mode".
        EXPECT_EQ("hive.mapred.mode=strict|a=b=c", Joined(session.Run("set")));
        // The connection's own settings come first, then the server's fixed rows. The home
        // directory carries the version, and the Java command comes last.
        EXPECT_EQ("hive.mapred.mode=strict|a=b=c|hive.metastore.warehouse.dir=/user/hive/warehouse|"
                  "system:hive.home=/usr/lib/hive-" + version + "|system:sun.java.command=" + options.m_javaCommand,
                  Joined(session.Run("set -v")));
        // The constructor takes its options by value, so this affects only the second server. It
        // has to come after the check above, which still reads the default command.
        options.m_javaCommand.clear();
        HiveServer1TestServer plain(options);
        Session plainSession(plain);
        EXPECT_EQ("hive.metastore.warehouse.dir=/user/hive/warehouse|system:hive.home=/usr/lib/hive-" + version,
                  Joined(plainSession.Run("set -v")));
        std::string reported;
        session.m_client.getVersion(reported);
        EXPECT_EQ(version, reported);
        // A 0.7 server predates clean.
        EXPECT_EQ(("0.7" == version) ? "TApplicationException 1 Invalid method name: 'clean'" : "ok ", Outcome([&] {
                      session.m_client.clean();
                      return std::string();
                  }));
        // Settings belong to the connection.
        Session other(server);
        EXPECT_EQ("", Joined(other.Run("set")));
    }
    // The braces fill port, version and journal file, and m_javaCommand keeps its default. "0.9"
    // is the value that is refused.
    EXPECT_THROW(HiveServer1TestServer({0, "0.9", ""}), std::invalid_argument);
}

TEST(HiveServer1TestServer, ScriptedStatementsComeFirst)
{
    HiveServer1TestServer server;
    // The braces follow the order of HS1Scenario's fields: text, pattern, columns, rows, error. An
    // exact text leaves the pattern empty, and a pattern leaves the text empty.
    server.AddScenario({"SELECT 1", "", {{"_c0", "int", ""}}, {{"1"}}, std::nullopt});
    server.AddScenario({"", "select \\d+ from t", {{"a", "bigint", ""}, {"b", "string", ""}}, {{"7", std::nullopt}}, std::nullopt});
    // The pattern has to match the whole statement, so the ".*" is needed to cover "into t values
    // (1)". Because an error is set, execute itself fails and no row is fetched.
    server.AddScenario({"", "insert .*", {}, {}, HS1Error{"no permission", 40000, "08S01"}});
    // Has the text of a built-in statement, to show that a scenario is looked up before the
    // built-in ones.
    server.AddScenario({"show databases", "", {{"name", "string", ""}}, {{"scripted"}}, std::nullopt});
    Session session(server);
    // The surrounding spaces and the closing semicolon are removed before the comparison, which
    // ignores case, so this finds "SELECT 1".
    EXPECT_EQ("1", Joined(session.Run("  select 1 ;")));
    EXPECT_EQ("_c0:int", Schema(session.m_client));
    EXPECT_EQ("7\tNULL", Joined(session.Run("SELECT 42 FROM T")));
    EXPECT_EQ("HiveServerException no permission/40000/08S01",
              Outcome([&] { return Joined(session.Run("insert into t values (1)")); }));
    EXPECT_EQ("scripted", Joined(session.Run("show databases")));
}

TEST(HiveServer1TestServer, MetastoreCallsAndTheirExceptions)
{
    HiveServer1TestServer server;
    server.SetCatalog(SalesCatalog());
    Session session(server);
    auto& client = session.m_client;
    EXPECT_EQ("ok default|sales", Outcome([&] {
                  std::vector<std::string> databases;
                  client.get_all_databases(databases);
                  return Joined(databases);
              }));
    const auto tables = [&](const std::string& in_database) {
        return Outcome([&] {
            std::vector<std::string> names;
            client.get_all_tables(names, in_database);
            return Joined(names);
        });
    };
    EXPECT_EQ("ok orders|items", tables("sales"));
    // The two metastore calls report a missing database differently: get_all_tables raises a
    // MetaException, get_schema an UnknownDBException.
    EXPECT_EQ("MetaException Database nowhere does not exist", tables("nowhere"));
    const auto columns = [&](const std::string& in_database, const std::string& in_table) {
        return Outcome([&] {
            std::vector<hive::FieldSchema> fields;
            client.get_schema(fields, in_database, in_table);
            std::string text;
            for (const hive::FieldSchema& field : fields)
            {
                text += (text.empty() ? "" : "|") + field.name + ":" + field.type + ":" + field.comment;
            }
            return text;
        });
    };
    // The table is found whatever the case of its name. The colon at the end of "note:string:" is
    // followed by an empty comment.
    EXPECT_EQ("ok id:int:key|note:string:", columns("sales", "ORDERS"));
    EXPECT_EQ("UnknownDBException Database nowhere does not exist", columns("nowhere", "orders"));
    EXPECT_EQ("UnknownTableException Table missing not found", columns("sales", "missing"));
}

TEST(HiveServer1TestServer, CallsAreLoggedPerConnection)
{
    HiveServer1TestServer server;
    {
        // The second connection is made once the first is served, so that their numbers follow.
        Session first(server);
        first.Run("show databases");
        Session second(server);
        std::vector<std::string> rows;
        second.m_client.fetchN(rows, 25);
        std::vector<hive::FieldSchema> fields;
        // The default catalog has no table "t". The failed call is logged with its arguments all
        // the same and is one of the six awaited below.
        EXPECT_THROW(second.m_client.get_schema(fields, "default", "t"), hive::UnknownTableException);
        // One-way: the client returns without waiting for a reply, so the server may not have read
        // it yet.
        first.m_client.shutdown();
        second.m_client.get_all_databases(rows);
    }
    // Needed because of the one-way shutdown, since the log could still be one call short. The six
    // are execute, fetchAll and shutdown on the first connection, and fetchN, get_schema and
    // get_all_databases on the second.
    server.WaitForCalls(6);
    const std::vector<HS1CallRecord> first = server.Calls(1);
    ASSERT_EQ(3u, first.size());
    EXPECT_EQ("execute", first[0].m_method);
    EXPECT_EQ(std::vector<std::string>{"show databases"}, first[0].m_arguments);
    EXPECT_EQ("fetchAll", first[1].m_method);
    EXPECT_EQ("shutdown", first[2].m_method);
    EXPECT_EQ(4, first[2].m_messageType);
    const std::vector<HS1CallRecord> second = server.Calls(2);
    ASSERT_EQ(3u, second.size());
    EXPECT_EQ(std::vector<std::string>{"25"}, second[0].m_arguments);
    EXPECT_EQ((std::vector<std::string>{"default", "t"}), second[1].m_arguments);
    EXPECT_EQ("get_all_databases", second[2].m_method);
    // Call numbers count per method. This is the connection's third call but the first
    // get_all_databases.
    EXPECT_EQ(1, second[2].m_callNumber);
}

TEST(HiveServer1TestServer, FaultsByMethodAndCallNumber)
{
    Kelvo::Tolva::TolvaProtocolLimits limits;
    // Far below the 20,000,000 elements that HugeCount announces, so the client rejects the count
    // with a size-limit error instead of trying to read the elements.
    limits.m_maxContainerElements = 10000;
    // Each row names a fault, the method it strikes and the text Outcome gives for the struck
    // call. NoReply and RawReply have tests of their own, as they need a short time-out and a
    // hook. With BothResultFields the client returns the success value, "both", and the exception
    // field goes unnoticed. The reply with sequence id 7 is accepted like any other.
    const struct
    {
        HS1FaultKind m_kind;
        const char* m_method;
        std::string m_outcome;
        // The connection answers the next call in step.
        bool m_inStep;
    } cases[] = {
        {HS1FaultKind::CloseBeforeReading, "fetchN", "TTransportException", false},
        {HS1FaultKind::CloseAfterReading, "fetchN", "TTransportException", false},
        {HS1FaultKind::CloseMidReply, "fetchN", "TTransportException", false},
        // A wrong reply fails at once: the client's wait for a reply is bounded by 30 seconds,
        // and a call that waited would end with a time-out, not with these exceptions.
        {HS1FaultKind::WrongMessageType, "fetchN",
         "TApplicationException 2 Reply of message type 1 to the call \"fetchN\"", false},
        {HS1FaultKind::WrongName, "fetchN", "TApplicationException 3 Reply named \"execute\" to the call \"fetchN\"", false},
        {HS1FaultKind::ExceptionReply, "fetchN", "TApplicationException 6 scripted failure", true},
        {HS1FaultKind::BothResultFields, "fetchN", "ok both", true},
        {HS1FaultKind::BothResultFields, "get_all_tables", "ok both", true},
        {HS1FaultKind::SequenceId7, "fetchN", "ok 1", true},
        {HS1FaultKind::HugeCount, "fetchN", "TProtocolException 3", false},
        {HS1FaultKind::Depth65, "fetchN", "TProtocolException 6", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_outcome + " at " + c.m_method);
        HiveServer1TestServer server;
        server.AddScenario({"select 1", "", {{"a", "int", ""}}, {{"1"}}, std::nullopt});
        // The second call of the method misbehaves.
        server.AddFault({c.m_method, 2, c.m_kind, "scripted failure", nullptr});
        Session session(server, 30000, limits);
        const auto call = [&] {
            std::vector<std::string> rows;
            if (std::string("fetchN") == c.m_method)
            {
                // Runs the statement anew before each fetch, which puts the position back at the
                // first row. Without it the third round would fetch nothing and give "ok " instead
                // of "ok 1".
                session.m_client.execute("select 1");
                session.m_client.fetchN(rows, 10);
            }
            else
            {
                session.m_client.get_all_tables(rows, "default");
            }
            return Joined(rows);
        };
        // Round one precedes the fault and must succeed. The "default" database is empty, so
        // get_all_tables gives "ok " with nothing after it.
        EXPECT_EQ((std::string("fetchN") == c.m_method) ? "ok 1" : "ok ", Outcome(call));
        EXPECT_EQ(c.m_outcome, Outcome(call));
        if (c.m_inStep)
        {
            // A fault strikes a single call number, so the third call gets its proper answer over
            // the same connection.
            EXPECT_EQ((std::string("fetchN") == c.m_method) ? "ok 1" : "ok ", Outcome(call));
        }
        int calls = 0;
        for (const HS1CallRecord& record : server.Calls())
        {
            calls += (record.m_method == c.m_method) ? 1 : 0;
        }
        // A struck call is in the log even when the connection closed before its arguments were
        // read. That makes two calls, or three where the connection went on.
        EXPECT_EQ(c.m_inStep ? 3 : 2, calls);
    }
}

/// A fault after a statement counts only the calls made after that statement ran, so a
/// test can aim at one statement's calls whatever the connect sent before it.
TEST(HiveServer1TestServer, FaultsCountedFromAStatement)
{
    HiveServer1TestServer server;
    server.AddScenario({"select 1", "", {{"a", "int", ""}}, {{"1"}}, std::nullopt});
    server.AddScenario({"select 2", "", {{"a", "int", ""}}, {{"2"}}, std::nullopt});
    // The braces stop before m_afterStatement, which is set on its own below. Its odd spacing and
    // capitals check that the statement is compared trimmed and in any case.
    HS1Fault fault{"fetchN", 2, HS1FaultKind::ExceptionReply, "scripted failure", nullptr};
    fault.m_afterStatement = "  SELECT 2 ";
    server.AddFault(fault);
    Kelvo::Tolva::TolvaProtocolLimits limits;
    limits.m_maxContainerElements = 10000;
    Session session(server, 30000, limits);
    // With a null statement it only fetches, continuing in the current result. The fetches below
    // are numbers 1 to 5 overall, but 1 to 3 counted from "select 2", so the fault strikes the
    // fourth overall.
    const auto fetch = [&](const char* in_statement) {
        return Outcome([&] {
            std::vector<std::string> rows;
            if (nullptr != in_statement)
            {
                session.m_client.execute(in_statement);
            }
            session.m_client.fetchN(rows, 10);
            return Joined(rows);
        });
    };
    // Before "select 2" runs, no call counts: the second fetch overall answers.
    EXPECT_EQ("ok 1", fetch("select 1"));
    // Succeeds without rows, since the fetch before it took the only one.
    EXPECT_EQ("ok ", fetch(nullptr));
    // The second fetch after it fails.
    EXPECT_EQ("ok 2", fetch("select 2"));
    EXPECT_EQ("TApplicationException 6 scripted failure", fetch(nullptr));
    // The fault is spent and the connection still in step. The result stays empty because its one
    // row was read before the fault.
    EXPECT_EQ("ok ", fetch(nullptr));
}

TEST(HiveServer1TestServer, NoReplyLeavesTheCallWaiting)
{
    HiveServer1TestServer server;
    server.AddFault({"clean", 1, HS1FaultKind::NoReply, "", nullptr});
    // The server keeps the connection open without answering, so only the client's time-out ends
    // the call. With 50 ms the test is quick; the default would hold it for 30 seconds.
    Session session(server, 50);
    EXPECT_EQ("TTransportException", Outcome([&] {
                  session.m_client.clean();
                  return std::string();
              }));
}

TEST(HiveServer1TestServer, RawReplyHookWritesTheReply)
{
    HiveServer1TestServer server;
    server.AddFault({"fetchOne", 1, HS1FaultKind::RawReply, "",
                     [](const std::string& in_method, std::int32_t in_sequenceId,
                        apache::thrift::protocol::TProtocol& io_output) {
                         // The client checks a reply's type and name, so the hook has to send a
                         // reply under the call's own name, or fetchOne would fail as in the
                         // WrongMessageType and WrongName cases.
                         io_output.writeMessageBegin(in_method, apache::thrift::protocol::T_REPLY, in_sequenceId);
                         io_output.writeStructBegin("result");
                         // Thrift puts a call's return value in field 0 of the result record, and
                         // fetchOne reads it from there.
                         io_output.writeFieldBegin("success", apache::thrift::protocol::T_STRING, 0);
                         io_output.writeString("by hand");
                         io_output.writeFieldEnd();
                         io_output.writeFieldStop();
                         io_output.writeStructEnd();
                         io_output.writeMessageEnd();
                     }});
    // No statement is executed: the hook supplies the whole reply, so no result is needed.
    Session session(server);
    std::string row;
    session.m_client.fetchOne(row);
    EXPECT_EQ("by hand", row);
}

TEST(HiveServer1TestServer, StandaloneProgramServesItsScenarioFile)
{
    const std::string folder = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string scenarioFile = folder + "/hs1-scenario.json";
    const std::string outputFile = folder + "/hs1-output.txt";
    const std::string journalFile = folder + "/hs1-journal.jsonl";
    // The stream is a temporary, destroyed at the end of this statement, so the file is complete
    // and closed before the program starts.
    std::ofstream(scenarioFile) << "{\"hiveVersion\": \"0.8\", \"journal\": \"" << journalFile << "\","
                                << " \"javaCommand\": \"server.Main\","
                                << " \"scenarios\": [{\"text\": \"select 42\", \"columns\": [{\"name\": \"v\", \"type\": \"int\"}],"
                                << " \"rows\": [[\"42\"]]}],"
                                << " \"catalog\": {\"databases\": {\"default\": [{\"name\": \"t\", \"columns\":"
                                << " [{\"name\": \"c\"}], \"rows\": [[null]]}]}},"
                                << " \"faults\": [{\"method\": \"fetchOne\", \"call\": 1, \"kind\": \"exceptionReply\","
                                << " \"text\": \"from the file\"}]}";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the program's standard output to a file the test can poll. Truncating it keeps a port
    // line left by an earlier run from being taken for this one's.
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string program = KELVO_HS1_TEST_SERVER_PROGRAM;
    // The program insists on exactly one argument after its name. posix_spawn wants pointers to
    // non-const characters, hence the casts, and both strings must outlive the call.
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(scenarioFile.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(0, posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ));
    posix_spawn_file_actions_destroy(&actions);

    // The program writes its line once it listens.
    int port = 0;
    // Reopens the file on each round until it holds the word "listening" and a port. The port is
    // free to vary, as the scenario file sets none.
    while (0 == port)
    {
        std::ifstream output(outputFile);
        std::string word;
        if ((output >> word >> port) && ("listening" == word))
        {
            break;
        }
        // Keeps the loop going if a number was read after some other word.
        port = 0;
        std::this_thread::yield();
    }
    {
        HS1TestConnection connection(port);
        // Built by hand because Session needs a server object, and here only the port is known.
        hive::ThriftHiveClient client(connection.m_protocol);
        client.execute("select 42");
        std::vector<std::string> rows;
        client.fetchAll(rows);
        EXPECT_EQ("42", Joined(rows));
        client.execute("select * from t");
        client.fetchAll(rows);
        // The null in the scenario file's rows became a NULL cell.
        EXPECT_EQ("NULL", Joined(rows));
        EXPECT_EQ("TApplicationException 6 from the file", Outcome([&] {
                      std::string row;
                      client.fetchOne(row);
                      return row;
                  }));
        client.execute("set -v");
        client.fetchAll(rows);
        // The Java command is the last row of "set -v", and here it is the one given in the
        // scenario file.
        EXPECT_EQ("system:sun.java.command=server.Main", rows.back());
    }
    // Wakes the program from its sigwait; it then stops the server and returns 0.
    ASSERT_EQ(0, ::kill(pid, SIGTERM));
    int status = 0;
    // Waits for the program to end, so the journal is no longer being written when it is read
    // below.
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    // Tells a normal exit from death by the signal itself, for which the exit status would mean
    // nothing.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));

    std::ifstream journal(journalFile);
    std::string line;
    ASSERT_TRUE(std::getline(journal, line));
    EXPECT_EQ("{\"connection\":1,\"method\":\"execute\",\"call\":1,\"arguments\":[\"select 42\"]}", line);
    // Starts at 1 for the line already read above.
    int lines = 1;
    while (std::getline(journal, line))
    {
        ++lines;
    }
    // Three execute and fetchAll pairs make six, and the fetchOne answered with an exception is
    // the seventh.
    EXPECT_EQ(7, lines);
}
