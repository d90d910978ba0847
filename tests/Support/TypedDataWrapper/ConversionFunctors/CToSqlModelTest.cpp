#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <sqlext.h>

#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWSecondInterval.h"
#include "Support/TypedDataWrapper/TDWSingleFieldInterval.h"
#include "Support/TypedDataWrapper/TDWTime.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "tests/Support/TypedDataWrapper/ConversionFunctors/CToSqlTestHelpers.h"

// The numeric, date-time and binary parameter rows against an independent model of the
// rules (decimal arithmetic, the calendar, packed value images), generated into data/ by the
// script beside it: one row per source value, target and column, run through the factory's
// converters.

namespace Kelvo::Support
{
    namespace
    {
        struct CToSqlModelCase
        {
            std::int16_t m_cType;
            const char* m_sourceHex;
            std::int16_t m_cPrecision;
            std::int16_t m_cScale;
            std::int16_t m_sqlType;
            bool m_isUnsigned;
            std::int64_t m_column;
            std::int16_t m_precision;
            std::int16_t m_scale;
            std::int32_t m_leadingPrecision;
            std::uint8_t m_flags;
            const char* m_result;
            const char* m_value;
            std::int64_t m_convertedLength;
        };

        const CToSqlModelCase CTOSQL_MODEL_CASES[] = {
#include "data/CToSqlModelCases.inc"
        };

        /// The flags a row asks for: 1 keep the leading zero, 2 truncate a zero, 4 keep a
        /// zero timestamp fraction.
        class CToSqlModelFlags : public IConversionFlagsSource
        {
        public:
            std::uint8_t m_flags = 0;

            bool KeepNumStringLeadingZero() const override
            {
                return 0 != (m_flags & 1);
            }

            bool TruncateNumStringZero() const override
            {
                return 0 != (m_flags & 2);
            }

            bool PadLeadingIntervalField() const override
            {
                return false;
            }

            bool KeepTimestampStringFractionZero() const override
            {
                return 0 != (m_flags & 4);
            }

            bool KeepTimeStringFractionZero() const override
            {
                return false;
            }
        };

        std::string CToSqlModelBytes(const char* in_hex)
        {
            std::string bytes;
            for (std::size_t i = 0; in_hex[i] != '\0'; i += 2)
            {
                bytes.push_back(static_cast<char>(std::stoi(std::string(in_hex + i, 2), nullptr, 16)));
            }
            return bytes;
        }

        std::string CToSqlModelHex(const std::vector<unsigned char>& in_bytes)
        {
            std::string hex;
            char pair[3];
            for (const unsigned char byte : in_bytes)
            {
                std::snprintf(pair, sizeof(pair), "%02x", byte);
                hex += pair;
            }
            return hex;
        }

        template <typename T>
        T CToSqlModelLoad(const CToSqlTest::Outcome& in_outcome)
        {
            T value{};
            if (in_outcome.m_bytes.size() >= sizeof(T))
            {
                std::memcpy(static_cast<void*>(&value), in_outcome.m_bytes.data(), sizeof(T));
            }
            return value;
        }
    }

    class CToSqlModelTest : public CToSqlTest::CToSqlFixture
    {
    protected:
        /// The stored value as the model writes it.
        static std::string Describe(const CToSqlModelCase& in_case, const CToSqlTest::Outcome& in_outcome)
        {
            if (SQL_C_BINARY == in_case.m_cType)
            {
                return CToSqlModelHex(in_outcome.m_bytes);
            }
            char text[96];
            switch (in_case.m_sqlType)
            {
                case SQL_CHAR:
                case SQL_VARCHAR:
                    return in_outcome.Text();
                case SQL_WCHAR:
                case SQL_WVARCHAR:
                {
                    std::string narrow;
                    for (std::size_t i = 0; i + 1 < in_outcome.m_bytes.size(); i += 2)
                    {
                        narrow.push_back((0 == in_outcome.m_bytes[i + 1]) ? static_cast<char>(in_outcome.m_bytes[i]) : '?');
                    }
                    return narrow;
                }
                case SQL_BIT:
                    return std::to_string(CToSqlModelLoad<std::uint8_t>(in_outcome));
                case SQL_TINYINT:
                    return in_case.m_isUnsigned ? std::to_string(CToSqlModelLoad<std::uint8_t>(in_outcome))
                                                : std::to_string(CToSqlModelLoad<std::int8_t>(in_outcome));
                case SQL_SMALLINT:
                    return in_case.m_isUnsigned ? std::to_string(CToSqlModelLoad<std::uint16_t>(in_outcome))
                                                : std::to_string(CToSqlModelLoad<std::int16_t>(in_outcome));
                case SQL_INTEGER:
                    return in_case.m_isUnsigned ? std::to_string(CToSqlModelLoad<std::uint32_t>(in_outcome))
                                                : std::to_string(CToSqlModelLoad<std::int32_t>(in_outcome));
                case SQL_BIGINT:
                    return in_case.m_isUnsigned ? std::to_string(CToSqlModelLoad<std::uint64_t>(in_outcome))
                                                : std::to_string(CToSqlModelLoad<std::int64_t>(in_outcome));
                case SQL_REAL:
                case SQL_FLOAT:
                case SQL_DOUBLE:
                    return CToSqlModelHex(in_outcome.m_bytes);
                case SQL_NUMERIC:
                case SQL_DECIMAL:
                    return CToSqlModelLoad<TDWExactNumericType>(in_outcome).ToString(true);
                case SQL_TYPE_DATE:
                {
                    const TDWDate date = CToSqlModelLoad<TDWDate>(in_outcome);
                    std::snprintf(text, sizeof(text), "%d-%u-%u", date.Year, date.Month, date.Day);
                    return text;
                }
                case SQL_TYPE_TIME:
                {
                    const TDWTime time = CToSqlModelLoad<TDWTime>(in_outcome);
                    std::snprintf(text, sizeof(text), "%u:%u:%u.%u", time.Hour, time.Minute, time.Second, time.Fraction);
                    return text;
                }
                case SQL_TYPE_TIMESTAMP:
                {
                    const TDWTimestamp value = CToSqlModelLoad<TDWTimestamp>(in_outcome);
                    std::snprintf(text, sizeof(text), "%d-%u-%u %u:%u:%u.%u", value.Year, value.Month, value.Day, value.Hour,
                        value.Minute, value.Second, value.Fraction);
                    return text;
                }
                case SQL_INTERVAL_SECOND:
                {
                    const TDWSecondInterval value = CToSqlModelLoad<TDWSecondInterval>(in_outcome);
                    return (value.IsNegative ? "-" : "") + std::to_string(value.Second) + ":" + std::to_string(value.Fraction);
                }
                default:
                {
                    const TDWSingleFieldInterval value = CToSqlModelLoad<TDWSingleFieldInterval>(in_outcome);
                    return (value.IsNegative ? "-" : "") + std::to_string(value.Value);
                }
            }
        }

        CToSqlModelFlags m_flags;
    };

    TEST_F(CToSqlModelTest, EveryRowGivesTheModelsOutcome)
    {
        m_sqlMetadataFactory.SetConversionFlagsSource(&m_flags);
        std::size_t failures = 0;
        for (const CToSqlModelCase& c : CTOSQL_MODEL_CASES)
        {
            m_flags.m_flags = c.m_flags;
            CToSqlTest::Target target{c.m_sqlType, c.m_column, c.m_precision, c.m_scale, c.m_leadingPrecision, c.m_isUnsigned};
            std::unique_ptr<SqlTypeMetadata> metadata = MakeTargetMetadata(target);
            std::unique_ptr<SqlData> data = m_dataFactory.CreateNewSqlData(metadata.get());
            SqlCData source(&m_cMetadataFactory, c.m_cType);
            source.GetMetadata()->SetPrecision(c.m_cPrecision);
            source.GetMetadata()->SetScale(c.m_cScale);
            SCOPED_TRACE(std::string("C ") + std::to_string(c.m_cType) + " source " + c.m_sourceHex + " into " + std::to_string(c.m_sqlType));
            const std::unique_ptr<ICToSqlConverter> converter = m_converters.CreateNewCToSqlConverter(source, *data, &m_warnings);
            CToSqlTest::Outcome outcome = Run(*converter, c.m_cType, CToSqlModelBytes(c.m_sourceHex), target);

            // The shared helper names invalid datetime format by its state.
            if ("state" + std::to_string(CONV_INVALID_DATETIME_FORMAT) == outcome.m_result)
            {
                outcome.m_result = "22007";
            }
            const std::string result(c.m_result);
            const bool stored = result.empty() || ("01004" == result) || (0 == result.rfind("01S07", 0));
            const std::string value = stored ? Describe(c, outcome) : std::string();
            const bool lengthMatches = (c.m_convertedLength < 0) || (static_cast<std::uint32_t>(c.m_convertedLength) == outcome.m_convertedLength);
            if ((result != outcome.m_result) || (stored && (value != c.m_value)) || !lengthMatches)
            {
                ++failures;
                ADD_FAILURE() << "C " << c.m_cType << " source " << c.m_sourceHex << " p/s " << c.m_cPrecision << "/" << c.m_cScale
                              << " into " << c.m_sqlType << (c.m_isUnsigned ? " unsigned" : "") << " column " << c.m_column
                              << " p/s " << c.m_precision << "/" << c.m_scale << " leading " << c.m_leadingPrecision
                              << " flags " << int(c.m_flags) << ": result '" << outcome.m_result << "' (model '" << result
                              << "'), value '" << value << "' (model '" << c.m_value << "'), length "
                              << outcome.m_convertedLength << " (model " << c.m_convertedLength << ")";
                if (failures > 40)
                {
                    return;
                }
            }
        }
    }
}
