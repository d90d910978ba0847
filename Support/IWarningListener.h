#pragma once

#include <cstdint>
#include <vector>

#include "Support/DiagState.h"
#include "Support/KelvoStringUtils.h"
#include "Support/SQLState.h"

namespace Kelvo::Support
{
    class ErrorException;
    class LocalizableString;
    class kelvo_wstring;

    /// The receiver of the diagnostics of one handle: conversions and execution post their
    /// errors and warnings here instead of throwing when the caller wants every row's outcome
    /// recorded. Each handle's diagnostic manager implements it.
    ///
    /// Posting records a diagnostic on the handle and never throws. Row and column -1 mean
    /// "not given". The forms taking a message key name a message of the component's message
    /// file; the Text forms take a finished text (reported with component -1).
    ///
    /// A listener belongs to its handle: one thread posts at a time.
    class IWarningListener
    {
    public:
        virtual ~IWarningListener() = default;

        /// The locale the handle's texts are produced in.
        virtual const kelvo_string& GetLocale() const = 0;

        // Errors ---------------------------------------------------------------------------

        /// A finished error.
        virtual void PostError(const ErrorException& in_error) = 0;

        virtual void PostError(
            SQLState in_customState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) = 0;

        virtual void PostError(
            SQLState in_customState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            const std::vector<LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) = 0;

        virtual void PostError(
            DiagState in_diagState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) = 0;

        virtual void PostError(
            DiagState in_diagState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            const std::vector<LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) = 0;

        virtual void PostErrorText(
            SQLState in_customState,
            const kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) = 0;

        virtual void PostErrorText(
            DiagState in_diagState,
            const kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) = 0;

        // Warnings -------------------------------------------------------------------------

        /// A finished exception reported as a warning of the given state.
        virtual void PostWarning(const ErrorException& in_warning, DiagState in_diagState) = 0;

        virtual void PostWarningText(
            DiagState in_diagState,
            const kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) = 0;

        virtual void PostWarningText(
            SQLState in_customState,
            const kelvo_wstring& in_text,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) = 0;

        virtual void PostWarning(
            SQLState in_customState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) = 0;

        virtual void PostWarning(
            SQLState in_customState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            const std::vector<LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) = 0;

        virtual void PostWarning(
            DiagState in_diagState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            const std::vector<LocalizableString>& in_messageParams,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) = 0;

        /// A finished exception reported as a warning of its own state.
        virtual void PostWarning(const ErrorException& in_warning) = 0;

        virtual void PostWarning(
            DiagState in_diagState,
            std::int32_t in_componentId,
            const kelvo_wstring& in_messageKey,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber) = 0;

        virtual void SetLocale(const kelvo_string& in_locale) = 0;
    };
}
