/*
 * Supplies the common part of the loggers: reading a level from text, filtering records, and
 * building the heading and message of a line. A call to Log is checked against level and
 * namespace, and only then is its argument list started and passed to WriteMessage, which a
 * subclass provides. The static helpers need no logger object. The current locale is published
 * through an atomic pointer into a set that only grows, so readers take no lock.
 */
#include "DSI/DSILogger.h"


#include "DSI/DSILogLine.h"
#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/ErrorTrace.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    using Support::LogLevel;

    namespace
    {
        // Indexed by level value, so the order must match LEVEL_NAMES. The shorter tags are padded
        // to five characters to keep the columns of a log aligned.
        constexpr const char* LEVEL_TAGS[] = {"OFF  ", "FATAL", "ERROR", "WARN ", "INFO ", "DEBUG", "TRACE"};

        /// The level names in level order.
        constexpr const char* LEVEL_NAMES[] = {"Off", "Fatal", "Error", "Warning", "Info", "Debug", "Trace"};

        // Returns its argument so that the check can run inside the constructor's initializer
        // list, before the base class receives the level.
        LogLevel CheckedLevel(LogLevel in_logLevel)
        {
            KELVO_ASSERT_MSG((in_logLevel >= LOG_MIN) && (in_logLevel <= LOG_MAX), "Invalid Log Level: %s",
                             "(in_logLevel >= LOG_MIN) && (in_logLevel <= LOG_MAX)");
            return in_logLevel;
        }
    }

    DSILogger::DSILogger()
        : DSIRecordLogger(ConvertStringToLogLevel(Support::KelvoSettingReader::GetLogLevel())),
          m_namespace(Support::KelvoSettingReader::GetLogNamespace()),
          m_locale(nullptr)
    {
        // Must run before the constructor ends: m_locale starts as null and GetLocale dereferences
        // it without a test.
        SetLocale(Support::KelvoSettingReader::GetDriverLocale());
    }

    DSILogger::DSILogger(LogLevel in_logLevel, const kelvo_string& in_namespace)
        : DSIRecordLogger(CheckedLevel(in_logLevel)), m_namespace(in_namespace), m_locale(nullptr)
    {
        SetLocale(Support::KelvoSettingReader::GetDriverLocale());
    }

    DSILogger::~DSILogger() = default;

    const kelvo_string& DSILogger::GetLocale()
    {
        // The acquire pairs with the release in SetLocale, so a thread that sees the new pointer
        // also sees the finished string behind it.
        return *m_locale.load(std::memory_order_acquire);
    }

    void DSILogger::Log(LogLevel in_logLevel, const char* in_namespace, const char* in_className,
                        const char* in_functionName, const char* in_messageFormat, ...)
    {
        KELVO_DSI_LOG_ACCEPTED_LINE(in_logLevel, WriteMessage, in_logLevel);
    }


    void DSILogger::SetLocale(const kelvo_string& in_locale)
    {
        std::lock_guard<std::mutex> lock(m_localeLock);
        // For a locale set before, insert returns the existing element, so switching back and
        // forth between two locales keeps just two strings. Elements must not be erased, as
        // callers may still hold references to them.
        const kelvo_string& stored = *m_locales.insert(in_locale).first;
        m_locale.store(&stored, std::memory_order_release);
    }

    LogLevel DSILogger::ConvertStringToLogLevel(const kelvo_string& in_text)
    {
        kelvo_string rest = in_text;
        // Longer than four, so a bare "LOG_" is not cut down to an empty text.
        if ((rest.size() > 4) && Support::StartsWithNoCase(rest, "LOG_"))
        {
            rest.erase(0, 4);
        }

        // Names and single digits are both matched here: "log_debug" becomes "debug" and gives
        // level 5, and "LOG_3" gives Warning. The one-character digit works because the levels run
        // from 0 to 6.
        for (std::int32_t level = LOG_MIN; level <= LOG_MAX; ++level)
        {
            const char digit[2] = {static_cast<char>('0' + level), '\0'};
            if (Support::EqualsNoCase(rest, LEVEL_NAMES[level]) || (rest == digit))
            {
                return static_cast<LogLevel>(level);
            }
        }
        if (rest.empty())
        {
            return Support::LOG_OFF;
        }

        try
        {
            // The whole text: a prefix in front of a number that is not a level makes it fail.
            const std::int32_t value = Support::NumberConverter::ConvertStringToInt32(in_text, true);
            if (value < LOG_MIN)
            {
                return Support::LOG_OFF;
            }
            // Clamps instead of rejecting: "9" gives TRACE, and "-2" has already given OFF above.
            // "LOG_9" does not get this far, because the conversion is given the text with its
            // prefix.
            return (value > LOG_MAX) ? Support::LOG_TRACE : static_cast<LogLevel>(value);
        }
        catch (...)
        {
            // Not a level: logging stays off.
            KELVO_ERROR_TRACE();
            return Support::LOG_OFF;
        }
    }

    LogLevel DSILogger::ConvertStringToLogLevel(const kelvo_wstring& in_text)
    {
        kelvo_string text;
        try
        {
            text = in_text.GetAsAnsiString();
        }
        catch (...)
        {
            // Not a level: logging stays off.
            KELVO_ERROR_TRACE();
            return Support::LOG_OFF;
        }
        return ConvertStringToLogLevel(text);
    }

    const char* DSILogger::GetLogLevelTag(std::int32_t in_logLevel)
    {
        // Guards the table access below, as the parameter is a plain integer and may hold any
        // value.
        if ((in_logLevel < LOG_MIN) || (in_logLevel > LOG_MAX))
        {
            return "UNKWN";
        }
        return LEVEL_TAGS[in_logLevel];
    }

    kelvo_string DSILogger::FormatLineHeading(
        const kelvo_string& in_stamp,
        LogLevel in_logLevel,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName)
    {
        kelvo_string heading = in_stamp;
        heading += ' ';
        heading += GetLogLevelTag(in_logLevel);
        heading += ' ';
        const char* const threadId = GetThreadID();
        // A missing thread id prints as "0", so the line keeps its number of columns.
        heading += (nullptr != threadId) ? threadId : "0";
        heading += ' ';
        heading += (nullptr != in_namespace) ? in_namespace : "";
        heading += "::";
        // The separators are written even for a null name: namespace "Kelvo", no class and
        // function "Parse" give "Kelvo::::Parse: ".
        heading += (nullptr != in_className) ? in_className : "";
        heading += "::";
        heading += (nullptr != in_functionName) ? in_functionName : "";
        heading += ": ";
        // The heading is text, not format: a '%' in a name prints as itself.
        Support::ReplaceAll(heading, '%', "%%");
        return heading;
    }

    kelvo_string DSILogger::FormatMessage(const char* in_messageFormat, va_list in_args)
    {
        va_list copy;
        va_copy(copy, in_args);
        const Support::VaListEnd end(copy);
        return Support::VFormatString(in_messageFormat, copy);
    }

    bool DSILogger::IsAccepted(LogLevel in_logLevel, const char* in_namespace) const
    {
        // Less-or-equal also turns away negative values. With the logger at Warning (3), an Error
        // record (2) goes on to the namespace test and an Info record (4) is refused.
        if ((in_logLevel <= Support::LOG_OFF) ||
            (static_cast<std::int32_t>(in_logLevel) > GetLogLevelValue()))
        {
            return false;
        }
        return NamespaceBeginsWith(in_namespace, m_namespace);
    }

    kelvo_string DSILogger::ExceptionRecordText(const Support::ErrorException& in_exception)
    {
        // A copy of the locale: another thread may replace it meanwhile.
        const kelvo_string locale = GetLocale();
        kelvo_string narrowText = ExceptionLogText(in_exception, locale).GetAsAnsiString();
        // The position an internal error's text leaves out is the log's to keep.
        const kelvo_string position = in_exception.GetRaisePosition();
        // Without a position the text stays as it is, with no empty parentheses at its end.
        if (!position.empty())
        {
            narrowText += " (raised at " + position + ")";
        }
        return narrowText;
    }
}
