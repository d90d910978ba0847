#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "Support/DiagState.h"
#include "Support/LocalizableDiagnostic.h"
#include "Support/MessageComponents.h"
#include "Support/SQLState.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
    class IMessageSource;

    /// Selects the constructors of ErrorException that take a finished message text.
    struct PreformattedMessageTag
    {
    };
    inline constexpr PreformattedMessageTag PREFORMATTED_MESSAGE{};

    /// The error type every layer throws. It carries what a diagnostic record needs: a
    /// DiagState selecting the SQLSTATE, an optional custom SQLSTATE that replaces it, a
    /// LocalizableDiagnostic naming the message, and the row and column the error belongs to
    /// (-1 when not given).
    ///
    /// Texts are computed only when asked for and cached in an immutable record shared by
    /// copies; adding a result replaces the record, so an exception and its copies never see
    /// each other's later results. Copies may be held and destroyed on different threads,
    /// but the operations that add a result (what, GetLocalizedMessage,
    /// GetMessageParameters) must not run on one object from two threads at once.
    class ErrorException : public std::exception
    {
    public:
        /// The results computed from the message.
        struct MessageCache
        {
            std::int32_t m_nativeErrorCode = 0;
            kelvo_string m_whatText;               ///< UTF-8 text returned by what().
            kelvo_wstring m_formattedMessage;      ///< NULL until formatted.
            std::vector<kelvo_wstring> m_parameters;

            /// The record this one replaced, kept so that texts and references handed out
            /// from it stay valid while the exception lives.
            std::shared_ptr<const MessageCache> m_previous;
        };

        ErrorException(
            DiagState in_diagState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        ErrorException(
            DiagState in_diagState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            const std::vector<LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        ErrorException(
            DiagState in_diagState,
            const LocalizableDiagnostic& in_message,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// Member-wise form, to rebuild an exception from its parts.
        ErrorException(
            DiagState in_diagState,
            SQLState in_customState,
            const LocalizableDiagnostic& in_message,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// DIAG_GENERAL_ERROR with a custom SQLSTATE.
        ErrorException(
            SQLState in_customState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// DIAG_GENERAL_ERROR with a custom SQLSTATE.
        ErrorException(
            SQLState in_customState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            const std::vector<LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// DIAG_GENERAL_ERROR with a custom SQLSTATE and a finished text.
        ErrorException(
            SQLState in_customState,
            PreformattedMessageTag,
            std::int32_t in_nativeErrorCode,
            const kelvo_wstring& in_message,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// A finished text.
        ErrorException(
            DiagState in_diagState,
            PreformattedMessageTag,
            std::int32_t in_nativeErrorCode,
            const kelvo_wstring& in_message,
            std::int32_t in_rowNumber = -1,
            std::int32_t in_columnNumber = -1);

        /// Shares the message and the cache record.
        ErrorException(const ErrorException& in_other) = default;
        ErrorException& operator=(const ErrorException& in_other) = default;

        ~ErrorException() override;

        DiagState GetDiagState() const
        {
            return m_diagState;
        }

        SQLState GetCustomState() const
        {
            return m_customState;
        }

        bool HasCustomState() const
        {
            return m_customState.IsSet();
        }

        const LocalizableDiagnostic& GetLocalizableDiagnostic() const
        {
            return m_message;
        }

        /// 0 for a preformatted message.
        std::int32_t GetComponentId() const;

        std::int32_t GetRowNumber() const
        {
            return m_rowNumber;
        }

        std::int32_t GetColumnNumber() const
        {
            return m_columnNumber;
        }

        /// Stores the number only while none is known (-1), or when forced, so that outer
        /// layers do not overwrite what an inner layer set.
        void SetRowNumber(std::int32_t in_rowNumber, bool in_force = false);
        void SetColumnNumber(std::int32_t in_columnNumber, bool in_force = false);

        /// The formatted message once there is one, else the message key (the text of a
        /// preformatted message).
        const kelvo_wstring& GetMessageKeyOrText() const;
        void CopyMessageKeyOrText(kelvo_wstring& out_text) const;

        bool HasMessageParams() const;

        /// The unlocalized texts of the message parameters.
        const std::vector<kelvo_wstring>& GetMessageParameters() const;

        /// True when a formatted text is at hand without a message source.
        bool HasPreformattedMessage() const;

        /// The localized text, formatted once through the source for the locale and then
        /// cached. A null source gives "Cannot create a message with a NULL message source.";
        /// failures of the source pass through.
        kelvo_wstring GetLocalizedMessage(IMessageSource* in_messageSource, const kelvo_string& in_locale) const;

        /// Where an internal error was raised, for the log alone: "SQLizerBase.cpp, line 12"
        /// from the last two parameters of the messages that carry them (InvalidOperation,
        /// InvalidArgumentParam, InvalidArgument, LogicError, InvalidParseTree, InvalidAET),
        /// which their texts leave out. Empty for any other message, or when the last
        /// parameter is no line number.
        kelvo_string GetRaisePosition() const;

        /// The native error code produced when the message was formatted (0 before).
        std::int32_t GetNativeErrorCode() const;

        /// The best text available without a message source: the formatted or preformatted
        /// text, else an unformatted description naming key, component, position and state.
        kelvo_wstring GetMessageText() const;

        /// GetMessageText as UTF-8. Never throws.
        const char* what() const noexcept override;

        /// The exception being handled as an ErrorException (a copy of an ErrorException of
        /// any subclass, else a general error with a preformatted text). Only inside a catch
        /// block.
        static ErrorException GetCurrentExceptionAsErrorException(std::int32_t in_nativeErrorCode = 0);

    private:
        static const std::shared_ptr<const MessageCache>& GetEmptyCache();

        DiagState m_diagState;
        SQLState m_customState;
        LocalizableDiagnostic m_message;
        std::int32_t m_rowNumber;
        std::int32_t m_columnNumber;
        mutable std::shared_ptr<const MessageCache> m_messageCache;
    };

    /// The diagnostic of the exception being handled. Only inside a catch block.
    LocalizableDiagnostic GetCurrentExceptionDiagnostic(std::int32_t in_nativeErrorCode);

    /// The message of the exception being handled, localized when a source is given. Only
    /// inside a catch block.
    void GetCurrentExceptionMessageInto(
        kelvo_wstring& out_message,
        IMessageSource* in_messageSource,
        const kelvo_string& in_locale);

    /// The unlocalized message of the exception being handled. Only inside a catch block.
    kelvo_wstring GetCurrentExceptionMessage();

    /// The message of the exception being handled as an application may read it: that of
    /// GetCurrentExceptionMessage, except that a failed assertion (whose text names a source
    /// file, a line and a condition, already traced where it failed) gives a fixed text.
    /// Only inside a catch block.
    kelvo_wstring GetCurrentExceptionMessageForApplication();

    /// Writes the exception being handled to the low-level trace and to the logger's error
    /// log (when there is a logger). Never lets the exception escape. Only inside a catch
    /// block.
    void LogCurrentException(
        ILogger* in_logger,
        const char* in_file,
        const char* in_namespace,
        const char* in_className,
        const char* in_functionName,
        int in_line);

    /// The text in double quotes, with every double quote escaped by a backslash; NULL gives
    /// the two quotes alone.
    kelvo_wstring QuoteAndEscape(const kelvo_wstring& in_text);

    /// Copies and throws.
    [[noreturn]] void ThrowErrorException(const ErrorException& in_exception);
}

/// Logs the exception being handled with the caller's position.
#define KELVO_LOG_CURRENT_EXCEPTION(in_logger, in_namespace, in_className) \
    ::Kelvo::Support::LogCurrentException((in_logger), __FILE__, (in_namespace), (in_className), __func__, __LINE__)
