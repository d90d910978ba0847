/*
 * Holds the outcome of one value conversion and turns it into a thrown error, a posted error or a
 * posted warning. The makers hand out shared constants built on first use, or clones that the
 * caller owns. Check is where a result gets reported: it deals with the special states first, and
 * the order of its branches matters because one result can match several of them. Plain errors get
 * their diagnostic state from MapConversionStateToDiagState and go through ReportError, which
 * throws or posts; truncation warnings are posted directly.
 */
#include "Support/TypedDataWrapper/ConversionResult.h"

#include "Support/Assertions.h"
#include "Support/Exceptions/SupportException.h"
#include "Support/IWarningListener.h"
#include "Support/LocalizableString.h"
#include "Support/MessageComponents.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/TypedDataErrors.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        /// The decimal text of a row or column number; "Unknown" for 0.
        LocalizableString PositionText(std::int32_t in_number)
        {
            if (0 == in_number)
            {
                return LocalizableString(kelvo_wstring("Unknown"));
            }
            return LocalizableString(NumberConverter::ConvertInt32ToWString(in_number));
        }

        /// One shared constant: built on first use, never destroyed, so readers on any thread
        /// and at any point of unloading see it.
        const ConversionResult& Constant(
            const char* in_key,
            std::int32_t in_componentId,
            ConversionState in_state,
            std::int32_t in_overflowInfo,
            std::int32_t in_fractionInfo)
        {
            // Callers keep one static reference per constant; see the makers below.
            return *new ConversionResult(kelvo_wstring(in_key), in_componentId, in_state, in_overflowInfo, in_fractionInfo);
        }

        // Guards the table lookup in Variant and has to run before it. The error names the maker's
        // own parameter, which is why the name is passed in.
        void CheckInfo(std::int32_t in_info, const char* in_name)
        {
            // Both ends of the range are allowed, so the not-given value is a valid choice with a
            // table entry of its own.
            if ((in_info < CONV_INFO_ABOVE) || (in_info > CONV_INFO_NOT_GIVEN))
            {
                ThrowInvalidArgumentParam(in_name, __FILE__, __LINE__);
            }
        }

        // Indexes without a bounds check: an info of -1 would turn into a huge unsigned index. It
        // also relies on each table listing its constants in the order of their info values, 0, 1,
        // 2.
        template <std::size_t N>
        const ConversionResult& Variant(const ConversionResult* const (&in_variants)[N], std::int32_t in_info)
        {
            return *in_variants[static_cast<std::size_t>(in_info)];
        }
    }

    // For results with a built-in state. The key is not final text: it is passed on with the
    // component id, and with parameters where there are some, when the result is reported.
    ConversionResult::ConversionResult(
        const kelvo_wstring& in_messageKey,
        std::int32_t in_componentId,
        ConversionState in_state,
        std::int32_t in_overflowInfo,
        std::int32_t in_fractionalTruncationInfo) :
        m_messageKey(in_messageKey),
        m_isPreformatted(false),
        m_componentId(in_componentId),
        m_state(in_state),
        m_overflowInfo(in_overflowInfo),
        m_fractionalTruncationInfo(in_fractionalTruncationInfo),
        m_reserved(0)
    {
    }

    // For results that bring their own SQLSTATE. Fixing the state to CONV_CUSTOM_SQLSTATE is what
    // makes Check report m_customState instead of a mapped diagnostic state.
    ConversionResult::ConversionResult(
        const kelvo_wstring& in_messageKey,
        std::int32_t in_componentId,
        SQLState in_customState) :
        m_messageKey(in_messageKey),
        m_isPreformatted(false),
        m_componentId(in_componentId),
        m_state(CONV_CUSTOM_SQLSTATE),
        m_overflowInfo(CONV_INFO_NOT_GIVEN),
        m_fractionalTruncationInfo(CONV_INFO_NOT_GIVEN),
        m_customState(in_customState),
        m_reserved(0)
    {
    }

    // For results whose text is already complete. The text is kept in m_messageKey and
    // m_isPreformatted tells the reporting code not to treat it as a key, so the component id is
    // only a filler. Check uses in_customState only when in_state is CONV_CUSTOM_SQLSTATE. A
    // preformatted result must not use CONV_NUMERIC_OUT_OF_RANGE, because Check asserts against
    // that pair.
    ConversionResult::ConversionResult(
        PreformattedMessageTag,
        const kelvo_wstring& in_text,
        ConversionState in_state,
        SQLState in_customState) :
        m_messageKey(in_text),
        m_isPreformatted(true),
        m_componentId(-1),
        m_state(in_state),
        m_overflowInfo(CONV_INFO_NOT_GIVEN),
        m_fractionalTruncationInfo(CONV_INFO_NOT_GIVEN),
        m_customState(in_customState),
        m_reserved(0)
    {
    }

    // The fields are copied by the delegated constructor before the assertion in the body runs.
    ConversionResult::ConversionResult(const ConversionResult& in_other) :
        ConversionResult(in_other, AllowCustomCheck())
    {
        // A CONV_CUSTOM_CHECK result depends on its subclass's CheckCustom. A plain base copy
        // would keep the state but lose the override, and Check would then end in the base version
        // below.
        KELVO_ASSERT_MSG(
            CONV_CUSTOM_CHECK != in_other.m_state,
            "%s",
            "Slicing a ConversionResult using CONV_CUSTOM_CHECK. Use ConversionResult(const ConversionResult&, "
            "AllowCustomCheck) instead");
    }

    // Copies every field and accepts any state. The tag makes a caller say openly that it keeps
    // the custom check alive, as a subclass does when it copies its base part.
    ConversionResult::ConversionResult(const ConversionResult& in_other, AllowCustomCheck) :
        m_messageKey(in_other.m_messageKey),
        m_isPreformatted(in_other.m_isPreformatted),
        m_componentId(in_other.m_componentId),
        m_state(in_other.m_state),
        m_overflowInfo(in_other.m_overflowInfo),
        m_fractionalTruncationInfo(in_other.m_fractionalTruncationInfo),
        m_customState(in_other.m_customState),
        m_reserved(in_other.m_reserved)
    {
    }

    ConversionResult::~ConversionResult() = default;

    std::unique_ptr<ConversionResult> ConversionResult::Clone() const
    {
        // Makes a base object through the checked copy constructor, so calling this version on a
        // CONV_CUSTOM_CHECK result trips the assertion there.
        return std::make_unique<ConversionResult>(*this);
    }

    // Fallback for a result that has the custom state but no override; Check calls it for
    // CONV_CUSTOM_CHECK only.
    bool ConversionResult::CheckCustom(IWarningListener*, std::int16_t, std::int32_t, bool) const
    {
        KELVO_ASSERT_MSG(
            false,
            "%s",
            "CONV_CUSTOM_CHECK set on a ConversionResult instance which did not override this method.");
        // Should control get past the assertion, the result counts as an error, the same answer
        // ReportError gives.
        return true;
    }

    // Translates a state for the final branch of Check. For example, CONV_INVALID_DATETIME_FORMAT
    // and CONV_INVALID_DATETIME_VALUE both give 22007, so after mapping only the message key tells
    // them apart.
    DiagState ConversionResult::MapConversionStateToDiagState(ConversionState in_state)
    {
        // One row per state; the SQLSTATE follows from the diagnostic state.
        switch (in_state)
        {
            case CONV_LOGIC_ERROR:
                return DIAG_GENERAL_ERROR; // HY000
            case CONV_INVALID_DATETIME_FORMAT:
            case CONV_INVALID_DATETIME_VALUE:
                return DIAG_INVALID_DATETIME_FMAT; // 22007
            case CONV_DATETIME_FIELD_OVERFLOW:
                return DIAG_DATETIME_OVERFLOW; // 22008
            case CONV_INVALID_DATA:
                return DIAG_GENERAL_ERROR; // HY000
            case CONV_NUMERIC_OUT_OF_RANGE:
                return DIAG_NUM_VAL_OUT_OF_RANGE; // 22003
            case CONV_INVALID_MULTI_FIELD_INTERVAL:
                return DIAG_RESTRICTED_DATA_TYPE_ATTR_VIOLATION; // 07006
            // Cut-off text has two states: this one is a warning (01004), while the _ERROR state
            // below stands for a failed conversion (22001).
            case CONV_STRING_RIGHT_TRUNCATION:
                return DIAG_STR_RIGHT_TRUNC_WARNING; // 01004
            case CONV_STRING_RIGHT_TRUNCATION_ERROR:
                return DIAG_STR_RIGHT_TRUNC_ERR; // 22001
            case CONV_FRACTIONAL_TRUNCATION:
                return DIAG_FRACTIONAL_TRUNC; // 01S07
            case CONV_INTERVAL_FIELD_OVERFLOW:
                return DIAG_INTERVAL_OVERFLOW; // 22015
            case CONV_INVALID_CHAR_VAL_FOR_CAST:
                return DIAG_INVALID_CHAR_VAL_FOR_CAST; // 22018
            case CONV_OUT_OF_MEMORY:
                return DIAG_MEM_MGMT_ERR; // HY013
            case CONV_NULL_IND_PTR_NOT_SUPPLIED:
                return DIAG_INDICATOR_VAR_NOT_SUPPLIED; // 22002
            // This state has no diagnostic state of its own. Check raises the same error before it
            // would call the mapping, so this case serves direct callers.
            case CONV_OTHER_COMPONENT_MULTI_FIELD_INTERVAL:
                ThrowSupportError(KV_ERR_DATA_CONV_ALG_ERROR, {});
            case CONV_CUSTOM_SQLSTATE:
                return DIAG_GENERAL_ERROR; // replaced by the result's own SQLSTATE
            // CONV_CUSTOM_CHECK has no row and would end here; Check hands it to CheckCustom
            // before any mapping.
            default:
                break;
        }
        KELVO_ASSERT_MSG(false, "%s", "Should never get here.");
        return DIAG_GENERAL_ERROR;
    }

    // Shared last step for every error Check reports itself. It either throws or posts to the
    // listener and returns true. With in_useCustomState set, in_diagState is ignored and
    // m_customState is reported instead. The four ways to report come from two choices: ready text
    // or message key, and custom or mapped state.
    bool ConversionResult::ReportError(
        IWarningListener* in_warningListener,
        DiagState in_diagState,
        bool in_useCustomState,
        const std::vector<LocalizableString>* in_params,
        std::int32_t in_rowNumber,
        std::int32_t in_columnNumber,
        bool in_throwOnError) const
    {
        // The throwing path never touches the listener, so a null listener is acceptable only when
        // in_throwOnError is true.
        if (in_throwOnError)
        {
            if (m_isPreformatted)
            {
                if (in_useCustomState)
                {
                    KELVO_THROW(ErrorException(
                        m_customState, PREFORMATTED_MESSAGE, 0, m_messageKey, in_rowNumber, in_columnNumber));
                }
                KELVO_THROW(
                    ErrorException(in_diagState, PREFORMATTED_MESSAGE, 0, m_messageKey, in_rowNumber, in_columnNumber));
            }
            static const std::vector<LocalizableString> s_noParams;
            const std::vector<LocalizableString>& params = (nullptr != in_params) ? *in_params : s_noParams;
            if (in_useCustomState)
            {
                KELVO_THROW(
                    ErrorException(m_customState, m_componentId, m_messageKey, params, in_rowNumber, in_columnNumber));
            }
            KELVO_THROW(ErrorException(in_diagState, m_componentId, m_messageKey, params, in_rowNumber, in_columnNumber));
        }

        // From here on the error is posted, which needs a listener.
        KELVO_ASSERT(in_warningListener);
        // Ready text is tested first because it has no place for parameters; any in_params would
        // be ignored on this path.
        if (m_isPreformatted)
        {
            if (in_useCustomState)
            {
                in_warningListener->PostErrorText(m_customState, m_messageKey, in_rowNumber, in_columnNumber);
            }
            else
            {
                in_warningListener->PostErrorText(in_diagState, m_messageKey, in_rowNumber, in_columnNumber);
            }
        }
        else if (nullptr != in_params)
        {
            if (in_useCustomState)
            {
                in_warningListener->PostError(
                    m_customState, m_componentId, m_messageKey, *in_params, in_rowNumber, in_columnNumber);
            }
            else
            {
                in_warningListener->PostError(
                    in_diagState, m_componentId, m_messageKey, *in_params, in_rowNumber, in_columnNumber);
            }
        }
        else if (in_useCustomState)
        {
            in_warningListener->PostError(m_customState, m_componentId, m_messageKey, in_rowNumber, in_columnNumber);
        }
        else
        {
            in_warningListener->PostError(in_diagState, m_componentId, m_messageKey, in_rowNumber, in_columnNumber);
        }
        // True tells the caller that the result was an error, even though nothing was thrown.
        return true;
    }

    // Reports the result and returns true for an error, false for a truncation warning. With
    // in_throwOnError set, errors leave as exceptions and only warnings or a custom check can
    // return normally.
    bool ConversionResult::Check(
        IWarningListener* in_warningListener,
        std::int16_t in_columnNumber,
        std::int32_t in_rowNumber,
        bool in_throwOnError) const
    {
        // Must come first: the subclass alone decides how such a result is reported, and none of
        // the branches below knows this state.
        if (CONV_CUSTOM_CHECK == m_state)
        {
            return CheckCustom(in_warningListener, in_columnNumber, in_rowNumber, in_throwOnError);
        }

        // The numeric range message is reported with the position as parameters. Comparing the key
        // as well catches a result that reuses this message under its own SQLSTATE; the general
        // custom branch below would report it without parameters. Changing the key text in the
        // makers therefore means changing it here too.
        if ((CONV_NUMERIC_OUT_OF_RANGE == m_state) ||
            ((CONV_CUSTOM_SQLSTATE == m_state) && (m_messageKey == kelvo_wstring("NumericValOutOfRange"))))
        {
            // Ready text cannot take the two position parameters.
            KELVO_ASSERT_MSG(!m_isPreformatted, "%s", "!this->isPreformatted");
            std::vector<LocalizableString> params;
            params.reserve(2);
            // The message takes the column first and then the row, the reverse of the argument
            // order of ReportError. Row 7 with column 0 gives "Unknown" and "7".
            params.push_back(PositionText(in_columnNumber));
            params.push_back(PositionText(in_rowNumber));
            // The diagnostic state passed here counts only for the built-in state; a result with a
            // custom SQLSTATE reports its own.
            return ReportError(
                in_warningListener,
                DIAG_NUM_VAL_OUT_OF_RANGE,
                CONV_CUSTOM_SQLSTATE == m_state,
                &params,
                in_rowNumber,
                in_columnNumber,
                in_throwOnError);
        }

        // DIAG_GENERAL_ERROR only fills the argument, because the true after it selects
        // m_customState. Handling the state here also keeps it away from the mapping, which would
        // give HY000.
        if (CONV_CUSTOM_SQLSTATE == m_state)
        {
            return ReportError(
                in_warningListener, DIAG_GENERAL_ERROR, true, nullptr, in_rowNumber, in_columnNumber, in_throwOnError);
        }

        if (IsWarning())
        {
            // Truncation warnings never interrupt a conversion, whatever the caller asked.
            KELVO_ASSERT(in_warningListener);
            // Anything IsWarning accepts other than string truncation is reported as 01S07, so a
            // new kind of warning needs its own choice here.
            const DiagState state =
                (CONV_STRING_RIGHT_TRUNCATION == m_state) ? DIAG_STR_RIGHT_TRUNC_WARNING : DIAG_FRACTIONAL_TRUNC;
            if (m_isPreformatted)
            {
                in_warningListener->PostWarningText(state, m_messageKey, in_rowNumber, in_columnNumber);
            }
            else
            {
                in_warningListener->PostWarning(state, m_componentId, m_messageKey, in_rowNumber, in_columnNumber);
            }
            // False lets the caller carry on with the converted, though shortened, value.
            return false;
        }

        // Raised as a support error whatever in_throwOnError says, so this state is never posted
        // to the listener.
        if (CONV_OTHER_COMPONENT_MULTI_FIELD_INTERVAL == m_state)
        {
            ThrowSupportError(KV_ERR_DATA_CONV_ALG_ERROR, {});
        }

        // The remaining states are plain errors without parameters. For example,
        // CONV_INVALID_CHAR_VAL_FOR_CAST becomes 22018 and is thrown or posted as the caller
        // asked.
        return ReportError(
            in_warningListener,
            MapConversionStateToDiagState(m_state),
            false,
            nullptr,
            in_rowNumber,
            in_columnNumber,
            in_throwOnError);
    }

    // Makers -----------------------------------------------------------------------------

    const ConversionResult& ConversionResult::MAKE_DATETIME_FIELD_OVERFLOW()
    {
        // The static reference makes the allocation happen once: C++ runs this initialiser a
        // single time even when threads arrive together, and later calls return the same object.
        static const ConversionResult& s_result =
            Constant("DatetimeFieldOverflow", SUPPORT_ERROR, CONV_DATETIME_FIELD_OVERFLOW, 2, 2);
        return s_result;
    }

    std::unique_ptr<ConversionResult> ConversionResult::MAKE_NEW_DATETIME_FIELD_OVERFLOW()
    {
        // The clone is needed because a unique_ptr deletes what it holds, and the shared constant
        // must outlive every caller. The other MAKE_NEW functions follow the same rule.
        return MAKE_DATETIME_FIELD_OVERFLOW().Clone();
    }

    const ConversionResult& ConversionResult::MAKE_FRACTIONAL_TRUNCATION(std::int32_t in_fractionalTruncationInfo)
    {
        // An info outside the range throws here, before the table is built or indexed.
        CheckInfo(in_fractionalTruncationInfo, "in_fractionalTruncationInfo");
        // Here the last argument varies and the overflow info stays at 2. The sign is coded the
        // other way round from the range tables below: SqlToCSupport::TruncationKind gives 1 for a
        // non-negative value and 0 for a negative one, so a cut 1.5 picks the second entry and a
        // cut -1.5 the first.
        static const ConversionResult* const s_results[] = {
            &Constant("FractionalTrunc", SUPPORT_ERROR, CONV_FRACTIONAL_TRUNCATION, 2, 0),
            &Constant("FractionalTrunc", SUPPORT_ERROR, CONV_FRACTIONAL_TRUNCATION, 2, 1),
            &Constant("FractionalTrunc", SUPPORT_ERROR, CONV_FRACTIONAL_TRUNCATION, 2, 2)};
        return Variant(s_results, in_fractionalTruncationInfo);
    }

    std::unique_ptr<ConversionResult> ConversionResult::MAKE_NEW_FRACTIONAL_TRUNCATION(
        std::int32_t in_fractionalTruncationInfo)
    {
        return MAKE_FRACTIONAL_TRUNCATION(in_fractionalTruncationInfo).Clone();
    }

    const ConversionResult& ConversionResult::MAKE_INTERVAL_FIELD_OVERFLOW(std::int32_t in_overflowInfo)
    {
        CheckInfo(in_overflowInfo, "in_overflowInfo");
        // Here the overflow info varies and the fraction info stays at 2. With
        // SqlToCSupport::RangeKind, a negative value gives 1 and picks the second entry.
        static const ConversionResult* const s_results[] = {
            &Constant("IntervalFieldOverflow", SUPPORT_ERROR, CONV_INTERVAL_FIELD_OVERFLOW, 0, 2),
            &Constant("IntervalFieldOverflow", SUPPORT_ERROR, CONV_INTERVAL_FIELD_OVERFLOW, 1, 2),
            &Constant("IntervalFieldOverflow", SUPPORT_ERROR, CONV_INTERVAL_FIELD_OVERFLOW, 2, 2)};
        return Variant(s_results, in_overflowInfo);
    }

    std::unique_ptr<ConversionResult> ConversionResult::MAKE_NEW_INTERVAL_FIELD_OVERFLOW(std::int32_t in_overflowInfo)
    {
        return MAKE_INTERVAL_FIELD_OVERFLOW(in_overflowInfo).Clone();
    }

    const ConversionResult& ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(std::int32_t in_overflowInfo)
    {
        CheckInfo(in_overflowInfo, "in_overflowInfo");
        // Uses the same layout as the interval table. Check adds the row and column when it
        // reports, so these constants can be shared between positions.
        static const ConversionResult* const s_results[] = {
            &Constant("NumericValOutOfRange", SUPPORT_ERROR, CONV_NUMERIC_OUT_OF_RANGE, 0, 2),
            &Constant("NumericValOutOfRange", SUPPORT_ERROR, CONV_NUMERIC_OUT_OF_RANGE, 1, 2),
            &Constant("NumericValOutOfRange", SUPPORT_ERROR, CONV_NUMERIC_OUT_OF_RANGE, 2, 2)};
        return Variant(s_results, in_overflowInfo);
    }

    std::unique_ptr<ConversionResult> ConversionResult::MAKE_NEW_NUMERIC_OUT_OF_RANGE(std::int32_t in_overflowInfo)
    {
        return MAKE_NUMERIC_OUT_OF_RANGE(in_overflowInfo).Clone();
    }

    const ConversionResult& ConversionResult::MAKE_STRING_RIGHT_TRUNCATION()
    {
        // Its state makes Check post a warning and return false;
        // MAKE_STRING_RIGHT_TRUNCATION_ERROR is the counterpart that is reported as an error.
        static const ConversionResult& s_result =
            Constant("StrRightTrunc", SUPPORT_ERROR, CONV_STRING_RIGHT_TRUNCATION, 2, 2);
        return s_result;
    }

    std::unique_ptr<ConversionResult> ConversionResult::MAKE_NEW_STRING_RIGHT_TRUNCATION()
    {
        return MAKE_STRING_RIGHT_TRUNCATION().Clone();
    }

    const ConversionResult& ConversionResult::MAKE_INVALID_CHAR_VAL_FOR_CAST()
    {
        static const ConversionResult& s_result =
            Constant("InvalidCharValForCast", SUPPORT_ERROR, CONV_INVALID_CHAR_VAL_FOR_CAST, 2, 2);
        return s_result;
    }

    std::unique_ptr<ConversionResult> ConversionResult::MAKE_NEW_INVALID_CHAR_VAL_FOR_CAST()
    {
        return MAKE_INVALID_CHAR_VAL_FOR_CAST().Clone();
    }

    const ConversionResult& ConversionResult::MAKE_INVALID_LEADING_PRECISION()
    {
        // Shares its state with the interval overflow constants, so it is also reported as 22015
        // and only the message differs. MAKE_INVALID_FRACTIONAL_PRECISION works the same way.
        static const ConversionResult& s_result =
            Constant("InvalidLeadingPrecision", SUPPORT_ERROR, CONV_INTERVAL_FIELD_OVERFLOW, 2, 2);
        return s_result;
    }

    std::unique_ptr<ConversionResult> ConversionResult::MAKE_NEW_INVALID_LEADING_PRECISION()
    {
        return MAKE_INVALID_LEADING_PRECISION().Clone();
    }

    std::unique_ptr<ConversionResult> ConversionResult::MAKE_INVALID_MULTI_FIELD_INTERVAL_CONVERSION()
    {
        static const ConversionResult& s_result = Constant(
            "InvalidMultiFieldIntervalConversion", SUPPORT_ERROR, CONV_INVALID_MULTI_FIELD_INTERVAL, 2, 2);
        // Callers of this maker always get a copy of their own; the constant itself is not handed
        // out.
        return s_result.Clone();
    }

    const ConversionResult& ConversionResult::MAKE_NULL_IND_PTR_NOT_SUPPLIED()
    {
        // The message belongs to the ODBC_ERROR component, unlike its neighbours under
        // SUPPORT_ERROR, so key and component have to be kept together.
        static const ConversionResult& s_result =
            Constant("NullIndPtrNotSupplied", ODBC_ERROR, CONV_NULL_IND_PTR_NOT_SUPPLIED, 2, 2);
        return s_result;
    }

    const ConversionResult& ConversionResult::MAKE_INVALID_DATETIME_FORMAT()
    {
        static const ConversionResult& s_result =
            Constant("InvalidDatetimeFormat", SUPPORT_ERROR, CONV_INVALID_DATETIME_FORMAT, 2, 2);
        return s_result;
    }

    const ConversionResult& ConversionResult::MAKE_INVALID_FRACTIONAL_PRECISION()
    {
        static const ConversionResult& s_result =
            Constant("InvalidFractionalPrecision", SUPPORT_ERROR, CONV_INTERVAL_FIELD_OVERFLOW, 2, 2);
        return s_result;
    }

    const ConversionResult& ConversionResult::MAKE_STRING_RIGHT_TRUNCATION_ERROR()
    {
        static const ConversionResult& s_result =
            Constant("StrRightTruncErr", SUPPORT_ERROR, CONV_STRING_RIGHT_TRUNCATION_ERROR, 2, 2);
        return s_result;
    }

    const ConversionResult& ConversionResult::MAKE_INVALID_DATETIME_VALUE()
    {
        static const ConversionResult& s_result =
            Constant("InvalidDatetimeValue", SUPPORT_ERROR, CONV_INVALID_DATETIME_VALUE, 2, 2);
        return s_result;
    }

    const ConversionResult& ConversionResult::MAKE_CONV_INVALID_DATA()
    {
        // Maps to HY000 just as MAKE_CONV_LOGIC_ERROR does, which leaves the message key to tell
        // the two apart.
        static const ConversionResult& s_result = Constant("ConvInvalidData", SUPPORT_ERROR, CONV_INVALID_DATA, 2, 2);
        return s_result;
    }

    const ConversionResult& ConversionResult::MAKE_CONV_LOGIC_ERROR()
    {
        static const ConversionResult& s_result = Constant("ConvLogicError", SUPPORT_ERROR, CONV_LOGIC_ERROR, 2, 2);
        return s_result;
    }

    const ConversionResult& ConversionResult::MAKE_OUT_OF_MEMORY_ERROR()
    {
        static const ConversionResult& s_result =
            Constant("OutOfMemoryError", SUPPORT_ERROR, CONV_OUT_OF_MEMORY, 2, 2);
        return s_result;
    }

    const ConversionResult& ConversionResult::MAKE_DSI_INVALID_MULTI_FIELD_INTERVAL_CONVERSION()
    {
        // The key matches MAKE_INVALID_MULTI_FIELD_INTERVAL_CONVERSION, but component and state
        // differ. That one is reported as 07006, while this one makes Check raise
        // KV_ERR_DATA_CONV_ALG_ERROR.
        static const ConversionResult& s_result = Constant(
            "InvalidMultiFieldIntervalConversion", DSI_ERROR, CONV_OTHER_COMPONENT_MULTI_FIELD_INTERVAL, 2, 2);
        return s_result;
    }
}
