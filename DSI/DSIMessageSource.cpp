/*
 * Turns message keys into diagnostic texts by asking one message manager for the text and native
 * error code, then filling in the numbered parameters. The LoadMessage overloads taking parameters
 * run the manager's text through GetParameterizedMessage, while the others hand back the text with
 * its markers in place. A failed lookup is logged and rethrown, but a failed substitution is
 * logged and yields the unformatted text. The object listens for the message path setting from
 * construction until StopListening, and a change resets the manager that the lookups share.
 */
#include "DSI/DSIMessageSource.h"

#include "Support/Assertions.h"
#include "Support/ErrorException.h"
#include "Support/KelvoLogging.h"
#include "Support/KelvoStringUtils.h"
#include "Support/PlatformAbstraction/KelvoSettingReader.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    namespace
    {
        constexpr const char* MESSAGE_SOURCE_LOG_NAMESPACE = "Kelvo::DSI";
        constexpr const char* MESSAGE_SOURCE_LOG_CLASS = "DSIMessageSource";

        // Looked up on each use because the helpers here and the static GetParameterizedMessage
        // have no object that could hold a logger.
        Support::ILogger* GlobalLogger()
        {
            return &Support::ILogger::GetGlobalLogger();
        }

        /// "'a', 'b'" (empty for no parameters), in the application encoding.
        kelvo_string FormatParameterList(const std::vector<kelvo_wstring>& in_parameters)
        {
            kelvo_string text;
            for (std::size_t i = 0; i < in_parameters.size(); ++i)
            {
                // The separator goes before every element but the first, so the list has no
                // leading or trailing comma. The quotes keep an empty parameter visible as ''.
                if (0 != i)
                {
                    text += ", ";
                }
                text += "'" + in_parameters[i].GetAsAnsiString() + "'";
            }
            return text;
        }

        /// The name of a message in log lines: its text up to and including the first ')',
        /// which covers the vendor and component tags and the native error code.
        kelvo_string MessageName(const kelvo_wstring& in_message)
        {
            // Find gives a position and Substr takes a length, hence end + 1 below. For
            // "[Kelvo][DSI] (20) Text" the ')' is at 16, so the first 17 characters, "[Kelvo][DSI]
            // (20)", become the name.
            const std::int32_t end = in_message.Find(kelvo_wstring(u")"));
            if (end < 0)
            {
                return "<Unknown>";
            }
            return in_message.Substr(0, end + 1).GetAsAnsiString();
        }

        /// The parameter index of the text between two '%': its number less 1, or -1 when it
        /// is not a number (logged).
        std::int64_t GetParameterIndex(const kelvo_wstring& in_number)
        {
            try
            {
                // Widened to 64 bits before the subtraction, because taking 1 from the smallest
                // 32-bit number would overflow. "1" gives index 0. "0" gives -1, the same value as
                // text that is not a number, so the caller treats both alike.
                return static_cast<std::int64_t>(Support::NumberConverter::ConvertWStringToInt32(in_number, true)) - 1;
            }
            catch (...)
            {
                // Not a number: -1 (no parameter), logged, as documented above.
                KELVO_LOG_CURRENT_EXCEPTION(GlobalLogger(), MESSAGE_SOURCE_LOG_NAMESPACE, MESSAGE_SOURCE_LOG_CLASS);
                return -1;
            }
        }
    }

// A log line whose own failure must not disturb the caller: it goes to the trace instead.
#define KELVO_MESSAGE_SOURCE_LOG(in_macro, ...)                                                   \
    do                                                                                            \
    {                                                                                             \
        try                                                                                       \
        {                                                                                         \
            in_macro(GlobalLogger(), MESSAGE_SOURCE_LOG_NAMESPACE, MESSAGE_SOURCE_LOG_CLASS, __VA_ARGS__);                      \
        }                                                                                         \
        catch (...)                                                                               \
        {                                                                                         \
            /* A failing log must not replace what the caller is doing; the trace keeps it. */     \
            KELVO_TRACE(1, "Exception thrown during %s", "EXCEPTION_LOG_SWALLOW_EXCEPTIONS.");    \
        }                                                                                         \
    } while (0)

    DSIMessageSource::DSIMessageSource(bool in_prefixWithVendor) : m_messageManager(in_prefixWithVendor)
    {
        // The manager gets its vendor name before the registration below, since a setting change
        // may call OnSettingChanged as soon as this object is a listener.
        m_messageManager.SetVendorName(kelvo_wstring(u"Kelvo"));
        Support::KelvoSettingReader::RegisterListener(this, SETTING_ERRORMESSAGESPATH);
    }

    DSIMessageSource::~DSIMessageSource()
    {
        // Runs before the members are destroyed, so the settings reader drops its pointer to this
        // object while m_messageManager still exists.
        StopListening();
    }

    void DSIMessageSource::StopListening()
    {
        // The IfRegistered form lets a shutdown call StopListening first and the destructor repeat
        // it later without an error. Key and listener must match those given at registration in
        // the constructor.
        Support::KelvoSettingReader::UnregisterListenerIfRegistered(this, SETTING_ERRORMESSAGESPATH);
    }

    std::int32_t DSIMessageSource::GetNativeErrorCode(const kelvo_wstring& in_messageKey, std::int32_t in_componentId)
    {
        kelvo_wstring message;
        std::int32_t nativeErrorCode = 0;
        // Takes the overload without parameters, so no substitution runs and no warnings about
        // unused parameters appear. The loaded text is dropped and just the code is kept. A lookup
        // that throws is logged there and reaches the caller of this method.
        LoadMessage("en-US", in_messageKey, in_componentId, message, nativeErrorCode);
        return nativeErrorCode;
    }

    void DSIMessageSource::LoadMessage(
        const kelvo_string& in_locale,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_componentId,
        const std::vector<kelvo_wstring>& in_parameters,
        kelvo_wstring& out_message,
        std::int32_t& out_nativeErrorCode)
    {
        try
        {
            // The parameters go along so that the manager can name them in its fallback text. For
            // a message it does find, the markers are replaced further down.
            m_messageManager.GetErrorMessage(in_locale, in_messageKey, in_componentId, out_message,
                                             out_nativeErrorCode, &in_parameters);
        }
        catch (...)
        {
            // The exception itself is logged first, then a second line adds key, parameters,
            // locale and component, which the exception may not mention. The arguments of that
            // second line are evaluated inside the macro's try block, so a failing text conversion
            // also ends in the trace.
            KELVO_LOG_CURRENT_EXCEPTION(GlobalLogger(), MESSAGE_SOURCE_LOG_NAMESPACE, MESSAGE_SOURCE_LOG_CLASS);
            KELVO_MESSAGE_SOURCE_LOG(KELVO_LOG_ERROR,
                                     "Error occurred while attempting to load message with key '%s' and arguments "
                                     "[%s] for locale '%s' in component %d.",
                                     in_messageKey.GetAsAnsiString().c_str(),
                                     FormatParameterList(in_parameters).c_str(), in_locale.c_str(), in_componentId);
            // An exception caught and finished inside the logging macro leaves the outer one
            // current again, so what is passed on is the load failure and not a logging failure.
            KELVO_RETHROW();
        }
        // -1: the manager's fallback text, which names the parameters itself.
        if (-1 != out_nativeErrorCode)
        {
            // Substituting into the fallback text could take a '%' inside a parameter's value for
            // a marker, and could report parameters as unused although the text names them. That
            // is why code -1 skips this step.
            out_message = GetParameterizedMessage(out_message, in_parameters);
        }
    }

    void DSIMessageSource::LoadMessage(
        const kelvo_string& in_locale,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_componentId,
        const std::vector<kelvo_wstring>& in_parameters,
        kelvo_wstring& out_message)
    {
        // The full overload needs the code to recognise the fallback text, so a local receives it
        // and is then discarded.
        std::int32_t nativeErrorCode = 0;
        LoadMessage(in_locale, in_messageKey, in_componentId, in_parameters, out_message, nativeErrorCode);
    }

    void DSIMessageSource::LoadMessage(
        const kelvo_string& in_locale,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_componentId,
        kelvo_wstring& out_message,
        std::int32_t& out_nativeErrorCode)
    {
        try
        {
            // No parameter list is passed and no substitution follows, so a text such as "Table
            // %1%" comes back with its marker. The caller can fill it in later through
            // GetParameterizedMessage.
            m_messageManager.GetErrorMessage(in_locale, in_messageKey, in_componentId, out_message,
                                             out_nativeErrorCode);
        }
        catch (...)
        {
            KELVO_LOG_CURRENT_EXCEPTION(GlobalLogger(), MESSAGE_SOURCE_LOG_NAMESPACE, MESSAGE_SOURCE_LOG_CLASS);
            KELVO_MESSAGE_SOURCE_LOG(
                KELVO_LOG_ERROR,
                "Error occurred while attempting to load message with key '%s' for locale '%s' in component %d.",
                in_messageKey.GetAsAnsiString().c_str(), in_locale.c_str(), in_componentId);
            KELVO_RETHROW();
        }
    }

    void DSIMessageSource::LoadMessage(
        const kelvo_string& in_locale,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_componentId,
        kelvo_wstring& out_message)
    {
        std::int32_t nativeErrorCode = 0;
        LoadMessage(in_locale, in_messageKey, in_componentId, out_message, nativeErrorCode);
    }

    void DSIMessageSource::RegisterMessages(const kelvo_string& in_fileName, std::int32_t in_componentId)
    {
        // The file name arrives as UTF-8 and is converted to the wide string type the manager
        // takes. The braces make a list holding the single component.
        m_messageManager.RegisterMessages(kelvo_wstring::CreateFromUTF8(in_fileName), {in_componentId});
    }

    void DSIMessageSource::SetVendorName(const kelvo_wstring& in_vendorName)
    {
        // Replaces the name "Kelvo" that the constructor set.
        m_messageManager.SetVendorName(in_vendorName);
    }

    // Works in one pass from left to right over in_message and builds a separate result. Inserted
    // values are not scanned again: a parameter whose value is "%2%" appears literally. With "T"
    // and "S", "Table %1% in %2%" becomes "Table T in S".
    kelvo_wstring DSIMessageSource::GetParameterizedMessage(const kelvo_wstring& in_message,
                                                            const std::vector<kelvo_wstring>& in_parameters)
    {
        kelvo_string messageName = "<Unknown>";
        try
        {
            // Computed inside the try block because the search and the conversion may throw, and
            // this method promises its callers a text in that case too.
            messageName = MessageName(in_message);

            const kelvo_wstring delimiter(u"%");
            // Signed, so that the comparison with index below also works for negative indices.
            // Against an unsigned size, -1 would turn into a huge number.
            const std::int64_t parameterCount = static_cast<std::int64_t>(in_parameters.size());
            // One flag per parameter, set when its marker is replaced. It serves both the warning
            // about repeated use and the one about unused parameters after the loop.
            std::vector<bool> used(in_parameters.size(), false);
            kelvo_wstring result = kelvo_wstring::GetEmptyString();
            std::int32_t position = 0;

            // Ends because every pass either leaves the loop or moves position forward: close lies
            // behind open, and open is not before position.
            for (;;)
            {
                const std::int32_t open = in_message.Find(delimiter, position);
                const std::int32_t close = (open < 0) ? -1 : in_message.Find(delimiter, open + 1);
                if (close < 0)
                {
                    // Without a complete pair of '%' the rest is copied unchanged, including a
                    // single '%', so "100%" stays "100%".
                    result += in_message.Substr(position);
                    break;
                }

                const std::int64_t index = GetParameterIndex(in_message.Substr(open + 1, close - open - 1));
                if ((index >= 0) && (index < parameterCount))
                {
                    // Copies the text between the previous marker and this one, leaving out the
                    // opening '%'.
                    result += in_message.Substr(position, open - position);
                    // A NULL parameter adds nothing.
                    result += in_parameters[static_cast<std::size_t>(index)];
                    // Checked after the value was appended, so a repeated marker is still replaced
                    // and merely causes a warning.
                    if (used[static_cast<std::size_t>(index)])
                    {
                        KELVO_MESSAGE_SOURCE_LOG(
                            KELVO_LOG_WARNING,
                            "The parameter with index = %u has been used multiple times in error message %s.",
                            static_cast<unsigned>(index), messageName.c_str());
                    }
                    used[static_cast<std::size_t>(index)] = true;
                    position = close + 1;
                }
                else if (-1 == index)
                {
                    // Not a parameter marker: keep the text, and let the closing '%' open the
                    // next marker.
                    result += in_message.Substr(position, close - position);
                    // In "50% of %1%" the first pair encloses " of ", which is no number. "50% of
                    // " is copied and position stays on the second '%', which then opens "%1%".
                    // Moving past it would lose that marker.
                    position = close;
                }
                else
                {
                    // The marker is copied with both '%' signs, and the search goes on behind it.
                    // With two parameters, "%3%" has index 2, which is not below 2, so it stays in
                    // the text.
                    result += in_message.Substr(position, close + 1 - position);
                    position = close + 1;
                    KELVO_MESSAGE_SOURCE_LOG(KELVO_LOG_WARNING,
                                             "The parameter with index = %u is out of range in error message %s.",
                                             static_cast<unsigned>(index), messageName.c_str());
                }
            }

            // Possible just after the whole text was scanned. The logged index counts from 0, so
            // index 0 stands for the marker %1%.
            for (std::size_t i = 0; i < used.size(); ++i)
            {
                if (!used[i])
                {
                    KELVO_MESSAGE_SOURCE_LOG(KELVO_LOG_WARNING,
                                             "The parameter with index = %zx has not been used in error message %s.",
                                             i, messageName.c_str());
                }
            }
            return result;
        }
        catch (...)
        {
            // The message is returned unformatted rather than lost; the failure is logged.
            KELVO_LOG_CURRENT_EXCEPTION(GlobalLogger(), MESSAGE_SOURCE_LOG_NAMESPACE, MESSAGE_SOURCE_LOG_CLASS);
            try
            {
                KELVO_MESSAGE_SOURCE_LOG(KELVO_LOG_ERROR,
                                         "Exception occurred while generating the parameterized error message for "
                                         "error message \"%s\" with arguments [%s].",
                                         in_message.GetAsAnsiString().c_str(),
                                         FormatParameterList(in_parameters).c_str());
            }
            catch (...)
            {
                // A failing log must not replace what the caller is doing; the trace keeps it.
                KELVO_TRACE(1, "Exception thrown during %s", "GetParameterizedMessage");
            }
            // A partly built result is dropped, so the caller gets either the complete
            // substitution or the original text, not a mixture.
            return in_message;
        }
    }

    void DSIMessageSource::OnSettingChanged(const kelvo_string& in_key, const kelvo_string& in_oldValue,
                                            const kelvo_string& in_newValue)
    {
        // Compared without regard to case, so the reader may report the key in another spelling
        // than the constant used at registration.
        KELVO_ASSERT_MSG(Support::EqualsNoCase(in_key, SETTING_ERRORMESSAGESPATH), "%s",
                         "SETTING_ERRORMESSAGESPATH == in_setting");
        KELVO_ASSERT_MSG(in_oldValue != in_newValue, "%s", "in_oldValue != in_newValue");
        // Just resets the manager and loads nothing here, because this call runs under the
        // settings reader's lock. The cost of reading the files falls on the next lookup.
        m_messageManager.Reset();
    }

#undef KELVO_MESSAGE_SOURCE_LOG
}
