#pragma once

#include <cstdint>
#include <ctime>
#include <type_traits>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"
#include "Support/TypedDataWrapper/ConversionFunctors/VekCToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class IConversionListener;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// Whether the C type is one of the date, time and timestamp structures.
    constexpr bool IsCToSqlDateTimeSource(std::int32_t in_c) noexcept
    {
        return (TDW_C_TYPE_DATE == in_c) || (TDW_C_TYPE_TIME == in_c) || (TDW_C_TYPE_TIMESTAMP == in_c);
    }

    /// The clock a TIME parameter into TIMESTAMP takes its date from (the moment, read once).
    using CToSqlClock = std::time_t (*)();

    /// A SQL_C_DATE, SQL_C_TIME or SQL_C_TIMESTAMP parameter (and their TYPE_ forms) into
    /// narrow or wide text or a DATE, TIME or TIMESTAMP value. Text is whole or refused: an
    /// invalid value posts datetime field overflow; date and time text without room posts
    /// numeric value out of range kind 2, narrow timestamp text string right truncation
    /// (22001). Fraction digits past the source precision that are not 0 are dropped from
    /// text with a 01004 warning, and refused (22008) by a TIME or TIMESTAMP target of
    /// fewer digits. Into a date-time target an invalid value posts 22007.
    class CToSqlDateTimeFunctorBase
    {
    public:
        CToSqlDateTimeFunctorBase(
            TDWType in_source,
            TDWType in_target,
            const SqlCTypeMetadata& in_sourceMetadata,
            const SqlTypeMetadata& in_targetMetadata,
            IConversionFlagsSource* in_flagsSource,
            CToSqlClock in_clock);

        /// The bound fixed when the converter was made, whatever the source length.
        std::uint32_t UpdateMaxTargetSize(std::int32_t in_sourceLength) noexcept;

        void operator()(
            const void* in_source,
            std::int32_t in_sourceLength,
            void* in_target,
            std::int32_t& io_targetLength,
            IConversionListener& in_listener);

        /// The system clock: the current moment.
        static std::time_t SystemClock() noexcept;

    private:
        void FromDate(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const;
        void FromTime(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const;
        void FromTimestamp(const void* in_source, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const;

        /// Widens narrow text into the wide target: the length is the text's bytes in the
        /// target encoding, numeric value out of range kind 2 (and false) when they do not fit.
        bool Widen(const char* in_text, std::int32_t in_length, void* in_target, std::int32_t& io_targetLength, IConversionListener& in_listener) const;

        TDWType m_source;
        TDWType m_target;
        EncodingType m_targetEncoding;
        std::uint32_t m_maxTargetSize = 0;
        /// Fraction digits: of the source for text, of the target for TIME and TIMESTAMP.
        std::int16_t m_precision = 0;
        bool m_keepZeroFraction = false;
        /// The local date a TIME takes into TIMESTAMP: one date for every value of the
        /// converter, so one parameter array never straddles midnight.
        TDWDate m_today;
    };

    template <TDWType C, TDWType S>
    class CToSqlFunctor<C, S, std::enable_if_t<IsCToSqlDateTimeSource(C) && CToSqlCells::IsFilled(C, S)>> final :
        public CToSqlDateTimeFunctorBase
    {
    public:
        CToSqlFunctor(
            const SqlCTypeMetadata& in_sourceMetadata,
            const SqlTypeMetadata& in_targetMetadata,
            IConversionFlagsSource* in_flagsSource,
            CToSqlClock in_clock = &CToSqlDateTimeFunctorBase::SystemClock) :
            CToSqlDateTimeFunctorBase(C, S, in_sourceMetadata, in_targetMetadata, in_flagsSource, in_clock)
        {
        }
    };

    /// Writes the makers of the SQL_C_DATE, SQL_C_TIME and SQL_C_TIMESTAMP rows.
    void FillCToSqlDateTimeCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell);
}
