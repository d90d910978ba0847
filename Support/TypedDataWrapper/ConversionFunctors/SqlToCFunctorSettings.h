#pragma once

#include <cstdint>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;

    /// What an SQL-to-C conversion body may need to know beyond the value, taken once when
    /// its converter is made and kept unchanged for its life. Each body reads only the
    /// fields its cell uses.
    struct SqlToCFunctorSettings
    {
        /// The capacity of the application's buffer as bound: the bound octet length of a
        /// variable-length C type, the size of a fixed-size one (saturated at INT32_MAX, a
        /// negative bound length as 0).
        /// Bodies that hold it still never use more than the length a call brings in.
        std::int32_t m_bufferLength = 0;

        /// The encoding of a character source.
        EncodingType m_sourceEncoding = ENC_UTF8;

        /// The encoding of wide text in the application's buffer.
        EncodingType m_targetEncoding = ENC_UTF16_LE;

        /// The encoding the driver manager exchanges wide text in, read when the body is made.
        EncodingType m_driverManagerEncoding = ENC_UTF16_LE;

        /// Precision and scale of the C side (SQL_C_NUMERIC; the fraction digits kept by a
        /// time-to-timestamp copy).
        std::int16_t m_targetPrecision = 0;
        std::int16_t m_targetScale = 0;

        /// Leading and seconds precision of an interval C type.
        std::int32_t m_leadingPrecision = 0;
        std::int16_t m_secondsPrecision = 0;

        /// Fractional-seconds precision of a time, timestamp or interval source.
        std::int16_t m_sourcePrecision = 0;

        /// Leading precision of an interval source.
        std::int32_t m_sourceLeadingPrecision = 0;

        /// Interval text pads its leading field with zeros to the leading precision.
        bool m_padLeadingField = false;

        /// Numeric text keeps "0" before the point of a value below 1.
        bool m_keepLeadingZero = false;

        /// Zero of any scale is written as "0".
        bool m_truncateZero = false;

        /// Time and timestamp text show a zero fraction with all its digits.
        bool m_keepFractionZero = false;

        bool operator==(const SqlToCFunctorSettings&) const = default;
    };

    /// The settings of the converter of one cell: only the values named in in_members (the
    /// cell's recipe, SqlToCRecipes::Member bits) are read, at this moment, from the two
    /// metadata and the process; the others keep their defaults. The flags among them are
    /// asked first of the SQL metadata's own flags source, then of in_flagsSource, whose
    /// answers replace the first ones; with neither, they take the driver's defaults (only
    /// TruncateNumStringZero set).
    SqlToCFunctorSettings MakeSqlToCFunctorSettings(
        std::uint32_t in_members,
        const SqlTypeMetadata& in_sourceMetadata,
        const SqlCTypeMetadata& in_targetMetadata,
        const IConversionFlagsSource* in_flagsSource);

    /// The settings of a bulk converter of one cell: the same values as
    /// MakeSqlToCFunctorSettings, except that the flags of the recipe are asked of
    /// in_connection alone, once each, in the order of the interface (the SQL metadata's own
    /// flags source is not asked, so a bulk converter always follows the connection it was
    /// made for). Recipes without flags never call in_connection.
    SqlToCFunctorSettings MakeBulkSqlToCFunctorSettings(
        std::uint32_t in_members,
        const SqlTypeMetadata& in_sourceMetadata,
        const SqlCTypeMetadata& in_targetMetadata,
        const IConversionFlagsSource& in_connection);
}
