#include <chrono>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <thrift/TOutput.h>
#include <thrift/transport/TTransportException.h>

#include "DSI/ConnectionTestSupport.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/DSITestSupport.h"
#include "Support/RecordingLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"
#include "shared-thriftextension/Source/Utils/TESignInResponses.h"
#include "shared-thriftextension/Source/Utils/TETSSLException.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"
#include "shared-thriftextension/Source/thrift/TESettings.h"
#include "shared-thriftextension/TETestSupport.h"

namespace
{
    using namespace Kelvo::ThriftExtension;
    using apache::thrift::transport::TETSSLException;
    using apache::thrift::transport::TTransportException;
    using KelvoTest::CaptureFailure;

    std::string Base64Of(const std::string& in_text)
    {
        std::string out;
        TEUtils::Base64Encode(reinterpret_cast<const std::uint8_t*>(in_text.data()), in_text.size(), out);
        return out;
    }

    TEST(TEUtilsTest, Base64PadsToFourCharacters)
    {
        EXPECT_EQ("", Base64Of(""));
        EXPECT_EQ("YQ==", Base64Of("a"));
        EXPECT_EQ("YWI=", Base64Of("ab"));
        EXPECT_EQ("YWJj", Base64Of("abc"));
        std::string text = "user:pass";
        TEUtils::Base64EncodeString(text);
        EXPECT_EQ("dXNlcjpwYXNz", text);
        EXPECT_EQ("LPJNul+wow4m6DsqxbninhsWHlwfp0JecwQzYpOLmCQ=", TEUtils::GetSHA256Base64Digest("hello"));
    }

    TEST(TEUtilsTest, SignatureVerifiesWithThePublicKey)
    {
        EVP_PKEY* key = EVP_RSA_gen(2048);
        ASSERT_NE(nullptr, key);
        Kelvo::Support::SharedPtr<TEAutoEVPPKey> owned(new TEAutoEVPPKey(key));
        const std::string text = "(request-target): post /20160918/instances\nhost: example";
        std::string signature;
        TEUtils::SignRSASHA256(*owned, text, signature);
        std::vector<std::uint8_t> bytes;
        Kelvo::DriverSupport::DSCryptoUtils::Base64Decode(signature, bytes);
        ASSERT_EQ(257u, bytes.size());  // 256 signature bytes and the decoder's zero byte
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        ASSERT_EQ(1, EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key));
        EXPECT_EQ(1, EVP_DigestVerify(context, bytes.data(), 256, reinterpret_cast<const unsigned char*>(text.data()),
                                      text.size()));
        EXPECT_NE(1, EVP_DigestVerify(context, bytes.data(), 256, reinterpret_cast<const unsigned char*>("other"), 5));
        EVP_MD_CTX_free(context);

        // A key that cannot sign.
        EVP_PKEY* empty = EVP_PKEY_new();
        Kelvo::Support::SharedPtr<TEAutoEVPPKey> unusable(new TEAutoEVPPKey(empty));
        EXPECT_EQ("TERSASignatureError", CaptureFailure([&] { TEUtils::SignRSASHA256(*unusable, text, signature); }).m_keyOrText);
    }

    std::string Base64Url(const std::string& in_text)
    {
        std::string encoded = Base64Of(in_text);
        std::replace(encoded.begin(), encoded.end(), '+', '-');
        std::replace(encoded.begin(), encoded.end(), '/', '_');
        encoded.erase(encoded.find_last_not_of('=') + 1);
        return encoded;
    }

    std::string Token(const std::string& in_payload)
    {
        return Base64Url("{\"alg\":\"RS256\"}") + "." + Base64Url(in_payload) + ".c2ln";
    }

    TEST(TEUtilsTest, TokenExpiryHasAThirtySecondMargin)
    {
        const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
        EXPECT_TRUE(TEUtils::IsJWTExpired(Token("{\"exp\":" + std::to_string(now + 20) + "}")));
        EXPECT_FALSE(TEUtils::IsJWTExpired(Token("{\"exp\":" + std::to_string(now + 40) + "}")));
        EXPECT_EQ(1700000000, TEUtils::GetJWTExpirationTime(Token("{\"sub\":\"x\",\"exp\":1700000000}")));
        EXPECT_EQ(1700000000000, TEUtils::GetJWTExpirationMs(Token("{\"exp\":1700000000}")));
    }

    TEST(TEUtilsTest, BadTokensRaise)
    {
        struct Case
        {
            std::string m_token;
            std::string m_key;
        };
        for (const Case& c : std::vector<Case>{{"", "TEInvalidJWTFormatError"},
                                               {"onlyonepart", "TEInvalidJWTFormatError"},
                                               {Token("{\"exp\":1.5}"), "TEInvalidJWTExpirationError"},
                                               {Token("{\"exp\":\"1700000000\"}"), "TEInvalidJWTExpirationError"},
                                               {Token("[1,2]"), "TEInvalidJWTFormatError"},
                                               {Token("{\"sub\":1}"), "JSONMemberNotFoundError"},
                                               {Token("{\"exp\":"), "JSONParseError"},
                                               {"a.b.c", "DSInvalidBase64EncodedStringLenError"},
                                               {Token("{\"exp\":99999999999999999}"), "TEInvalidJWTExpirationError"}})
        {
            const KelvoTest::Failure failure = CaptureFailure([&] { TEUtils::IsJWTExpired(c.m_token); });
            EXPECT_TRUE(failure.m_thrown) << c.m_token;
            EXPECT_EQ(c.m_key, failure.m_keyOrText) << c.m_token;
        }
    }

    TEST(TEUtilsTest, ExpiriesAtTheEdgesOfTheRangeNeverWrapRound)
    {
        // Near the smallest accepted expiry the margin would wrap round to a far future: such
        // a token is long expired. Near the largest it is valid; past either edge it is refused.
        struct Case
        {
            std::int64_t m_exp;
            bool m_expired;
        };
        for (const Case& c : std::vector<Case>{{INT64_MIN / 1000, true},
                                               {INT64_MIN / 1000 + 1, true},
                                               {INT64_MIN / 1000 + 30, true},
                                               {-1, true},
                                               {0, true},
                                               {INT64_MAX / 1000, false},
                                               {INT64_MAX / 1000 - 30, false}})
        {
            EXPECT_EQ(c.m_expired, TEUtils::IsJWTExpired(Token("{\"exp\":" + std::to_string(c.m_exp) + "}"))) << c.m_exp;
        }
        for (const std::int64_t exp : {INT64_MIN / 1000 - 1, INT64_MIN, INT64_MAX / 1000 + 1, INT64_MAX})
        {
            const KelvoTest::Failure failure =
                CaptureFailure([&] { TEUtils::IsJWTExpired(Token("{\"exp\":" + std::to_string(exp) + "}")); });
            EXPECT_EQ("TEInvalidJWTExpirationError", failure.m_keyOrText) << exp;
        }
    }

    TEST(TEUtilsTest, DeeplyNestedTokenPayloadsAreRefusedWithoutExhaustingTheStack)
    {
        for (const std::size_t depth : {std::size_t(257), std::size_t(100000), std::size_t(1000000)})
        {
            const KelvoTest::Failure failure = CaptureFailure([&] { TEUtils::GetJWTExpirationTime(Token(std::string(depth, '['))); });
            EXPECT_EQ("JSONParseError", failure.m_keyOrText) << depth;
            EXPECT_EQ(std::vector<std::string>{"DSkParseErrorNestingTooDeep"}, failure.m_parameters) << depth;
        }
        // Nesting within the limit is read as before.
        const std::string nested = std::string(200, '[') + std::string(200, ']');
        EXPECT_EQ(1700000000, TEUtils::GetJWTExpirationTime(Token("{\"a\":" + nested + ",\"exp\":1700000000}")));
    }

    TEST(TEUtilsTest, HttpDateIsEnglishInEveryLocale)
    {
        EXPECT_EQ("Thu, 01 Jan 1970 00:00:00 GMT", TEUtils::FormatHttpDate(0));
        EXPECT_EQ("Tue, 14 Nov 2023 22:13:20 GMT", TEUtils::FormatHttpDate(1700000000));
        const std::string inC = TEUtils::FormatHttpDate(1709251200);
        const char* const german = std::setlocale(LC_ALL, "de_DE.UTF-8");
        const std::string inGerman = TEUtils::FormatHttpDate(1709251200);
        std::setlocale(LC_ALL, "C");
        EXPECT_EQ(inC, inGerman) << (nullptr == german ? "German locale not installed" : "");
        EXPECT_EQ("Fri, 01 Mar 2024 00:00:00 GMT", inC);
        EXPECT_TRUE(std::regex_match(TEUtils::GetCurrentHttpDate(),
                                     std::regex("[A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} GMT")));
    }

    TEST(TEUtilsTest, UrlDecode)
    {
        struct Case
        {
            std::string m_in;
            std::string m_out;
            std::string m_warning;
        };
        for (const Case& c : std::vector<Case>{
                 {"a%2Fb", "a/b", ""},
                 {"a+b%20c", "a b c", ""},
                 {"a%2fb", "a%2fb", "Invalid characters %2f found at position 1 in url: ***."},
                 {"code%4", "code%4", "Invalid % found at position 4 in url: ***."},
                 {"x%", "x%", "Invalid % found at position 1"},
                 {"ab%00cd", "ab", ""},
                 {"", "", "The url is empty"}})
        {
            KelvoTest::RecordingLogger logger;
            EXPECT_EQ(c.m_out, TEUtils::UrlDecode(c.m_in, &logger)) << c.m_in;
            if (!c.m_warning.empty())
            {
                EXPECT_TRUE(KelvoTest::AnyLogContains(logger, c.m_warning)) << c.m_in;
            }
            if (c.m_in.size() > 3)
            {
                EXPECT_FALSE(KelvoTest::AnyLogContains(logger, c.m_in)) << "the URL reached the log";
            }
        }
    }

    TEST(TEUtilsTest, TempSchemaRemoval)
    {
        const std::string temp = "#[Tt][Ee][Mm][Pp]";
        struct Case
        {
            std::string m_in;
            std::string m_out;
        };
        for (const Case& c : std::vector<Case>{
                 {"SELECT * FROM #temp.t", "SELECT * FROM t"},
                 {"SELECT * FROM `#TEMP`.t", "SELECT * FROM t"},
                 {"SELECT * FROM \"#temp\".t", "SELECT * FROM t"},
                 {"SELECT * FROM [#Temp].t", "SELECT * FROM t"},
                 {"SELECT * FROM (#temp.t)", "SELECT * FROM  (t)"},
                 {"SELECT * FROM cat.#temp.t", "SELECT * FROM cat.t"},
                 {"SELECT ' #temp.t' FROM #temp.t", "SELECT ' #temp.t' FROM t"},
                 {"SELECT 'it\\'s #temp.x' FROM #temp.t", "SELECT 'it\\'s #temp.x' FROM t"},
                 {"SELECT 'open #temp.t", "SELECT 'open #temp.t"},
                 {"", ""}})
        {
            std::string query = c.m_in;
            TEUtils::RemoveCatalogOrTempSchemaFromQueryString(temp, query, true, nullptr);
            EXPECT_EQ(c.m_out, query) << c.m_in;
        }

        std::string big = "SELECT '" + std::string(1 << 20, 'x') + "' FROM #temp.t -- " + std::string(30000, 'c');
        TEUtils::RemoveCatalogOrTempSchemaFromQueryString(temp, big, true, nullptr);
        EXPECT_EQ(std::string::npos, big.find("#temp"));
        EXPECT_EQ(8u + (1u << 20), big.find("' FROM t -- "));
    }

    // What the statement preparation runs before the engine and before every native statement:
    // the catalog and temporary-schema qualifiers go wherever they qualify a name, while the
    // same characters inside a literal, a quoted name or a comment are data and stay.
    TEST(TEUtilsTest, QualifierRemovalLeavesLiteralsNamesAndComments)
    {
        const std::string temp = "#[Tt][Ee][Mm][Pp]";
        const std::string spark = "[Ss][Pp][Aa][Rr][Kk]";
        struct Case
        {
            const std::string& m_name;
            bool m_removeMiddle;
            std::string m_in;
            std::string m_out;
        };
        for (const Case& c : std::vector<Case>{
                 // Literals in double quotation marks, and single-quoted ones after them.
                 {spark, false, R"(SELECT a FROM t WHERE s = " spark.x")", R"(SELECT a FROM t WHERE s = " spark.x")"},
                 {spark, false, R"(SELECT "don't", ' spark.x' FROM spark.t)", R"(SELECT "don't", ' spark.x' FROM t)"},
                 {temp, true, R"(SELECT "a #temp.b", x.#temp.y FROM #temp.t)", R"(SELECT "a #temp.b", x.y FROM t)"},
                 // Backslash escapes keep a literal open; a doubled mark is two literals.
                 {spark, false, R"(SELECT "a\" spark.x" FROM spark.t)", R"(SELECT "a\" spark.x" FROM t)"},
                 {spark, false, R"(SELECT 'a\\', spark.x FROM t)", R"(SELECT 'a\\', x FROM t)"},
                 {spark, false, R"(SELECT 'it''s (spark.x' FROM (spark.t))", R"(SELECT 'it''s (spark.x' FROM  (t))"},
                 // Backquoted names, a quote inside one included.
                 {spark, false, "SELECT `it's`, ' spark.x' FROM spark.t", "SELECT `it's`, ' spark.x' FROM t"},
                 {spark, false, "SELECT `a spark.b` FROM `spark`.t", "SELECT `a spark.b` FROM t"},
                 {temp, true, "SELECT `#temp.x` FROM `db`.#temp.t", "SELECT `#temp.x` FROM `db`.t"},
                 // Comments of both forms, a quote inside them included; a line comment ends
                 // at its line break, block comments nest.
                 {spark, false, "SELECT a -- don't\nFROM spark.t WHERE s = ' spark.x'",
                  "SELECT a -- don't\nFROM t WHERE s = ' spark.x'"},
                 {spark, false, "SELECT a -- spark.x", "SELECT a -- spark.x"},
                 {spark, false, "/* it's spark.x */ SELECT spark.t.a FROM (spark.t)",
                  "/* it's spark.x */ SELECT t.a FROM  (t)"},
                 {temp, true, "SELECT 1 /* a /* #temp.b */ #temp.c */ FROM #temp.t",
                  "SELECT 1 /* a /* #temp.b */ #temp.c */ FROM t"},
                 {spark, false, "SELECT 1 /* spark.x", "SELECT 1 /* spark.x"},
                 {spark, false, R"(SELECT "open spark.x)", R"(SELECT "open spark.x)"},
                 // The quoted and bracketed qualifiers, any blank before them, any letter case.
                 {spark, false, "SELECT\n\"SPARK\".a,\t[Spark].b FROM\r\nspark.t",
                  "SELECT\na,\tb FROM\r\nt"},
                 // Names that only contain or begin like the qualifier stay, and so does one
                 // at the very start (nothing before it).
                 {spark, false, "SELECT myspark.a, sparks.b, spark_x.c, spark FROM t",
                  "SELECT myspark.a, sparks.b, spark_x.c, spark FROM t"},
                 {spark, false, "spark.t", "spark.t"},
                 {spark, false, "SELECT a-b, 4/2, f(x) FROM t", "SELECT a-b, 4/2, f(x) FROM t"},
                 {spark, false, "SELECT 'Zürich spark.x', spark.t.北京 FROM spark.t",
                  "SELECT 'Zürich spark.x', t.北京 FROM t"}})
        {
            std::string query = c.m_in;
            TEUtils::RemoveCatalogOrTempSchemaFromQueryString(c.m_name, query, c.m_removeMiddle, nullptr);
            EXPECT_EQ(c.m_out, query) << c.m_in;
        }

        // Many qualifiers in a long text: every one goes, the text in between stays in place.
        std::string many;
        std::string expected;
        for (int i = 0; i < 100000; ++i)
        {
            many += " spark.t" + std::to_string(i) + " '\\' spark.x'";
            expected += " t" + std::to_string(i) + " '\\' spark.x'";
        }
        TEUtils::RemoveCatalogOrTempSchemaFromQueryString(spark, many, false, nullptr);
        EXPECT_EQ(expected, many);

        // A fragment of another form than characters and classes is refused, not half read.
        std::string query = "SELECT spark.a";
        EXPECT_THROW(TEUtils::RemoveCatalogOrTempSchemaFromQueryString("spa.*", query, false, nullptr),
                     std::invalid_argument);
        EXPECT_THROW(TEUtils::RemoveCatalogOrTempSchemaFromQueryString("[Ss", query, false, nullptr),
                     std::invalid_argument);
        EXPECT_EQ("SELECT spark.a", query);
    }

    /// Each case's text comes out as expected from the temporary schema's and then the
    /// catalog's removal, in two passes and in one.
    template <std::size_t N>
    void ExpectBothRemovals(const std::string& in_temp, const std::string& in_catalog,
                            const std::pair<std::string, std::string> (&in_cases)[N])
    {
        for (const auto& [in, out] : in_cases)
        {
            std::string twoPasses = in;
            TEUtils::RemoveCatalogOrTempSchemaFromQueryString(in_temp, twoPasses, true, nullptr);
            TEUtils::RemoveCatalogOrTempSchemaFromQueryString(in_catalog, twoPasses, false, nullptr);
            EXPECT_EQ(out, twoPasses) << in;
            std::string onePass = in;
            TEUtils::RemoveTempSchemaAndCatalogFromQueryString(in_temp, in_catalog, onePass, nullptr);
            EXPECT_EQ(out, onePass) << in;
        }
    }

    // A blank before a qualifier stays the character it was: a line break that ends a line
    // comment stays a line break, so the next line is never joined to the comment and its
    // qualifiers still go; after a block comment likewise. One pass and two passes alike.
    TEST(TEUtilsTest, QualifierRemovalKeepsTheLineAfterAComment)
    {
        const std::string temp = "#[Tt][Ee][Mm][Pp]";
        const std::string spark = "[Ss][Pp][Aa][Rr][Kk]";
        const std::pair<std::string, std::string> cases[] = {
            {"SELECT 1 -- c\n#temp.x spark.y\nFROM spark.t", "SELECT 1 -- c\nx y\nFROM t"},
            {"SELECT 1 -- c\r\n#temp.x spark.y\r\nFROM spark.t", "SELECT 1 -- c\r\nx y\r\nFROM t"},
            {"SELECT 1 -- c\nspark.x, #temp.y\nFROM #temp.t", "SELECT 1 -- c\nx, y\nFROM t"},
            {"SELECT 1 -- c\r\nspark.x, #temp.y\r\nFROM #temp.t", "SELECT 1 -- c\r\nx, y\r\nFROM t"},
            {"SELECT 1 /* c */\n#temp.x spark.y", "SELECT 1 /* c */\nx y"},
            {"SELECT 1 /* c */\r\nspark.x #temp.y", "SELECT 1 /* c */\r\nx y"},
            {"SELECT 1 /* c */\t#temp.x\vspark.y", "SELECT 1 /* c */\tx\vy"}};
        ExpectBothRemovals(temp, spark, cases);
    }

    // Both removals of a statement's preparation in one pass: each qualifier may stand next to
    // the other, and the catalog's removal reads what the temporary schema's leaves, so the
    // one pass has to give what the two passes, one after the other, give.
    TEST(TEUtilsTest, BothQualifiersInOnePassAsInTwo)
    {
        const std::string temp = "#[Tt][Ee][Mm][Pp]";
        const std::string spark = "[Ss][Pp][Aa][Rr][Kk]";
        const auto twoPasses = [](const std::string& in_temp, const std::string& in_catalog, std::string in_query) {
            TEUtils::RemoveCatalogOrTempSchemaFromQueryString(in_temp, in_query, true, nullptr);
            TEUtils::RemoveCatalogOrTempSchemaFromQueryString(in_catalog, in_query, false, nullptr);
            return in_query;
        };
        const auto onePass = [](const std::string& in_temp, const std::string& in_catalog, std::string in_query) {
            TEUtils::RemoveTempSchemaAndCatalogFromQueryString(in_temp, in_catalog, in_query, nullptr);
            return in_query;
        };
        const std::pair<std::string, std::string> cases[] = {
            // Either qualifier before the other, bare, quoted or bracketed.
            {"SELECT spark.#temp.t FROM #temp.spark.u", "SELECT t FROM u"},
            {"SELECT `spark`.`#temp`.t, \"#temp\".[spark].u", "SELECT t, u"},
            // After a parenthesis each removal leaves " (", the second after the first's.
            {"SELECT (spark.#temp.t), (#temp.spark.u)", "SELECT  (t),   (u)"},
            // Inside literals, quoted names and comments both stay.
            {"SELECT 'spark.#temp.t', \"#temp.spark.u\", `spark.#temp.v` -- spark.#temp.w\n"
             "/* #temp.spark.x /* spark.#temp.y */ */ FROM #temp.spark.z",
             "SELECT 'spark.#temp.t', \"#temp.spark.u\", `spark.#temp.v` -- spark.#temp.w\n"
             "/* #temp.spark.x /* spark.#temp.y */ */ FROM z"},
            {"SELECT #temp.'spark.x', spark.'#temp.y', spark.\"#temp\".\"spark\".z",
             "SELECT 'spark.x', '#temp.y', \"spark\".z"},
            // Right after a qualifier either removal takes, the next one of the same name stays;
            // the catalog's goes neither between two periods nor at the very start.
            {"SELECT spark.spark.t, #temp.#temp.u, spark.#temp.#temp.v, x.spark.#temp.w, x.#temp.spark.y",
             "SELECT spark.t, #temp.u, #temp.v, x.spark.w, x.spark.y"},
            {"spark.#temp.t", "spark.t"},
            {"#temp.spark.t", "#temp.spark.t"},
            {" spark.#temp.t", " t"},
            {"x(#temp.(spark.t", "x ( (t"},
            {"", ""}};
        for (const auto& [in, out] : cases)
        {
            EXPECT_EQ(out, twoPasses(temp, spark, in)) << in;
            EXPECT_EQ(out, onePass(temp, spark, in)) << in;
        }

        // Every text of up to four pieces among those that begin, end or open something; and
        // names the one pass cannot take (a blank in one), which keep the two passes.
        const std::vector<std::string> pieces = {
            " ", "(", ".", "x", "spark", "#temp", "spark.", "#TEMP.", "`", "\"", "'", "[", "]",
            "-", "/", "*", "\\", "\n", "`spark`", "\"#temp\"", "[#temp]", "[spark]."};
        for (const auto& [tempName, catalogName] :
             std::vector<std::pair<std::string, std::string>>{{temp, spark}, {"#te[ m]p", spark}})
        {
            std::size_t differing = 0;
            std::vector<std::size_t> digits(4, 0);
            for (std::size_t length = 1; length <= digits.size(); ++length)
            {
                std::size_t combinations = 1;
                for (std::size_t i = 0; i < length; ++i)
                {
                    combinations *= pieces.size();
                }
                for (std::size_t number = 0; number < combinations; ++number)
                {
                    std::string query;
                    for (std::size_t i = 0, rest = number; i < length; ++i, rest /= pieces.size())
                    {
                        query += pieces[rest % pieces.size()];
                    }
                    if (twoPasses(tempName, catalogName, query) != onePass(tempName, catalogName, query))
                    {
                        ADD_FAILURE() << "differs: " << query;
                        if (++differing > 5)
                        {
                            return;
                        }
                    }
                }
            }
        }

        // Long texts of many pieces, the same every run.
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int text = 0; text < 20000; ++text)
        {
            std::string query = "SELECT ";
            for (std::uint32_t count = 8 + next() % 40; 0 != count; --count)
            {
                query += pieces[next() % pieces.size()];
            }
            ASSERT_EQ(twoPasses(temp, spark, query), onePass(temp, spark, query)) << query;
        }

        // A fragment of another form is refused before the query changes.
        std::string query = "SELECT #temp.a, spark.b";
        EXPECT_THROW(TEUtils::RemoveTempSchemaAndCatalogFromQueryString(temp, "spa.*", query, nullptr),
                     std::invalid_argument);
        EXPECT_EQ("SELECT #temp.a, spark.b", query);
    }

    // A text where neither name stands right before a period (or before a closing mark and a
    // period) is given back as it is; where one does, the scan decides, in a literal or a
    // longer word too. Any letter case, the name at the very end with and without its period.
    TEST(TEUtilsTest, QualifierRemovalOnlyWhereANameStandsBeforeAPeriod)
    {
        const std::string temp = "#[Tt][Ee][Mm][Pp]";
        const std::string spark = "[Ss][Pp][Aa][Rr][Kk]";
        const std::pair<std::string, std::string> cases[] = {
            {"SELECT 1", "SELECT 1"},
            {"SELECT spark, #TEMP FROM t WHERE a = 'spark'", "SELECT spark, #TEMP FROM t WHERE a = 'spark'"},
            {"SELECT 1.5, t.a, s.p.a.r.k FROM s.t", "SELECT 1.5, t.a, s.p.a.r.k FROM s.t"},
            {"SELECT 'x spark.y', \"#temp.z\", ` spark.w` FROM t -- #temp.v",
             "SELECT 'x spark.y', \"#temp.z\", ` spark.w` FROM t -- #temp.v"},
            {"SELECT myspark.a, x#temp.b, sparks.c FROM t", "SELECT myspark.a, x#temp.b, sparks.c FROM t"},
            {"SELECT SpArK.a, `SPARK`.b, \"sPARK\".c, [#TeMp].d, #tEMP.e FROM t", "SELECT a, b, c, d, e FROM t"},
            {"SELECT a FROM spark", "SELECT a FROM spark"},
            {"SELECT a FROM #temp.spark", "SELECT a FROM spark"},
            {"SELECT a FROM spark.", "SELECT a FROM "},
            {"SELECT a FROM `#temp`.", "SELECT a FROM "},
            {"SELECT a FROM `#temp`", "SELECT a FROM `#temp`"},
            {"SELECT [Spark].x, 1.5", "SELECT x, 1.5"},
            {".", "."},
            {"`.", "`."},
            {"spark.", "spark."}};
        ExpectBothRemovals(temp, spark, cases);

        // More distinct fragments than are kept: each is still compiled and removed.
        for (int i = 0; i < 40; ++i)
        {
            const std::string name = "n" + std::to_string(i);
            std::string query = "SELECT " + name + ".a FROM (" + name + ".t)";
            TEUtils::RemoveCatalogOrTempSchemaFromQueryString(name, query, false, nullptr);
            EXPECT_EQ("SELECT a FROM  (t)", query) << name;
        }
        // A refused fragment is refused every time, not kept.
        for (int i = 0; i < 2; ++i)
        {
            std::string query = "SELECT spark.a";
            EXPECT_THROW(TEUtils::RemoveCatalogOrTempSchemaFromQueryString("spa(rk", query, false, nullptr),
                         std::invalid_argument);
        }
    }

    TEST(TEUtilsTest, SmallTextHelpers)
    {
        EXPECT_EQ("node7", TEUtils::DeriveKerberosHostFQDN("Node7", "_HOST", nullptr));
        EXPECT_EQ("_host", TEUtils::DeriveKerberosHostFQDN("Node7", "_host", nullptr));
        EXPECT_EQ("kdc.example", TEUtils::DeriveKerberosHostFQDN("Node7", "KDC.Example", nullptr));
        EXPECT_EQ("report.tool", TEUtils::GetFileNameWithoutExtension("/opt/bin/report.tool.exe"));
        EXPECT_EQ("report", TEUtils::GetFileNameWithoutExtension("C:\\apps\\report"));
        EXPECT_EQ("", TEUtils::GetFileNameWithoutExtension("/opt/bin/"));

        std::int64_t maxAge = 0;
        EXPECT_TRUE(TEUtils::GetCookieAttributeAsInt64("s=1; Max-Age=3600; Path=/", "max-age", maxAge));
        EXPECT_EQ(3600, maxAge);
        std::string path;
        EXPECT_TRUE(TEUtils::GetCookieAttribute("s=1; Max-Age=3600; Path=/x", "path", path));
        EXPECT_EQ("/x", path);
        EXPECT_FALSE(TEUtils::GetCookieAttributeAsInt64("s=1; Max-Age=soon", "Max-Age", maxAge));
        EXPECT_FALSE(TEUtils::GetCookieAttribute("s=1", "Domain", path));

        std::map<std::int32_t, TERetryAfterSetting> states = TEHTTPSettings().m_retryAfterSettings;
        states.at(429).m_isCurrentResponse = true;
        states.at(429).m_retryAfterValue = 5;
        states.at(503).m_elapsedTime = 60;
        TEUtils::ResetHttpRetryStates(states);
        for (const auto& entry : states)
        {
            EXPECT_FALSE(entry.second.m_isCurrentResponse);
            EXPECT_EQ(-1, entry.second.m_retryAfterValue);
            EXPECT_EQ(0u, entry.second.m_elapsedTime);
        }
    }

    TEST(TEUtilsTest, TransportExceptionMapping)
    {
        struct Case
        {
            TTransportException::TTransportExceptionType m_type;
            std::string m_text;
            int m_mode;
            bool m_ssl;
            bool m_standardize;
            std::string m_key;  // empty: the handler returns
        };
        const auto timedOut = TTransportException::TIMED_OUT;
        const auto other = TTransportException::END_OF_FILE;
        for (const Case& c : std::vector<Case>{
                 {timedOut, "t", 2, false, false, "TEHTTPClientToNonHTTPServer"},
                 {timedOut, "t", 1, false, false, "TESASLClientToNOSASLServer"},
                 {timedOut, "t", 0, false, false, "TEBinaryClientToNonBinaryServer"},
                 {other, "Default TException.", 2, true, false, ""},
                 {other, "Default TException.", 2, false, false, "TENonSSLCxnToSSLServerError"},
                 {other, "broken", 2, false, false, "TEHTTPClientDetailedException"},
                 {other, "eof", 0, false, false, "TENonSSLCxnToSSLServerError"},
                 {other, "eof", 0, false, true, "DSCurlRecvError"},
                 {other, "eof", 1, true, true, "DSWrongServerError"},
                 {other, "eof", 1, true, false, ""}})
        {
            TESettings settings;
            settings.m_sslSettings.m_enableSSL = c.m_ssl;
            settings.m_sslSettings.m_enableErrorMessageStandardization = c.m_standardize;
            const TTransportException exception(c.m_type, c.m_text);
            const KelvoTest::Failure failure =
                CaptureFailure([&] { TEUtils::HandleTransportException(exception, settings, c.m_mode); });
            EXPECT_EQ(c.m_key, failure.m_keyOrText) << c.m_text << " mode " << c.m_mode;
        }

        struct SslCase
        {
            std::string m_text;
            bool m_sasl;
            std::string m_key;
        };
        for (const SslCase& c : std::vector<SslCase>{
                 {"SSL_read: x", true, "TESASLClientToNOSASLServer"},
                 {"SSL_read: x", false, "TENOSASLClientToSASLServer"},
                 {"SSL_connect: errno = 104", false, "TESSLCxnToNonSSLServerError"},
                 {"SSL_connect: Resource temporarily unavailable", false, "TESSLCxnToNonSSLServerError"},
                 {"SSL_connect: Resource temporarily unavailable now", false, ""},
                 {"", false, ""}})
        {
            const TETSSLException exception(c.m_text);
            EXPECT_EQ(c.m_key, CaptureFailure([&] { TEUtils::HandleSSLTransportException(exception, c.m_sasl); }).m_keyOrText)
                << c.m_text;
        }
        EXPECT_STREQ("TETSSLException", TETSSLException("").what());

        TESettings standardized;
        try
        {
            TEUtils::ThrowSSLException("handshake failed", "DSSslErrorMessage", standardized);
            FAIL() << "no exception";
        }
        catch (const TETSSLException& exception)
        {
            EXPECT_STREQ("handshake failed", exception.what());
            ASSERT_NE(nullptr, exception.GetDetail());
            EXPECT_EQ("DSSslErrorMessage",
                      CaptureFailure([&] { TEUtils::HandleSSLTransportException(exception, false); }).m_keyOrText);
        }
        const KelvoTest::Failure sasl = CaptureFailure([] { TEUtils::ThrowSaslError(std::runtime_error("bad mech")); });
        EXPECT_EQ("TESaslError", sasl.m_keyOrText);
        EXPECT_EQ(Kelvo::Support::DIAG_INVALID_AUTH_SPEC, sasl.m_state);
    }

    TEST(TEUtilsTest, SignInReplyTexts)
    {
        const std::string& saml = SamlFailureHttpResponse();
        EXPECT_EQ(300u, saml.size());
        const std::size_t bodyAt = saml.find("\r\n\r\n") + 4;
        EXPECT_EQ(201u, saml.size() - bodyAt);
        EXPECT_NE(std::string::npos, saml.find("\r\nContent-Length: 201\r\n"));
        EXPECT_EQ(0u, saml.rfind("HTTP/1.1 200 OK\r\nConnection: close\r\n", 0));
        EXPECT_EQ(saml.size() - 7, saml.rfind("</html>"));

        const std::string& empty = EmptyOkHttpResponse();
        EXPECT_EQ(78u, empty.size());
        EXPECT_EQ(0u, empty.rfind("HTTP/1.1 200 OK\r\n", 0));
        EXPECT_EQ(empty.size() - 21, empty.find("Content-Length: 0\r\n\r\n"));
        EXPECT_EQ(std::string::npos, empty.find("Connection"));
    }

    TEST(TEUtilsTest, ThriftDiagnosticsGoToTheDriverLog)
    {
        KelvoTest::RecordingLogger logger(Kelvo::Support::LOG_DEBUG);
        const KelvoTest::ScopedSink sink(logger);
        TEUtils::DisableThriftGlobalOutput();
        TEUtils::DisableThriftGlobalOutput();
        testing::internal::CaptureStderr();
        apache::thrift::GlobalOutput.printf("probe %d", 7);
        const std::string errorOutput = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::string::npos, errorOutput.find("probe 7"));
        EXPECT_TRUE(KelvoTest::AnyLogContains(logger, "Thrift: probe 7"));
    }

    TEST(TEUtilsTest, KerberosLibraryIsLoadedOnce)
    {
        const bool installed = TEUtils::IsMITKerberosInstalled();
        EXPECT_EQ(installed, TEUtils::IsMITKerberosInstalled());
        EXPECT_EQ(installed, nullptr != TEUtils::GetMITKerberosLibrary());
    }

    std::string ReadSource(const std::filesystem::path& in_path)
    {
        std::ifstream stream(in_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    /// Every message key the Thrift-extension sources raise has an English text in the
    /// message file of its component.
    TEST(TEUtilsTest, EveryRaisedKeyHasAnEnglishText)
    {
        std::set<std::string> teKeys;
        std::set<std::string> dsKeys;
        const std::regex teRaise(R"(u\"((TE|JSONParse)[A-Za-z]+)\")");
        const std::regex dsRaise(R"(ThrowDSError\([^u]*u\"([A-Za-z]+)\"(?: : u\"([A-Za-z]+)\")?)");
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(std::filesystem::path(KELVO_SOURCE_DIR) / "shared-thriftextension"))
        {
            if (".cpp" != entry.path().extension())
            {
                continue;
            }
            const std::string text = ReadSource(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), teRaise), end; it != end; ++it)
            {
                teKeys.insert((*it)[1]);
            }
            for (std::sregex_iterator it(text.begin(), text.end(), dsRaise), end; it != end; ++it)
            {
                dsKeys.insert((*it)[1]);
                if ((*it)[2].matched)
                {
                    dsKeys.insert((*it)[2]);
                }
            }
        }
        ASSERT_GT(teKeys.size(), 15u);
        EXPECT_TRUE(dsKeys.count("DSCurlRecvError"));
        EXPECT_TRUE(dsKeys.count("JSONMemberNotFoundError"));

        const auto check = [](const std::string& in_folder, const char* in_file, std::int32_t in_component,
                              const std::set<std::string>& in_keys) {
            KelvoTest::ScopedDriverSettings settings(
                {{"ERRORMESSAGESPATH", (std::filesystem::path(KELVO_SOURCE_DIR) / in_folder / "Resources" / "Messages").string() + "/"}});
            Kelvo::Support::SharedPtr<Kelvo::DSI::DSIMessageSource> source(new Kelvo::DSI::DSIMessageSource(false));
            source->RegisterMessages(in_file, in_component);
            for (const std::string& key : in_keys)
            {
                Kelvo::Support::kelvo_wstring text;
                std::int32_t nativeError = -1;
                source->LoadMessage("en-US", Kelvo::Support::kelvo_wstring::CreateFromUTF8(key), in_component,
                                    {Kelvo::Support::kelvo_wstring(u"first"), Kelvo::Support::kelvo_wstring(u"second")},
                                    text, nativeError);
                EXPECT_GT(nativeError, 0) << key << ": " << text.GetAsUTF8();
                EXPECT_EQ(std::string::npos, text.GetAsUTF8().find('%')) << key << ": " << text.GetAsUTF8();
            }
        };
        check("shared-thriftextension", "ThriftExtensionMessages", TE_ERROR, teKeys);
        check("shared-driversupport", "DSMessages", 110, dsKeys);
    }
}
