#include <cstdint>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "DSI/DSIStmtProperties.h"
#include "Support/AttributeData.h"

using namespace Kelvo::DSI;
using namespace Kelvo::Support;

namespace
{
    TEST(DSIStmtPropertiesTest, NamesOfEveryId)
    {
        const struct
        {
            std::int32_t m_key;
            const char* m_name;
        } cases[] = {
            {0, "DSI_STMT_ALL"},
            {3, "DSI_STMT_QUERY_TIMEOUT"},
            {4, "DSI_STMT_ADVANCED_CURSOR_TYPES"},
            {6, "DSI_STMT_ROWSET_SIZE"},
            {100, "DSI_STMT_MAX_LENGTH_MAX_LIMIT"},
            {107, "DSI_STMT_ROWSET_SIZE_MIN_LIMIT"},
            {108, "DSI_STMT_NOSCAN"},
        };
        for (const auto& c : cases)
        {
            EXPECT_EQ(c.m_name, DSIStmtProperties::GetPropertyName(c.m_key).GetAsUTF8()) << c.m_key;
        }
        // Every stored property is named.
        for (const auto& entry : DSIStmtProperties::GetDefaultProperties())
        {
            EXPECT_FALSE(DSIStmtProperties::GetPropertyName(entry.first).IsNull());
        }
    }

    TEST(DSIStmtPropertiesTest, AnIdWithoutNameFailsAnAssertion)
    {
        for (std::int32_t key : {7, 99, 109, -1})
        {
            EXPECT_THROW(DSIStmtProperties::GetPropertyName(key), std::runtime_error) << key;
        }
    }

    TEST(DSIStmtPropertiesTest, AttributesThatStandForProperties)
    {
        const struct
        {
            std::int32_t m_attribute;
            std::int32_t m_key;
        } mapped[] = {
            {SQL_ATTR_QUERY_TIMEOUT, DSI_STMT_QUERY_TIMEOUT},
            {SQL_ATTR_MAX_ROWS, DSI_STMT_MAX_ROWS},
            {SQL_ATTR_NOSCAN, DSI_STMT_NOSCAN},
            {SQL_ATTR_MAX_LENGTH, DSI_STMT_MAX_LENGTH},
            {SQL_ATTR_RETRIEVE_DATA, DSI_STMT_RETRIEVE_DATA},
        };
        for (const auto& c : mapped)
        {
            std::int32_t key = -1;
            EXPECT_TRUE(DSIStmtProperties::FindProperty(c.m_attribute, key)) << c.m_attribute;
            EXPECT_EQ(c.m_key, key);
        }
        for (std::int32_t attribute : {SQL_ATTR_ROW_ARRAY_SIZE, SQL_ATTR_CURSOR_TYPE, SQL_ATTR_ASYNC_ENABLE})
        {
            std::int32_t key = -1;
            EXPECT_FALSE(DSIStmtProperties::FindProperty(attribute, key)) << attribute;
            EXPECT_EQ(-1, key);
        }
    }

    TEST(DSIStmtPropertiesTest, LimitProperties)
    {
        const struct
        {
            std::int32_t m_key;
            bool m_found;
            std::int32_t m_max;
            std::int32_t m_min;
        } cases[] = {
            {DSI_STMT_MAX_LENGTH, true, 100, 101},
            {DSI_STMT_MAX_ROWS, true, 102, 103},
            {DSI_STMT_QUERY_TIMEOUT, true, 104, 105},
            {DSI_STMT_ROWSET_SIZE, true, 106, 107},
            {DSI_STMT_RETRIEVE_DATA, false, -1, -1},
            {DSI_STMT_NOSCAN, false, -1, -1},
            {DSI_STMT_MAX_LENGTH_MAX_LIMIT, false, -1, -1},
        };
        for (const auto& c : cases)
        {
            std::int32_t maxKey = -1;
            std::int32_t minKey = -1;
            EXPECT_EQ(c.m_found, DSIStmtProperties::FindLimitProperties(c.m_key, maxKey, minKey)) << c.m_key;
            EXPECT_EQ(c.m_max, maxKey);
            EXPECT_EQ(c.m_min, minKey);
        }
    }

    TEST(DSIStmtPropertiesTest, Defaults)
    {
        const DSIStmtProperties::PropertyMap& defaults = DSIStmtProperties::GetDefaultProperties();
        EXPECT_EQ(15u, defaults.size());
        EXPECT_EQ(0u, defaults.count(DSI_STMT_ALL));

        EXPECT_EQ(ATTR_UINT16, defaults.at(DSI_STMT_ADVANCED_CURSOR_TYPES)->GetAttributeType());
        EXPECT_EQ(0u, defaults.at(DSI_STMT_ADVANCED_CURSOR_TYPES)->GetUInt16Value());
        for (const auto& entry : defaults)
        {
            if (DSI_STMT_ADVANCED_CURSOR_TYPES != entry.first)
            {
                EXPECT_EQ(ATTR_UINT_NATIVE, entry.second->GetAttributeType()) << entry.first;
            }
        }
        EXPECT_EQ(1u, defaults.at(DSI_STMT_RETRIEVE_DATA)->GetUIntNativeValue());
        EXPECT_EQ(1u, defaults.at(DSI_STMT_ROWSET_SIZE)->GetUIntNativeValue());
        EXPECT_EQ(0u, defaults.at(DSI_STMT_QUERY_TIMEOUT)->GetUIntNativeValue());
        // Every bit of the native width, not only the low 32.
        EXPECT_EQ(std::numeric_limits<std::uintptr_t>::max(),
                  defaults.at(DSI_STMT_MAX_LENGTH_MAX_LIMIT)->GetUIntNativeValue());
        EXPECT_EQ(&defaults, &DSIStmtProperties::GetDefaultProperties());
    }
}
