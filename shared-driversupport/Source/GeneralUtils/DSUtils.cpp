/*
 * Raises and renders driver errors, reads byte sizes, and checks paths and the default locale.
 * Error texts are looked up through the message source of the installed driver, so rendering
 * depends on process-wide state, and the log variant falls back to the exception's own text. The
 * unit table built here also serves the number reader of DSStringUtils.
 */
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"

#include "DSI/DSIDriverSingleton.h"
#include "DSI/DSIFileLogger.h"
#include "DSI/DSIMessageSource.h"
#include "DSI/IDriver.h"
#include "Support/LocalizableString.h"
#include "Support/PlatformAbstraction/DirectoryUtil.h"
#include "Support/PlatformAbstraction/Platform.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DriverSupport
{
    void ThrowDSError(const kelvo_wstring& in_messageKey, const std::vector<kelvo_wstring>& in_parameters)
    {
        std::vector<Support::LocalizableString> parameters;
        parameters.reserve(in_parameters.size());
        for (const kelvo_wstring& parameter : in_parameters)
        {
            parameters.emplace_back(parameter);
        }
        KELVO_THROW(Support::ErrorException(Support::DIAG_GENERAL_ERROR, DS_ERROR, in_messageKey, parameters));
    }

    kelvo_wstring& GetErrorExceptionMessage(kelvo_wstring& out_message, const Support::ErrorException& in_exception)
    {
        DSI::IDriver* const driver = DSI::DSIDriverSingleton::GetDSIDriver();
        if (nullptr == driver)
        {
            out_message = kelvo_wstring();
            return out_message;
        }
        Support::SharedPtr<DSI::DSIMessageSource> source = driver->GetMessageSource();
        out_message = in_exception.GetLocalizedMessage(source.Get(), "en-US");
        return out_message;
    }

    kelvo_string GetErrorExceptionLogText(const Support::ErrorException& in_exception)
    {
        // A failure during the lookup is swallowed and ends in the same fallback as a missing
        // driver.
        try
        {
            kelvo_wstring message;
            GetErrorExceptionMessage(message, in_exception);
            // Tests for NULL, which GetErrorExceptionMessage leaves without a driver, and not for
            // empty.
            if (!message.IsNull())
            {
                return message.GetAsUTF8();
            }
        }
        catch (...)
        {
            // The exception's own text below.
        }
        return in_exception.what();
    }

    std::uint32_t ParseByteSize(const kelvo_string& in_text, std::uint32_t in_default)
    {
        return static_cast<std::uint32_t>(DSI::DSIFileLogger::ParseByteSize(in_text, in_default));
    }

    std::map<char, std::uint64_t>& BuildByteSizeUnitTable(std::map<char, std::uint64_t>& io_table)
    {
        // Lookup is by exact character, so each unit is entered in both cases. Other entries
        // already in the caller's map stay.
        io_table['b'] = 1;
        io_table['B'] = 1;
        io_table['k'] = 1024ULL;
        io_table['K'] = 1024ULL;
        io_table['m'] = 1048576ULL;
        io_table['M'] = 1048576ULL;
        io_table['g'] = 1073741824ULL;
        io_table['G'] = 1073741824ULL;
        return io_table;
    }

    const std::map<char, std::uint64_t>& GetByteSizeUnitTable()
    {
        // Initialization of a local static is thread-safe: concurrent first callers wait for one
        // build and share the finished table.
        static const std::map<char, std::uint64_t>* const s_table = [] {
            auto* table = new std::map<char, std::uint64_t>();
            BuildByteSizeUnitTable(*table);
            return table;
        }();
        return *s_table;
    }

    bool IsValidAbsolutePath(const kelvo_string& in_path)
    {
        if (in_path.empty() || ('/' != in_path[0]))
        {
            return false;
        }
        // A ".." segment would lead out of the folder the path seems to name.
        std::size_t start = 0;
        // The bound is inclusive: after a trailing slash, start equals the size, where compare
        // still accepts an empty range. One further it would throw std::out_of_range. "/a/.." is
        // checked as "", "a" and "..", and fails at the last.
        while (start <= in_path.size())
        {
            std::size_t end = in_path.find('/', start);
            if (kelvo_string::npos == end)
            {
                end = in_path.size();
            }
            // The whole segment is compared, so names such as "a..b" or "..." pass.
            if (0 == in_path.compare(start, end - start, ".."))
            {
                return false;
            }
            start = end + 1;
        }
        return true;
    }

    bool IsTurkishDefaultLocale()
    {
        // In these two languages the lower case of "I" is a dotless i, so locale rules would not
        // match it with "i".
        const kelvo_wstring language = Support::Platform::GetDefaultLanguage();
        return (kelvo_wstring(u"tr") == language) || (kelvo_wstring(u"az") == language);
    }

    Support::CaseCompareMode GetSettingKeyCompareMode()
    {
        return IsTurkishDefaultLocale() ? Support::CASE_COMPARE_FOLDED : Support::CASE_COMPARE_LOCALE;
    }
}
