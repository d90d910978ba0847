#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TSocket.h>

#include "Support/DiagState.h"
#include "Support/RecordingLogger.h"
#include "shared-thriftextension/SaslTestSupport.h"
#include "shared-thriftextension/TETestSupport.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/Source/thrift/transport/sasltransport/TETSaslClientTransport.h"

using apache::thrift::transport::TSocket;
using Kelvo::ThriftExtension::TESettings;
using Kelvo::ThriftExtension::TETSaslClientTransport;
using KelvoTest::RecordingLogger;
using KelvoTest::SaslTestServer;

namespace
{
    constexpr std::int32_t MECH_KERBEROS = 0;
    constexpr std::int32_t MECH_PLAIN = 1;

    TESettings PlainSettings(const std::string& in_user, const std::string& in_password)
    {
        TESettings settings;
        settings.m_saslAuthMech = MECH_PLAIN;
        settings.m_uid = in_user;
        settings.m_pwd = in_password;
        return settings;
    }

    std::shared_ptr<TSocket> Socket(std::uint16_t in_port)
    {
        return std::make_shared<TSocket>("127.0.0.1", in_port);
    }

    std::vector<unsigned long> CallbackIds(const TETSaslClientTransport& in_transport)
    {
        std::vector<unsigned long> ids;
        for (const sasl_callback_t* callback = in_transport.GetCallbacks();; ++callback)
        {
            ids.push_back(callback->id);
            if (SASL_CB_LIST_END == callback->id)
            {
                return ids;
            }
        }
    }

    const sasl_callback_t* FindCallback(const TETSaslClientTransport& in_transport, unsigned long in_id)
    {
        for (const sasl_callback_t* callback = in_transport.GetCallbacks(); SASL_CB_LIST_END != callback->id; ++callback)
        {
            if (in_id == callback->id)
            {
                return callback;
            }
        }
        return nullptr;
    }
}

TEST(TETSaslClientTransportPlain, ServerSeesThePlainCredentialsOneCompleteThenFramedCalls)
{
    SaslTestServer server(SaslTestServer::Options{});
    const TESettings settings = PlainSettings("alice", "s3cret");
    RecordingLogger logger;
    auto transport = std::make_shared<TETSaslClientTransport>(Socket(server.Port()), settings, "localhost", &logger);
    transport->open();

    apache::thrift::protocol::TBinaryProtocol protocol(transport);
    protocol.writeMessageBegin("GetInfo", apache::thrift::protocol::T_CALL, 7);
    protocol.writeStructBegin("GetInfo_args");
    protocol.writeFieldStop();
    protocol.writeStructEnd();
    protocol.writeMessageEnd();
    transport->flush();

    std::string name;
    apache::thrift::protocol::TMessageType type;
    std::int32_t sequence = 0;
    protocol.readMessageBegin(name, type, sequence); // the echo of the call
    EXPECT_EQ("GetInfo", name);
    EXPECT_EQ(7, sequence);
    transport->close();

    const SaslTestServer::Record record = server.WaitForSessionEnd();
    EXPECT_EQ("", record.m_failure);
    EXPECT_EQ("PLAIN", record.m_startMechanism);
    EXPECT_EQ(std::vector<std::string>{"alice"}, record.m_checkedUsers);
    EXPECT_EQ(std::vector<std::string>{"s3cret"}, record.m_checkedPasswords);
    EXPECT_EQ(1, record.m_completesSent);
    EXPECT_EQ(0, record.m_oksSent);
    EXPECT_TRUE(record.m_authenticated);
    ASSERT_EQ(1u, record.m_frames.size()); // the whole call in one frame
    EXPECT_NE(std::string::npos, record.m_frames[0].find("GetInfo"));

    // Without TLS the password went in the clear: the log says so, and never shows it.
    EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "in the clear"));
    EXPECT_FALSE(KelvoTest::AnyLogContains(logger, "s3cret"));
}

TEST(TETSaslClientTransportPlain, WrongPasswordIsAnAuthenticationError)
{
    SaslTestServer server(SaslTestServer::Options{});
    const TESettings settings = PlainSettings("alice", "wrong");
    TETSaslClientTransport transport(Socket(server.Port()), settings, "localhost", nullptr);
    const Kelvo::Support::ErrorException error =
        KelvoTest::ExpectErrorKey([&] { transport.open(); }, "TEAuthError");
    EXPECT_EQ(Kelvo::Support::DIAG_INVALID_AUTH_SPEC, error.GetDiagState());
    EXPECT_EQ(200, error.GetComponentId());
    transport.close();
    EXPECT_EQ(std::vector<std::string>{"wrong"}, server.WaitForSessionEnd().m_checkedPasswords);
}

TEST(TETSaslClientTransportPlain, PasswordBlockIsWipedOnceOpenEnds)
{
    SaslTestServer server(SaslTestServer::Options{});
    const TESettings settings = PlainSettings("alice", "s3cret");
    TETSaslClientTransport transport(Socket(server.Port()), settings, "localhost", nullptr);
    const sasl_callback_t* pass = FindCallback(transport, SASL_CB_PASS);
    ASSERT_NE(nullptr, pass);
    const auto* secret = static_cast<const sasl_secret_t*>(pass->context);
    EXPECT_EQ(6u, secret->len);
    EXPECT_EQ(0, std::memcmp("s3cret", secret->data, 7)); // NUL-terminated
    transport.open();
    EXPECT_EQ(0u, secret->len);
    EXPECT_EQ(std::string(6, '\0'), std::string(reinterpret_cast<const char*>(secret->data), 6));
    transport.close();
}

TEST(TETSaslClientTransportPlain, RawPeerFailureMapsOnlyTheExactPeerText)
{
    // BAD maps to TEAuthError; an invalid status stays a transport error.
    {
        SaslTestServer::Options options;
        options.m_raw = true;
        options.m_rawReply = KelvoTest::SaslMessage(4, "no");
        SaslTestServer server(options);
        const TESettings settings = PlainSettings("alice", "s3cret");
        TETSaslClientTransport transport(Socket(server.Port()), settings, "localhost", nullptr);
        KelvoTest::ExpectErrorKey([&] { transport.open(); }, "TEAuthError");
        transport.close();
    }
    {
        SaslTestServer::Options options;
        options.m_raw = true;
        options.m_rawReply = KelvoTest::SaslMessage(9, "");
        SaslTestServer server(options);
        const TESettings settings = PlainSettings("alice", "s3cret");
        TETSaslClientTransport transport(Socket(server.Port()), settings, "localhost", nullptr);
        EXPECT_THROW(transport.open(), apache::thrift::transport::TTransportException);
        transport.close();
    }
}

TEST(TETSaslClientTransportSetup, CallbacksFollowTheMechanismAndTheSettings)
{
    struct Case
    {
        const char* m_name;
        std::int32_t m_mechanism;
        std::string m_service;
        std::string m_realm;
        std::vector<unsigned long> m_ids;
    };
    const Case cases[] = {
        {"kerberos, nothing named", MECH_KERBEROS, "", "", {SASL_CB_LOG, SASL_CB_GETOPT, SASL_CB_LIST_END}},
        {"kerberos, service and realm", MECH_KERBEROS, "hive", "TEST.LOCAL",
         {SASL_CB_LOG, SASL_CB_AUTHNAME, SASL_CB_GETREALM, SASL_CB_GETOPT, SASL_CB_LIST_END}},
        {"plain", MECH_PLAIN, "hive", "TEST.LOCAL", {SASL_CB_LOG, SASL_CB_AUTHNAME, SASL_CB_PASS, SASL_CB_LIST_END}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        TESettings settings = PlainSettings("alice", "pw");
        settings.m_saslAuthMech = c.m_mechanism;
        settings.m_krbServiceName = c.m_service;
        settings.m_krbRealm = c.m_realm;
        TETSaslClientTransport transport(Socket(1), settings, "localhost", nullptr);
        EXPECT_EQ(c.m_ids, CallbackIds(transport));
    }
}

TEST(TETSaslClientTransportSetup, UnknownMechanismAndMechanismWithoutPluginAreRefused)
{
    TESettings settings = PlainSettings("alice", "pw");
    settings.m_saslAuthMech = 3;
    KelvoTest::ExpectErrorKey([&] { TETSaslClientTransport(Socket(1), settings, "localhost", nullptr); },
                              "TEUnsupportedSaslMech");
    settings.m_saslAuthMech = 2;
    const Kelvo::Support::ErrorException error = KelvoTest::ExpectErrorKey(
        [&] { TETSaslClientTransport(Socket(1), settings, "localhost", nullptr); }, "TEUnsupportedSaslMech");
    ASSERT_EQ(1u, error.GetMessageParameters().size());
    EXPECT_EQ("MAPR-SECURITY", error.GetMessageParameters()[0].GetAsUTF8());
}

TEST(TETSaslClientTransportSetup, LibraryStartsOnceWithTheSystemGssapiPlugin)
{
    const TESettings settings = PlainSettings("alice", "pw");
    TETSaslClientTransport first(Socket(1), settings, "localhost", nullptr);
    RecordingLogger logger;
    TETSaslClientTransport second(Socket(1), settings, "localhost", &logger);
    EXPECT_TRUE(KelvoTest::AnyLogContains(
        logger, "The SASL layer had already been initialized by a previous connection attempt."));
    EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "Using SSPI: false"));
    EXPECT_FALSE(Kelvo::ThriftExtension::TEAutoSasl::IsUsingSSPI());
}

TEST(TETSaslClientTransportCallbacks, OptionCallbackAnswersTheGssapiOptions)
{
    TESettings settings;
    settings.m_krbADUserNameCase = 1;
    settings.m_canonicalizePrincipalFqdn = false;
    settings.m_krbSpnRdns = true;
    settings.m_sspiMaxOutputTokenBufferSize = "65536";
    struct Case
    {
        const char* m_plugin;
        const char* m_option;
        int m_result;
        const char* m_value; // null: no value
    };
    const Case cases[] = {{"GSSAPI", "ADUserNameCase", SASL_OK, "Upper"},
                          {"GSSAPI", "ServicePrincipalCanonicalization", SASL_OK, "0"},
                          {"GSSAPI", "KrbSpnRdns", SASL_OK, "1"},
                          {"GSSAPI", "MaxOutputTokenBuffSize", SASL_OK, "65536"},
                          {"GSSAPI", "InitOutputTokenBuffSize", SASL_OK, ""},
                          {"GSSAPI", "SomethingElse", SASL_OK, nullptr},
                          {"PLAIN", "KrbSpnRdns", SASL_BADPARAM, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_option);
        const char* result = "untouched";
        unsigned length = 99;
        EXPECT_EQ(c.m_result, Kelvo::ThriftExtension::SaslGetOptionCallback(&settings, c.m_plugin, c.m_option, &result,
                                                                            &length));
        if (nullptr == c.m_value)
        {
            EXPECT_EQ(nullptr, result);
            EXPECT_EQ(0u, length);
        }
        else
        {
            ASSERT_NE(nullptr, result);
            EXPECT_EQ(c.m_value, std::string(result, length));
        }
    }
    settings.m_krbADUserNameCase = 0;
    const char* result = nullptr;
    unsigned length = 0;
    Kelvo::ThriftExtension::SaslGetOptionCallback(&settings, "GSSAPI", "ADUserNameCase", &result, &length);
    EXPECT_EQ("Lower", std::string(result, length));
    settings.m_krbADUserNameCase = 2; // unchanged: no answer
    Kelvo::ThriftExtension::SaslGetOptionCallback(&settings, "GSSAPI", "ADUserNameCase", &result, &length);
    EXPECT_EQ(nullptr, result);
    EXPECT_EQ(SASL_BADPARAM,
              Kelvo::ThriftExtension::SaslGetOptionCallback(&settings, nullptr, "KrbSpnRdns", &result, &length));
}

TEST(TETSaslClientTransportCallbacks, LoggingCallbackRoutesByLevelAndDropsPasswordTraces)
{
    RecordingLogger logger;
    EXPECT_EQ(SASL_OK, Kelvo::ThriftExtension::SaslLoggingCallback(&logger, SASL_LOG_ERR, "bad"));
    EXPECT_EQ(SASL_OK, Kelvo::ThriftExtension::SaslLoggingCallback(&logger, SASL_LOG_NOTE, "note"));
    EXPECT_EQ(SASL_OK, Kelvo::ThriftExtension::SaslLoggingCallback(&logger, SASL_LOG_PASS, "pw trace"));
    EXPECT_EQ(SASL_OK, Kelvo::ThriftExtension::SaslLoggingCallback(&logger, SASL_LOG_DEBUG, "dbg"));
    EXPECT_EQ(SASL_BADPARAM, Kelvo::ThriftExtension::SaslLoggingCallback(&logger, SASL_LOG_ERR, nullptr));
    EXPECT_EQ(SASL_OK, Kelvo::ThriftExtension::SaslLoggingCallback(nullptr, SASL_LOG_ERR, "no logger"));
    const auto entries = logger.Entries();
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("bad", entries[0].m_message);
    EXPECT_EQ("note", entries[1].m_message);
    EXPECT_EQ("dbg", entries[2].m_message);
    EXPECT_NE(entries[0].m_operation, entries[1].m_operation);
    EXPECT_EQ("SaslLoggingCallback", entries[0].m_functionName);
}

TEST(TETSaslClientTransportCallbacks, NameRealmAndPasswordCallbacksCheckTheirIds)
{
    const Kelvo::kelvo_string name = "alice";
    const char* result = nullptr;
    unsigned length = 0;
    EXPECT_EQ(SASL_OK, Kelvo::ThriftExtension::SaslAuthNameCallback(const_cast<Kelvo::kelvo_string*>(&name),
                                                                    SASL_CB_AUTHNAME, &result, &length));
    EXPECT_EQ("alice", std::string(result, length));
    EXPECT_EQ(SASL_BADPARAM, Kelvo::ThriftExtension::SaslAuthNameCallback(const_cast<Kelvo::kelvo_string*>(&name),
                                                                          SASL_CB_USER, &result, &length));
    EXPECT_EQ(SASL_FAIL, Kelvo::ThriftExtension::SaslRealmCallback(const_cast<Kelvo::kelvo_string*>(&name),
                                                                  SASL_CB_AUTHNAME, nullptr, &result));
    sasl_secret_t* secret = nullptr;
    EXPECT_EQ(SASL_FAIL, Kelvo::ThriftExtension::SaslPasswordCallback(nullptr, nullptr, SASL_CB_USER, &secret));
}
