#include "ODBC/Common/ODBCUtilities.h"

#include <cstdint>
#include <limits>

#include "ODBC/Common/OutputLength.h"
#include "ODBC/MessageKeys.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/PlatformAbstraction/ICU/ODBCStringConverter.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "Support/kelvo_wstring.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::ODBC
{
    using Support::kelvo_wstring;

    Support::ODBCStringConverter& ODBCUtilities::GetODBCStringConverter()
    {
        Support::Platform* const platform = Support::Platform::GetPlatform();
        KELVO_ASSERT_MSG(nullptr != platform, "%s", "platform");
        return *platform->GetODBCStringConverter();
    }

    SQLSMALLINT ODBCUtilities::GetTextOutputLength(
        std::int64_t in_fullLength,
        const void* in_buffer,
        std::int64_t in_bufferLength,
        bool in_inBytes)
    {
        const bool fits = in_fullLength <= std::numeric_limits<SQLSMALLINT>::max();
        if (fits || (nullptr == in_buffer) || (in_bufferLength <= 0))
        {
            return TextOutputLength(in_fullLength, -1);
        }
        // The copier ended what it wrote with a terminator inside the buffer.
        Support::kelvo_wstring written;
        Support::ODBCStringConverter& converter = GetODBCStringConverter();
        converter.ConvertSQLWCHARCharsToWString(in_buffer, Support::KELVO_NTS, in_inBytes, written, false);
        return TextOutputLength(in_fullLength, converter.GetLengthAsSQLWCHARString(written, in_inBytes));
    }

    Support::AttributeType ODBCUtilities::GetInfoSqlType(SQLUSMALLINT in_infoType)
    {
        const std::uint32_t type = in_infoType;
        switch (type)
        {
            // Unsigned 16-bit values.
            case 0: case 1: case 22: case 23: case 24: case 28: case 30: case 31: case 32: case 33: case 34:
            case 35: case 46: case 74: case 75: case 84: case 85: case 88: case 93: case 97: case 98: case 99:
            case 100: case 101: case 106: case 107: case 114: case 116: case 10005:
                return Support::ATTR_UINT16;
            // Strings.
            case 2: case 6: case 7: case 10: case 11: case 13: case 14: case 16: case 17: case 18: case 19:
            case 20: case 21: case 25: case 27: case 29: case 36: case 37: case 38: case 39: case 40: case 41:
            case 42: case 45: case 47: case 73: case 77: case 87: case 89: case 90: case 94: case 103: case 111:
            case 113: case 171: case 10000: case 10002: case 10003: case 10004:
                return Support::ATTR_WSTRING;
            // Handles and pointer-sized values.
            case 3: case 4: case 5: case 76: case 135:
                return Support::ATTR_UINT_NATIVE;
            case 8: case 43: case 78: case 79: case 80: case 83: case 86:
                return Support::ATTR_INT32;
            case 9: case 12: case 15:
                return Support::ATTR_INT16;
            default:
                break;
        }
        if ((type <= 173) || (10001 == type) || ((type >= 10021) && (type <= 10025)))
        {
            return Support::ATTR_UINT32;
        }
        KELVO_TRACE(1, "Throwing: %s", "InvalidGetInfoField");
        throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR, kelvo_wstring(MessageKeys::InvalidGetInfoField));
    }
}
