#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "DSI/DSIConnPropertyMaps.h"

namespace
{
    struct MapCase
    {
        bool m_isInfoType;
        std::int32_t m_odbcValue;
        std::optional<std::int32_t> m_propertyId;
    };

    class DSIConnPropertyMapsTest : public ::testing::TestWithParam<MapCase>
    {
    };

    TEST_P(DSIConnPropertyMapsTest, FindsThePropertyOrLeavesTheOutputAlone)
    {
        const MapCase& testCase = GetParam();
        std::int32_t propertyId = -77;
        const bool found = testCase.m_isInfoType
                               ? Kelvo::DSI::FindDSIConnProperty(testCase.m_odbcValue, propertyId)
                               : Kelvo::DSI::MapConnAttrToConnProperty(testCase.m_odbcValue, propertyId);
        EXPECT_EQ(testCase.m_propertyId.has_value(), found);
        EXPECT_EQ(testCase.m_propertyId.value_or(-77), propertyId);
    }

    INSTANTIATE_TEST_SUITE_P(
        OdbcNumbers,
        DSIConnPropertyMapsTest,
        ::testing::Values(
            // Connection attributes: the first and last entries, the ones far from the rest,
            // and numbers the map does not hold.
            MapCase{false, 101, 16},   // SQL_ATTR_ACCESS_MODE
            MapCase{false, 10001, 18}, // SQL_ATTR_AUTO_IPD
            MapCase{false, 1209, 20},  // SQL_ATTR_CONNECTION_DEAD
            MapCase{false, 122, 167},
            MapCase{false, 107, 172},  // SQL_ATTR_TRANSLATE_OPTION
            MapCase{false, 104, std::nullopt},
            MapCase{false, 0, std::nullopt},
            MapCase{false, 16, std::nullopt},
            // Information types: 16 is the current catalog, the conversion masks go to the
            // supported-conversion properties, GUID comes before DATE among them.
            MapCase{true, 16, 22},
            MapCase{true, 10022, 64},
            MapCase{true, 20, 1},
            MapCase{true, 6, 169},
            MapCase{true, 7, 170},
            MapCase{true, 173, 110},
            MapCase{true, 57, 111},
            MapCase{true, 10001, 39},  // SQL_CURSOR_SENSITIVITY, not the attribute of that number
            MapCase{true, 165, 164},
            MapCase{true, 0, std::nullopt},
            MapCase{true, 116, std::nullopt}, // SQL_ACTIVE_ENVIRONMENTS
            MapCase{true, -1, std::nullopt}));
}
