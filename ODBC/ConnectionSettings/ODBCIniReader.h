#pragma once

#include "DSI/ConnectionSettingsRequest.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::ODBC
{
    /// Reads every key and value of one section of odbc.ini or odbcinst.ini through the
    /// ODBC installer, whatever store it keeps them in.
    class ODBCIniReader
    {
    public:
        /// Which configuration file a section is in.
        enum FileKind : std::int32_t
        {
            ODBC_INI = 0,
            ODBCINST_INI = 1
        };

        /// Longest value the installer reads whole: it cuts its lines near this many bytes,
        /// so a value this long may have been cut.
        static constexpr std::size_t LONGEST_WHOLE_VALUE = 990;

        ODBCIniReader() = delete;

        /// Adds every key of the section to the map (replacing values of keys already
        /// there); values are UTF-8 text decoded. A missing section adds nothing. A failed
        /// read throws HY000 "SQLGetPrivateProfileStringGetKeysFailed" or
        /// "SQLGetPrivateProfileStringGetValueFailed"; nothing is added. A section is read from the installer once per change of the
        /// files it may come from. A value that
        /// may have been cut is logged as a warning (in_logger may be null).
        static void GetKeyValuePairs(
            FileKind in_fileKind,
            const Support::kelvo_wstring& in_section,
            DSI::DSIConnSettingRequestMap& io_map,
            Support::ILogger* in_logger);
    };
}
