#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConnectionTestSupport.h"
#include "DSI/DSIStatement.h"
#include "DSI/DSIStmtProperties.h"
#include "Support/AttributeData.h"
#include "Support/DiagState.h"
#include "Support/MessageComponents.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;
using KelvoTest::CaptureFailure;
using KelvoTest::Failure;
using KelvoTest::TestStatement;

namespace
{
    std::unique_ptr<AttributeData> Native(std::uintptr_t in_value)
    {
        return AttributeData::MakeNewUIntNativeAttributeData(in_value);
    }

    class DSIStatementTest : public KelvoTest::ConnectionFixture
    {
    protected:
        std::unique_ptr<KelvoTest::TestConnection> m_connection = MakeConnection();
        TestStatement m_statement{m_connection.get(), true};
    };

    TEST_F(DSIStatementTest, DefaultsAndTheirTypes)
    {
        struct Case
        {
            std::int32_t m_key;
            AttributeType m_type;
            std::uintptr_t m_value;
        };
        const Case cases[] = {
            {DSI_STMT_MAX_LENGTH, ATTR_UINT_NATIVE, 0},
            {DSI_STMT_MAX_ROWS, ATTR_UINT_NATIVE, 0},
            {DSI_STMT_QUERY_TIMEOUT, ATTR_UINT_NATIVE, 0},
            {DSI_STMT_ADVANCED_CURSOR_TYPES, ATTR_UINT16, 0},
            {DSI_STMT_RETRIEVE_DATA, ATTR_UINT_NATIVE, 1},
            {DSI_STMT_ROWSET_SIZE, ATTR_UINT_NATIVE, 1},
            // "All bits" of the 64-bit native integer.
            {DSI_STMT_MAX_LENGTH_MAX_LIMIT, ATTR_UINT_NATIVE, std::numeric_limits<std::uintptr_t>::max()},
            {DSI_STMT_MAX_LENGTH_MIN_LIMIT, ATTR_UINT_NATIVE, 0},
            {DSI_STMT_MAX_ROWS_MAX_LIMIT, ATTR_UINT_NATIVE, 0},
            {DSI_STMT_MAX_ROWS_MIN_LIMIT, ATTR_UINT_NATIVE, 0},
            {DSI_STMT_QUERY_TIMEOUT_MAX_LIMIT, ATTR_UINT_NATIVE, 0},
            {DSI_STMT_QUERY_TIMEOUT_MIN_LIMIT, ATTR_UINT_NATIVE, 0},
            {DSI_STMT_ROWSET_SIZE_MAX_LIMIT, ATTR_UINT_NATIVE, 0},
            {DSI_STMT_ROWSET_SIZE_MIN_LIMIT, ATTR_UINT_NATIVE, 0},
            {DSI_STMT_NOSCAN, ATTR_UINT_NATIVE, 0},
        };
        for (const Case& c : cases)
        {
            const SharedAttributeData value = m_statement.GetProperty(c.m_key);
            EXPECT_EQ(c.m_type, value->GetAttributeType()) << c.m_key;
            const std::uintptr_t number =
                (ATTR_UINT16 == c.m_type) ? value->GetUInt16Value() : value->GetUIntNativeValue();
            EXPECT_EQ(c.m_value, number) << c.m_key;
        }
        static_assert(sizeof(std::uintptr_t) == 8, "native integers are 64-bit");

        std::map<std::int32_t, std::unique_ptr<AttributeData>> copy;
        copy.emplace(77, Native(1));
        m_statement.CopyProperties(copy);
        EXPECT_EQ(std::size(cases), copy.size());
        EXPECT_EQ(0u, copy.count(77));
        EXPECT_NE(m_statement.GetProperty(DSI_STMT_ROWSET_SIZE).get(), copy.at(DSI_STMT_ROWSET_SIZE).get());

        for (const std::int32_t key : {0, 7, 99, 109})
        {
            const Failure failure = CaptureFailure([&] { m_statement.GetProperty(key); });
            EXPECT_EQ(DIAG_GENERAL_ERROR, failure.m_state);
            EXPECT_EQ(DSI_ERROR, failure.m_component);
            EXPECT_EQ("DSIStmtPropNotFound", failure.m_keyOrText);
            EXPECT_EQ(std::vector<std::string>{std::to_string(key)}, failure.m_parameters);
        }
    }

    TEST_F(DSIStatementTest, WithoutDefaultsNothingIsStoredAndNothingLimits)
    {
        TestStatement bare(m_connection.get(), false);
        EXPECT_EQ("DSIStmtPropNotFound", CaptureFailure([&] { bare.GetProperty(DSI_STMT_ROWSET_SIZE); }).m_keyOrText);
        EXPECT_TRUE(bare.IsValueSupported(DSI_STMT_MAX_LENGTH, *Native(std::numeric_limits<std::uintptr_t>::max())));
        EXPECT_EQ(nullptr, bare.GetSubstituteValue(DSI_STMT_MAX_LENGTH, *Native(5)));

        bare.SetProperty(DSI_STMT_ROWSET_SIZE, Native(10));
        bare.SetProperty(DSI_STMT_ROWSET_SIZE, Native(20));
        EXPECT_EQ(20u, bare.GetProperty(DSI_STMT_ROWSET_SIZE)->GetUIntNativeValue());
    }

    // The limit table: each row stores limits, then asks about one value.
    TEST_F(DSIStatementTest, LimitsAndSubstitutes)
    {
        constexpr std::uintptr_t NONE = std::numeric_limits<std::uintptr_t>::max() - 1;  // leave the default
        struct Case
        {
            std::int32_t m_key;
            std::uintptr_t m_maximum;
            std::uintptr_t m_minimum;
            std::uintptr_t m_value;
            bool m_supported;
            std::uintptr_t m_substitute;  // 0 for none
        };
        const Case cases[] = {
            // Defaults: everything goes.
            {DSI_STMT_ROWSET_SIZE, NONE, NONE, 123456789, true, 0},
            {DSI_STMT_MAX_LENGTH, NONE, NONE, std::numeric_limits<std::uintptr_t>::max(), true, 0},
            // A maximum: up to it, and it replaces larger values.
            {DSI_STMT_ROWSET_SIZE, 1000, NONE, 1000, true, 0},
            {DSI_STMT_ROWSET_SIZE, 1000, NONE, 1001, false, 1000},
            {DSI_STMT_MAX_ROWS, 50, NONE, 51, false, 50},
            // A maximum of 0 is no maximum.
            {DSI_STMT_QUERY_TIMEOUT, 0, NONE, 86400, true, 0},
            // A minimum: from it on, and it replaces smaller values.
            {DSI_STMT_QUERY_TIMEOUT, 0, 5, 4, false, 5},
            {DSI_STMT_QUERY_TIMEOUT, 0, 5, 5, true, 0},
            {DSI_STMT_ROWSET_SIZE, 100, 10, 9, false, 10},
            {DSI_STMT_ROWSET_SIZE, 100, 10, 101, false, 100},
            // Equal limits: only that value, and nothing replaces another.
            {DSI_STMT_ROWSET_SIZE, 5, 5, 5, true, 0},
            {DSI_STMT_ROWSET_SIZE, 5, 5, 7, false, 0},
            {DSI_STMT_ROWSET_SIZE, 5, 5, 3, false, 0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "property " << c.m_key << ", value " << c.m_value);
            TestStatement statement(m_connection.get(), true);
            std::int32_t maxKey = 0;
            std::int32_t minKey = 0;
            ASSERT_TRUE(DSIStmtProperties::FindLimitProperties(c.m_key, maxKey, minKey));
            if (NONE != c.m_maximum)
            {
                statement.SetProperty(maxKey, Native(c.m_maximum));
            }
            if (NONE != c.m_minimum)
            {
                statement.SetProperty(minKey, Native(c.m_minimum));
            }
            EXPECT_EQ(c.m_supported, statement.IsValueSupported(c.m_key, *Native(c.m_value)));
            const std::unique_ptr<AttributeData> substitute = statement.GetSubstituteValue(c.m_key, *Native(c.m_value));
            if (0 == c.m_substitute)
            {
                EXPECT_EQ(nullptr, substitute);
            }
            else
            {
                ASSERT_NE(nullptr, substitute);
                EXPECT_EQ(ATTR_UINT_NATIVE, substitute->GetAttributeType());
                EXPECT_EQ(c.m_substitute, substitute->GetUIntNativeValue());
            }
        }
    }

    TEST_F(DSIStatementTest, SwitchPropertiesAcceptZeroAndOne)
    {
        struct Case
        {
            std::int32_t m_key;
            std::uintptr_t m_value;
            bool m_supported;
        };
        for (const Case& c : {Case{DSI_STMT_RETRIEVE_DATA, 0, true}, Case{DSI_STMT_RETRIEVE_DATA, 1, true},
                              Case{DSI_STMT_RETRIEVE_DATA, 2, false}, Case{DSI_STMT_NOSCAN, 1, true},
                              Case{DSI_STMT_NOSCAN, 3, false}})
        {
            EXPECT_EQ(c.m_supported, m_statement.IsValueSupported(c.m_key, *Native(c.m_value))) << c.m_key;
            EXPECT_EQ(nullptr, m_statement.GetSubstituteValue(c.m_key, *Native(c.m_value)));
        }

        const Failure failure =
            CaptureFailure([&] { m_statement.IsValueSupported(DSI_STMT_ADVANCED_CURSOR_TYPES, *Native(0)); });
        EXPECT_EQ(DIAG_GENERAL_ERROR, failure.m_state);
        EXPECT_EQ("DSIStmtPropLimitNotFound", failure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"4"}, failure.m_parameters);
    }

    TEST_F(DSIStatementTest, CustomPropertiesAndPassThrough)
    {
        const Failure get = CaptureFailure([&] { m_statement.GetCustomProperty(1234); });
        EXPECT_EQ(DIAG_INVALID_ATTR_OPT_IDENT, get.m_state);
        EXPECT_EQ("CustomPropNotFound", get.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"1234"}, get.m_parameters);
        EXPECT_EQ(DIAG_INVALID_ATTR_OPT_IDENT, CaptureFailure([&] { m_statement.GetCustomPropertyType(1234); }).m_state);

        const Failure set = CaptureFailure([&] { m_statement.SetCustomProperty(1234, Native(1)); });
        EXPECT_EQ(DIAG_GENERAL_ERROR, set.m_state);
        EXPECT_EQ("CustomPropNotFound", set.m_keyOrText);
        EXPECT_FALSE(m_statement.IsCustomProperty(1234));

        EXPECT_EQ(m_connection.get(), m_statement.GetParentConnection());
        EXPECT_EQ(m_connection->GetLog(), m_statement.GetLog());
        EXPECT_EQ(nullptr, m_statement.GetWarningListener());
        m_statement.SetCursorName(kelvo_wstring(u"C1"));
        m_statement.Cancel();
        m_statement.ClearCancel();
    }
}
