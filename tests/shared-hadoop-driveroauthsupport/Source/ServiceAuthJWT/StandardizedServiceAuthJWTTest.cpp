#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include <jwt.h>

#include "shared-hadoop-driveroauthsupport/OAuthProviderTestSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/OAuthSupport.h"
#include "shared-hadoop-driveroauthsupport/Source/ServiceAuthJWT/JWTBuilder.h"
#include "shared-hadoop-driveroauthsupport/Source/ServiceAuthJWT/StandardizedServiceAuthJWT.h"

namespace
{
    using namespace Kelvo::DriverOAuthSupport;
    using KelvoTest::ExpectOAuthError;
    using KelvoTest::FirstParameter;
    using KelvoTest::IdpRsaKey;

    /// The JSON text of a base64url part.
    std::string JwtTestDecodePart(std::string in_part)
    {
        for (char& c : in_part)
        {
            c = ('-' == c) ? '+' : (('_' == c) ? '/' : c);
        }
        while (0 != (in_part.size() % 4))
        {
            in_part += '=';
        }
        std::string out(in_part.size(), '\0');
        const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                           reinterpret_cast<const unsigned char*>(in_part.data()), static_cast<int>(in_part.size()));
        out.resize(static_cast<std::size_t>(std::max(length, 0)));
        while (!out.empty() && ('\0' == out.back()))
        {
            out.pop_back();
        }
        return out;
    }

    class StandardizedServiceAuthJWTTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            s_key = new IdpRsaKey(IdpRsaKey::Make(std::filesystem::temp_directory_path().string(),
                                                  "kelvo-jwt-test-" + std::to_string(::getpid())));
        }

        static void TearDownTestSuite()
        {
            std::filesystem::remove(s_key->m_privateFile);
            delete s_key;
            s_key = nullptr;
        }

        StandardizedServiceAuthJWTTest()
        {
            KelvoTest::TrustIdentityProvider(m_settings, m_idp);
            KelvoTest::SetOAuthValues(m_settings, {{"OAuth2TokenEndPoint", m_idp.Url("/token")},
                                                   {"Auth_JWT_Key_File", s_key->m_privateFile},
                                                   {"Auth_JWT_Alg", "RS256"}});
            m_settings.m_clientCredential.m_uid = "jwt-app";
            m_settings.m_jwtClaims = {{"aud", m_idp.Url("/token")}, {"iss", "jwt-app"}, {"sub", "jwt-app"}, {"exp", ""}, {"jti", ""}};
            m_settings.m_jwtHeaders = {{"kid", "k1"}};
            m_idp.AddAssertionClient("jwt-app", s_key->m_publicPem);
        }

        std::unique_ptr<OAuthProvider> Make()
        {
            return OAuthProvider::CreateProvider(OAUTH_FLOW_JWT_ASSERTION, m_settings, &m_log);
        }

        static IdpRsaKey* s_key;
        KelvoTest::LoopbackIdentityProvider m_idp;
        OAuthSettings m_settings;
        KelvoTest::RecordingLogger m_log;
    };

    IdpRsaKey* StandardizedServiceAuthJWTTest::s_key = nullptr;

    TEST_F(StandardizedServiceAuthJWTTest, TheAssertionVerifiesAndEachOneIsFresh)
    {
        auto provider = Make();
        ExpectOAuthError([&] { provider->GetAccessToken(); }, OAUTH_ERROR, "OAuthNoRefreshToken");
        OAuthTokenMap tokens;
        provider->DoAuth(tokens);
        const std::string first = static_cast<StandardizedServiceAuthJWT&>(*provider).GetSignedJWT()->m_token;
        provider->DoAuth(tokens); // a replayed jti would be refused
        const SignedJWT& second = *static_cast<StandardizedServiceAuthJWT&>(*provider).GetSignedJWT();
        EXPECT_NE(first, second.m_token);
        EXPECT_EQ(m_idp.IssuedTokens().at(1), provider->GetAccessToken());
        EXPECT_EQ("", tokens.at(StandardizedServiceAuthJWT::TOKEN_EMPTY));
        EXPECT_EQ(provider->GetAccessToken(), tokens.at(StandardizedServiceAuthJWT::TOKEN_ACCESS_TOKEN));
        EXPECT_GT(std::stoull(tokens.at(StandardizedServiceAuthJWT::TOKEN_EXPIRES_IN)), 0u);

        const auto form = m_idp.Forms().at(1);
        EXPECT_EQ("urn:ietf:params:oauth:client-assertion-type:jwt-bearer", form.at("client_assertion_type"));
        EXPECT_EQ("client_credentials", form.at("grant_type"));
        EXPECT_EQ("sql", form.at("scope")); // no scope configured
        EXPECT_EQ(second.m_token, form.at("client_assertion"));

        EXPECT_EQ("{\"alg\":\"RS256\",\"typ\":\"JWT\",\"kid\":\"k1\"}", JwtTestDecodePart(second.m_header));
        const std::string claims = JwtTestDecodePart(second.m_claimset);
        const std::regex shape("\\{\"aud\":\"[^\"]+\",\"exp\":\"([0-9]+)\",\"iss\":\"jwt-app\",\"jti\":\"([0-9a-f-]+)\",\"sub\":\"jwt-app\"\\}");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(claims, match, shape)) << claims;
        const long long now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        EXPECT_NEAR(static_cast<double>(now + 300), static_cast<double>(std::stoll(match[1].str())), 10.0);
        EXPECT_TRUE(std::regex_match(match[2].str(), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));

        const std::string log = KelvoTest::AllLogText(m_log);
        EXPECT_NE(std::string::npos, log.find("&client_assertion=**********"));
        EXPECT_EQ(std::string::npos, log.find(second.m_signature));
        EXPECT_EQ(std::string::npos, log.find(first.substr(first.rfind('.') + 1)));
        EXPECT_EQ(std::string::npos, log.find(provider->GetAccessToken()));
    }

    TEST_F(StandardizedServiceAuthJWTTest, ASuppliedJtiIsSentUnchangedAndItsReplayRefused)
    {
        m_settings.m_jwtClaims["jti"] = "fixed-id";
        auto provider = Make();
        OAuthTokenMap tokens;
        provider->DoAuth(tokens);
        const auto error = ExpectOAuthError([&] { provider->DoAuth(tokens); }, OAUTH_ERROR, "OAuthAuthFail");
        EXPECT_EQ("invalid_client", FirstParameter(error));
        const auto forms = m_idp.Forms();
        ASSERT_EQ(2u, forms.size());
        for (const auto& form : forms)
        {
            const std::string assertion = form.at("client_assertion");
            const std::size_t dot = assertion.find('.');
            const std::string claims = JwtTestDecodePart(assertion.substr(dot + 1, assertion.find('.', dot + 1) - dot - 1));
            EXPECT_NE(std::string::npos, claims.find("\"jti\":\"fixed-id\"")) << claims;
        }
        // Nothing is held after the refusal: reading the token asks for a new grant.
        ExpectOAuthError([&] { provider->GetAccessToken(); }, OAUTH_ERROR, "OAuthNoRefreshToken");
    }

    TEST_F(StandardizedServiceAuthJWTTest, HeaderValuesAreEscapedNotInterpreted)
    {
        JWTBuilderFromPem builder(nullptr, s_key->m_privateFile, "");
        const std::string header = JwtTestDecodePart(builder.BuildJWTHeader({{"kid", "k\",\"alg\":\"none"}}));
        rapidjson::Document document;
        ASSERT_FALSE(document.Parse(header.c_str()).HasParseError()) << header;
        EXPECT_STREQ("RS256", document["alg"].GetString());
        EXPECT_STREQ("k\",\"alg\":\"none", document["kid"].GetString());
        EXPECT_EQ(3u, document.MemberCount());
    }

    TEST_F(StandardizedServiceAuthJWTTest, TheAlgorithmNameChoosesTheDigest)
    {
        struct Case
        {
            const char* m_name;
            const char* m_kept;
            const EVP_MD* m_digest;
        };
        const Case cases[] = {
            {"rs384", "rs384", EVP_sha384()}, {"RS512", "RS512", EVP_sha512()}, {"rs256", "RS256", EVP_sha256()},
            {"ES256", "RS256", EVP_sha256()}, {"", "RS256", EVP_sha256()},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            JWTBuilderFromPem builder(nullptr, s_key->m_privateFile, "");
            builder.AssignSigningAlgorithm(c.m_name);
            EXPECT_EQ(c.m_kept, builder.GetSigningAlgorithm());
            const auto jwt = builder.BuildJWT({}, {{"sub", "x"}});
            // The signature verifies under the digest the name chose.
            const std::string input = jwt->m_header + "." + jwt->m_claimset;
            std::string raw = jwt->m_signature;
            for (char& ch : raw)
            {
                ch = ('-' == ch) ? '+' : (('_' == ch) ? '/' : ch);
            }
            while (0 != (raw.size() % 4))
            {
                raw += '=';
            }
            std::vector<unsigned char> bytes(raw.size());
            const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(raw.data()), static_cast<int>(raw.size()));
            ASSERT_GE(length, 256);
            EVP_MD_CTX* const context = EVP_MD_CTX_new();
            EXPECT_EQ(1, EVP_DigestVerifyInit(context, nullptr, c.m_digest, nullptr, s_key->m_key.get()));
            EXPECT_EQ(1, EVP_DigestVerify(context, bytes.data(), 256, reinterpret_cast<const unsigned char*>(input.data()), input.size()));
            EVP_MD_CTX_free(context);
        }
    }

    TEST_F(StandardizedServiceAuthJWTTest, TheSignatureMatchesAnIndependentRs256Signer)
    {
        // RSASSA-PKCS1-v1_5 is deterministic: the JWT library's signature over the same
        // signing input must be ours, byte for byte.
        std::ifstream file(s_key->m_privateFile);
        const std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        jwt_t* jwt = nullptr;
        ASSERT_EQ(0, jwt_new(&jwt));
        ASSERT_EQ(0, jwt_set_alg(jwt, JWT_ALG_RS256, reinterpret_cast<const unsigned char*>(pem.data()), static_cast<int>(pem.size())));
        jwt_add_grant(jwt, "iss", "joe");
        jwt_add_grant_int(jwt, "exp", 1300819380);
        char* const encoded = jwt_encode_str(jwt);
        ASSERT_NE(nullptr, encoded);
        const std::string token(encoded);
        free(encoded);
        jwt_free(jwt);
        const std::size_t first = token.find('.');
        const std::size_t second = token.find('.', first + 1);
        JWTBuilderFromPem builder(nullptr, s_key->m_privateFile, "");
        builder.AssignSigningAlgorithm("RS256");
        EXPECT_EQ(token.substr(second + 1),
                  builder.SignEncodeSignature(token.substr(0, first), token.substr(first + 1, second - first - 1)));
    }

    TEST_F(StandardizedServiceAuthJWTTest, KeyFilesAreCheckedBeforeSigning)
    {
        KelvoTest::TestCertificateAuthority ca;
        const std::string folder = ca.Folder();
        const std::string ecKey = folder + "/ec.PEM";
        std::filesystem::copy_file(ca.Root().m_keyFile, ecKey);
        const std::string garbage = folder + "/garbage.pem";
        std::ofstream(garbage) << "not a key";
        KelvoTest::TestCertificate rsaHolder = ca.Root();
        rsaHolder.m_key = s_key->m_key;
        rsaHolder.m_keyFile = folder + "/rsa";
        const std::string encrypted = ca.WriteEncryptedKey(rsaHolder, "pass phrase");
        const std::string encryptedPem = folder + "/encrypted.pem";
        std::filesystem::rename(encrypted, encryptedPem);

        struct Case
        {
            std::string m_path;
            std::string m_passphrase;
            const char* m_key;
        };
        const Case cases[] = {
            {"a.pem", "", "OAuthKeyOpenFail"},
            {"nodot", "", "OAuthKeyOpenFail"},
            {folder + "/key.der", "", "OAuthUnsupportKeyFileFormat"},
            {folder + "/missing.pem", "", "OAuthKeyOpenFail"},
            {garbage, "", "OAuthPEMPrivateKeyParseFail"},
            {encryptedPem, "", "OAuthPEMPrivateKeyParseFail"},
            {encryptedPem, "wrong", "OAuthPEMPrivateKeyParseFail"},
            {ecKey, "", "OAuthSignJwtFail"},
            {encryptedPem, "pass phrase", nullptr},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_path + " / " + c.m_passphrase);
            OAuthSettings settings = m_settings;
            KelvoTest::SetOAuthValues(settings, {{"Auth_JWT_Key_File", c.m_path}, {"Auth_JWT_Key_Passphrase", c.m_passphrase}});
            auto provider = OAuthProvider::CreateProvider(OAUTH_FLOW_JWT_ASSERTION, settings, nullptr);
            OAuthTokenMap tokens;
            if (nullptr == c.m_key)
            {
                provider->DoAuth(tokens);
                EXPECT_FALSE(provider->GetAccessToken().empty());
                continue;
            }
            const auto error = ExpectOAuthError([&] { provider->DoAuth(tokens); }, OAUTH_ERROR, c.m_key);
            EXPECT_EQ(Kelvo::Support::DIAG_INVALID_AUTH_SPEC, error.GetDiagState());
            EXPECT_TRUE(tokens.empty());
        }
    }

    TEST_F(StandardizedServiceAuthJWTTest, EveryGrantGoesToTheTokenEndpointAfterAnExchange)
    {
        KelvoTest::SetOAuthValues(m_settings, {{"Host", m_idp.HostPort()}});
        auto provider = Make();
        provider->EnableMandatoryTokenExchange(true);
        OAuthTokenMap tokens;
        provider->DoAuth(tokens);
        provider->DoAuth(tokens);
        std::vector<std::string> lines;
        for (const auto& request : m_idp.Requests())
        {
            lines.push_back(request.m_requestLine);
        }
        EXPECT_EQ((std::vector<std::string>{"POST /token HTTP/1.1", "POST /oidc/v1/token HTTP/1.1", "POST /token HTTP/1.1",
                                            "POST /oidc/v1/token HTTP/1.1"}),
                  lines);
        EXPECT_EQ(m_idp.IssuedTokens().back(), provider->GetAccessToken());
    }
}
