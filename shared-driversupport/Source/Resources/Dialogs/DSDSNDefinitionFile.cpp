/*
 * Turns connection settings into key=value text and back. Each direction filters keys through its
 * own table, matched without regard to letter case, so writing and reading do not drop the same
 * keys. Setting text is converted in the application's encoding, while paths and system error
 * texts are taken as UTF-8. Nothing is kept between calls, and a failed open or write is raised
 * through ThrowDSError with the path and the system's message.
 */
#include "shared-driversupport/Source/Resources/Dialogs/DSDSNDefinitionFile.h"
#include "shared-driversupport/Source/Core/DSSettingKeys.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "Support/KelvoLogging.h"
#include "Support/Variant.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "tools/CurrentUserFile.h"

namespace Kelvo::DriverSupport
{
    namespace
    {
        constexpr const char* FILE_CLASS = "DSDSNDefinitionFile";

        constexpr const char16_t* EXPORT_EXCLUDED_KEYS[] = {Keys::DSN.m_name,     u"Driver",       Keys::LogLevel.m_name,    Keys::LogPath.m_name,
                                                            u"LogNamespace", Keys::LogFileCount.m_name, Keys::LogFileSize.m_name, Keys::PWD.m_name};

        // Differs from the export table on purpose of direction: "Setup" and the test keys are
        // written if the settings hold them and dropped on reading, while the logging keys and the
        // password are kept out of written files but accepted from a file that has them.
        constexpr const char16_t* IMPORT_REFUSED_KEYS[] = {
            Keys::DSN.m_name,
            u"Driver",
            u"Setup",
            u"EnableTestHooks",
            Keys::EnableConnectionWarningTest.m_name,
            Keys::EnableDirectResultsTesting.m_name,
            Keys::EnableStragglerDownloadEmulation.m_name,
            Keys::EnableQueryCancellationTest.m_name,
            Keys::FetchPerformanceBaselineTest.m_name,
            Keys::TestOpenSessionReqMaxClientProtocolVer.m_name,
            Keys::EnableErrorEmulation.m_name,
            Keys::EnableOAuthConfigValueTest.m_name,
        };

        // N is deduced from the array, so a key added to either table is searched without a count
        // to update. Case is ignored: "DRIVER" matches the entry "Driver".
        template <std::size_t N>
        bool IsIn(const char16_t* const (&in_keys)[N], const kelvo_wstring& in_key)
        {
            for (const char16_t* key : in_keys)
            {
                if (in_key.CaseInsensitiveEquals(kelvo_wstring(key)))
                {
                    return true;
                }
            }
            return false;
        }

        kelvo_wstring PathText(const std::string& in_path)
        {
            return kelvo_wstring::CreateFromUTF8(in_path);
        }

        kelvo_wstring FromAppChars(const std::string& in_bytes)
        {
            return kelvo_wstring(in_bytes.data(), static_cast<std::int32_t>(in_bytes.size()),
                                 kelvo_wstring::GetAppCharEncoding());
        }
    }

    bool DSDSNDefinitionFile::IsExportExcludedKey(const kelvo_wstring& in_key)
    {
        return IsIn(EXPORT_EXCLUDED_KEYS, in_key);
    }

    bool DSDSNDefinitionFile::IsImportRefusedKey(const kelvo_wstring& in_key)
    {
        return IsIn(IMPORT_REFUSED_KEYS, in_key);
    }

    void DSDSNDefinitionFile::Write(const std::string& in_path, const Support::ConnectionSettingMap& in_settings)
    {
        // The map's order is the case-insensitive order of the keys.
        std::string content;
        // The whole text is built before the file is opened. Opening truncates, so an exception
        // raised while converting a key or value leaves an existing file as it was.
        for (const auto& [key, value] : in_settings)
        {
            if (IsExportExcludedKey(key))
            {
                continue;
            }
            content += key.GetAsAnsiString(kelvo_wstring::GetAppCharEncoding());
            content += '=';
            content += value.GetWString().GetAsAnsiString(kelvo_wstring::GetAppCharEncoding());
            content += "\r\n";
        }
        const char* failedCall = nullptr;
        const int descriptor = OpenForCurrentUser(in_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, &failedCall);
        if (descriptor < 0)
        {
            ThrowDSError(kelvo_wstring(u"DSDefinitionFileOpenError"),
                         {PathText(in_path), kelvo_wstring::CreateFromUTF8(std::strerror(errno))});
        }
        std::size_t written = 0;
        int error = 0;
        while (written < content.size())
        {
            // A write may take fewer bytes than asked. With 10000 bytes and 4096 taken, the next
            // call starts at offset 4096 and asks for 5904.
            const ssize_t count = ::write(descriptor, content.data() + written, content.size() - written);
            if (count < 0)
            {
                // An interrupted call wrote nothing, so the same range is tried again.
                if (EINTR == errno)
                {
                    continue;
                }
                // Saved at once because the close below can overwrite errno; throwing waits until
                // the descriptor is closed.
                error = errno;
                break;
            }
            written += static_cast<std::size_t>(count);
        }
        // The close comes first in the condition so that it runs whatever happened before. Its
        // failure counts too, since some file systems report a delayed write error only here, but
        // it does not replace an earlier write error, and an interrupted close is not treated as a
        // failure.
        if ((0 != ::close(descriptor)) && (0 == error) && (EINTR != errno))
        {
            error = errno;
        }
        if (0 != error)
        {
            ThrowDSError(kelvo_wstring(u"DSDefinitionFileWriteError"),
                         {PathText(in_path), kelvo_wstring::CreateFromUTF8(std::strerror(error))});
        }
    }

    Support::ConnectionSettingMap DSDSNDefinitionFile::Read(const std::string& in_path, Support::ILogger* in_logger)
    {
        // Binary mode leaves the line ends untouched; the loop below strips them itself.
        std::ifstream file(in_path, std::ios::binary);
        if (!file)
        {
            ThrowDSError(kelvo_wstring(u"DSDefinitionFileOpenError"),
                         {PathText(in_path), kelvo_wstring::CreateFromUTF8(std::strerror(errno))});
        }
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad())
        {
            ThrowDSError(kelvo_wstring(u"DSDefinitionFileReadError"),
                         {PathText(in_path), kelvo_wstring::CreateFromUTF8(std::strerror(errno))});
        }
        Support::ConnectionSettingMap settings;
        std::size_t start = 0;
        while (start < content.size())
        {
            std::size_t end = content.find('\n', start);
            if (std::string::npos == end)
            {
                // A last line without LF still counts. For "A=1\r\nB=2" the first LF is at 4,
                // which gives "A=1" and start 5; then end becomes 8, the line is "B=2", and start
                // 9 ends the loop.
                end = content.size();
            }
            std::string line = content.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && ('\r' == line.back()))
            {
                line.pop_back();
            }
            // Only the first "=" separates, so "A=b=c" gives the key "A" and the value "b=c", and
            // "A=" gives an empty value.
            const std::size_t equals = line.find('=');
            if (std::string::npos == equals)
            {
                continue;
            }
            const kelvo_wstring key = FromAppChars(line.substr(0, equals));
            if (IsImportRefusedKey(key))
            {
                // The message carries the key and the path but not the value, which keeps setting
                // contents out of the log.
                KELVO_LOG_WARNING(in_logger, DS_NAMESPACE, FILE_CLASS, "The key %s of %s is not imported.",
                                  key.GetAsUTF8().c_str(), in_path.c_str());
                continue;
            }
            // emplace leaves an entry that is already there alone, which is what makes the first
            // of two equal keys win; assigning by index would let the last one win.
            settings.emplace(key, Support::Variant(FromAppChars(line.substr(equals + 1))));
        }
        return settings;
    }
}
