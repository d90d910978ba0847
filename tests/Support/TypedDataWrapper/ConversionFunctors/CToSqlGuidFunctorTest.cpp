/*
 * Converts one fixed GUID parameter into character, wide character and GUID columns and checks
 * what arrives. The fixture builds the raw SQLGUID bytes, Run from the shared test helpers passes
 * them through the conversion, and the outcome's result code, bytes and length are compared with
 * one canonical text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sqlext.h>

#include "Support/TypedDataWrapper/TDWGuid.h"
#include "tests/Support/TypedDataWrapper/ConversionFunctors/CToSqlTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        class CToSqlGuidFunctorTest : public CToSqlTest::CToSqlFixture
        {
        protected:
            // Neighbouring bytes differ, so a swapped or misplaced byte would show up in the text.
            // Data1 to Data3 are integers in the machine's byte order, while Data4 is a plain byte
            // array copied as written: FE DC forms the fourth group of the text.
            static std::string GuidBytes()
            {
                SQLGUID guid{};
                guid.Data1 = 0x0123ABCDU;
                guid.Data2 = 0x4567U;
                guid.Data3 = 0x89EFU;
                const unsigned char data4[8] = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
                std::memcpy(guid.Data4, data4, sizeof(data4));
                return CToSqlTest::BytesOf(guid);
            }
        };

        constexpr const char* CTOSQL_GUID_TEXT = "0123ABCD-4567-89EF-FEDC-BA9876543210";
    }

    TEST_F(CToSqlGuidFunctorTest, TextIsWholeOrRefused)
    {
        // The text form has 36 characters, so a column of 36 takes it and one of 35 refuses it
        // with 22003/2; an empty m_result means success.
        struct Case
        {
            CToSqlTest::Target m_target;
            std::string m_result;
            std::string m_value;
        };
        const Case cases[] = {
            {{SQL_VARCHAR, 36}, "", CTOSQL_GUID_TEXT},
            {{SQL_CHAR, 100}, "", CTOSQL_GUID_TEXT},
            {{SQL_VARCHAR, 35}, "22003/2", ""},
            {{SQL_WVARCHAR, 36}, "", CToSqlTest::Utf16(CTOSQL_GUID_TEXT)},
            {{SQL_WCHAR, 35}, "22003/2", ""},
        };
        for (const Case& c : cases)
        {
            const CToSqlTest::Outcome outcome = Run(SQL_C_GUID, GuidBytes(), c.m_target);
            EXPECT_EQ(c.m_result, outcome.m_result) << c.m_target.m_sqlType << " " << c.m_target.m_length;
            if (c.m_result.empty())
            {
                EXPECT_EQ(c.m_value, outcome.Text()) << c.m_target.m_sqlType;
                EXPECT_EQ(c.m_value.size(), outcome.m_convertedLength) << c.m_target.m_sqlType;
            }
        }
    }

    TEST_F(CToSqlGuidFunctorTest, GuidTargetHoldsTheSameValue)
    {
        const CToSqlTest::Outcome outcome = Run(SQL_C_GUID, GuidBytes(), {SQL_GUID});
        EXPECT_EQ("", outcome.m_result);
        ASSERT_EQ(sizeof(TDWGuid), outcome.m_convertedLength);
        const TDWGuid guid = ValueOf<TDWGuid>(outcome);
        EXPECT_TRUE(guid.IsValid());
        EXPECT_EQ(CTOSQL_GUID_TEXT, guid.ToString());
    }
}
