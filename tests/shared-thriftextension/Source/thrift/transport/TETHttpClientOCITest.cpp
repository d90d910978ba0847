// Oracle Cloud: request signatures checked by the loopback server with the public key, and
// the readers of the configuration, token and key files under a temporary home folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <thrift/transport/TSocket.h>

#include "HttpClientTestSupport.h"
#include "Support/RecordingLogger.h"
#include "shared-driversupport/DSTestSupport.h"
#include "shared-driversupport/Source/Core/DSConnectionSettingProperties.h"
#include "shared-thriftextension/Source/Utils/TEConnectionUtils.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/TETestSupport.h"

namespace
{
    using namespace Kelvo::ThriftExtension;
    using KelvoTest::HttpLengthResponse;
    using KelvoTest::HttpRecordedRequest;
    using KelvoTest::LoopbackHttpServer;

    /// A fresh 2048-bit RSA key pair, made by the test.
    EVP_PKEY* MakeRsaKey()
    {
        return EVP_RSA_gen(2048);
    }

    // Wraps the encoder's out parameter so that a digest can be compared with a header value in
    // one expression.
    std::string Base64Of(const unsigned char* in_bytes, std::size_t in_length)
    {
        std::string text;
        TEUtils::Base64Encode(in_bytes, in_length, text);
        return text;
    }

    // Strict inverse of the encoder for padded text: "TQ==" decodes to a block of 3 bytes, the two
    // '=' take two away, and the single byte of "M" is left.
    std::vector<unsigned char> Base64Decode(const std::string& in_text)
    {
        // One byte per input character is more than the decoder writes, which is 3 bytes for 4
        // characters; the size is cut down to the real length afterwards.
        std::vector<unsigned char> bytes(in_text.size());
        const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(in_text.data()),
                                           static_cast<int>(in_text.size()));
        // The decoder returns -1 on malformed text, which becomes a length of 0 here instead of a
        // huge unsigned size.
        bytes.resize(static_cast<std::size_t>(std::max(length, 0)));
        // EVP_DecodeBlock counts the padding bytes as zeros: drop one per '='.
        for (std::size_t i = in_text.size(); (i > 0) && ('=' == in_text[i - 1]); --i)
        {
            bytes.pop_back();
        }
        return bytes;
    }

    /// The parameters of a "Signature" authorization value.
    std::map<std::string, std::string> SignatureParameters(const std::string& in_authorization)
    {
        std::map<std::string, std::string> parameters;
        std::string rest = in_authorization.substr(std::string("Signature ").size());
        while (!rest.empty())
        {
            // With version="1",keyId="T/U/F" the first pass finds equals at 7 and close at 10. The
            // name is the 7 characters before equals, and the value starts at 9 with length 10 - 7
            // - 2 = 1, giving "1". Searching for the quote rather than the comma lets a value
            // contain commas or spaces, as the "headers" list does.
            const std::size_t equals = rest.find("=\"");
            const std::size_t close = rest.find('"', equals + 2);
            parameters[rest.substr(0, equals)] = rest.substr(equals + 2, close - equals - 2);
            // Skips the closing quote and the comma after it. When the quote is the last character
            // nothing remains and the loop ends.
            rest = (close + 1 < rest.size()) ? rest.substr(close + 2) : std::string();
        }
        return parameters;
    }

    /// What the server checks: the body digest, and the signature over the received headers.
    void VerifyRequest(const HttpRecordedRequest& in_request, EVP_PKEY* in_key, const std::string& in_keyId)
    {
        // 32 bytes is the size of a SHA-256 digest. It is computed from the body as received, so
        // an empty body is checked against the digest of zero bytes and not against a missing
        // header.
        unsigned char digest[32];
        EVP_Digest(in_request.m_body.data(), in_request.m_body.size(), digest, nullptr, EVP_sha256(), nullptr);
        EXPECT_EQ(Base64Of(digest, sizeof(digest)), in_request.Header("x-content-sha256"));

        const std::map<std::string, std::string> parameters = SignatureParameters(in_request.Header("Authorization"));
        // This list fixes both the set of signed headers and their order. The signing string below
        // has to follow it exactly, so a header added or moved here must be added or moved there
        // too.
        EXPECT_EQ("(request-target) date host x-content-sha256 content-type content-length", parameters.at("headers"));
        EXPECT_EQ(in_keyId, parameters.at("keyId"));
        EXPECT_EQ("rsa-sha256", parameters.at("algorithm"));
        EXPECT_EQ("1", parameters.at("version"));

        // Rebuilt from the headers that arrived, with lower-case names, one "name: value" per line
        // and no line break after the last one. A single differing byte makes the verification
        // fail, so this also proves that the client signed the same date, host and length that it
        // sent.
        const std::string signingString = "(request-target): post /cliservice\ndate: " + in_request.Header("date") +
                                          "\nhost: " + in_request.Header("Host") +
                                          "\nx-content-sha256: " + in_request.Header("x-content-sha256") +
                                          "\ncontent-type: " + in_request.Header("Content-Type") +
                                          "\ncontent-length: " + in_request.Header("Content-Length");
        const std::vector<unsigned char> signature = Base64Decode(parameters.at("signature"));
        EVP_MD_CTX* const context = EVP_MD_CTX_new();
        // A fatal assertion leaves only this helper; the calling test goes on with its next row.
        ASSERT_EQ(1, EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, in_key));
        EXPECT_EQ(1, EVP_DigestVerify(context, signature.data(), signature.size(),
                                      reinterpret_cast<const unsigned char*>(signingString.data()), signingString.size()));
        EVP_MD_CTX_free(context);
        // English names whatever the locale: "Sun, 06 Nov 1994 08:49:37 GMT".
        const std::string date = in_request.Header("date");
        // The example above has 29 characters, and the four from position 25 are " GMT". A date
        // with a one-digit day or a translated name of another length would miss the size.
        ASSERT_EQ(29u, date.size());
        EXPECT_EQ(" GMT", date.substr(25));
    }

    // Sends one signed request per row and verifies it as a server would. The rows cover the two
    // forms of key id, the plain "tenancy/user/fingerprint" and "ST$" followed by the session
    // token, and a request with an empty body whose Host has no port.
    TEST(TETHttpClientOCITest, SignatureIsVerifiedWithThePublicKey)
    {
        EVP_PKEY* const key = MakeRsaKey();
        ASSERT_NE(nullptr, key);
        // The test now holds two references of its own, one from the creation and this one. The
        // two EVP_PKEY_free calls at the end give them back, so the key stays usable for
        // VerifyRequest whatever the settings of a row do with theirs.
        EVP_PKEY_up_ref(key);
        struct Row
        {
            const char* m_name;
            std::string m_token;
            std::string m_keyId;
            std::string m_body;
            bool m_withPort;
        };
        const Row rows[] = {
            {"tenancy, user, fingerprint", "", "T/U/F", "thrift-body", true},
            {"session token", "session-token", "ST$session-token", "thrift-body", true},
            {"empty body, no port", "", "T/U/F", "", false},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.m_name);
            TESettings settings;
            settings.m_httpPath = "/cliservice";
            settings.m_httpAuthType = 4;
            settings.m_ociSettings.m_privateKey = Kelvo::Support::SharedPtr<TEAutoEVPPKey>(new TEAutoEVPPKey(key));
            // One more reference for the wrapper made in the line above, so that each row's
            // wrapper has its own and the two held by the test are not touched.
            EVP_PKEY_up_ref(key);
            settings.m_ociSettings.m_tenancyId = "T";
            settings.m_ociSettings.m_userId = "U";
            settings.m_ociSettings.m_fingerprint = "F";
            // Set through a method, unlike the fields around it. An empty token selects the
            // "T/U/F" key id, a filled one the "ST$" form.
            settings.m_ociSettings.SetSecurityToken(row.m_token);

            LoopbackHttpServer server;
            server.AddReply(HttpLengthResponse("ok"));
            auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", server.Port());
            // The port text only shapes the Host header, and with it the signed "host" line; the
            // connection itself uses the port given to the socket.
            TETHttpClient client(socket, "127.0.0.1", row.m_withPort ? std::to_string(server.Port()) : "", &settings,
                                 nullptr);
            client.open();
            client.write(reinterpret_cast<const std::uint8_t*>(row.m_body.data()),
                         static_cast<std::uint32_t>(row.m_body.size()));
            client.flush();
            std::uint8_t reply[2];
            client.readAll(reply, 2);
            // The reply has been read by now, so the server has already recorded the request.
            ASSERT_EQ(1u, server.Requests().size());
            VerifyRequest(server.Requests()[0], key, row.m_keyId);
        }
        EVP_PKEY_free(key);
        EVP_PKEY_free(key);
    }

    // Authentication type 4 with no private key set: the send has to fail while the transport has
    // not yet seen a byte, so that no unsigned request goes out.
    TEST(TETHttpClientOCITest, MissingKeyIsRefusedBeforeAnythingIsSent)
    {
        KelvoTest::ScriptedHttpClient client(HttpLengthResponse("ok"));
        client.m_settings.m_httpAuthType = 4;
        EXPECT_THROW(client.Send(), Kelvo::Support::ErrorException);
        EXPECT_TRUE(client.m_inner->m_written.empty());
    }

    /// A temporary home folder with ".oci"; HOME and OCI_CLI_CONFIG_FILE are restored after.
    class OciHome
    {
    public:
        // The environment belongs to the whole process, so both variables are saved before they
        // are changed. Clearing OCI_CLI_CONFIG_FILE keeps the developer's own configuration out of
        // the tests; a test that wants the variable sets it after creating this object.
        OciHome()
        {
            // mkdtemp writes the chosen name over the X characters, so this has to be a writable
            // array and not a pointer to a literal.
            char pattern[] = "/tmp/oci-home-XXXXXX";
            m_dir = mkdtemp(pattern);
            std::filesystem::create_directories(m_dir + "/.oci");
            Save("HOME", m_savedHome, m_hadHome);
            Save("OCI_CLI_CONFIG_FILE", m_savedCli, m_hadCli);
            setenv("HOME", m_dir.c_str(), 1);
            unsetenv("OCI_CLI_CONFIG_FILE");
        }

        // Runs also when a fatal assertion leaves the test early, so the next test finds the
        // environment as it was.
        ~OciHome()
        {
            Restore("HOME", m_savedHome, m_hadHome);
            Restore("OCI_CLI_CONFIG_FILE", m_savedCli, m_hadCli);
            std::filesystem::remove_all(m_dir);
        }

        // Replaces a file of the same name, which lets one test rewrite its configuration step by
        // step. Only ".oci" exists as a subfolder; a path through another folder would not be
        // created.
        std::string Write(const std::string& in_relative, const std::string& in_text) const
        {
            const std::string path = m_dir + "/" + in_relative;
            // The stream is a temporary that is destroyed at the end of this statement, so the
            // text is flushed and the file closed before the path is returned.
            std::ofstream(path, std::ios::binary) << in_text;
            return path;
        }

        /// The key as PEM, encrypted when a pass phrase is given.
        std::string WriteKey(const std::string& in_relative, EVP_PKEY* in_key, const std::string& in_passPhrase) const
        {
            BIO* const bio = BIO_new(BIO_s_mem());
            // A null cipher writes the key unencrypted, in which case the pass phrase arguments
            // have no effect.
            PEM_write_bio_PrivateKey(bio, in_key, in_passPhrase.empty() ? nullptr : EVP_aes_256_cbc(),
                                     reinterpret_cast<const unsigned char*>(in_passPhrase.data()),
                                     static_cast<int>(in_passPhrase.size()), nullptr, nullptr);
            char* data = nullptr;
            const long length = BIO_get_mem_data(bio, &data);
            // The data pointer refers to memory owned by the BIO, so the text is copied before
            // BIO_free.
            const std::string pem(data, static_cast<std::size_t>(length));
            BIO_free(bio);
            return Write(in_relative, pem);
        }

        std::string m_dir;

    private:
        static void Save(const char* in_name, std::string& out_value, bool& out_had)
        {
            // Unset and empty are kept apart: an unset variable gives false and "", an empty one
            // gives true and "". Restore needs the flag to unset the first and to set the second
            // back to empty.
            const char* const value = std::getenv(in_name);
            out_had = (nullptr != value);
            out_value = out_had ? value : "";
        }

        static void Restore(const char* in_name, const std::string& in_value, bool in_had)
        {
            if (in_had)
            {
                setenv(in_name, in_value.c_str(), 1);
            }
            else
            {
                unsetenv(in_name);
            }
        }

        std::string m_savedHome;
        bool m_hadHome = false;
        std::string m_savedCli;
        bool m_hadCli = false;
    };

    /// A JSON Web Token with the given expiry (unsigned: only the claim is read).
    std::string Jwt(std::int64_t in_exp)
    {
        std::string payload = "{\"exp\":" + std::to_string(in_exp) + "}";
        TEUtils::Base64EncodeString(payload);
        // The segments of a JSON Web Token carry no '=' padding. A ten-digit expiry makes an
        // 18-byte payload, which encodes to 24 characters without padding; a nine-digit one makes
        // 17 bytes and would end in one '='.
        while (!payload.empty() && ('=' == payload.back()))
        {
            payload.pop_back();
        }
        return "eyJhbGciOiJub25lIn0." + payload + ".sig";
    }

    // The default host of ReadOci; its label before "oci" is the region that the tests expect when
    // no other source names one.
    const char* const OCI_TEST_HOST = "cluster1.dataflowclusters.eu-test-1.oci.example.com";

    // Runs the settings reader as a connection would, with the given pairs as connection keys.
    // Files are looked up through the environment, so a test creates its OciHome first; otherwise
    // the real home folder would be read.
    TESettings ReadOci(const std::vector<std::pair<std::string, std::string>>& in_pairs,
                       KelvoTest::RecordingLogger* in_logger = nullptr, const std::string& in_host = OCI_TEST_HOST)
    {
        TESettings settings;
        TEConnectionUtils::ReadOCISettings(in_host, KelvoTest::Settings(in_pairs), settings,
                                           Kelvo::DriverSupport::DSConnectionSettingProperties(),
                                           Kelvo::DriverSupport::DSUidPwdSettingKeys(), in_logger);
        return settings;
    }

    // Reads a full profile from the home folder with no connection key at all. With both a key and
    // a token loaded, the browser flow stays off.
    TEST(TETHttpClientOCITest, HomeConfigFileWithKeyAndTokenGivesCredentials)
    {
        OciHome home;
        EVP_PKEY* const key = MakeRsaKey();
        home.WriteKey(".oci/key.pem", key, "");
        // The line break at the end of the token file must not become part of the token, which is
        // compared below without it.
        home.Write(".oci/token", Jwt(2000000000) + "\n");
        // The text mixes the accepted spellings: a lower-case section name, a capitalised key,
        // blanks around '=', a quoted value and "~" for the home folder. The second section has a
        // user of its own, which must not replace the one of the default profile.
        home.Write(".oci/config",
                   "[default]\nUser = ocid-user\nfingerprint=aa:bb\ntenancy='ocid-tenancy'\n"
                   "key_file=~/.oci/key.pem\nsecurity_token_file=~/.oci/token\n[OTHER]\nuser=someone\n");
        const TESettings settings = ReadOci({});
        const TEOCISettings& oci = settings.m_ociSettings;
        EXPECT_EQ("ocid-user", oci.m_userId);
        EXPECT_EQ("aa:bb", oci.m_fingerprint);
        EXPECT_EQ("ocid-tenancy", oci.m_tenancyId);
        EXPECT_EQ(home.m_dir + "/.oci/key.pem", oci.m_keyFile);
        EXPECT_EQ(Jwt(2000000000), oci.GetSecurityToken());
        EXPECT_EQ(2000000000, oci.m_tokenExpiry);
        EXPECT_FALSE(oci.m_privateKey.IsNull());
        EXPECT_FALSE(oci.m_useBrowserFlow);
        // The file names no region, so this value comes from the host name.
        EXPECT_EQ("eu-test-1", oci.m_region);
        // "/v1/oauth2/authorize" has 20 characters, so this compares the end of the address.
        EXPECT_EQ("/v1/oauth2/authorize", oci.m_authUrl.substr(oci.m_authUrl.size() - 20));
        EXPECT_NE(std::string::npos, oci.m_authUrl.find("eu-test-1"));
        EXPECT_TRUE(settings.m_isEnableWebServerSocketBindRetry);
        EVP_PKEY_free(key);
    }

    // Walks through the order in which sources win. Each block rewrites the home file, while the
    // file named by the variable stays in place throughout, so the blocks depend on that setup but
    // not on each other's results.
    TEST(TETHttpClientOCITest, FilePrecedenceAndConnectionKeys)
    {
        OciHome home;
        const std::string cliFile = home.Write("cli-config", "[DEFAULT]\nuser=from-cli\nregion=cli-region\n");
        setenv("OCI_CLI_CONFIG_FILE", cliFile.c_str(), 1);
        {
            SCOPED_TRACE("home file without the profile falls back to the variable");
            home.Write(".oci/config", "[OTHER]\nuser=other\n");
            const TESettings settings = ReadOci({});
            EXPECT_EQ("from-cli", settings.m_ociSettings.m_userId);
            // The host names "eu-test-1", so a region in the file also wins over the one in the
            // host.
            EXPECT_EQ("cli-region", settings.m_ociSettings.m_region);
        }
        {
            SCOPED_TRACE("home file wins over the variable; connection region wins over the file");
            home.Write(".oci/config", "[DEFAULT]\nuser=from-home\nregion=file-region\npass_phrase=file-pass\n");
            const TESettings settings = ReadOci({{"OCIRegion", "conn-region"}, {"keyFilePassword", "conn-pass"}});
            EXPECT_EQ("from-home", settings.m_ociSettings.m_userId);
            EXPECT_EQ("conn-region", settings.m_ociSettings.m_region);
            EXPECT_EQ("conn-pass", settings.m_ociSettings.m_keyFileCredentials.m_pwd);
        }
        {
            SCOPED_TRACE("an explicit missing file consults neither");
            KelvoTest::RecordingLogger logger;
            // Both other files exist and name a user at this point, so an empty user shows that
            // neither was read in place of the missing one. The failure is logged and the read
            // goes on, ending with the browser flow.
            const TESettings settings = ReadOci({{"OCIConfigFile", home.m_dir + "/missing"}, {"OCIRegion", "r"}}, &logger);
            EXPECT_TRUE(settings.m_ociSettings.m_userId.empty());
            EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "Unable to open the config file"));
            EXPECT_TRUE(settings.m_ociSettings.m_useBrowserFlow);
        }
        {
            SCOPED_TRACE("a named profile");
            home.Write(".oci/config", "[DEFAULT]\nuser=d\n[Work]\nuser=w\n");
            // "work" finds the section "[Work]": profile names are matched without regard to case,
            // and the default section's user is not taken.
            const TESettings settings = ReadOci({{"OCIProfile", "work"}});
            EXPECT_EQ("w", settings.m_ociSettings.m_userId);
        }
    }

    // The temporary home has no configuration file, so the host is the only source left for the
    // region.
    TEST(TETHttpClientOCITest, RegionFromTheHost)
    {
        OciHome home;
        EXPECT_EQ("eu-x-1", ReadOci({}, nullptr, "c.datalake.eu-x-1.oci.example.com").m_ociSettings.m_region);
        // In the first host "oci" stands before the service name instead of after the region, in
        // the second it is absent. Both contain something that looks like a region, yet the read
        // has to fail rather than take it.
        for (const char* host : {"c.example.oci.datalake.eu-x-1.com", "c.dataflowclusters.eu-x-1.example.com"})
        {
            SCOPED_TRACE(host);
            try
            {
                ReadOci({}, nullptr, host);
                ADD_FAILURE() << "no error";
            }
            catch (const Kelvo::Support::ErrorException& e)
            {
                EXPECT_EQ("TECouldNotExtractOCIRegion", e.GetMessageKeyOrText().GetAsUTF8());
                ASSERT_EQ(2u, e.GetMessageParameters().size());
                // The message names the host that could not be read and the connection key that
                // would supply the region instead.
                EXPECT_EQ(host, e.GetMessageParameters()[0].GetAsUTF8());
                EXPECT_EQ("OCIRegion", e.GetMessageParameters()[1].GetAsUTF8());
            }
        }
    }

    // Checks both sides of the size limit with the same file: a limit one below the token's length
    // drops the token, a limit equal to it keeps the token.
    TEST(TETHttpClientOCITest, OversizeTokenIsIgnoredAndBrowserFlowTurnsOn)
    {
        OciHome home;
        const std::string token = Jwt(2000000000);
        const std::string tokenFile = home.Write("token", token);
        KelvoTest::RecordingLogger logger;
        const TESettings settings = ReadOci(
            {{"OCIConfigFile", home.Write("config", "[DEFAULT]\nsecurity_token_file=" + tokenFile + "\n")},
             {"OCIMaxTokenSize", std::to_string(token.size() - 1)}},
            &logger);
        EXPECT_TRUE(settings.m_ociSettings.GetSecurityToken().empty());
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "exceeds the max token size"));
        // Dropping the token is not an error; the read completes and leaves the sign-in to the
        // browser.
        EXPECT_TRUE(settings.m_ociSettings.m_useBrowserFlow);

        // Reuses the configuration file that the first read wrote, so only the limit differs.
        const TESettings exact = ReadOci({{"OCIConfigFile", home.m_dir + "/config"},
                                          {"OCIMaxTokenSize", std::to_string(token.size())}});
        EXPECT_EQ(token, exact.m_ociSettings.GetSecurityToken());
    }

    // The same encrypted key file is read with a wrong and with the right pass phrase. The wrong
    // one does not throw: the key stays null, the reason is logged and the browser flow takes
    // over.
    TEST(TETHttpClientOCITest, EncryptedKeyNeedsTheRightPassPhrase)
    {
        OciHome home;
        EVP_PKEY* const key = MakeRsaKey();
        const std::string keyFile = home.WriteKey("key.pem", key, "right-phrase");
        const std::string config =
            home.Write("config", "[DEFAULT]\nuser=u\nfingerprint=f\ntenancy=t\nkey_file=" + keyFile + "\n");
        {
            KelvoTest::RecordingLogger logger;
            const TESettings settings =
                ReadOci({{"OCIConfigFile", config}, {"keyFilePassword", "wrong-phrase"}}, &logger);
            EXPECT_TRUE(settings.m_ociSettings.m_privateKey.IsNull());
            EXPECT_TRUE(settings.m_ociSettings.m_useBrowserFlow);
            EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "Failed to PEM_read_bio_RSAPrivateKey: "));
            // The log may tell that the key could not be read, but it must not repeat the pass
            // phrase.
            EXPECT_FALSE(KelvoTest::AnyLogContains(logger, "wrong-phrase"));
        }
        {
            const TESettings settings = ReadOci({{"OCIConfigFile", config}, {"keyFilePassword", "right-phrase"}});
            EXPECT_FALSE(settings.m_ociSettings.m_privateKey.IsNull());
            EXPECT_FALSE(settings.m_ociSettings.m_useBrowserFlow);
        }
        EVP_PKEY_free(key);
    }

    // A quote that is opened and not closed makes the whole read throw, unlike a missing file, an
    // oversize token or a key that cannot be decrypted, which are logged and passed over.
    TEST(TETHttpClientOCITest, MalformedConfigFileFailsTheRead)
    {
        OciHome home;
        const std::string config = home.Write("config", "[DEFAULT]\nuser=\"open\n");
        EXPECT_THROW(ReadOci({{"OCIConfigFile", config}}), Kelvo::Support::ErrorException);
    }
}
