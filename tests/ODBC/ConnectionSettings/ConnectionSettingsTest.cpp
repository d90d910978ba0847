#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DSI/ConnectionTestSupport.h"
#include "ODBC/Attributes/IConnectionContext.h"
#include "ODBC/ConnectionSettings/ConnectionSettings.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "ODBC/ODBCTestSupport.h"
#include "DSI/OdbcIniTestSupport.h"
#include "Support/ErrorException.h"
#include "Support/RecordingLogger.h"

namespace
{
    using Kelvo::ODBC::ConnectionSettings;
    using Kelvo::ODBC::DiagManager;
    using Kelvo::Support::ConnectionSetting;
    using Kelvo::Support::kelvo_wstring;
    using Kelvo::Support::Variant;
    using KelvoTest::OdbcIniFolder;
    using ::testing::HasSubstr;
    using ::testing::StartsWith;

    using StandInContext = KelvoTest::StandInConnectionT<Kelvo::ODBC::IConnectionContext>;

    class ConnectionSettingsTest : public KelvoTest::ConnectionFixture
    {
    protected:
        // Runs once for each suite, including PromptTest, which inherits it together with the
        // matching teardown.
        static void SetUpTestSuite()
        {
            KelvoTest::InitializePlatformForSQLWCHAR();
        }

        static void TearDownTestSuite()
        {
            Kelvo::Support::Platform::UninitializePlatform();
        }

        ConnectionSettingsTest()
        {
            // A new name for each test keeps entries of one test out of another's lookups.
            m_dsn = OdbcIniFolder::FreshName("Dsn");
            // HOST is there to be overridden, Port to show whether the DSN was read, and
            // SecretToken to show whether a DSN value leaks into the log.
            OdbcIniFolder::Get().AddDsn(m_dsn, "HOST=dsnhost\nPort=10000\nSecretToken=fromdsn\n");
        }

        // Parsing happens in the constructor, so its exceptions reach the caller of Load.
        std::unique_ptr<ConnectionSettings> Load(const std::string& in_connectionString)
        {
            return std::make_unique<ConnectionSettings>(kelvo_wstring::CreateFromUTF8(in_connectionString), m_context);
        }

        // The "<missing>" marker keeps an absent key apart from one present with an empty value.
        static std::string Value(const Kelvo::DSI::DSIConnSettingRequestMap& in_map, const char16_t* in_key)
        {
            const auto found = in_map.find(kelvo_wstring(in_key));
            return (found == in_map.end()) ? "<missing>" : found->second.GetWString().GetAsUTF8();
        }

        std::string AllLogLines() const
        {
            std::string lines;
            for (const auto& entry : m_context.m_log.Entries())
            {
                lines += entry.m_message + "\n";
            }
            return lines;
        }

        std::string m_dsn;
        // Must stay above m_context, whose initialiser dereferences it.
        std::unique_ptr<KelvoTest::TestConnection> m_connection = MakeConnection();
        StandInContext m_context{*m_connection, m_driver.GetMessageSource()};
    };

    TEST_F(ConnectionSettingsTest, TheFirstOfDsnAndDriverDecidesWhatIsReadAndWhatComesFirst)
    {
        // DRIVER comes first, so the DSN is not read: its Port stays missing although the DSN
        // exists.
        auto viaDriver = Load("DRIVER={X};DSN=" + m_dsn + ";HOST=apphost");
        EXPECT_TRUE(viaDriver->UsesDriverKey());
        EXPECT_EQ("<missing>", Value(viaDriver->GetMasterSettings(), u"Port"));
        EXPECT_THAT(viaDriver->GetResultConnectionString().GetAsUTF8(), StartsWith("DRIVER={X};"));

        // DSN now precedes DRIVER, so its entries are read. HOST standing before both does not
        // affect that choice.
        auto viaDsn = Load("HOST=apphost;DSN=" + m_dsn + ";DRIVER={X}");
        EXPECT_FALSE(viaDsn->UsesDriverKey());
        // The application's value beats the DSN's dsnhost, while Port, which the string lacks,
        // comes from the DSN.
        EXPECT_EQ("apphost", Value(viaDsn->GetMasterSettings(), u"HOST"));
        EXPECT_EQ("10000", Value(viaDsn->GetMasterSettings(), u"PORT"));
        // The DSN's own entries never appear in the out string.
        EXPECT_EQ("DSN=" + m_dsn + ";DRIVER={X};HOST=apphost;", viaDsn->GetResultConnectionString().GetAsUTF8());
    }

    TEST_F(ConnectionSettingsTest, TheFirstOccurrenceWinsAndKeysKeepTheirSpelling)
    {
        // Keys match regardless of case, so DSN=Other and value=ignored are dropped as repeats.
        // Inside braces a semicolon is plain text and }} stands for one }, so {a;b}}c} reads as
        // a;b}c and is escaped again on the way out.
        auto settings = Load("dsn=" + m_dsn + ";DSN=Other;Value={a;b}}c};value=ignored");
        EXPECT_EQ(m_dsn, Value(settings->GetMasterSettings(), u"DSN"));
        EXPECT_EQ("a;b}c", Value(settings->GetMasterSettings(), u"VALUE"));
        EXPECT_EQ("dsn=" + m_dsn + ";Value={a;b}}c};", settings->GetResultConnectionString().GetAsUTF8());
        // This string names neither a DSN nor a DRIVER.
        EXPECT_THROW(Load("HOST=x;PORT=1"), Kelvo::ODBC::ODBCInternalException);
        // The brace is never closed, so the value has no end.
        EXPECT_THROW(Load("HOST={x"), Kelvo::Support::ErrorException);
    }

    TEST_F(ConnectionSettingsTest, ConnectArgumentsLeaveANullUserOut)
    {
        // A default-constructed string is null, unlike the empty u"" used below: null leaves UID
        // out, empty sets it to "".
        ConnectionSettings noUser(kelvo_wstring::CreateFromUTF8(m_dsn), kelvo_wstring(), kelvo_wstring(u"pw"), m_context);
        EXPECT_EQ("<missing>", Value(noUser.GetMasterSettings(), u"UID"));
        EXPECT_EQ("pw", Value(noUser.GetMasterSettings(), u"PWD"));
        ConnectionSettings emptyUser(kelvo_wstring::CreateFromUTF8(m_dsn), kelvo_wstring(u""), kelvo_wstring(), m_context);
        EXPECT_EQ("", Value(emptyUser.GetMasterSettings(), u"UID"));
        EXPECT_EQ("dsnhost", Value(emptyUser.GetMasterSettings(), u"HOST"));
        // The log may say that a password was given, but not what it was.
        EXPECT_THAT(AllLogLines(), HasSubstr("PWD specified."));
    }

    TEST_F(ConnectionSettingsTest, NoSecretReachesALogLine)
    {
        // Covers several shapes of secret: a password, its dropped duplicate in another case,
        // tokens, and a header value in braces.
        auto settings = Load(
            "DSN=" + m_dsn + ";UID=someone;PWD=pw-secret-1;pwd=pw-secret-2;AccessToken=tok-secret-3;"
            "http.header.Authorization={Bearer hdr-secret-4};Client_Secret=cs-secret-5");
        // The argument-based constructor is a separate way in, so its password is checked against
        // the same log.
        ConnectionSettings viaConnect(
            kelvo_wstring::CreateFromUTF8(m_dsn), kelvo_wstring(u"someone"), kelvo_wstring(u"pw-secret-6"), m_context);
        const std::string lines = AllLogLines();
        // Without this, an empty log would pass all the checks below.
        ASSERT_THAT(lines, HasSubstr("ConnString setting"));
        for (const char* secret : {"pw-secret-1", "pw-secret-2", "tok-secret-3", "hdr-secret-4", "cs-secret-5", "pw-secret-6", "fromdsn"})
        {
            EXPECT_THAT(lines, ::testing::Not(HasSubstr(secret))) << secret;
        }
        // The out string carries what the application wrote, password included.
        EXPECT_THAT(settings->GetResultConnectionString().GetAsUTF8(), HasSubstr("PWD=pw-secret-1;"));
    }

    TEST_F(ConnectionSettingsTest, BrowseStringsAndOutstandingCredentials)
    {
        auto settings = Load("DSN=" + m_dsn);
        Kelvo::DSI::DSIConnSettingResponseMap response;
        // The five settings cover the cases of a browse string: required with a label, required
        // without one, optional with choices, optional without values, and already processed.
        ConnectionSetting host(Kelvo::Support::SETTING_REQUIRED);
        host.SetLabel(kelvo_wstring(u"Host"));
        host.InsertValue(Variant(kelvo_wstring(u"?")));
        ConnectionSetting uid(Kelvo::Support::SETTING_REQUIRED);
        uid.InsertValue(Variant(kelvo_wstring(u"?")));
        ConnectionSetting mode(Kelvo::Support::SETTING_OPTIONAL);
        mode.InsertValue(Variant(kelvo_wstring(u"a")));
        mode.InsertValue(Variant(kelvo_wstring(u"b")));
        ConnectionSetting free(Kelvo::Support::SETTING_OPTIONAL);
        ConnectionSetting processed(Kelvo::Support::SETTING_PROCESSED);
        processed.InsertValue(Variant(kelvo_wstring(u"x=y")));
        response[kelvo_wstring(u"HOSTNAME")] = host;
        response[kelvo_wstring(u"UID")] = uid;
        response[kelvo_wstring(u"Mode")] = mode;
        response[kelvo_wstring(u"Free")] = free;
        response[kelvo_wstring(u"Done")] = processed;
        settings->MergeMapContents(response);
        // Merging empties the caller's map, which is why it can be passed again as an empty
        // response further down.
        EXPECT_TRUE(response.empty());

        // Required keys come first, optional ones follow with an asterisk, and each group is in
        // key order, so Free precedes Mode. The processed setting is not asked for again.
        EXPECT_EQ("HOSTNAME:Host=?;UID=?;*Free={};*Mode={a,b};", settings->GetBrowseResultString().GetAsUTF8());
        SQLWCHAR buffer[8];
        SQLSMALLINT length = 0;
        bool truncated = false;
        EXPECT_FALSE(settings->GetBrowseResult(&truncated, buffer, 8, &length));
        EXPECT_TRUE(truncated);
        // The full length, not the truncated one: 16 for HOSTNAME, 6 for UID, 9 for Free and 12
        // for Mode make 43 characters.
        EXPECT_EQ(43, length);
        // No out string exists while required settings are missing.
        EXPECT_THROW(settings->GetResultConnectionString(), Kelvo::Support::ErrorException);
        EXPECT_EQ("{[HOSTNAME] [UID]}", settings->GetMissingRequiredSettingsAsString().GetAsUTF8());
        // HOSTNAME is required too, but it is not a credential.
        EXPECT_EQ("{[UID]}", settings->GetMissingCredentialSettingsAsString().GetAsUTF8());

        try
        {
            settings->ThrowMissingSettings();
            FAIL() << "no failure for missing settings";
        }
        catch (const Kelvo::Support::ErrorException& in_error)
        {
            EXPECT_EQ(Kelvo::Support::DIAG_CLIENT_CANT_CONNECT, in_error.GetDiagState());
        }
        // The missing UID also leaves a 28000 record in the diagnostics, besides the exception.
        EXPECT_TRUE(m_context.m_diagnostics.HasSQLState(Kelvo::Support::SQLState("28000")));

        // A later browse call must answer what was asked.
        Kelvo::DSI::DSIConnSettingRequestMap answer;
        answer[kelvo_wstring(u"HOSTNAME")] = Variant(kelvo_wstring(u"h"));
        answer[kelvo_wstring(u"UID")] = Variant(kelvo_wstring(u"u"));
        // Not among the offered values a and b, so the answer is rejected; b is accepted below.
        // Free may stay unanswered because it is optional.
        answer[kelvo_wstring(u"Mode")] = Variant(kelvo_wstring(u"c"));
        EXPECT_FALSE(settings->CheckRequestCSMap(answer));
        answer[kelvo_wstring(u"Mode")] = Variant(kelvo_wstring(u"b"));
        EXPECT_TRUE(settings->CheckRequestCSMap(answer));
        answer[kelvo_wstring(u"Unasked")] = Variant(kelvo_wstring(u"1"));
        // A key that was never requested throws, whereas a bad or missing answer just returns
        // false.
        EXPECT_THROW(settings->CheckRequestCSMap(answer), Kelvo::ODBC::ODBCInternalException);
        // An empty answer leaves both required keys open.
        EXPECT_FALSE(settings->CheckRequestCSMap(Kelvo::DSI::DSIConnSettingRequestMap()));

        EXPECT_TRUE(settings->AddAdditionalSettings(kelvo_wstring(u"HOSTNAME=h;UID=u")));
        // Merging the now empty response clears the outstanding requests, so the out string
        // becomes available.
        settings->MergeMapContents(response);
        // Done is braced because its value contains an equals sign. Mode is absent:
        // CheckRequestCSMap checked it, but it was never added.
        EXPECT_EQ("DSN=" + m_dsn + ";Done={x=y};HOSTNAME=h;UID=u;", settings->GetResultConnectionString().GetAsUTF8());
    }

    /// A DSI connection that requires SERVER and whose dialog supplies a scripted value (or
    /// nothing) when confirmed.
    class PromptingConnection : public KelvoTest::TestConnection
    {
    public:
        using TestConnection::TestConnection;
        using TestConnection::PromptDialog;
        using TestConnection::UpdateConnectionSettings;

        void UpdateConnectionSettings(
            const Kelvo::DSI::DSIConnSettingRequestMap& in_settings,
            Kelvo::DSI::DSIConnSettingResponseMap& out_response) override
        {
            // The DSN supplies HOST, not SERVER, so this key stays missing until the dialog
            // provides it.
            if (0 == in_settings.count(kelvo_wstring(u"SERVER")))
            {
                ConnectionSetting host(Kelvo::Support::SETTING_REQUIRED);
                host.InsertValue(Variant(kelvo_wstring(u"?")));
                out_response[kelvo_wstring(u"SERVER")] = host;
            }
        }

        bool PromptDialog(
            Kelvo::DSI::DSIConnSettingResponseMap& /* io_response */,
            Kelvo::DSI::ConnectionSettingsRequest& io_request,
            Kelvo::DSI::WindowHandle /* in_window */,
            Kelvo::DSI::DSIPromptType /* in_type */) override
        {
            ++m_prompts;
            // Whether a value is written does not depend on m_confirm, so a test can confirm a
            // dialog that supplied nothing.
            if (!m_hostToGive.empty())
            {
                io_request.SetSetting(kelvo_wstring(u"SERVER"), Variant(kelvo_wstring::CreateFromUTF8(m_hostToGive)));
            }
            return m_confirm;
        }

        int m_prompts = 0;
        bool m_confirm = true;
        std::string m_hostToGive;
    };

    class PromptTest : public ConnectionSettingsTest
    {
    protected:
        // Declared before m_promptContext, which is built on it.
        PromptingConnection m_prompting{&m_environment, true};
        StandInContext m_promptContext{m_prompting, m_driver.GetMessageSource()};

        std::unique_ptr<ConnectionSettings> LoadPrompting()
        {
            auto settings = std::make_unique<ConnectionSettings>(
                kelvo_wstring::CreateFromUTF8("DSN=" + m_dsn + ";UID=me"), m_promptContext);
            // Brings the connection's request for SERVER into the settings; the tests need it
            // outstanding before they open the dialog.
            settings->UpdateSettings();
            return settings;
        }
    };

    TEST_F(PromptTest, AConfirmationThatSuppliesNothingEndsTheLoopAsACancel)
    {
        auto settings = LoadPrompting();
        ASSERT_FALSE(settings->IsRequiredUnknownSettingsEmpty());
        // The dialog is confirmed, yet SERVER is still missing. Prompting again on each such
        // confirmation would never end, so the result is a cancel after exactly one prompt.
        EXPECT_EQ(ConnectionSettings::DIALOG_CANCELLED, settings->UpdateSettingsWithDialog(nullptr, SQL_DRIVER_COMPLETE));
        EXPECT_EQ(1, m_prompting.m_prompts);

        // A dialog that is really dismissed gives the same result.
        m_prompting.m_confirm = false;
        EXPECT_EQ(ConnectionSettings::DIALOG_CANCELLED, settings->UpdateSettingsWithDialog(nullptr, SQL_DRIVER_COMPLETE));
    }

    TEST_F(PromptTest, ValuesGivenInTheDialogReachTheOutString)
    {
        auto settings = LoadPrompting();
        // The semicolon forces braces in the out string, so db;1 comes back as SERVER={db;1}.
        m_prompting.m_hostToGive = "db;1";
        EXPECT_EQ(0, settings->UpdateSettingsWithDialog(nullptr, SQL_DRIVER_COMPLETE_REQUIRED));
        EXPECT_TRUE(settings->IsRequiredUnknownSettingsEmpty());
        // The DSN's HOST stays out, while the dialog's value is written like one the application
        // gave.
        EXPECT_EQ("DSN=" + m_dsn + ";SERVER={db;1};UID=me;", settings->GetResultConnectionString().GetAsUTF8());
    }
}
