/*
 * Carries a diagnostic with its state, row and column, and turns whatever exception is being
 * handled into a diagnostic, a text or a log entry. Texts are produced on demand and kept in cache
 * records that are replaced, not modified, so const accessors such as what() can hand out pointers
 * into them. The free functions find the current exception by rethrowing it and sorting it by
 * type, which is why they have to be called while an exception is being handled. Logging builds on
 * the conversion to ErrorException, and the message functions share one routine.
 */
#include "Support/ErrorException.h"

#include <string>
#include <string_view>
#include <utility>

#include "Support/Assertions.h"
#include "Support/ILogger.h"
#include "Support/IMessageSource.h"
#include "Support/LocalizableDiagnosticBuilder.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        /// What an application reads for a failed internal check.
        constexpr const char16_t* FAILED_CHECK_TEXT = u"Internal error of the driver";

        constexpr const char* NULL_SOURCE_TEXT = "Cannot create a message with a NULL message source.";
        // what() returns this as a bare pointer: a literal outlives the call and needs no
        // allocation, which may be the very thing that failed.
        constexpr const char* WHAT_FAILED_TEXT = "Failed to generate message for std::exception::what().";
        constexpr const char* UNKNOWN_EXCEPTION_TEXT = "Unknown exception type.";

        using MessageCache = ErrorException::MessageCache;

        // A new record holding the results of the old one; the old one is kept alive by it,
        // so texts handed out earlier (what(), references) stay valid while the exception
        // lives.
        std::shared_ptr<MessageCache> ExtendCache(const std::shared_ptr<const MessageCache>& in_old)
        {
            // Copying first carries over the results already computed, so adding the parameters
            // does not lose a cached text. The copied m_previous is then overwritten to point at
            // the direct predecessor, which forms a chain back to the empty record.
            auto record = std::make_shared<MessageCache>(*in_old);
            record->m_previous = in_old;
            return record;
        }

        // -1 marks a row or column that was not set, the same mark the setters test for. Other
        // numbers are printed as they are, so 0 gives "0" and not "UNKNOWN".
        kelvo_wstring DecimalOrUnknown(std::int32_t in_number)
        {
            return (-1 == in_number) ? kelvo_wstring(u"UNKNOWN") : NumberConverter::ConvertInt32ToWString(in_number);
        }

        // Narrow text of a foreign exception: the application encoding as the thrower meant,
        // falling back to UTF-8 (with substitution) so that reading a message never fails.
        kelvo_wstring FromForeignNarrow(const char* in_text, std::size_t in_length)
        {
            try
            {
                return kelvo_wstring(kelvo_string(in_text, in_length));
            }
            catch (...)
            {
                // Not text of the application's code page: read as UTF-8 instead.
                return kelvo_wstring::CreateFromUTF8(kelvo_string(in_text, in_length));
            }
        }

        kelvo_wstring FromForeignNarrow(const char* in_text)
        {
            // The null test has to come first, because length() reads through the pointer.
            return (nullptr == in_text) ? kelvo_wstring() : FromForeignNarrow(in_text, std::char_traits<char>::length(in_text));
        }
    }

    // Construction ---------------------------------------------------------------------

    ErrorException::ErrorException(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        m_diagState(in_diagState),
        m_message(in_componentId, in_messageKey),
        m_rowNumber(in_rowNumber),
        m_columnNumber(in_columnNumber),
        m_messageCache(GetEmptyCache())
    {
    }

    ErrorException::ErrorException(
        DiagState in_diagState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        m_diagState(in_diagState),
        m_message(in_componentId, in_messageKey, in_messageParams),
        m_rowNumber(in_rowNumber),
        m_columnNumber(in_columnNumber),
        m_messageCache(GetEmptyCache())
    {
    }

    // Takes a diagnostic that is already built; the custom state keeps its default, so the
    // diagnostic state alone classifies the error.
    ErrorException::ErrorException(
        DiagState in_diagState,
        const LocalizableDiagnostic& in_message,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        m_diagState(in_diagState),
        m_message(in_message),
        m_rowNumber(in_rowNumber),
        m_columnNumber(in_columnNumber),
        m_messageCache(GetEmptyCache())
    {
    }

    // Keeps both classifications side by side: the general diagnostic state and a specific
    // SQLSTATE given by the caller.
    ErrorException::ErrorException(
        DiagState in_diagState,
        SQLState in_customState,
        const LocalizableDiagnostic& in_message,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        m_diagState(in_diagState),
        m_customState(in_customState),
        m_message(in_message),
        m_rowNumber(in_rowNumber),
        m_columnNumber(in_columnNumber),
        m_messageCache(GetEmptyCache())
    {
    }

    // The caller names just an SQLSTATE, so the diagnostic state is filled with DIAG_GENERAL_ERROR
    // and the custom state carries the detail.
    ErrorException::ErrorException(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        m_diagState(DIAG_GENERAL_ERROR),
        m_customState(in_customState),
        m_message(in_componentId, in_messageKey),
        m_rowNumber(in_rowNumber),
        m_columnNumber(in_columnNumber),
        m_messageCache(GetEmptyCache())
    {
    }

    ErrorException::ErrorException(
        SQLState in_customState,
        std::int32_t in_componentId,
        const kelvo_wstring& in_messageKey,
        const std::vector<LocalizableString>& in_messageParams,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        m_diagState(DIAG_GENERAL_ERROR),
        m_customState(in_customState),
        m_message(in_componentId, in_messageKey, in_messageParams),
        m_rowNumber(in_rowNumber),
        m_columnNumber(in_columnNumber),
        m_messageCache(GetEmptyCache())
    {
    }

    // The unnamed tag parameter holds no data; it selects this overload, in which the integer is a
    // native error code and not a component id, and the string is finished text and not a message
    // key. Note that the diagnostic takes the text first and the code second.
    ErrorException::ErrorException(
        SQLState in_customState,
        PreformattedMessageTag,
        std::int32_t in_nativeErrorCode,
        const kelvo_wstring& in_message,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        m_diagState(DIAG_GENERAL_ERROR),
        m_customState(in_customState),
        m_message(in_message, in_nativeErrorCode),
        m_rowNumber(in_rowNumber),
        m_columnNumber(in_columnNumber),
        m_messageCache(GetEmptyCache())
    {
    }

    // Finished text as in the overload above, but classified by the diagnostic state, with the
    // custom state left at its default.
    ErrorException::ErrorException(
        DiagState in_diagState,
        PreformattedMessageTag,
        std::int32_t in_nativeErrorCode,
        const kelvo_wstring& in_message,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber) :
        m_diagState(in_diagState),
        m_message(in_message, in_nativeErrorCode),
        m_rowNumber(in_rowNumber),
        m_columnNumber(in_columnNumber),
        m_messageCache(GetEmptyCache())
    {
    }

    ErrorException::~ErrorException() = default;

    // New exceptions share this one empty record, so after the first call construction allocates
    // no cache of its own. Sharing works because the record is const: the first result goes into a
    // new record made by ExtendCache.
    const std::shared_ptr<const ErrorException::MessageCache>& ErrorException::GetEmptyCache()
    {
        // Never destroyed, so exceptions that outlive static destruction stay usable.
        static const auto* s_empty = new std::shared_ptr<const MessageCache>(std::make_shared<const MessageCache>());
        return *s_empty;
    }

    // Accessors ------------------------------------------------------------------------

    std::int32_t ErrorException::GetComponentId() const
    {
        return m_message.GetComponentId();
    }

    // Without in_force the first number set is kept, so code further up the stack can supply a row
    // without replacing a more precise one. With row 5 set, a call with 7 leaves 5 unless in_force
    // is true. SetColumnNumber follows the same rule.
    void ErrorException::SetRowNumber(std::int32_t in_rowNumber, bool in_force)
    {
        if ((-1 == m_rowNumber) || in_force)
        {
            m_rowNumber = in_rowNumber;
        }
    }

    void ErrorException::SetColumnNumber(std::int32_t in_columnNumber, bool in_force)
    {
        if ((-1 == m_columnNumber) || in_force)
        {
            m_columnNumber = in_columnNumber;
        }
    }

    // What comes back depends on what happened before: the formatted text once GetLocalizedMessage
    // has cached one, until then the key, which for a preformatted message is the text itself. The
    // reference points into this exception or its cache, so it must not be used after the
    // exception is gone; CopyMessageKeyOrText gives an independent string.
    const kelvo_wstring& ErrorException::GetMessageKeyOrText() const
    {
        if (!m_messageCache->m_formattedMessage.IsNull())
        {
            return m_messageCache->m_formattedMessage;
        }
        return m_message.GetMessageKey();
    }

    void ErrorException::CopyMessageKeyOrText(kelvo_wstring& out_text) const
    {
        out_text = GetMessageKeyOrText();
    }

    bool ErrorException::HasMessageParams() const
    {
        return !m_message.GetParameters().empty();
    }

    kelvo_string ErrorException::GetRaisePosition() const
    {
        // An application is not shown the driver's source files: these messages name the
        // operation at most, and the log keeps where it was refused.
        static constexpr std::u16string_view POSITION_KEYS[] = {u"InvalidOperation", u"InvalidArgumentParam", u"InvalidArgument",
                                                                u"LogicError",       u"InvalidParseTree",     u"InvalidAET"};
        const std::vector<LocalizableString>& parameters = m_message.GetParameters();
        // Fewer than two parameters cannot hold a file and a line, and the indexing at the end
        // relies on this test. A NULL key is refused before a view is built over its buffer.
        if ((parameters.size() < 2) || m_message.GetMessageKey().IsNull())
        {
            return kelvo_string();
        }
        const std::u16string_view key(m_message.GetMessageKey().GetConstBuffer(),
                                      static_cast<std::size_t>(m_message.GetMessageKey().GetLength()));
        bool isPositionKey = false;
        for (const std::u16string_view candidate : POSITION_KEYS)
        {
            isPositionKey = isPositionKey || (candidate == key);
        }
        if (!isPositionKey)
        {
            return kelvo_string();
        }
        // The last parameter must consist of decimal digits. That keeps a message that has a
        // listed key but other parameters from being reported as a position: "12a", "-1" and an
        // empty text are all refused.
        const kelvo_string line = parameters.back().ToString().GetAsUTF8();
        if (line.empty() || (kelvo_string::npos != line.find_first_not_of("0123456789")))
        {
            return kelvo_string();
        }
        return parameters[parameters.size() - 2].ToString().GetAsUTF8() + ", line " + line;
    }

    // Converts the parameters on the first call and returns the stored vector afterwards. An empty
    // stored vector means "not converted yet", so the parameters of the message are checked too: a
    // message without any returns the empty vector without making a record. The texts come from
    // ToString(), without a message source or locale.
    const std::vector<kelvo_wstring>& ErrorException::GetMessageParameters() const
    {
        const std::vector<LocalizableString>& parameters = m_message.GetParameters();
        if (m_messageCache->m_parameters.empty() && !parameters.empty())
        {
            std::shared_ptr<MessageCache> record = ExtendCache(m_messageCache);
            record->m_parameters.reserve(parameters.size());
            for (const LocalizableString& parameter : parameters)
            {
                record->m_parameters.push_back(parameter.ToString());
            }
            // Swapped in after the vector is complete; if a conversion throws, the old record
            // stays in place and the next call starts over.
            m_messageCache = std::move(record);
        }
        return m_messageCache->m_parameters;
    }

    // The answer can change during the exception's life: it turns true for a keyed message once
    // GetLocalizedMessage has cached a text.
    bool ErrorException::HasPreformattedMessage() const
    {
        return !m_messageCache->m_formattedMessage.IsNull() || m_message.IsPreformatted();
    }

    // A preformatted message brings its own code. For a keyed one the code is learned while
    // formatting, so it has to be asked for after GetLocalizedMessage; before that, the value is
    // the default of the empty record.
    std::int32_t ErrorException::GetNativeErrorCode() const
    {
        if (m_message.IsPreformatted() && (nullptr != m_message.GetImpl()))
        {
            return m_message.GetNativeErrorCode();
        }
        return m_messageCache->m_nativeErrorCode;
    }

    // Texts ----------------------------------------------------------------------------

    kelvo_wstring ErrorException::GetLocalizedMessage(IMessageSource* in_messageSource, const kelvo_string& in_locale) const
    {
        // Finished text has no key to look up, so the source and the locale play no part, and a
        // NULL source does no harm here.
        if (m_message.IsPreformatted())
        {
            return m_message.GetMessageKey();
        }
        // The first formatting decides: later calls get its text, whatever source or locale they
        // pass.
        if (!m_messageCache->m_formattedMessage.IsNull())
        {
            return m_messageCache->m_formattedMessage;
        }

        kelvo_wstring text;
        std::int32_t nativeErrorCode = -1;
        // A missing source yields a fixed text with native code -1 and no exception, since this
        // may run while another error is being reported.
        if (nullptr == in_messageSource)
        {
            text = kelvo_wstring::CreateFromUTF8(NULL_SOURCE_TEXT);
        }
        else
        {
            m_message.Format(text, in_messageSource, in_locale, nativeErrorCode);
        }

        // The record is filled completely before it replaces the old one, so a throwing conversion
        // leaves the cache as it was. Code, UTF-8 text and message change together, which makes
        // what() agree with the localized message from here on. A pointer that what() returned
        // earlier still refers to the previous record.
        std::shared_ptr<MessageCache> record = ExtendCache(m_messageCache);
        record->m_nativeErrorCode = nativeErrorCode;
        record->m_whatText = text.GetAsUTF8();
        record->m_formattedMessage = text;
        m_messageCache = std::move(record);
        return text;
    }

    // Gives a text without a message source: the cached message if there is one, then a
    // preformatted text, and otherwise a dump of the fields for logs and what(). The dump is built
    // anew on each call and is not stored as the formatted message, so a later GetLocalizedMessage
    // can still format properly.
    kelvo_wstring ErrorException::GetMessageText() const
    {
        if (!m_messageCache->m_formattedMessage.IsNull())
        {
            return m_messageCache->m_formattedMessage;
        }
        if (m_message.IsPreformatted())
        {
            return m_message.GetMessageKey();
        }

        // With component 3, row 7 and no column, the result reads: Unformatted ErrorException:
        // {Message="..." ComponentID=3 RowNumber=7 ColumnNumber=UNKNOWN DiagState=...}, the state
        // being shown as its number.
        kelvo_wstring text(u"Unformatted ErrorException: {Message=");
        text += QuoteAndEscape(m_message.ToString());
        text += u" ComponentID=";
        text += NumberConverter::ConvertInt32ToWString(m_message.GetComponentId());
        text += u" RowNumber=";
        text += DecimalOrUnknown(m_rowNumber);
        text += u" ColumnNumber=";
        text += DecimalOrUnknown(m_columnNumber);
        // The field is left out when no custom state was given, so its absence in a log tells that
        // the diagnostic state alone applies.
        if (m_customState.IsSet())
        {
            text += u" CustomState=";
            text += QuoteAndEscape(kelvo_wstring::CreateFromUTF8(m_customState.GetCString()));
        }
        text += u" DiagState=";
        text += NumberConverter::ConvertInt32ToWString(m_diagState);
        text += u"}";
        return text;
    }

    const char* ErrorException::what() const noexcept
    {
        try
        {
            // This text may come from an earlier what() or from GetLocalizedMessage, which stores
            // its UTF-8 form in the same field.
            if (!m_messageCache->m_whatText.empty())
            {
                return m_messageCache->m_whatText.c_str();
            }
            kelvo_string text = GetMessageText().GetAsAnsiString(ENC_UTF8);
            if (text.empty())
            {
                // Nothing to cache: asked again next time.
                return "";
            }
            std::shared_ptr<MessageCache> record = ExtendCache(m_messageCache);
            // The text is moved into the record before the pointer is taken: the returned c_str()
            // must refer to the stored string and not to the local one, which ends with this
            // block.
            record->m_whatText = std::move(text);
            m_messageCache = std::move(record);
            return m_messageCache->m_whatText.c_str();
        }
        catch (...)
        {
            // what() may not throw: a fixed text stands in.
            return WHAT_FAILED_TEXT;
        }
    }

    // The exception being handled ------------------------------------------------------

    ErrorException ErrorException::GetCurrentExceptionAsErrorException(std::int32_t in_nativeErrorCode)
    {
        // A bare throw raises the exception being handled again, so that the clauses below can
        // tell its type. With no exception being handled it ends the process through
        // std::terminate, hence the need to call this from a catch block or from something called
        // there.
        try
        {
            throw;
        }
        catch (const ErrorException& exception)
        {
            // Returned by value as a plain ErrorException: state, row and column are kept, and
            // in_nativeErrorCode is not used.
            return exception;
        }
        catch (...)
        {
            // Inside this clause the foreign exception is still the current one, so the helper can
            // rethrow it once more. Row and column are -1, as a foreign exception does not tell
            // them.
            return ErrorException(DIAG_GENERAL_ERROR, GetCurrentExceptionDiagnostic(in_nativeErrorCode), -1, -1);
        }
    }

    // Maps each known type to a diagnostic. Clauses are tried from top to bottom, so a type
    // derived from std::exception needs its clause ahead of the std::exception one, or it would
    // not be reached. in_nativeErrorCode goes into the diagnostics built from plain text; those
    // taken from an ErrorException or a LocalizableDiagnostic keep their own code.
    LocalizableDiagnostic GetCurrentExceptionDiagnostic(std::int32_t in_nativeErrorCode)
    {
        try
        {
            throw;
        }
        catch (const ErrorException& exception)
        {
            return exception.GetLocalizableDiagnostic();
        }
        catch (const LocalizableDiagnostic& diagnostic)
        {
            return diagnostic;
        }
        catch (const LocalizableString& string)
        {
            // Wrapped as the parameter of a keyed message and not flattened to text, so the string
            // can still be localized when the diagnostic is formatted.
            return LocalizableDiagnosticBuilder(SUPPORT_ERROR, "WrapperMessage", 0).AddParameter(string).Build();
        }
        catch (const AssertionFailure&)
        {
            // Its file, line and condition were traced where it failed; a diagnostic may
            // reach an application.
            return LocalizableDiagnostic(kelvo_wstring(FAILED_CHECK_TEXT), in_nativeErrorCode);
        }
        catch (const std::exception& exception)
        {
            // what() texts are UTF-8 (ours, the standard library's and the dependencies').
            return LocalizableDiagnostic(kelvo_wstring::CreateFromUTF8(exception.what()), in_nativeErrorCode);
        }
        catch (const std::u16string& string)
        {
            return LocalizableDiagnostic(kelvo_wstring(string), in_nativeErrorCode);
        }
        catch (const std::string& string)
        {
            // Passing the size keeps characters after an embedded NUL, which a conversion from
            // c_str() would cut off.
            return LocalizableDiagnostic(FromForeignNarrow(string.data(), string.size()), in_nativeErrorCode);
        }
        catch (const kelvo_wstring& string)
        {
            return LocalizableDiagnostic(string, in_nativeErrorCode);
        }
        catch (const char* string)
        {
            return LocalizableDiagnostic(FromForeignNarrow(string), in_nativeErrorCode);
        }
        catch (const char16_t* string)
        {
            return LocalizableDiagnostic(kelvo_wstring(string), in_nativeErrorCode);
        }
        catch (...)
        {
            // An exception of a type unknown here: the fixed text says so.
            return LocalizableDiagnostic(kelvo_wstring::CreateFromUTF8(UNKNOWN_EXCEPTION_TEXT), in_nativeErrorCode);
        }
    }

    // Sorts the current exception like GetCurrentExceptionDiagnostic, but delivers plain text. The
    // message source matters for ErrorException and LocalizableString: with one, they are
    // localized; with NULL, the first gives GetMessageText() and the second ToString(). The other
    // types carry finished text, so source and locale are ignored for them.
    void GetCurrentExceptionMessageInto(
        kelvo_wstring& out_message,
        IMessageSource* in_messageSource,
        const kelvo_string& in_locale)
    {
        try
        {
            throw;
        }
        catch (const ErrorException& exception)
        {
            out_message = (nullptr != in_messageSource) ? exception.GetLocalizedMessage(in_messageSource, in_locale)
                                                        : exception.GetMessageText();
        }
        catch (const std::exception& exception)
        {
            out_message = kelvo_wstring::CreateFromUTF8(exception.what());
        }
        catch (const std::string& string)
        {
            out_message = FromForeignNarrow(string.data(), string.size());
        }
        catch (const std::u16string& string)
        {
            out_message = kelvo_wstring(string);
        }
        catch (const kelvo_wstring& string)
        {
            out_message = string;
        }
        catch (const LocalizableString& string)
        {
            out_message = (nullptr != in_messageSource) ? string.GetLocalizedString(in_messageSource, in_locale)
                                                        : string.ToString();
        }
        catch (const char* string)
        {
            out_message = FromForeignNarrow(string);
        }
        catch (const char16_t* string)
        {
            out_message = kelvo_wstring(string);
        }
        catch (...)
        {
            // An exception of a type unknown here: the fixed text says so.
            out_message = kelvo_wstring::CreateFromUTF8(UNKNOWN_EXCEPTION_TEXT);
        }
    }

    kelvo_wstring GetCurrentExceptionMessage()
    {
        kelvo_wstring message;
        // No source and an empty locale: the text is meant for reading without localization, and a
        // keyed message not formatted before shows up as the field dump.
        GetCurrentExceptionMessageInto(message, nullptr, kelvo_string());
        return message;
    }

    // Looks for a failed internal check first and replaces its details with a fixed text. Other
    // exceptions pass through unchanged: the call in the second clause works because the exception
    // is still being handled there.
    kelvo_wstring GetCurrentExceptionMessageForApplication()
    {
        try
        {
            throw;
        }
        catch (const AssertionFailure&)
        {
            return kelvo_wstring(FAILED_CHECK_TEXT);
        }
        catch (...)
        {
            return GetCurrentExceptionMessage();
        }
    }

    void LogCurrentException(
        ILogger* in_logger,
        const char* in_file,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        int in_line)
    {
        try
        {
            // Conversion and formatting cost time, so they are skipped when neither the logger's
            // level reaches LOG_ERROR nor tracing is on. One of the two is enough to go on.
            const bool loggerWants = (nullptr != in_logger) && (in_logger->GetLogLevel() >= LOG_ERROR);
            if (!loggerWants && (0 == kelvo_trace_level()))
            {
                return;
            }
            // Foreign exceptions become an ErrorException with native code 0, so trace and logger
            // both deal with a single type.
            const ErrorException exception = ErrorException::GetCurrentExceptionAsErrorException(0);
            if (0 != kelvo_trace_level())
            {
                // File and line go to the trace alone; the logger gets namespace, class and
                // function. The temporary UTF-8 string lives until the end of the full statement,
                // so its c_str() stays valid during the call.
                kelvo_trace(1, in_functionName, in_file, in_line, "Exception: %s", exception.GetMessageText().GetAsUTF8().c_str());
            }
            if (nullptr != in_logger)
            {
                in_logger->LogError(in_namespace, in_className, in_functionName, exception);
            }
        }
        catch (...)
        {
            // Logging an error must not raise another one in the catch block that called it.
            KELVO_TRACE(1, "%s", "LogCurrentException() failed to log the exception");
        }
    }

    // Quotes inside the text get a backslash, so they are not taken for the end of the field: a"b
    // becomes "a\"b". A NULL text is turned into an empty one first and gives a pair of quotes.
    kelvo_wstring QuoteAndEscape(const kelvo_wstring& in_text)
    {
        kelvo_wstring escaped = in_text.IsNull() ? kelvo_wstring(u"") : in_text;
        escaped.Replace(u"\"", u"\\\"");
        kelvo_wstring result(u"\"");
        result += escaped;
        result += u"\"";
        return result;
    }

    // Throws a copy whose type is exactly ErrorException, so handlers for a derived class do not
    // match, even if the argument refers to such an object.
    void ThrowErrorException(const ErrorException& in_exception)
    {
        throw ErrorException(in_exception);
    }
}
