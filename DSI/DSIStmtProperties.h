#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Support/AttributeData.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class AttributeData;
}

namespace Kelvo::DSI
{
    /// Ids of the DSI statement properties.
    enum DSIStmtPropertyKey : std::int32_t
    {
        DSI_STMT_ALL = 0,                       ///< name only, never stored
        DSI_STMT_MAX_LENGTH = 1,                ///< unsigned native
        DSI_STMT_MAX_ROWS = 2,                  ///< unsigned native
        DSI_STMT_QUERY_TIMEOUT = 3,             ///< unsigned native, seconds
        DSI_STMT_ADVANCED_CURSOR_TYPES = 4,     ///< uint16
        DSI_STMT_RETRIEVE_DATA = 5,             ///< unsigned native
        DSI_STMT_ROWSET_SIZE = 6,               ///< unsigned native
        DSI_STMT_MAX_LENGTH_MAX_LIMIT = 100,    ///< unsigned native; 0 means no maximum
        DSI_STMT_MAX_LENGTH_MIN_LIMIT = 101,
        DSI_STMT_MAX_ROWS_MAX_LIMIT = 102,
        DSI_STMT_MAX_ROWS_MIN_LIMIT = 103,
        DSI_STMT_QUERY_TIMEOUT_MAX_LIMIT = 104,
        DSI_STMT_QUERY_TIMEOUT_MIN_LIMIT = 105,
        DSI_STMT_ROWSET_SIZE_MAX_LIMIT = 106,
        DSI_STMT_ROWSET_SIZE_MIN_LIMIT = 107,
        DSI_STMT_NOSCAN = 108                   ///< unsigned native
    };

    /// The static tables of the DSI statement properties: their names, their defaults, the
    /// ODBC statement attributes that stand for them and their limit properties. The tables
    /// are made once and never change, so any thread may read them without a lock.
    class DSIStmtProperties
    {
    public:
        DSIStmtProperties() = delete;

        /// The default value of every stored property (ids 1 to 6 and 100 to 108); callers
        /// copy the values they keep. Made on first use and never destroyed.
        using PropertyMap = std::map<std::int32_t, Support::SharedAttributeData>;

        /// The property's name, such as "DSI_STMT_QUERY_TIMEOUT". An id without a name fails
        /// an assertion.
        static Support::kelvo_wstring GetPropertyName(std::int32_t in_key);

        /// The property an ODBC statement attribute stands for: true with out_key set for
        /// SQL_ATTR_QUERY_TIMEOUT, SQL_ATTR_MAX_ROWS, SQL_ATTR_NOSCAN, SQL_ATTR_MAX_LENGTH and
        /// SQL_ATTR_RETRIEVE_DATA; false (out_key untouched) for every other attribute.
        static bool FindProperty(std::int32_t in_attribute, std::int32_t& out_key);

        /// The maximum- and minimum-limit properties of a property: true with both set for
        /// DSI_STMT_MAX_LENGTH, DSI_STMT_MAX_ROWS, DSI_STMT_QUERY_TIMEOUT and
        /// DSI_STMT_ROWSET_SIZE; false otherwise.
        static bool FindLimitProperties(std::int32_t in_key, std::int32_t& out_maxKey, std::int32_t& out_minKey);

        /// The default property map (read-only).
        static const PropertyMap& GetDefaultProperties();
    };
}
