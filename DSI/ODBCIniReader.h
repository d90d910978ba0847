#pragma once

#include "DSI/ConnectionSettingsRequest.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::DSI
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

        /// Longest entry line ("key=value", in bytes) the installer reads back whole and that
        /// cannot be mistaken for a cut one: it reads a line in pieces of 999 bytes, keeps the
        /// first piece as the entry and takes the rest as entries of their own (so the tail
        /// of a long value could become another key).
        static constexpr std::size_t LONGEST_WHOLE_LINE = 998;

        /// Whether an entry read back with these sizes (bytes of UTF-8) may have been cut.
        static constexpr bool MayHaveBeenCut(std::size_t in_keyBytes, std::size_t in_valueBytes)
        {
            return in_keyBytes + 1 + in_valueBytes > LONGEST_WHOLE_LINE;
        }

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
