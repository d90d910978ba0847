/*
 * Answers lookups about statement properties from four tables: names by id, ids by ODBC attribute,
 * limit ids by id, and default values. The first three are compile-time arrays; the name table is
 * searched by halving and so must stay in ascending order, while the other two are scanned from
 * the front. The defaults are built on the first request and then checked against the name table,
 * so an id given a default needs a name as well.
 */
#include "DSI/DSIStmtProperties.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

#include <sqlext.h>

#include "Support/Assertions.h"
#include "Support/AttributeData.h"

namespace Kelvo::DSI
{
    using Support::AttributeData;

    namespace
    {
        struct PropertyName
        {
            std::int32_t m_key;
            std::string_view m_name;
        };

        /// Property names sorted by id, found by binary search.
        class PropNameMap
        {
        public:
            // The size is fixed at 16, so a forgotten initializer would leave a last entry with
            // key 0 and an empty name. It would follow key 108 and fail the order check at build
            // time.
            static constexpr std::array<PropertyName, 16> m_entries = {{
                {DSI_STMT_ALL, "DSI_STMT_ALL"},
                {DSI_STMT_MAX_LENGTH, "DSI_STMT_MAX_LENGTH"},
                {DSI_STMT_MAX_ROWS, "DSI_STMT_MAX_ROWS"},
                {DSI_STMT_QUERY_TIMEOUT, "DSI_STMT_QUERY_TIMEOUT"},
                {DSI_STMT_ADVANCED_CURSOR_TYPES, "DSI_STMT_ADVANCED_CURSOR_TYPES"},
                {DSI_STMT_RETRIEVE_DATA, "DSI_STMT_RETRIEVE_DATA"},
                {DSI_STMT_ROWSET_SIZE, "DSI_STMT_ROWSET_SIZE"},
                {DSI_STMT_MAX_LENGTH_MAX_LIMIT, "DSI_STMT_MAX_LENGTH_MAX_LIMIT"},
                {DSI_STMT_MAX_LENGTH_MIN_LIMIT, "DSI_STMT_MAX_LENGTH_MIN_LIMIT"},
                {DSI_STMT_MAX_ROWS_MAX_LIMIT, "DSI_STMT_MAX_ROWS_MAX_LIMIT"},
                {DSI_STMT_MAX_ROWS_MIN_LIMIT, "DSI_STMT_MAX_ROWS_MIN_LIMIT"},
                {DSI_STMT_QUERY_TIMEOUT_MAX_LIMIT, "DSI_STMT_QUERY_TIMEOUT_MAX_LIMIT"},
                {DSI_STMT_QUERY_TIMEOUT_MIN_LIMIT, "DSI_STMT_QUERY_TIMEOUT_MIN_LIMIT"},
                {DSI_STMT_ROWSET_SIZE_MAX_LIMIT, "DSI_STMT_ROWSET_SIZE_MAX_LIMIT"},
                {DSI_STMT_ROWSET_SIZE_MIN_LIMIT, "DSI_STMT_ROWSET_SIZE_MIN_LIMIT"},
                {DSI_STMT_NOSCAN, "DSI_STMT_NOSCAN"},
            }};

            /// The name of the id; an id without a name fails an assertion.
            static std::string_view Get(std::int32_t in_key)
            {
                // Finds the first entry whose key is not below the wanted one, which need not be a
                // match: 50 lands on the entry for 100, and 200 lands on the end.
                const auto it = std::lower_bound(
                    m_entries.begin(),
                    m_entries.end(),
                    in_key,
                    [](const PropertyName& in_entry, std::int32_t in_wanted) { return in_entry.m_key < in_wanted; });
                // Must precede the next check, which dereferences the iterator.
                KELVO_ASSERT_MSG(m_entries.end() != it, "%s", "m_entries.end() != it");
                // Catches the ids that fall between two entries, such as 7 to 99.
                KELVO_ASSERT_MSG(it->m_key == in_key, "%s", "it->first == in_key");
                return it->m_name;
            }

            static constexpr bool IsSortedById()
            {
                for (std::size_t i = 1; i < m_entries.size(); ++i)
                {
                    // Equal neighbours fail too, so an id cannot be listed twice.
                    if (m_entries[i - 1].m_key >= m_entries[i].m_key)
                    {
                        return false;
                    }
                }
                return true;
            }
        };
        // Checked when the library is built, so a gap in the table never reaches a load.
        static_assert(PropNameMap::IsSortedById(), "statement property names must be sorted by id");

        struct AttributeProperty
        {
            std::int32_t m_attribute;
            std::int32_t m_key;
        };

        // Searched linearly, so the order is free. The rowset size and the advanced cursor types
        // have no entry here.
        constexpr std::array<AttributeProperty, 5> ATTRIBUTE_PROPERTIES = {{
            {SQL_ATTR_QUERY_TIMEOUT, DSI_STMT_QUERY_TIMEOUT},
            {SQL_ATTR_MAX_ROWS, DSI_STMT_MAX_ROWS},
            {SQL_ATTR_NOSCAN, DSI_STMT_NOSCAN},
            {SQL_ATTR_MAX_LENGTH, DSI_STMT_MAX_LENGTH},
            {SQL_ATTR_RETRIEVE_DATA, DSI_STMT_RETRIEVE_DATA},
        }};

        struct LimitProperties
        {
            std::int32_t m_key;
            std::int32_t m_maxKey;
            std::int32_t m_minKey;
        };

        // In a row the maximum comes before the minimum. Both are plain ids, so swapping them
        // would still compile and would exchange the two limits for the callers of
        // FindLimitProperties.
        constexpr std::array<LimitProperties, 4> LIMIT_PROPERTIES = {{
            {DSI_STMT_MAX_LENGTH, DSI_STMT_MAX_LENGTH_MAX_LIMIT, DSI_STMT_MAX_LENGTH_MIN_LIMIT},
            {DSI_STMT_MAX_ROWS, DSI_STMT_MAX_ROWS_MAX_LIMIT, DSI_STMT_MAX_ROWS_MIN_LIMIT},
            {DSI_STMT_QUERY_TIMEOUT, DSI_STMT_QUERY_TIMEOUT_MAX_LIMIT, DSI_STMT_QUERY_TIMEOUT_MIN_LIMIT},
            {DSI_STMT_ROWSET_SIZE, DSI_STMT_ROWSET_SIZE_MAX_LIMIT, DSI_STMT_ROWSET_SIZE_MIN_LIMIT},
        }};

        // Builds the map on the heap and hands the raw pointer to GetDefaultProperties, which
        // keeps it for the life of the process.
        DSIStmtProperties::PropertyMap* MakeDefaults()
        {
            auto* defaults = new DSIStmtProperties::PropertyMap();
            // Stores values of native width only. The cursor types are a uint16 and are therefore
            // assigned directly instead of through this helper.
            auto addNative = [defaults](std::int32_t in_key, std::uintptr_t in_value)
            { (*defaults)[in_key] = AttributeData::MakeNewUIntNativeAttributeData(in_value); };

            // In ODBC a 0 for these three attributes means no limit: full column data, all rows
            // and no timeout.
            addNative(DSI_STMT_MAX_LENGTH, 0);
            addNative(DSI_STMT_MAX_ROWS, 0);
            addNative(DSI_STMT_QUERY_TIMEOUT, 0);
            (*defaults)[DSI_STMT_ADVANCED_CURSOR_TYPES] = AttributeData::MakeNewUInt16AttributeData(0);
            // 1 is SQL_RD_ON, so a fetch also retrieves data by default.
            addNative(DSI_STMT_RETRIEVE_DATA, 1);
            // One row per rowset.
            addNative(DSI_STMT_ROWSET_SIZE, 1);
            // All bits of the native width: no value of the attribute is too long.
            addNative(DSI_STMT_MAX_LENGTH_MAX_LIMIT, std::numeric_limits<std::uintptr_t>::max());
            addNative(DSI_STMT_MAX_LENGTH_MIN_LIMIT, 0);
            addNative(DSI_STMT_MAX_ROWS_MAX_LIMIT, 0);
            addNative(DSI_STMT_MAX_ROWS_MIN_LIMIT, 0);
            addNative(DSI_STMT_QUERY_TIMEOUT_MAX_LIMIT, 0);
            addNative(DSI_STMT_QUERY_TIMEOUT_MIN_LIMIT, 0);
            addNative(DSI_STMT_ROWSET_SIZE_MAX_LIMIT, 0);
            addNative(DSI_STMT_ROWSET_SIZE_MIN_LIMIT, 0);
            // 0 is SQL_NOSCAN_OFF.
            addNative(DSI_STMT_NOSCAN, 0);

            // Every stored property has a name.
            for (const auto& entry : *defaults)
            {
                // The returned name is dropped; the call is made for the assertions in Get, which
                // fail for a key that was given a default but no name.
                PropNameMap::Get(entry.first);
            }
            return defaults;
        }
    }

    Support::kelvo_wstring DSIStmtProperties::GetPropertyName(std::int32_t in_key)
    {
        const std::string_view name = PropNameMap::Get(in_key);
        // The view is passed with its size, so the conversion does not depend on a terminating
        // NUL.
        return Support::kelvo_wstring::CreateFromUTF8(Support::kelvo_string(name.data(), name.size()));
    }

    bool DSIStmtProperties::FindProperty(std::int32_t in_attribute, std::int32_t& out_key)
    {
        for (const AttributeProperty& entry : ATTRIBUTE_PROPERTIES)
        {
            if (entry.m_attribute == in_attribute)
            {
                out_key = entry.m_key;
                return true;
            }
        }
        return false;
    }

    // Limit ids themselves have no row, so asking for the limits of DSI_STMT_MAX_ROWS_MAX_LIMIT
    // gives false. On false both outputs keep their old values.
    bool DSIStmtProperties::FindLimitProperties(
        std::int32_t in_key,
        std::int32_t& out_maxKey,
        std::int32_t& out_minKey)
    {
        for (const LimitProperties& entry : LIMIT_PROPERTIES)
        {
            if (entry.m_key == in_key)
            {
                out_maxKey = entry.m_maxKey;
                out_minKey = entry.m_minKey;
                return true;
            }
        }
        return false;
    }

    // The language runs the initialization of a local static once even if several threads arrive
    // together; the others wait until the map is complete.
    const DSIStmtProperties::PropertyMap& DSIStmtProperties::GetDefaultProperties()
    {
        // Never destroyed: statements may be made while the process exits.
        static const PropertyMap* const s_defaults = MakeDefaults();
        return *s_defaults;
    }
}
