#pragma once

#include <cstdint>
#include <memory>

#include "Support/DiagState.h"
#include "Support/ErrorException.h"
#include "Support/SQLState.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class IWarningListener;

    /// The outcome kinds of one value conversion.
    enum ConversionState : std::int32_t
    {
        CONV_LOGIC_ERROR = 0,                    ///< HY000
        CONV_INVALID_DATETIME_FORMAT = 1,        ///< 22007
        CONV_INVALID_DATETIME_VALUE = 2,         ///< 22007
        CONV_DATETIME_FIELD_OVERFLOW = 3,        ///< 22008
        CONV_INVALID_DATA = 4,                   ///< HY000
        CONV_NUMERIC_OUT_OF_RANGE = 5,           ///< 22003, with column and row as parameters
        CONV_INVALID_MULTI_FIELD_INTERVAL = 6,   ///< 07006
        CONV_STRING_RIGHT_TRUNCATION = 7,        ///< 01004, a warning
        CONV_STRING_RIGHT_TRUNCATION_ERROR = 8,  ///< 22001
        CONV_FRACTIONAL_TRUNCATION = 9,          ///< 01S07, a warning
        CONV_INTERVAL_FIELD_OVERFLOW = 10,       ///< 22015 (also bad leading or fractional precision)
        CONV_INVALID_CHAR_VAL_FOR_CAST = 11,     ///< 22018
        CONV_OUT_OF_MEMORY = 12,                 ///< HY013
        CONV_NULL_IND_PTR_NOT_SUPPLIED = 13,     ///< 22002
        CONV_OTHER_COMPONENT_MULTI_FIELD_INTERVAL = 14, ///< raised as DataConvAlgorithmError
        CONV_CUSTOM_SQLSTATE = 15,               ///< the result's own SQLSTATE
        CONV_CUSTOM_CHECK = 16                   ///< the result checks itself (CheckCustom)
    };

    /// Which variant of an overflow or a fractional truncation a result stands for. For
    /// NumericValOutOfRange and IntervalFieldOverflow, ABOVE means the value lay above the
    /// target's range (non-negative), BELOW under it (negative).
    enum ConversionInfo : std::int32_t
    {
        CONV_INFO_ABOVE = 0,
        CONV_INFO_BELOW = 1,
        CONV_INFO_NOT_GIVEN = 2
    };

    /// Selects the copy constructor that may copy a CONV_CUSTOM_CHECK result: only a deriving
    /// class, copying itself whole, uses it.
    struct AllowCustomCheck
    {
    };

    /// The outcome of one value conversion that did not go cleanly: a truncation warning or an
    /// error with its SQLSTATE. Converters return null for a clean conversion, otherwise a
    /// result that the caller owns; Check turns it into a diagnostic or an exception.
    ///
    /// The MAKE_ functions hand out shared constants by const reference (built once, never
    /// destroyed, read by any thread), which cannot be deleted; the MAKE_NEW_ functions and
    /// Clone hand out owned copies.
    class ConversionResult
    {
    public:
        /// A result reported through a message key of a component's message file.
        ConversionResult(
            const kelvo_wstring& in_messageKey,
            std::int32_t in_componentId,
            ConversionState in_state,
            std::int32_t in_overflowInfo = CONV_INFO_NOT_GIVEN,
            std::int32_t in_fractionalTruncationInfo = CONV_INFO_NOT_GIVEN);

        /// A result with its own SQLSTATE (CONV_CUSTOM_SQLSTATE).
        ConversionResult(const kelvo_wstring& in_messageKey, std::int32_t in_componentId, SQLState in_customState);

        /// A result whose text is finished (reported with component -1). A custom SQLSTATE is
        /// used with CONV_CUSTOM_SQLSTATE.
        ConversionResult(
            PreformattedMessageTag,
            const kelvo_wstring& in_text,
            ConversionState in_state,
            SQLState in_customState = SQLState());

        /// Copies every field. Copying a CONV_CUSTOM_CHECK result this way would slice it and
        /// is an assertion failure.
        ConversionResult(const ConversionResult& in_other);

        /// Copies every field, CONV_CUSTOM_CHECK results included.
        ConversionResult(const ConversionResult& in_other, AllowCustomCheck);

        ConversionResult& operator=(const ConversionResult&) = delete;

        virtual ~ConversionResult();

        /// A new copy owned by the caller.
        virtual std::unique_ptr<ConversionResult> Clone() const;

        /// The check of a CONV_CUSTOM_CHECK result. The base raises an assertion failure.
        virtual bool CheckCustom(
            IWarningListener* in_warningListener,
            std::int16_t in_columnNumber,
            std::int32_t in_rowNumber,
            bool in_throwOnError) const;

        /// Reports the result: warnings (string right truncation, fractional truncation) are
        /// posted to the listener and answer false, also with in_throwOnError; errors are
        /// thrown as ErrorException with in_throwOnError, else posted, and answer true.
        bool Check(
            IWarningListener* in_warningListener,
            std::int16_t in_columnNumber,
            std::int32_t in_rowNumber,
            bool in_throwOnError) const;

        /// The diagnostic state a state is reported with. CONV_OTHER_COMPONENT_MULTI_FIELD_INTERVAL
        /// raises DataConvAlgorithmError; a state above CONV_CUSTOM_SQLSTATE is an assertion
        /// failure.
        static DiagState MapConversionStateToDiagState(ConversionState in_state);

        /// The message key, or the finished text of a preformatted result.
        const kelvo_wstring& GetMessageKey() const
        {
            return m_messageKey;
        }

        bool IsPreformatted() const
        {
            return m_isPreformatted;
        }

        std::int32_t GetComponentId() const
        {
            return m_componentId;
        }

        ConversionState GetConversionState() const
        {
            return m_state;
        }

        std::int32_t GetOverflowInfo() const
        {
            return m_overflowInfo;
        }

        std::int32_t GetFractionalTruncationInfo() const
        {
            return m_fractionalTruncationInfo;
        }

        SQLState GetCustomSQLState() const
        {
            return m_customState;
        }

        /// True for the two warning states.
        bool IsWarning() const
        {
            return (CONV_STRING_RIGHT_TRUNCATION == m_state) || (CONV_FRACTIONAL_TRUNCATION == m_state);
        }

        // Makers of the shared constants and of owned copies ---------------------------------
        // An information value other than 0, 1 or 2 raises InvalidArgumentException
        // (InvalidArgumentParam, "in_overflowInfo" or "in_fractionalTruncationInfo").

        static const ConversionResult& MAKE_DATETIME_FIELD_OVERFLOW();
        static std::unique_ptr<ConversionResult> MAKE_NEW_DATETIME_FIELD_OVERFLOW();

        static const ConversionResult& MAKE_FRACTIONAL_TRUNCATION(std::int32_t in_fractionalTruncationInfo);
        static std::unique_ptr<ConversionResult> MAKE_NEW_FRACTIONAL_TRUNCATION(std::int32_t in_fractionalTruncationInfo);

        static const ConversionResult& MAKE_INTERVAL_FIELD_OVERFLOW(std::int32_t in_overflowInfo);
        static std::unique_ptr<ConversionResult> MAKE_NEW_INTERVAL_FIELD_OVERFLOW(std::int32_t in_overflowInfo);

        static const ConversionResult& MAKE_NUMERIC_OUT_OF_RANGE(std::int32_t in_overflowInfo);
        static std::unique_ptr<ConversionResult> MAKE_NEW_NUMERIC_OUT_OF_RANGE(std::int32_t in_overflowInfo);

        static const ConversionResult& MAKE_STRING_RIGHT_TRUNCATION();
        static std::unique_ptr<ConversionResult> MAKE_NEW_STRING_RIGHT_TRUNCATION();

        static const ConversionResult& MAKE_INVALID_CHAR_VAL_FOR_CAST();
        static std::unique_ptr<ConversionResult> MAKE_NEW_INVALID_CHAR_VAL_FOR_CAST();

        static const ConversionResult& MAKE_INVALID_LEADING_PRECISION();
        static std::unique_ptr<ConversionResult> MAKE_NEW_INVALID_LEADING_PRECISION();

        /// Owned only (07006).
        static std::unique_ptr<ConversionResult> MAKE_INVALID_MULTI_FIELD_INTERVAL_CONVERSION();

        static const ConversionResult& MAKE_NULL_IND_PTR_NOT_SUPPLIED();
        static const ConversionResult& MAKE_INVALID_DATETIME_FORMAT();
        static const ConversionResult& MAKE_INVALID_FRACTIONAL_PRECISION();
        static const ConversionResult& MAKE_STRING_RIGHT_TRUNCATION_ERROR();

        // The remaining shared constants.
        static const ConversionResult& MAKE_INVALID_DATETIME_VALUE();
        static const ConversionResult& MAKE_CONV_INVALID_DATA();
        static const ConversionResult& MAKE_CONV_LOGIC_ERROR();
        static const ConversionResult& MAKE_OUT_OF_MEMORY_ERROR();

        /// The multi-field interval conversion result of the data-source layer's component,
        /// which Check raises as DataConvAlgorithmError.
        static const ConversionResult& MAKE_DSI_INVALID_MULTI_FIELD_INTERVAL_CONVERSION();

    private:
        /// Throws the error with in_throwOnError, else posts it; true.
        bool ReportError(
            IWarningListener* in_warningListener,
            DiagState in_diagState,
            bool in_useCustomState,
            const std::vector<LocalizableString>* in_params,
            std::int32_t in_rowNumber,
            std::int32_t in_columnNumber,
            bool in_throwOnError) const;

        kelvo_wstring m_messageKey;
        bool m_isPreformatted;
        std::int32_t m_componentId;
        ConversionState m_state;
        std::int32_t m_overflowInfo;
        std::int32_t m_fractionalTruncationInfo;
        SQLState m_customState;
        std::int32_t m_reserved;
    };
}
