// The depth-limited JSON parse that every reader of a peer's JSON uses.

#include <string>

#include <gtest/gtest.h>

#include "shared-driversupport/Source/GeneralUtils/DSJSONUtils.h"

namespace
{
    using Kelvo::DriverSupport::DSJSONUtils;

    // The size travels with the pointer, so the empty case reaches the parser as a length of zero
    // and not as a null or missing text.
    int ParseText(const std::string& in_text, rapidjson::Document& out_document)
    {
        return DSJSONUtils::Parse(in_text.data(), in_text.size(), out_document);
    }

    // A depth of 3 with square brackets gives "[[[]]]". This works for arrays alone: bare nested
    // braces are not JSON, since an object needs a name before each inner value, so the object
    // texts are built separately.
    std::string Nested(std::size_t in_depth, char in_open, char in_close)
    {
        return std::string(in_depth, in_open) + std::string(in_depth, in_close);
    }

    TEST(DSJSONUtilsTest, NestingUpToTheLimitIsParsedAndDeeperIsRefused)
    {
        const std::size_t limit = DSJSONUtils::MAX_NESTING_DEPTH;
        std::string objects;
        // Each round opens one object under the name "a". With a limit of 2 the finished text
        // would be {"a":{"a":1}}, so the depth equals the number of rounds and the number 1 adds
        // no level.
        for (std::size_t i = 0; i < limit; ++i)
        {
            objects += "{\"a\":";
        }
        objects += "1" + std::string(limit, '}');
        struct Case
        {
            const char* m_name;
            std::string m_text;
            int m_error;
        };
        // The unclosed texts must report the depth error and not a missing bracket, which means
        // that the parse has to stop at the limit before it reaches the end of the input.
        const Case cases[] = {
            {"arrays at the limit", Nested(limit, '[', ']'), 0},
            {"objects at the limit", objects, 0},
            {"arrays past the limit", Nested(limit + 1, '[', ']'), DSJSONUtils::PARSE_ERROR_NESTING_TOO_DEEP},
            {"objects past the limit", "{\"a\":" + objects + "}", DSJSONUtils::PARSE_ERROR_NESTING_TOO_DEEP},
            {"a megabyte of open brackets", std::string(1000000, '['), DSJSONUtils::PARSE_ERROR_NESTING_TOO_DEEP},
            {"deep after a valid value", "{\"t\":\"x\",\"n\":" + std::string(500000, '['), DSJSONUtils::PARSE_ERROR_NESTING_TOO_DEEP},
            // Brackets inside strings, escaped quotation marks included, are text.
            {"brackets in strings", "{\"a\":\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"}", 0},
            {"closing brackets first", "]]]" + Nested(3, '[', ']'), rapidjson::kParseErrorValueInvalid},
            {"syntax error below the limit", "[[1,]]", rapidjson::kParseErrorValueInvalid},
            {"empty", "", rapidjson::kParseErrorDocumentEmpty},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.m_name);
            // A new document for each case starts as null, so the check after a failure shows that
            // no half-built value was left in it.
            rapidjson::Document document;
            EXPECT_EQ(c.m_error, ParseText(c.m_text, document));
            if (0 != c.m_error)
            {
                EXPECT_TRUE(document.IsNull());
            }
        }
        rapidjson::Document document;
        // This must be an ASSERT, because looking up a member in a document that failed to parse
        // trips an assertion inside rapidjson.
        ASSERT_EQ(0, ParseText("{\"access_token\":\"t\",\"scopes\":[[\"a\"]]}", document));
        EXPECT_STREQ("t", document["access_token"].GetString());
        EXPECT_STREQ("a", document["scopes"][0][0].GetString());
    }

    TEST(DSJSONUtilsTest, TheDepthRefusalHasAKeyOfItsOwn)
    {
        EXPECT_EQ("DSkParseErrorNestingTooDeep",
                  DSJSONUtils::GetParseErrorMessageKey(DSJSONUtils::PARSE_ERROR_NESTING_TOO_DEEP).GetAsUTF8());
        EXPECT_EQ("DSkParseErrorUnspecificSyntaxError",
                  DSJSONUtils::GetParseErrorMessageKey(rapidjson::kParseErrorUnspecificSyntaxError).GetAsUTF8());
        // A code one above the depth error has no message of its own and falls back to the key for
        // no error.
        EXPECT_EQ("DSkParseErrorNone", DSJSONUtils::GetParseErrorMessageKey(DSJSONUtils::PARSE_ERROR_NESTING_TOO_DEEP + 1).GetAsUTF8());
    }
}
