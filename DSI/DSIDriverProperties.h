#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    /// Ids of the driver properties whose use is fixed here. The others (1, 2, 6, 11,
    /// 13, 16, 24, 28 to 30, 34 to 39) are read by the ODBC layer, which names them.
    enum DSIDriverPropertyKey : std::int32_t
    {
        DSI_DRIVER_DRIVER_NAME = 3,                       ///< wide string, copied into each connection
        DSI_DRIVER_ODBC_VERSION = 4,                      ///< wide string "03.80"
        DSI_DRIVER_DRIVER_VERSION = 5,                    ///< wide string, copied into each connection
        DSI_DRIVER_MAXIMUM_RETRIEVE_DATA_FOR_LENGTH = 7,  ///< int32, longest read when computing lengths
        DSI_DRIVER_MAXIMUM_PUSH_PARAM_DATA_CHUNK_SIZE = 8, ///< int32, largest chunk of pushed parameter data
        DSI_DRIVER_MAXIMUM_RETRIEVE_DATA_CHUNK_SIZE = 9,  ///< int32, largest chunk of retrieved data
        DSI_DRIVER_BATCH_TO_NATIVE_SQL = 10,              ///< int32, 1: batches are translated to native SQL
        DSI_DRIVER_GETDATA_ANY_COLUMN = 12,               ///< int16, 1: SQLGetData reads any column in any order
        DSI_DRIVER_STRING_DATA_ENCODING = 14,             ///< int16, encoding of narrow string data
        DSI_DRIVER_WIDE_STRING_DATA_ENCODING = 15,        ///< int16, encoding of wide string data
        DSI_DRIVER_KEEP_NUM_STRING_LEADING_ZERO = 17,     ///< uint32 conversion flag
        DSI_DRIVER_MEMORY_MANAGER_STRATEGY = 18,          ///< uint16, 1 to 3
        DSI_DRIVER_MEMORY_MANAGER_MEMORY_LIMIT = 19,      ///< unsigned native, MiB
        DSI_DRIVER_INTEGRATED_SECURITY = 20,              ///< uint32, 1: connections use the current user's credentials
        DSI_DRIVER_PAD_LEADING_INTERVAL_FIELD = 21,       ///< uint32 conversion flag
        DSI_DRIVER_FILTER_METADATA = 22,                  ///< uint32, 1: catalog rows are filtered by the driver
        DSI_DRIVER_MEMORY_MANAGER_THRESHOLD_PERCENT = 23, ///< uint16, percent
        DSI_DRIVER_KEEP_TIMESTAMP_STRING_FRACTION_ZERO = 25, ///< uint32 conversion flag
        DSI_DRIVER_KEEP_TIME_STRING_FRACTION_ZERO = 26,   ///< uint32 conversion flag
        DSI_DRIVER_TRUNCATE_NUM_STRING_ZERO = 27,         ///< uint32 conversion flag
        DSI_DRIVER_MEMORY_MANAGER_SWAP_DISK_LIMIT = 31,   ///< unsigned native, MiB
        DSI_DRIVER_ENABLE_BINARY_DEFAULT_ENCODING = 32,   ///< uint32
        DSI_DRIVER_ENCRYPT_SWAP_FILES = 33,               ///< uint32, 1: spill files and folders are encrypted
        DSI_DRIVER_LOG_QUERY_AT_PREPARE = 40              ///< int32, log level 0 to 6 of query texts at prepare
    };
}
