/*
 * Turns one configuration section into map entries in two stages: it first asks the installer for
 * the section's key names, then asks for each key's value by name. Both stages go through one
 * helper that repeats a request with a larger buffer until the answer clearly fits. A negative
 * result from that helper becomes an exception naming the section and file, and also the key when
 * a value was being read.
 */
#include "ODBC/ConnectionSettings/ODBCIniReader.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "ODBC/ConnectionSettings/ODBCInstaller.h"
#include "ODBC/ODBCDiagnostics/ODBCInternalException.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"

namespace Kelvo::ODBC
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr int INITIAL_BUFFER_LENGTH = 4096;

        /// The installer cuts a key list at a whole key and then reports fewer bytes than
        /// the buffer held, so a list is only known complete when this much room was left.
        constexpr int KEY_LIST_SLACK = 1000;

        /// One request with a growing buffer: the bytes read, or -1 when the installer
        /// failed or the text grew past the largest buffer.
        int Read(
            const char* in_section,
            const char* in_key,
            const char* in_fileName,
            std::vector<char>& io_buffer,
            Support::ILogger* in_logger)
        {
            // With 4096 bytes, a key list is accepted up to 3095 bytes and a single value up to
            // 4094; a longer result is read again with 8192.
            const int slack = (nullptr == in_key) ? KEY_LIST_SLACK : 1;
            for (;;)
            {
                const int length = static_cast<int>(io_buffer.size());
                // The caller reuses the value buffer from key to key, and the key walk stops at an
                // empty key, so bytes left from an earlier read must not remain behind the new
                // text.
                std::memset(io_buffer.data(), 0, io_buffer.size());
                const int result =
                    ODBCInstaller::GetPrivateProfileString(in_section, in_key, io_buffer.data(), length, in_fileName, in_logger);
                if (result < 0)
                {
                    return result;
                }
                // The sum is widened because adding the slack to a result near INT_MAX would
                // overflow an int.
                if (static_cast<long long>(result) + slack < length)
                {
                    return result;
                }
                if (INT_MAX == length)
                {
                    KELVO_LOG_ERROR(in_logger, "Kelvo::ODBC", "ODBCIniReader", "%s", "SQLGetPrivateProfileString result too large.");
                    return -1;
                }
                // Doubling 1073741824 would overflow, so that step goes to INT_MAX instead, the
                // last size tried before the read fails.
                io_buffer.assign(static_cast<std::size_t>((length > INT_MAX / 2) ? INT_MAX : 2 * length), '\0');
            }
        }

        Support::LocalizableString Param(const std::string& in_text)
        {
            return Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_text));
        }
    }

    void ODBCIniReader::GetKeyValuePairs(
        FileKind in_fileKind,
        const kelvo_wstring& in_section,
        DSI::DSIConnSettingRequestMap& io_map,
        Support::ILogger* in_logger)
    {
        const char* fileName = nullptr;
        switch (in_fileKind)
        {
            case ODBC_INI:
                fileName = ODBCInstaller::ODBC_INI;
                break;
            case ODBCINST_INI:
                fileName = ODBCInstaller::ODBCINST_INI;
                break;
            default:
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_fileKind));
        }
        const std::string section = in_section.GetAsUTF8();
        std::vector<char> keys(INITIAL_BUFFER_LENGTH, '\0');
        // Shared by all keys of the section, so once a long value has made it grow, later reads
        // start at that size.
        std::vector<char> value(INITIAL_BUFFER_LENGTH, '\0');

        const int keysLength = Read(section.c_str(), nullptr, fileName, keys, in_logger);
        if (keysLength < 0)
        {
            throw ODBCInternalException(
                kelvo_wstring(u"SQLGetPrivateProfileStringGetKeysFailed"), {Param(section), Param(fileName)});
        }
        // A list "A", "BC" is stored as A, NUL, B, C, NUL, NUL: the walk visits positions 0 and 2
        // and ends at 5. An empty list ends at once and leaves the map as it was.
        for (std::size_t position = 0; (position < keys.size()) && ('\0' != keys[position]);)
        {
            const std::string key(&keys[position]);
            position += key.size() + 1;

            const int valueLength = Read(section.c_str(), key.c_str(), fileName, value, in_logger);
            if (valueLength < 0)
            {
                throw ODBCInternalException(
                    kelvo_wstring(u"SQLGetPrivateProfileStringGetValueFailed"), {Param(key), Param(section), Param(fileName)});
            }
            const std::string text(value.data(), static_cast<std::size_t>(valueLength));
            // The value is still stored; the warning gives its length but not its text, which
            // could be a password.
            if (text.size() >= LONGEST_WHOLE_VALUE)
            {
                KELVO_LOG_WARNING(
                    in_logger, "Kelvo::ODBC", "ODBCIniReader",
                    "The value of %s in section %s of %s is %zu bytes long; the ODBC installer may have cut it.",
                    key.c_str(), section.c_str(), fileName, text.size());
            }
            io_map[kelvo_wstring::CreateFromUTF8(key)] = Support::Variant(kelvo_wstring::CreateFromUTF8(text));
        }
    }
}
