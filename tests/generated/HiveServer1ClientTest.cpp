// The generated first-generation clients through the driver's protocol (bounded, judging
// every reply): the bytes of the calls, the outcome of each kind of reply, the size and
// depth limits, and the printed forms of the records.
#include "HiveServer1WireSupport.h"

#include "HiveClient/TolvaHS1ReplyCheckingProtocol.h"

#include <thrift/protocol/TProtocolException.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <functional>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

using namespace HS1Wire;
using apache::thrift::TApplicationException;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TTransportException;
using Kelvo::Tolva::CreateHS1Protocol;
using Kelvo::Tolva::TolvaProtocolLimits;
namespace hive = Apache::Hadoop::Hive;
namespace protocol = apache::thrift::protocol;

namespace
{
    // The range constructor keeps zero bytes, which a C string would end at; most of the messages
    // built here contain some.
    std::string Bytes(std::initializer_list<unsigned char> in_bytes)
    {
        return std::string(in_bytes.begin(), in_bytes.end());
    }

    // The big-endian length of a name or string, then its bytes.
    std::string Text(const std::string& in_text)
    {
        // The length goes on the wire as four bytes. Each cast below keeps the low eight bits of
        // its shift, so the 14 characters of "get_all_tables" give 00 00 00 0e.
        const auto n = static_cast<std::uint32_t>(in_text.size());
        return Bytes({static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
                      static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)}) +
               in_text;
    }

    // A generated client whose replies are scripted bytes, through the driver's protocol.
    struct ScriptedClient
    {
        // Empty replies suit a test that only sends. Leaving out the limits gives the default
        // configuration, which the nesting test relies on.
        explicit ScriptedClient(const std::string& in_replies, TolvaProtocolLimits in_limits = TolvaProtocolLimits())
            : m_transport(std::make_shared<ScriptedTransport>(in_replies)),
              m_protocol(CreateHS1Protocol(m_transport, in_limits)),
              m_client(m_protocol)
        {
        }

        // Members are initialised in the order declared here, and each is built from the one
        // before: the protocol wraps the transport and the client holds the protocol. Reordering
        // them would hand over an unset pointer. The transport stays reachable so that tests can
        // see what was written and what was left unread.
        std::shared_ptr<ScriptedTransport> m_transport;
        std::shared_ptr<protocol::TProtocol> m_protocol;
        hive::ThriftHiveClient m_client;
    };

    // What a call ended with: "ok" and its value, or the exception's class and text.
    std::string Outcome(const std::function<std::string()>& in_call)
    {
        try
        {
            return "ok " + in_call();
        }
        catch (const hive::HiveServerException& e)
        {
            // All three fields are joined by slashes, so one left at its default still shows: a
            // message alone gives "parse error/0/".
            return "HiveServerException " + e.message + "/" + std::to_string(e.errorCode) + "/" + e.SQLState;
        }
        catch (const hive::MetaException& e)
        {
            return "MetaException " + e.message;
        }
        catch (const hive::UnknownTableException& e)
        {
            return "UnknownTableException " + e.message;
        }
        catch (const hive::UnknownDBException& e)
        {
            return "UnknownDBException " + e.message;
        }
        catch (const TApplicationException& e)
        {
            // The number is the Thrift exception type: in this file 2 is a wrong message type, 3 a
            // wrong method name, 5 a missing result and 6 an internal error of the server.
            return "TApplicationException " + std::to_string(e.getType()) + " " + e.what();
        }
        catch (const TProtocolException& e)
        {
            // For protocol exceptions the numbers mean something else: 3 is the size limit and 6
            // the depth limit.
            return "TProtocolException " + std::to_string(e.getType()) + " " + e.what();
        }
        catch (const TTransportException& e)
        {
            return "TTransportException " + std::to_string(e.getType()) + " " + e.what();
        }
    }

    std::string Joined(const std::vector<std::string>& in_values)
    {
        // The comma goes in once there is text before it, so {"a", "b"} gives "a,b" and an empty
        // list gives an empty string.
        std::string text;
        for (const std::string& value : in_values)
        {
            text += (text.empty() ? "" : ",") + value;
        }
        return text;
    }

    std::string Columns(const std::vector<hive::FieldSchema>& in_columns)
    {
        std::string text;
        for (const hive::FieldSchema& column : in_columns)
        {
            text += (text.empty() ? "" : ",") + column.name + ":" + column.type;
        }
        return text;
    }

    // A reply to get_all_tables with the given fields: 0 the list, 1 a MetaException.
    std::string TablesReply(bool in_tables, bool in_error, std::int32_t in_sequenceId = 0)
    {
        // With both flags set the list is written ahead of the exception; with neither, the result
        // record is just its stop byte. The sequence id is a parameter so that a reply can carry
        // one that differs from the zero the calls send.
        Frame frame;
        frame.Header("get_all_tables", protocol::T_REPLY, in_sequenceId);
        if (in_tables)
        {
            frame.Field(protocol::T_LIST, 0);
            frame.Strings({"a", "b"});
        }
        if (in_error)
        {
            frame.Field(protocol::T_STRUCT, 1);
            frame.MessageOnly("no such database");
        }
        frame.Stop();
        return frame.Bytes();
    }

    std::string GetAllTables(hive::ThriftHiveClient& io_client)
    {
        // The list starts with a leftover entry. An expected outcome of "a,b" therefore also
        // proves that reading a reply replaces what the caller's vector held instead of appending
        // to it.
        std::vector<std::string> tables{"earlier"};
        io_client.get_all_tables(tables, "db");
        return Joined(tables);
    }
}

TEST(HiveServer1Client, CallsCarryTheirKnownBytes)
{
    // The strict binary header: version bytes 80 01, a zero byte, then message type 1, a call. The
    // name, the sequence id and the argument record follow, and a zero byte ends the record.
    const std::string header = Bytes({0x80, 0x01, 0x00, 0x01});
    const std::string zeroId = Bytes({0x00, 0x00, 0x00, 0x00});
    const struct
    {
        const char* m_name;
        std::function<void(hive::ThriftHiveClient&)> m_send;
        // The first case spells out its length bytes by hand, so it doesn't depend on Text. Each
        // argument is a type byte, a two-byte field id and the value: fetchN(10) is 08, 00 01, 00
        // 00 00 0a, then the stop. Arguments that are false are sent too: drop_database writes 02
        // 00 02 00 and 02 00 03 00 before its stop.
        std::string m_expected;
    } cases[] = {
        {"get_all_tables", [](hive::ThriftHiveClient& c) { c.send_get_all_tables("db"); },
         Bytes({0x80, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0e}) + "get_all_tables" +
             Bytes({0x00, 0x00, 0x00, 0x00, 0x0b, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02}) + "db" + Bytes({0x00})},
        {"get_all_databases", [](hive::ThriftHiveClient& c) { c.send_get_all_databases(); },
         header + Text("get_all_databases") + zeroId + Bytes({0x00})},
        {"get_schema", [](hive::ThriftHiveClient& c) { c.send_get_schema("db", "t"); },
         header + Text("get_schema") + zeroId + Bytes({0x0b, 0x00, 0x01}) + Text("db") + Bytes({0x0b, 0x00, 0x02}) +
             Text("t") + Bytes({0x00})},
        {"execute", [](hive::ThriftHiveClient& c) { c.send_execute("select 1"); },
         header + Text("execute") + zeroId + Bytes({0x0b, 0x00, 0x01}) + Text("select 1") + Bytes({0x00})},
        {"fetchN", [](hive::ThriftHiveClient& c) { c.send_fetchN(10); },
         header + Text("fetchN") + zeroId + Bytes({0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0a, 0x00})},
        {"fetchN negative", [](hive::ThriftHiveClient& c) { c.send_fetchN(-1); },
         header + Text("fetchN") + zeroId + Bytes({0x08, 0x00, 0x01, 0xff, 0xff, 0xff, 0xff, 0x00})},
        {"clean", [](hive::ThriftHiveClient& c) { c.send_clean(); }, header + Text("clean") + zeroId + Bytes({0x00})},
        {"drop_database", [](hive::ThriftHiveClient& c) { c.send_drop_database("x", false, false); },
         header + Text("drop_database") + zeroId + Bytes({0x0b, 0x00, 0x01}) + Text("x") +
             Bytes({0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // A fresh client for each case starts with nothing written and no flushes counted. The
        // send half alone is called, so no reply has to be scripted.
        ScriptedClient scripted("");
        c.m_send(scripted.m_client);
        EXPECT_SAME_HS1_BYTES(c.m_expected, scripted.m_transport->m_written);
        // The whole call must leave in a single flush.
        EXPECT_EQ(1, scripted.m_transport->m_flushes);
    }
}

TEST(HiveServer1Client, OneWayCallsReadNothing)
{
    for (const bool shutdown : {true, false})
    {
        // These six bytes are no valid message. A client that tried to read a reply would fail on
        // them or use some up, and the count below would no longer be 6.
        ScriptedClient scripted("unread");
        shutdown ? scripted.m_client.shutdown() : scripted.m_client.reinitialize();
        const std::string name = shutdown ? "shutdown" : "reinitialize";
        // The last header byte is 4, the one-way message type, where a normal call has 1. The five
        // zeros are the four-byte sequence id and the stop byte of an empty argument record.
        EXPECT_SAME_HS1_BYTES(Bytes({0x80, 0x01, 0x00, 0x04}) + Text(name) + Bytes({0, 0, 0, 0, 0}),
                              scripted.m_transport->m_written);
        EXPECT_EQ(6u, scripted.m_transport->Unread());
    }
}

TEST(HiveServer1Client, RepliesEndAsTheirFieldsSay)
{
    // The name is free because an exception is accepted under a name other than the call's:
    // "fetchOne" in answer to get_all_tables still surfaces the server's own error.
    const auto exceptionUnder = [](const std::string& in_name) {
        Frame frame;
        frame.Header(in_name, protocol::T_EXCEPTION);
        // The exception writes itself as the message body. Its write takes the bare protocol
        // pointer, which the frame's arrow operator returns.
        TApplicationException(TApplicationException::INTERNAL_ERROR, "server side").write(frame.operator->());
        return frame.Bytes();
    };
    // Fields are written in the order given, so {3, 1} puts field 3 first on the wire. Field 0 is
    // the column list and the others are exception records.
    const auto schemaReply = [](std::initializer_list<int> in_fields) {
        Frame frame;
        frame.Header("get_schema");
        for (const int field : in_fields)
        {
            frame.Field((0 == field) ? protocol::T_LIST : protocol::T_STRUCT, static_cast<std::int16_t>(field));
            if (0 == field)
            {
                // A list of one record with fields 1 and 2, the name and the type. The stop that
                // follows ends that record, not the reply; the binary protocol writes nothing at
                // the end of a list.
                frame->writeListBegin(protocol::T_STRUCT, 1);
                frame.Field(protocol::T_STRING, 1);
                frame->writeString("id");
                frame.Field(protocol::T_STRING, 2);
                frame->writeString("int");
                frame.Stop();
            }
            else
            {
                // The message carries the field number, so the outcome tells which of several
                // exceptions was thrown.
                frame.MessageOnly("field " + std::to_string(field));
            }
        }
        frame.Stop();
        return frame.Bytes();
    };
    const auto getSchema = [](hive::ThriftHiveClient& io_client) {
        std::vector<hive::FieldSchema> columns;
        io_client.get_schema(columns, "db", "t");
        return Columns(columns);
    };
    const auto fetchReply = [](bool in_rows, bool in_error) {
        Frame frame;
        frame.Header("fetchN");
        if (in_rows)
        {
            frame.Field(protocol::T_LIST, 0);
            // The rows hold tabs and the word NULL, which must come back as plain text, untouched.
            frame.Strings({"1\tx", "NULL\ty"});
        }
        if (in_error)
        {
            frame.Field(protocol::T_STRUCT, 1);
            // This error fills all three fields, so the outcome shows the message, the code and
            // the SQL state: "fetch failed/10/42000".
            frame.Field(protocol::T_STRING, 1);
            frame->writeString("fetch failed");
            frame.Field(protocol::T_I32, 2);
            frame->writeI32(10);
            frame.Field(protocol::T_STRING, 3);
            frame->writeString("42000");
            frame.Stop();
        }
        frame.Stop();
        return frame.Bytes();
    };
    const auto fetchN = [](hive::ThriftHiveClient& io_client) {
        std::vector<std::string> rows{"earlier"};
        io_client.fetchN(rows, 10);
        return Joined(rows);
    };
    // execute returns no value, so its result record has no field 0, and a reply without fields
    // means success.
    const auto executeReply = [](bool in_error) {
        Frame frame;
        frame.Header("execute");
        if (in_error)
        {
            frame.Field(protocol::T_STRUCT, 1);
            frame.MessageOnly("parse error");
        }
        frame.Stop();
        return frame.Bytes();
    };
    const auto execute = [](hive::ThriftHiveClient& io_client) {
        io_client.execute("select 1");
        // With no value to report, success shows as "ok " with nothing after it.
        return std::string();
    };

    // The expected outcomes fix an order of precedence. A result in field 0 wins over any
    // exception sent with it. Among exceptions the lower field number wins whatever the wire
    // order, so {3, 1} ends as a MetaException. A call that returns a value but gets neither fails
    // with type 5, while execute takes the same empty reply as success. Sequence id 7 passes
    // although the call sent 0.
    const struct
    {
        const char* m_name;
        std::string m_reply;
        std::function<std::string(hive::ThriftHiveClient&)> m_call;
        std::string m_outcome;
    } cases[] = {
        {"success with o1", TablesReply(true, true), GetAllTables, "ok a,b"},
        {"o1 only", TablesReply(false, true), GetAllTables, "MetaException no such database"},
        {"empty result", TablesReply(false, false), GetAllTables,
         "TApplicationException 5 get_all_tables failed: unknown result"},
        {"sequence id 7", TablesReply(true, false, 7), GetAllTables, "ok a,b"},
        {"exception under another name", exceptionUnder("fetchOne"), GetAllTables, "TApplicationException 6 server side"},
        {"exception under its name", exceptionUnder("get_all_tables"), GetAllTables,
         "TApplicationException 6 server side"},
        {"get_schema field 2 only", schemaReply({2}), getSchema, "UnknownTableException field 2"},
        {"get_schema fields 1 and 3", schemaReply({3, 1}), getSchema, "MetaException field 1"},
        {"get_schema fields 0 and 1", schemaReply({0, 1}), getSchema, "ok id:int"},
        {"fetchN rows and error", fetchReply(true, true), fetchN, "ok 1\tx,NULL\ty"},
        {"fetchN error", fetchReply(false, true), fetchN, "HiveServerException fetch failed/10/42000"},
        {"fetchN nothing", fetchReply(false, false), fetchN, "TApplicationException 5 fetchN failed: unknown result"},
        {"execute nothing", executeReply(false), execute, "ok "},
        {"execute error", executeReply(true), execute, "HiveServerException parse error/0/"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // The reply is followed by a second one: after any of these outcomes the connection is
        // in step, so the next call reads its own reply.
        ScriptedClient scripted(c.m_reply + TablesReply(true, false));
        // Expected errors are part of the table: Outcome catches them, so the loop goes on to the
        // second call on the same client.
        EXPECT_EQ(c.m_outcome, Outcome([&] { return c.m_call(scripted.m_client); }));
        EXPECT_EQ("ok a,b", Outcome([&] { return GetAllTables(scripted.m_client); }));
        // Both replies must be used up to the last byte, including fields that lost to another
        // one.
        EXPECT_EQ(0u, scripted.m_transport->Unread());
    }
}

TEST(HiveServer1Client, ReplyThatDoesNotAnswerTheCallFailsAtOnce)
{
    // The body is a sound result for get_all_tables, so the name or the message type in the header
    // is the one thing that can make the reply fail.
    const auto reply = [](const std::string& in_name, protocol::TMessageType in_type) {
        Frame frame;
        frame.Header(in_name, in_type);
        frame.Field(protocol::T_LIST, 0);
        frame.Strings({"x"});
        frame.Stop();
        return frame.Bytes();
    };
    const struct
    {
        const char* m_name;
        std::string m_reply;
        // A wrong name gives type 3 and a wrong message type gives type 2, with the raw number in
        // the text: 1 for a call, 4 for one-way. The carriage return and line feed in the name
        // each come out as a question mark, which keeps the text on one line. Names are compared
        // with regard to case.
        std::string m_outcome;
    } cases[] = {
        {"another call's name", reply("get_all_databases", protocol::T_REPLY),
         "TApplicationException 3 Reply named \"get_all_databases\" to the call \"get_all_tables\""},
        {"the name in another case", reply("Get_All_Tables", protocol::T_REPLY),
         "TApplicationException 3 Reply named \"Get_All_Tables\" to the call \"get_all_tables\""},
        {"line breaks in the name", reply("a\r\nb", protocol::T_REPLY),
         "TApplicationException 3 Reply named \"a??b\" to the call \"get_all_tables\""},
        {"message type call", reply("get_all_tables", protocol::T_CALL),
         "TApplicationException 2 Reply of message type 1 to the call \"get_all_tables\""},
        {"message type one-way", reply("get_all_tables", protocol::T_ONEWAY),
         "TApplicationException 2 Reply of message type 4 to the call \"get_all_tables\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // A well-formed reply follows; the generated half alone would read it as this call's.
        const std::string next = TablesReply(true, false);
        ScriptedClient scripted(c.m_reply + next);
        EXPECT_EQ(c.m_outcome, Outcome([&] { return GetAllTables(scripted.m_client); }));
        // The wrong message was consumed whole, and nothing after it.
        EXPECT_EQ(next.size(), scripted.m_transport->Unread());
        // The connection is out of step: the next call is refused before anything is sent.
        const std::size_t written = scripted.m_transport->m_written.size();
        // Type 1 is the transport's "not open". The well-formed reply still waiting must not be
        // read, as it could belong to another call.
        EXPECT_EQ("TTransportException 1 The connection is out of step: an earlier reply did not answer its call.",
                  Outcome([&] { return GetAllTables(scripted.m_client); }));
        // The first call's bytes are still in the buffer, so its size is compared with the earlier
        // one instead of with zero.
        EXPECT_EQ(written, scripted.m_transport->m_written.size());
    }
}

TEST(HiveServer1Client, WithoutTheCheckAnotherCallsReplyIsReadAsThisOnes)
{
    // What the check mends: the generated half alone skips the wrong message and then reads
    // the next reply's bytes (here the body of a second reply, headerless) as its result.
    Frame wrong;
    wrong.Header("get_all_databases");
    wrong.Field(protocol::T_LIST, 0);
    wrong.Strings({"x"});
    wrong.Stop();
    // The second part has no message header because the client has already read one for this call.
    // After skipping the wrong body it goes straight on to a result record.
    Frame body;
    body.Field(protocol::T_LIST, 0);
    body.Strings({"taken"});
    body.Stop();
    auto transport = std::make_shared<ScriptedTransport>(wrong.Bytes() + body.Bytes());
    // The stock binary protocol takes the place of the driver's, so nothing compares the reply's
    // name with the call's.
    hive::ThriftHiveClient plain(std::make_shared<protocol::TBinaryProtocol>(transport));
    EXPECT_EQ("ok taken", Outcome([&] { return GetAllTables(plain); }));

    // The same bytes go through the driver's protocol, so the differing outcome comes from the
    // check alone.
    ScriptedClient checked(wrong.Bytes() + body.Bytes());
    EXPECT_EQ("TApplicationException 3 Reply named \"get_all_databases\" to the call \"get_all_tables\"",
              Outcome([&] { return GetAllTables(checked.m_client); }));
}

TEST(HiveServer1Client, AnnouncedCountBeyondTheLimitFailsBeforeAllocating)
{
    // 30 bytes announcing twenty million columns.
    Frame frame;
    frame.Header("get_schema");
    frame.Field(protocol::T_LIST, 0);
    // Only the list header is written, with no elements after it. The 30 bytes are 4 of version, 4
    // of name length, 10 of name, 4 of sequence id, 3 of field header and 5 of list header.
    frame->writeListBegin(protocol::T_STRUCT, 20000000);
    ASSERT_EQ(30u, frame.Bytes().size());

    TolvaProtocolLimits limits;
    // The announced count is two thousand times this limit, so the refusal has to come from the
    // count itself and not from the data running out.
    limits.m_maxContainerElements = 10000;
    rusage before{};
    // The peak is sampled before the call because ru_maxrss is a high-water mark that doesn't fall
    // again when memory is freed.
    getrusage(RUSAGE_SELF, &before);
    ScriptedClient scripted(frame.Bytes(), limits);
    std::vector<hive::FieldSchema> columns;
    try
    {
        scripted.m_client.get_schema(columns, "db", "t");
        // Reaching this line means the call returned normally. FAIL also leaves the test, so the
        // memory check below runs only after an exception.
        FAIL() << "the announced count was believed";
    }
    catch (const TProtocolException& e)
    {
        EXPECT_EQ(TProtocolException::SIZE_LIMIT, e.getType());
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Exceeded size limit")) << e.what();
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Linux reports ru_maxrss in kilobytes, so the bound is 64 MiB. Even at 32 bytes a record,
    // twenty million columns would need 640 MB, far above it.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes of peak growth";
    // The caller's vector must not have been resized to the announced count.
    EXPECT_TRUE(columns.empty());
}

TEST(HiveServer1Client, AnnouncedStringBeyondTheLimitFails)
{
    Frame frame;
    frame.Header("fetchOne");
    frame.Field(protocol::T_STRING, 0);
    // A string on the wire is a four-byte length and its characters; here the length stands alone.
    // 0x7FFFFFF0 is still positive as a signed number, so it meets the size limit and not the
    // check for negative sizes.
    frame->writeI32(0x7FFFFFF0);
    TolvaProtocolLimits limits;
    // One mebibyte, while the reply announces almost two gibibytes.
    limits.m_maxStringBytes = 1024 * 1024;
    ScriptedClient scripted(frame.Bytes(), limits);
    EXPECT_EQ("TProtocolException 3 TProtocolException: Exceeded size limit", Outcome([&] {
                  std::string row;
                  scripted.m_client.fetchOne(row);
                  return row;
              }));
}

TEST(HiveServer1Client, NestingPastTheTransportsLimitFails)
{
    // The result record counts as one level; the limit of a default configuration is 64.
    for (const int nested : {63, 64})
    {
        SCOPED_TRACE(nested);
        Frame frame;
        frame.Header("clean");
        frame.Nested(nested);
        frame.Stop();
        ScriptedClient scripted(frame.Bytes());
        // The expected outcomes hold for a limit of 64 alone, so a changed default stops the test
        // here with a clear cause.
        ASSERT_EQ(64u, scripted.m_protocol->getRecursionLimit());
        const std::string outcome = Outcome([&] {
            scripted.m_client.clean();
            return std::string();
        });
        EXPECT_EQ((63 == nested) ? "ok " : "TProtocolException 6 TProtocolException: Exceeded depth limit",
                  outcome);
    }
}

TEST(HiveServer1Client, RecordsPrintTheirFields)
{
    hive::FieldSchema column;
    column.__set_name("id");
    column.__set_type("int");
    std::ostringstream columnText;
    columnText << column;
    // The comment was not set, yet it prints as an empty value and not as <null>, unlike the unset
    // fields of the next record.
    EXPECT_EQ("FieldSchema(name=id, type=int, comment=)", columnText.str());

    hive::Type type;
    // The name is assigned directly, without its setter, and still prints. The other three fields
    // are optional and print <null> as long as they aren't marked as set.
    type.name = "t";
    std::ostringstream typeText;
    typeText << type;
    EXPECT_EQ("Type(name=t, type1=<null>, type2=<null>, fields=<null>)", typeText.str());

    hive::MetaException meta;
    meta.message = "m\r\nn";
    // The line break stays as it is in the text of a record, unlike in the name of a refused
    // reply, where it is replaced.
    EXPECT_STREQ("TException - service has thrown: MetaException(message=m\r\nn)", meta.what());

    hive::HiveServerException server;
    // A default exception prints an empty message and state and a code of 0, so the code is
    // initialised.
    EXPECT_STREQ("TException - service has thrown: HiveServerException(message=, errorCode=0, SQLState=)", server.what());

    hive::HiveObjectRef object;
    // No enumerator has the value 9. It must print as a number, where the known value ROLE below
    // prints its name.
    object.objectType = static_cast<hive::HiveObjectType::type>(9);
    hive::HiveObjectPrivilege privilege;
    privilege.principalType = hive::PrincipalType::ROLE;
    privilege.grantInfo.grantOption = true;
    std::ostringstream objectText;
    // The grant option is a bool and prints as 1, since the stream has no boolalpha set.
    objectText << object << " " << privilege.principalType << " " << privilege.grantInfo.grantOption;
    EXPECT_EQ("HiveObjectRef(objectType=9, dbName=, objectName=, partValues=[], columnName=) ROLE 1", objectText.str());
}

namespace
{
    // The message type the generated processor (over the handler that answers defaults)
    // answers a call of that name with; -1 when it answers nothing.
    int AnsweredType(const std::string& in_name)
    {
        Frame call;
        // The argument record is empty whatever the operation takes, so the processor has to
        // answer calls whose arguments are all missing.
        call.Header(in_name, protocol::T_CALL);
        call.Stop();
        auto input = std::make_shared<ScriptedTransport>(call.Bytes());
        auto inputProtocol = std::make_shared<protocol::TBinaryProtocol>(input);
        hive::ThriftHiveProcessor processor(std::make_shared<hive::ThriftHiveNull>());
        // One protocol serves as input and output: the call is read from the scripted bytes and
        // the answer collects in m_written of the same transport.
        processor.process(inputProtocol, inputProtocol, nullptr);
        if (input->m_written.empty())
        {
            return -1;
        }
        // The answer becomes the script of a second transport, so it can be read back as a
        // message.
        ScriptedTransport reply(input->m_written);
        // The transport lives on the stack, so the shared pointer gets a deleter that does
        // nothing; the default one would delete a local object. The transport is declared first
        // and so outlives the protocol.
        protocol::TBinaryProtocol replyProtocol(std::shared_ptr<ScriptedTransport>(&reply, [](ScriptedTransport*) {}));
        std::string name;
        protocol::TMessageType type;
        std::int32_t sequenceId = 0;
        replyProtocol.readMessageBegin(name, type, sequenceId);
        // The answer has to repeat the name of the call, also when it is an exception for an
        // unknown name.
        EXPECT_EQ(in_name, name);
        return type;
    }
}

TEST(HiveServer1Client, InterfacesCarryTheirOperationsAndEnumerations)
{
    // The status service, the metastore's 81 operations and the query service, all served
    // through one processor; only the two one-way calls go unanswered.
    const char* const twoWay[] = {
        "getName", "getVersion", "getStatus", "getStatusDetails", "getCounters", "getCounter", "setOption",
        "getOption", "getOptions", "getCpuProfile", "aliveSince",
        "create_database", "get_database", "drop_database", "get_databases", "get_all_databases", "alter_database",
        "get_type", "create_type", "drop_type", "get_type_all", "get_fields", "get_schema", "create_table",
        "create_table_with_environment_context", "drop_table", "drop_table_with_environment_context", "get_tables",
        "get_all_tables", "get_table", "get_table_objects_by_name", "get_table_names_by_filter", "alter_table",
        "alter_table_with_environment_context", "add_partition", "add_partition_with_environment_context",
        "add_partitions", "append_partition", "append_partition_with_environment_context",
        "append_partition_by_name", "append_partition_by_name_with_environment_context", "drop_partition",
        "drop_partition_with_environment_context", "drop_partition_by_name",
        "drop_partition_by_name_with_environment_context", "get_partition", "get_partition_with_auth",
        "get_partition_by_name", "get_partitions", "get_partitions_with_auth", "get_partition_names",
        "get_partitions_ps", "get_partitions_ps_with_auth", "get_partition_names_ps", "get_partitions_by_filter",
        "get_partitions_by_names", "alter_partition", "alter_partitions", "alter_partition_with_environment_context",
        "rename_partition", "partition_name_has_valid_characters", "get_config_value", "partition_name_to_vals",
        "partition_name_to_spec", "markPartitionForEvent", "isPartitionMarkedForEvent", "add_index", "alter_index",
        "drop_index_by_name", "get_index_by_name", "get_indexes", "get_index_names",
        "update_table_column_statistics", "update_partition_column_statistics", "get_table_column_statistics",
        "get_partition_column_statistics", "delete_partition_column_statistics", "delete_table_column_statistics",
        "create_role", "drop_role", "get_role_names", "grant_role", "revoke_role", "list_roles", "get_privilege_set",
        "list_privileges", "grant_privileges", "revoke_privileges", "set_ugi", "get_delegation_token",
        "renew_delegation_token", "cancel_delegation_token",
        "execute", "fetchOne", "fetchN", "fetchAll", "getSchema", "getThriftSchema", "getClusterStatus",
        "getQueryPlan", "clean"};
    // The three terms are the status service, the metastore and the query service. Adding or
    // dropping a name means changing the matching term.
    EXPECT_EQ(11u + 81u + 9u, std::size(twoWay));
    for (const char* name : twoWay)
    {
        EXPECT_EQ(protocol::T_REPLY, AnsweredType(name)) << name;
    }
    EXPECT_EQ(-1, AnsweredType("shutdown"));
    EXPECT_EQ(-1, AnsweredType("reinitialize"));
    // The last letter is missing, so no operation has this name. An unknown call is answered with
    // an exception and not with silence, which sets it apart from the one-way calls.
    EXPECT_EQ(protocol::T_EXCEPTION, AnsweredType("get_all_table"));

    // Every enumeration holds any 32-bit wire value.
    static_assert(std::is_same_v<std::underlying_type_t<facebook::fb303::fb_status::type>, std::int32_t>);
    // With a fixed underlying type, casting a number that has no enumerator is well defined, so a
    // value from a newer server can be stored and printed. Without one, such a cast could be
    // undefined.
    static_assert(std::is_same_v<std::underlying_type_t<hive::PrincipalType::type>, std::int32_t>);
    static_assert(std::is_same_v<std::underlying_type_t<hive::StageType::type>, std::int32_t>);
    const struct
    {
        // A reference to the generated table, which is not copied.
        const std::map<int, const char*>& m_names;
        // The count and the sample value are separate checks, since numbering doesn't start at
        // zero everywhere: GROUP is 3 in a table of three names, while PTF is 18 in one of
        // nineteen.
        std::size_t m_count;
        int m_value;
        const char* m_name;
    } enumerations[] = {
        {facebook::fb303::_fb_status_VALUES_TO_NAMES, 6, 5, "WARNING"},
        {hive::_HiveObjectType_VALUES_TO_NAMES, 5, 1, "GLOBAL"},
        {hive::_PrincipalType_VALUES_TO_NAMES, 3, 3, "GROUP"},
        {hive::_PartitionEventType_VALUES_TO_NAMES, 1, 1, "LOAD_DONE"},
        {hive::_AdjacencyType_VALUES_TO_NAMES, 2, 1, "DISJUNCTIVE"},
        {hive::_NodeType_VALUES_TO_NAMES, 2, 1, "STAGE"},
        {hive::_OperatorType_VALUES_TO_NAMES, 19, 18, "PTF"},
        {hive::_TaskType_VALUES_TO_NAMES, 3, 2, "OTHER"},
        {hive::_StageType_VALUES_TO_NAMES, 12, 11, "COLUMNSTATS"},
        {hive::_JobTrackerState_VALUES_TO_NAMES, 2, 2, "RUNNING"},
    };
    for (const auto& e : enumerations)
    {
        SCOPED_TRACE(e.m_name);
        EXPECT_EQ(e.m_count, e.m_names.size());
        // This must stop the test when the value is missing, because at() on the next line would
        // throw.
        ASSERT_EQ(1u, e.m_names.count(e.m_value));
        EXPECT_STREQ(e.m_name, e.m_names.at(e.m_value));
    }
}
