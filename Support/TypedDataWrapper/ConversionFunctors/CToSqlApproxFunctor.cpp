/*
 * Turns one C float or double into the bytes of its SQL column and reports trouble only through
 * the listener, since the conversion itself returns nothing. The constructor fixes the size bound,
 * encoding, precision and scale, and the call operator only reads them. That operator widens the
 * source to double and tries the targets in a set order: floating columns, text, a guard against
 * NaN and infinity, then BIT, integer and exact columns. The order matters because the first two
 * groups can represent a NaN and the later ones cannot. Text for narrow and wide columns comes
 * from the same formatter.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlApproxFunctor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Support/Assertions.h"
#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/NumberConverter.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlApproxToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"

namespace Kelvo::Support
{
    using SqlToCSupport::KIND_ABOVE;
    using SqlToCSupport::KIND_BELOW;
    using SqlToCSupport::KIND_BUFFER;
    using SqlToCSupport::Load;
    using SqlToCSupport::Store;
    using SqlToCSupport::TruncationKind;

    namespace
    {
        /// Passes every result on except a fractional truncation: a parameter's fraction
        /// dropped on its way into an integer column is not reported.
        class CToSqlApproxFractionFilter final : public IConversionListener
        {
        public:
            explicit CToSqlApproxFractionFilter(IConversionListener& in_next) : m_next(in_next)
            {
            }

            void PostWarning(const ConversionResult& in_result) override
            {
                // Only this one state is swallowed; an out-of-range result still reaches the
                // caller's listener.
                if (CONV_FRACTIONAL_TRUNCATION != in_result.GetConversionState())
                {
                    m_next.PostWarning(in_result);
                }
            }

        private:
            // Borrowed, not owned: the filter must not outlive the listener it wraps.
            IConversionListener& m_next;
        };

        // T carries both the width and the signedness of the column, so the range that applies
        // follows from the template argument alone.
        template <typename T>
        void CToSqlApproxToInteger(double in_value, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener)
        {
            // Lives on the stack for this one call, between ToInteger and the caller's listener.
            CToSqlApproxFractionFilter filter(in_listener);
            SqlApproxToCFunctor::ToInteger<T>(in_value, in_target, io_targetLength, filter);
        }

        /// The value at the column's scale and within its precision: the exact expansion of
        /// the binary value cut to the scale (a cut posts fractional truncation).
        void CToSqlApproxToExact(
            double in_value,
            bool in_isFloat,
            std::int16_t in_precision,
            std::int16_t in_scale,
            void* in_target,
            IConversionListener& in_listener)
        {
            // Chosen from the sign before any conversion, so an out-of-range result can tell which
            // side was passed. Minus zero counts as above, and a NaN was already refused by
            // operator().
            const std::int32_t kind = (in_value < 0) ? KIND_BELOW : KIND_ABOVE;
            // Narrowing gives back the very float the application sent, because widening it lost
            // nothing; the constructor for the source's own type is then used.
            TDWExactNumericType value = in_isFloat ? TDWExactNumericType(static_cast<float>(in_value)) : TDWExactNumericType(in_value);
            bool overflow = false;
            const bool cut = value.SetScale(in_scale, overflow);
            // Precision is tested after the scale is set, so digits that were cut do not count.
            // 123.456 at scale 2 becomes 123.45, five digits: precision 5 takes it, precision 4
            // refuses it. A refused value leaves the target unwritten.
            if (overflow || (value.GetPrecision() > in_precision))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(kind));
                return;
            }
            // Stored before the cut is reported: a truncated value is still delivered, with the
            // warning beside it.
            Store<TDWExactNumericType>(in_target, value);
            if (cut)
            {
                in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(in_value < 0)));
            }
        }
    }

    CToSqlApproxFunctorBase::CToSqlApproxFunctorBase(
        TDWType in_source,
        TDWType in_target,
        const SqlCTypeMetadata& in_sourceMetadata,
        const SqlTypeMetadata& in_targetMetadata) :
        m_source(in_source),
        m_target(in_target),
        m_targetEncoding(in_targetMetadata.GetEncoding()),
        m_maxTargetSize(CToSqlCells::ComputeMaxTargetSize(in_source, in_target, in_sourceMetadata, in_targetMetadata))
    {
        // Other targets keep the zero precision and scale of the member initialisers and never
        // read them.
        if ((TDW_SQL_NUMERIC == in_target) || (TDW_SQL_DECIMAL == in_target))
        {
            m_precision = in_targetMetadata.GetPrecision();
            m_scale = in_targetMetadata.GetScale();
        }
    }

    std::uint32_t CToSqlApproxFunctorBase::UpdateMaxTargetSize(std::int32_t) noexcept
    {
        return m_maxTargetSize;
    }

    // Works with two lengths: the whole text, and the leading part that may not be lost. For
    // "-12.5" these are 5 and 3, so a capacity of 3 keeps "-12" with a warning and a capacity of 2
    // refuses the value. No terminator is written; the returned count is the only mark of the end.
    std::int32_t CToSqlApproxFunctorBase::FormatApproxText(
        double in_value,
        bool in_isFloat,
        char* out_text,
        std::int32_t in_capacity,
        IConversionListener& in_listener)
    {
        // The full text is built here first, so in_capacity is compared with its real length
        // before out_text is touched.
        char text[NumberConverter::FLOATING_POINT_BUFFER_LENGTH + 2];
        std::int32_t whole = 0;
        std::int32_t length = 0;
        if (std::isnan(in_value) || std::isinf(in_value))
        {
            const char* word = std::isnan(in_value) ? "NaN" : ((in_value > 0) ? "INFINITY" : "-INFINITY");
            length = static_cast<std::int32_t>(std::strlen(word));
            std::memcpy(text, word, static_cast<std::size_t>(length));
            // A word has no part that may be dropped. Eight characters hold "INFINITY", but
            // "-INFINITY" needs nine and is refused there.
            whole = length;
        }
        else
        {
            // The digit count follows the source type, not the widened value. The float nearest
            // 0.1 widens to 0.10000000149..., which 7 digits show as 0.1 but 15 would show as
            // 0.100000001490116.
            const std::uint16_t digits = in_isFloat ? SqlApproxToCFunctor::REAL_TEXT_DIGITS : SqlApproxToCFunctor::DOUBLE_TEXT_DIGITS;
            length = SqlApproxToCFunctor::FormatText(in_value, digits, text, whole);
        }
        // What must show whole (sign and integer digits, an exponent text, a word) does not
        // fit: refused, never cut to a text of another value such as "1e+".
        if (whole > in_capacity)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return 0;
        }
        // The integer part is known to fit by now, so only characters after it can go. They are
        // cut, not rounded: "2.99" in three characters becomes "2.9".
        const std::int32_t kept = (length > in_capacity) ? in_capacity : length;
        std::memcpy(out_text, text, static_cast<std::size_t>(kept));
        if (kept < length)
        {
            in_listener.PostWarning(ConversionResult::MAKE_FRACTIONAL_TRUNCATION(TruncationKind(in_value < 0)));
        }
        return kept;
    }

    void CToSqlApproxFunctorBase::operator()(
        const void* in_source,
        std::int32_t,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const bool isFloat = TDW_C_FLOAT == m_source;
        // m_source decides how many bytes are read; loading a double from a float's buffer would
        // read past its end.
        const double value = isFloat ? static_cast<double>(Load<float>(in_source)) : Load<double>(in_source);
        const bool isNan = std::isnan(value);
        switch (m_target)
        {
            case TDW_SQL_REAL:
                if (isFloat)
                {
                    // A float into a REAL column is copied as it came, with no range check needed.
                    // Only a double can be too large for the column, so it goes through ToFloat
                    // with the listener.
                    io_targetLength = 4;
                    Store<float>(in_target, Load<float>(in_source));
                    return;
                }
                SqlApproxToCFunctor::ToFloat(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_FLOAT:
            case TDW_SQL_DOUBLE:
                io_targetLength = 8;
                Store<double>(in_target, value);
                return;
            default:
                break;
        }
        if (CToSqlCells::IsCharacterTarget(m_target))
        {
            if (!CToSqlCells::IsWideTarget(m_target))
            {
                // One byte per character here, so the byte bound serves directly as the capacity
                // and the text is written straight into the target.
                io_targetLength = FormatApproxText(value, isFloat, static_cast<char*>(in_target), static_cast<std::int32_t>(m_maxTargetSize), in_listener);
                return;
            }
            const std::int32_t unit = static_cast<std::int32_t>(EncodingInfo::GetNumBytesInCodeUnit(m_targetEncoding));
            char text[NumberConverter::FLOATING_POINT_BUFFER_LENGTH + 2];
            // Bytes become characters: 20 bytes at two per code unit hold 10. The second limit
            // keeps FormatApproxText within the local buffer.
            const std::int32_t capacity =
                std::min<std::int32_t>(static_cast<std::int32_t>(m_maxTargetSize) / unit, static_cast<std::int32_t>(sizeof(text)));
            const std::int32_t kept = FormatApproxText(value, isFloat, text, capacity, in_listener);
            // Cleared before either failure exit, so a refused value leaves a length of zero.
            io_targetLength = 0;
            // The formatter has already posted the refusal; posting again would report one value
            // twice.
            if (0 == kept)
            {
                return;
            }
            // Goes in as the room in bytes and comes back as the bytes written. A true return
            // means failure.
            std::int32_t length = static_cast<std::int32_t>(m_maxTargetSize);
            if (ConversionUtilities::ConvertIntegerTextToWChar(text, kept, in_target, length, m_targetEncoding, false))
            {
                in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
                return;
            }
            io_targetLength = length;
            return;
        }
        // A NaN has no place in a BIT, integer or exact column, nor an infinity in an exact
        // one; neither is ever cast.
        if (isNan || (std::isinf(value) && ((TDW_SQL_NUMERIC == m_target) || (TDW_SQL_DECIMAL == m_target))))
        {
            // The length is the column's fixed size even though no value is stored.
            io_targetLength = static_cast<std::int32_t>(CToSqlCells::FixedTargetSize(m_target));
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(KIND_BUFFER));
            return;
        }
        // An infinity bound for a BIT or integer column passes the guard above and goes on to
        // ToBit or ToInteger with the listener.
        switch (m_target)
        {
            case TDW_SQL_BIT:
                SqlApproxToCFunctor::ToBit(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_STINYINT:
                CToSqlApproxToInteger<std::int8_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UTINYINT:
                CToSqlApproxToInteger<std::uint8_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SSMALLINT:
                CToSqlApproxToInteger<std::int16_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_USMALLINT:
                CToSqlApproxToInteger<std::uint16_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SINTEGER:
                CToSqlApproxToInteger<std::int32_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UINTEGER:
                CToSqlApproxToInteger<std::uint32_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_SBIGINT:
                CToSqlApproxToInteger<std::int64_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_UBIGINT:
                CToSqlApproxToInteger<std::uint64_t>(value, in_target, io_targetLength, in_listener);
                return;
            case TDW_SQL_NUMERIC:
            case TDW_SQL_DECIMAL:
                // Set here because CToSqlApproxToExact never touches the length, so it also stands
                // when the value is refused.
                io_targetLength = static_cast<std::int32_t>(sizeof(TDWExactNumericType));
                CToSqlApproxToExact(value, isFloat, m_precision, m_scale, in_target, in_listener);
                return;
            default:
                break;
        }
    }

    void FillCToSqlApproxCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell)
    {
        // The predicate is the one that enables the CToSqlFunctor specialisation in the header.
        // The two must agree, or a cell would name a converter that does not come from this class.
        FillCToSqlRow<TDW_C_FLOAT, &IsCToSqlApproxRowTarget>(io_firstCell);
        FillCToSqlRow<TDW_C_DOUBLE, &IsCToSqlApproxRowTarget>(io_firstCell);
    }
}
