#include "SQLEngine/DSIExt/DSIExtSupportedConversions.h"

#include <sqlext.h>

#include <array>
#include <cstddef>
#include <vector>

#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        struct ConversionEntry
        {
            std::int16_t m_sqlType;
            std::uint32_t m_value;
        };

        /// The conversion bit of each SQL type.
        constexpr ConversionEntry CONVERSION_TYPE_BITS[] = {
            {SQL_CHAR, SQL_CVT_CHAR},
            {SQL_NUMERIC, SQL_CVT_NUMERIC},
            {SQL_DECIMAL, SQL_CVT_DECIMAL},
            {SQL_INTEGER, SQL_CVT_INTEGER},
            {SQL_SMALLINT, SQL_CVT_SMALLINT},
            {SQL_FLOAT, SQL_CVT_FLOAT},
            {SQL_REAL, SQL_CVT_REAL},
            {SQL_DOUBLE, SQL_CVT_DOUBLE},
            {SQL_VARCHAR, SQL_CVT_VARCHAR},
            {SQL_LONGVARCHAR, SQL_CVT_LONGVARCHAR},
            {SQL_BINARY, SQL_CVT_BINARY},
            {SQL_VARBINARY, SQL_CVT_VARBINARY},
            {SQL_BIT, SQL_CVT_BIT},
            {SQL_TINYINT, SQL_CVT_TINYINT},
            {SQL_BIGINT, SQL_CVT_BIGINT},
            {SQL_DATE, SQL_CVT_DATE},
            {SQL_TYPE_DATE, SQL_CVT_DATE},
            {SQL_TIME, SQL_CVT_TIME},
            {SQL_TYPE_TIME, SQL_CVT_TIME},
            {SQL_TIMESTAMP, SQL_CVT_TIMESTAMP},
            {SQL_TYPE_TIMESTAMP, SQL_CVT_TIMESTAMP},
            {SQL_LONGVARBINARY, SQL_CVT_LONGVARBINARY},
            {SQL_INTERVAL_YEAR, SQL_CVT_INTERVAL_YEAR_MONTH},
            {SQL_INTERVAL_MONTH, SQL_CVT_INTERVAL_YEAR_MONTH},
            {SQL_INTERVAL_YEAR_TO_MONTH, SQL_CVT_INTERVAL_YEAR_MONTH},
            {SQL_INTERVAL_DAY, SQL_CVT_INTERVAL_DAY_TIME},
            {SQL_INTERVAL_HOUR, SQL_CVT_INTERVAL_DAY_TIME},
            {SQL_INTERVAL_MINUTE, SQL_CVT_INTERVAL_DAY_TIME},
            {SQL_INTERVAL_SECOND, SQL_CVT_INTERVAL_DAY_TIME},
            {SQL_INTERVAL_DAY_TO_HOUR, SQL_CVT_INTERVAL_DAY_TIME},
            {SQL_INTERVAL_DAY_TO_MINUTE, SQL_CVT_INTERVAL_DAY_TIME},
            {SQL_INTERVAL_DAY_TO_SECOND, SQL_CVT_INTERVAL_DAY_TIME},
            {SQL_INTERVAL_HOUR_TO_MINUTE, SQL_CVT_INTERVAL_DAY_TIME},
            {SQL_INTERVAL_HOUR_TO_SECOND, SQL_CVT_INTERVAL_DAY_TIME},
            {SQL_INTERVAL_MINUTE_TO_SECOND, SQL_CVT_INTERVAL_DAY_TIME},
            {SQL_WCHAR, SQL_CVT_WCHAR},
            {SQL_WLONGVARCHAR, SQL_CVT_WLONGVARCHAR},
            {SQL_WVARCHAR, SQL_CVT_WVARCHAR},
            {SQL_GUID, SQL_CVT_GUID},
        };

        /// The targets of each source type, by conversion bit (a row of the matrix for each
        /// group of sources that share one).
        constexpr std::uint32_t CONVERT_FROM_TEXT = 0x1FFFFFF;
        constexpr std::uint32_t CONVERT_FROM_LONG_TEXT = 0x1FBF3FF;
        constexpr std::uint32_t CONVERT_FROM_EXACT = 0xF863FF;
        constexpr std::uint32_t CONVERT_FROM_NUMBER = 0xF87FFF;
        constexpr std::uint32_t CONVERT_FROM_BIT = 0xE47FFF;
        constexpr std::uint32_t CONVERT_FROM_DATE = 0xE28F01;
        constexpr std::uint32_t CONVERT_FROM_TIME = 0xE30F01;
        constexpr std::uint32_t CONVERT_FROM_TIMESTAMP = 0xE38F01;
        constexpr std::uint32_t CONVERT_FROM_YEAR_MONTH = 0xE86F1F;
        constexpr std::uint32_t CONVERT_FROM_DAY_TIME = 0xF06F1F;
        constexpr std::uint32_t CONVERT_FROM_GUID = 0x1E00F01;
        constexpr std::uint32_t CONVERT_FROM_BINARY = 0xE40F01;

        constexpr ConversionEntry CONVERSION_MATRIX[] = {
            {SQL_CHAR, CONVERT_FROM_TEXT},
            {SQL_VARCHAR, CONVERT_FROM_TEXT},
            {SQL_WCHAR, CONVERT_FROM_TEXT},
            {SQL_WVARCHAR, CONVERT_FROM_TEXT},
            {SQL_LONGVARCHAR, CONVERT_FROM_LONG_TEXT},
            {SQL_WLONGVARCHAR, CONVERT_FROM_LONG_TEXT},
            {SQL_NUMERIC, CONVERT_FROM_EXACT},
            {SQL_DECIMAL, CONVERT_FROM_EXACT},
            {SQL_INTEGER, CONVERT_FROM_NUMBER},
            {SQL_SMALLINT, CONVERT_FROM_NUMBER},
            {SQL_FLOAT, CONVERT_FROM_NUMBER},
            {SQL_REAL, CONVERT_FROM_NUMBER},
            {SQL_DOUBLE, CONVERT_FROM_NUMBER},
            {SQL_TINYINT, CONVERT_FROM_NUMBER},
            {SQL_BIGINT, CONVERT_FROM_NUMBER},
            {SQL_BIT, CONVERT_FROM_BIT},
            {SQL_DATE, CONVERT_FROM_DATE},
            {SQL_TYPE_DATE, CONVERT_FROM_DATE},
            {SQL_TIME, CONVERT_FROM_TIME},
            {SQL_TYPE_TIME, CONVERT_FROM_TIME},
            {SQL_TIMESTAMP, CONVERT_FROM_TIMESTAMP},
            {SQL_TYPE_TIMESTAMP, CONVERT_FROM_TIMESTAMP},
            {SQL_INTERVAL_YEAR, CONVERT_FROM_YEAR_MONTH},
            {SQL_INTERVAL_MONTH, CONVERT_FROM_YEAR_MONTH},
            {SQL_INTERVAL_YEAR_TO_MONTH, CONVERT_FROM_YEAR_MONTH},
            {SQL_INTERVAL_DAY, CONVERT_FROM_DAY_TIME},
            {SQL_INTERVAL_HOUR, CONVERT_FROM_DAY_TIME},
            {SQL_INTERVAL_MINUTE, CONVERT_FROM_DAY_TIME},
            {SQL_INTERVAL_SECOND, CONVERT_FROM_DAY_TIME},
            {SQL_INTERVAL_DAY_TO_HOUR, CONVERT_FROM_DAY_TIME},
            {SQL_INTERVAL_DAY_TO_MINUTE, CONVERT_FROM_DAY_TIME},
            {SQL_INTERVAL_DAY_TO_SECOND, CONVERT_FROM_DAY_TIME},
            {SQL_INTERVAL_HOUR_TO_MINUTE, CONVERT_FROM_DAY_TIME},
            {SQL_INTERVAL_HOUR_TO_SECOND, CONVERT_FROM_DAY_TIME},
            {SQL_INTERVAL_MINUTE_TO_SECOND, CONVERT_FROM_DAY_TIME},
            {SQL_GUID, CONVERT_FROM_GUID},
            {SQL_BINARY, CONVERT_FROM_BINARY},
            {SQL_VARBINARY, CONVERT_FROM_BINARY},
            {SQL_LONGVARBINARY, CONVERT_FROM_BINARY},
        };

        /// The tables read by type: every statement that compares or converts asks several times,
        /// and a search of the tables' rows cost about sixty instructions an answer. 0 (no entry
        /// holds it) for a type the table lacks; where a type is listed twice the first row counts.
        class ConversionIndex
        {
        public:
            template <std::size_t N>
            constexpr explicit ConversionIndex(const ConversionEntry (&in_table)[N])
            {
                for (std::size_t row = N; row > 0; --row)
                {
                    const ConversionEntry& entry = in_table[row - 1];
                    m_values[static_cast<std::size_t>(entry.m_sqlType - LOWEST_TYPE)] = entry.m_value;
                }
            }

            constexpr std::uint32_t Find(std::int16_t in_sqlType) const
            {
                const int at = in_sqlType - LOWEST_TYPE;
                return ((at < 0) || (at >= TYPE_SPAN)) ? 0 : m_values[static_cast<std::size_t>(at)];
            }

        private:
            /// SQL_GUID (-11) to SQL_INTERVAL_MINUTE_TO_SECOND (113): every type of the tables.
            static constexpr int LOWEST_TYPE = SQL_GUID;
            static constexpr int TYPE_SPAN = SQL_INTERVAL_MINUTE_TO_SECOND - SQL_GUID + 1;

            std::array<std::uint32_t, TYPE_SPAN> m_values{};
        };

        constexpr ConversionIndex TYPE_BITS_BY_TYPE(CONVERSION_TYPE_BITS);
        constexpr ConversionIndex CONVERSIONS_BY_SOURCE(CONVERSION_MATRIX);

        static_assert((0 != TYPE_BITS_BY_TYPE.Find(SQL_GUID)) && (0 != TYPE_BITS_BY_TYPE.Find(SQL_INTERVAL_MINUTE_TO_SECOND)) &&
                      (0 == TYPE_BITS_BY_TYPE.Find(SQL_GUID - 1)) && (0 == TYPE_BITS_BY_TYPE.Find(SQL_INTERVAL_MINUTE_TO_SECOND + 1)));

        [[noreturn]] void ThrowInvalidConversionType(std::int16_t in_sqlType, const char* in_file, int in_line)
        {
            std::vector<Support::LocalizableString> parameters = {Support::LocalizableString(Support::kelvo_wstring(
                Support::SingletonWrapperT<Support::SqlDataTypeUtilities>::GetInstance()->GetStringForSqlType(in_sqlType)))};
            for (Support::LocalizableString& position : SEMakeSourceParams(in_file, in_line))
            {
                parameters.push_back(std::move(position));
            }
            SETHROW_SQL_ERROR(SESqlError(SE_ERR_INVALID_SQL_TYPE), parameters);
        }
    }

    DSIExtSupportedConversions::~DSIExtSupportedConversions() = default;

    [[gnu::noinline]] static bool CheckedSupportedConversion(std::int16_t in_sourceSqlType, std::int16_t in_targetSqlType)
    {
        const std::uint32_t targets = CONVERSIONS_BY_SOURCE.Find(in_sourceSqlType);
        if (0 == targets)
        {
            if (in_sourceSqlType == in_targetSqlType)
            {
                return true;
            }
            ThrowInvalidConversionType(in_sourceSqlType, __FILE__, __LINE__);
        }
        return 0 != (targets & DSIExtSupportedConversions::SqlTypeToBitMask(in_targetSqlType));
    }

    std::uint32_t DSIExtSupportedConversions::SqlTypeToBitMask(std::int16_t in_sqlType)
    {
        const std::uint32_t bit = TYPE_BITS_BY_TYPE.Find(in_sqlType);
        if (0 == bit)
        {
            ThrowInvalidConversionType(in_sqlType, __FILE__, __LINE__);
        }
        return bit;
    }

    bool DSIExtSupportedConversions::IsSupportedConversion(std::int16_t in_sourceSqlType, std::int16_t in_targetSqlType)
    {
        // Both types listed: the answer is the two tables' bits, read in few lines (one test
        // of the tables' span for both types, after which the look-ups test nothing more). A
        // type its table does not list goes through CheckedSupportedConversion (above), which
        // answers for the same type on both sides and raises for the others.
        constexpr std::uint32_t TYPE_SPAN = SQL_INTERVAL_MINUTE_TO_SECOND - SQL_GUID + 1;
        const auto source = static_cast<std::uint32_t>(in_sourceSqlType - SQL_GUID);
        const auto target = static_cast<std::uint32_t>(in_targetSqlType - SQL_GUID);
        if ((source < TYPE_SPAN) & (target < TYPE_SPAN)) [[likely]]
        {
            const std::uint32_t targets = CONVERSIONS_BY_SOURCE.Find(in_sourceSqlType);
            const std::uint32_t bit = TYPE_BITS_BY_TYPE.Find(in_targetSqlType);
            if ((0 != targets) && (0 != bit)) [[likely]]
            {
                return 0 != (targets & bit);
            }
        }
        return CheckedSupportedConversion(in_sourceSqlType, in_targetSqlType);
    }
}
