#include "DSI/ODBCIniReader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "DSI/ODBCInstaller.h"
#include "Support/ErrorException.h"
#include "Support/Assertions.h"
#include "Support/KelvoLogging.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/MessageKeys.h"

namespace Kelvo::DSI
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
            const int slack = (nullptr == in_key) ? KEY_LIST_SLACK : 1;
            for (;;)
            {
                const int length = static_cast<int>(io_buffer.size());
                std::memset(io_buffer.data(), 0, io_buffer.size());
                const int result =
                    ODBCInstaller::GetPrivateProfileString(in_section, in_key, io_buffer.data(), length, in_fileName, in_logger);
                if (result < 0)
                {
                    return result;
                }
                if (static_cast<long long>(result) + slack < length)
                {
                    return result;
                }
                if (INT_MAX == length)
                {
                    KELVO_LOG_ERROR(in_logger, "Kelvo::ODBC", "ODBCIniReader", "%s", "SQLGetPrivateProfileString result too large.");
                    return -1;
                }
                io_buffer.assign(static_cast<std::size_t>((length > INT_MAX / 2) ? INT_MAX : 2 * length), '\0');
            }
        }

        Support::LocalizableString Param(const std::string& in_text)
        {
            return Support::LocalizableString(kelvo_wstring::CreateFromUTF8(in_text));
        }

        /// What the installer may read a file kind from: the variables that place the files
        /// and, for each file it may read, its identity, size and change time ("-" when
        /// absent). Equal fingerprints mean unchanged files.
        std::string FileFingerprint(const char* in_fileName)
        {
            const bool isDsnFile = (0 == std::strcmp(in_fileName, ODBCInstaller::ODBC_INI));
            const auto variable = [](const char* in_name) {
                const char* const value = std::getenv(in_name);
                return (nullptr == value) ? std::string() : std::string(value);
            };
            const std::string systemFolder = variable("ODBCSYSINI");
            std::vector<std::string> files;
            if (isDsnFile)
            {
                files = {variable("ODBCINI"), variable("HOME") + "/.odbc.ini"};
            }
            else
            {
                files = {variable("ODBCINSTINI"), variable("HOME") + "/.odbcinst.ini"};
            }
            for (const char* folder : {"/etc", "/usr/local/etc"})
            {
                files.push_back(std::string(folder) + "/" + in_fileName);
            }
            if (!systemFolder.empty())
            {
                files.push_back(systemFolder + "/" + in_fileName);
            }
            std::string fingerprint = systemFolder + "\n" + variable("ODBCSEARCH") + "\n";
            for (const std::string& file : files)
            {
                struct stat status = {};
                fingerprint += file + "=";
                if (file.empty() || (0 != ::stat(file.c_str(), &status)))
                {
                    fingerprint += "-\n";
                    continue;
                }
                fingerprint += std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":" +
                               std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + "." +
                               std::to_string(status.st_mtim.tv_nsec) + ":" + std::to_string(status.st_ctim.tv_sec) + "." +
                               std::to_string(status.st_ctim.tv_nsec) + "\n";
            }
            return fingerprint;
        }

        /// One section as last read, with the fingerprint of its files at that read.
        struct CachedSection
        {
            std::string m_fingerprint;
            std::vector<std::pair<std::string, std::string>> m_entries;
        };

        /// The sections read, by file and section name. The installer is asked again only
        /// when a file changed: each of its calls costs the process memory the installer
        /// never gives back, and a connect would otherwise read its whole section each time.
        /// Never destroyed: other threads may still connect while the process exits.
        std::mutex& SectionCacheLock()
        {
            static std::mutex& s_lock = *new std::mutex;
            return s_lock;
        }

        std::map<std::pair<std::string, std::string>, CachedSection>& SectionCache()
        {
            static auto& s_cache = *new std::map<std::pair<std::string, std::string>, CachedSection>;
            return s_cache;
        }

        /// Sections kept at most; past it the cache starts again.
        constexpr std::size_t MAX_CACHED_SECTIONS = 256;

        /// Reads every key and value of the section from the installer.
        std::vector<std::pair<std::string, std::string>> ReadSection(
            const std::string& in_section,
            const char* in_fileName,
            Support::ILogger* in_logger)
        {
            std::vector<std::pair<std::string, std::string>> entries;
            std::vector<char> keys(INITIAL_BUFFER_LENGTH, '\0');
            std::vector<char> value(INITIAL_BUFFER_LENGTH, '\0');
            const int keysLength = Read(in_section.c_str(), nullptr, in_fileName, keys, in_logger);
            if (keysLength < 0)
            {
                // The ODBC layer's message, as when the reader was that layer's own.
                throw Support::ErrorException(Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR,
                                              kelvo_wstring(Support::MessageKeys::SQLGetPrivateProfileStringGetKeysFailed),
                                              {Param(in_section), Param(in_fileName)});
            }
            for (std::size_t position = 0; (position < keys.size()) && ('\0' != keys[position]);)
            {
                const std::string key(&keys[position]);
                position += key.size() + 1;
                const int valueLength = Read(in_section.c_str(), key.c_str(), in_fileName, value, in_logger);
                if (valueLength < 0)
                {
                    throw Support::ErrorException(
                        Support::DIAG_GENERAL_ERROR, Support::ODBC_ERROR,
                        kelvo_wstring(Support::MessageKeys::SQLGetPrivateProfileStringGetValueFailed),
                        {Param(key), Param(in_section), Param(in_fileName)});
                }
                std::string text(value.data(), static_cast<std::size_t>(valueLength));
                if (ODBCIniReader::MayHaveBeenCut(key.size(), text.size()))
                {
                    KELVO_LOG_WARNING(
                        in_logger, "Kelvo::ODBC", "ODBCIniReader",
                        "The value of %s in section %s of %s is %zu bytes long; the ODBC installer may have cut it.",
                        key.c_str(), in_section.c_str(), in_fileName, text.size());
                }
                entries.emplace_back(key, std::move(text));
            }
            return entries;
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
        const std::pair<std::string, std::string> name(fileName, section);
        const std::string fingerprint = FileFingerprint(fileName);
        std::vector<std::pair<std::string, std::string>> entries;
        bool isCached = false;
        {
            std::lock_guard<std::mutex> lock(SectionCacheLock());
            const auto found = SectionCache().find(name);
            if ((SectionCache().end() != found) && (found->second.m_fingerprint == fingerprint))
            {
                entries = found->second.m_entries;
                isCached = true;
            }
        }
        if (!isCached)
        {
            // A failed read throws before anything is kept.
            entries = ReadSection(section, fileName, in_logger);
            std::lock_guard<std::mutex> lock(SectionCacheLock());
            if (SectionCache().size() >= MAX_CACHED_SECTIONS)
            {
                SectionCache().clear();
            }
            SectionCache()[name] = CachedSection{fingerprint, entries};
        }
        for (const auto& [key, text] : entries)
        {
            io_map[kelvo_wstring::CreateFromUTF8(key)] = Support::Variant(kelvo_wstring::CreateFromUTF8(text));
        }
    }
}
