#pragma once

// Interval parameters: the application's 28-byte structure, a converter made with the
// source's leading and seconds precisions, and the SQL interval value a target holds as
// text the tables can name.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sqlext.h>

#include "Support/TypedDataWrapper/ConversionFunctors/IntervalToOtherTypesConversion.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "tests/Support/TypedDataWrapper/ConversionFunctors/CToSqlTestHelpers.h"

namespace Kelvo::Support::CToSqlTest
{
    /// The structure's bytes: the type word, the sign word and the five 32-bit words at 8, 12,
    /// 16, 20 and 24 (year or day, month or hour, minute, second, fraction).
    inline std::string CInterval(
        std::int16_t in_sign,
        std::uint32_t in_at8,
        std::uint32_t in_at12 = 0,
        std::uint32_t in_at16 = 0,
        std::uint32_t in_at20 = 0,
        std::uint32_t in_at24 = 0,
        std::int32_t in_typeWord = 0)
    {
        std::string bytes(28, '\0');
        const std::uint32_t words[] = {in_at8, in_at12, in_at16, in_at20, in_at24};
        std::memcpy(bytes.data(), &in_typeWord, 4);
        std::memcpy(bytes.data() + 4, &in_sign, 2);
        std::memcpy(bytes.data() + 8, words, sizeof(words));
        return bytes;
    }

    /// An SQL interval value as "[-]f1:f2:...": its fields in order, the fraction last.
    inline std::string IntervalFieldsText(std::int16_t in_sqlType, const std::vector<unsigned char>& in_bytes)
    {
        // The SQL codes 101 to 113 in the order of the type index.
        const TDWType types[] = {TDW_SQL_INTERVAL_YEAR, TDW_SQL_INTERVAL_MONTH, TDW_SQL_INTERVAL_DAY, TDW_SQL_INTERVAL_HOUR,
            TDW_SQL_INTERVAL_MINUTE, TDW_SQL_INTERVAL_SECOND, TDW_SQL_INTERVAL_YEAR_TO_MONTH, TDW_SQL_INTERVAL_DAY_TO_HOUR,
            TDW_SQL_INTERVAL_DAY_TO_MINUTE, TDW_SQL_INTERVAL_DAY_TO_SECOND, TDW_SQL_INTERVAL_HOUR_TO_MINUTE,
            TDW_SQL_INTERVAL_HOUR_TO_SECOND, TDW_SQL_INTERVAL_MINUTE_TO_SECOND};
        const IntervalToOtherTypesConversion::Value shape =
            IntervalToOtherTypesConversion::ShapeOfCType(types[in_sqlType - SQL_INTERVAL_YEAR]);
        const std::size_t count =
            static_cast<std::size_t>(shape.m_finestUnit - shape.m_leadingUnit + 1 + (shape.m_hasFraction ? 1 : 0));
        if (in_bytes.size() < 4 * count + 1)
        {
            return "short:" + std::to_string(in_bytes.size());
        }
        std::string text = (0 != in_bytes[4 * count]) ? "-" : "";
        for (std::size_t i = 0; i < count; ++i)
        {
            std::uint32_t field = 0;
            std::memcpy(&field, in_bytes.data() + 4 * i, 4);
            text += ((0 == i) ? "" : ":") + std::to_string(field);
        }
        return text;
    }

    /// Answers the pad flag as set, every other flag false.
    class IntervalPadFlags final : public IConversionFlagsSource
    {
    public:
        explicit IntervalPadFlags(bool in_pad) : m_pad(in_pad)
        {
        }

        bool KeepNumStringLeadingZero() const override
        {
            return false;
        }

        bool TruncateNumStringZero() const override
        {
            return false;
        }

        bool PadLeadingIntervalField() const override
        {
            return m_pad;
        }

        bool KeepTimestampStringFractionZero() const override
        {
            return false;
        }

        bool KeepTimeStringFractionZero() const override
        {
            return false;
        }

    private:
        bool m_pad;
    };

    /// The source's leading and seconds precisions (the C type's defaults when negative).
    struct SourcePrecisions
    {
        std::int32_t m_leading = -1;
        std::int16_t m_fraction = -1;
    };

    /// The fixture with interval sources: converters made with the source's precisions, and
    /// results that name the two precision errors of interval text.
    class CToSqlIntervalFixture : public CToSqlFixture
    {
    protected:
        std::unique_ptr<ICToSqlConverter> MakeIntervalConverter(
            std::int16_t in_cType,
            const Target& in_target,
            SourcePrecisions in_source,
            bool in_pad = false)
        {
            IntervalPadFlags flags(in_pad);
            m_converters.SetConversionFlagsSource(&flags);
            m_metadata.push_back(MakeTargetMetadata(in_target));
            m_data.push_back(m_dataFactory.CreateNewSqlData(m_metadata.back().get()));
            SqlCData source(&m_cMetadataFactory, in_cType);
            if (in_source.m_leading >= 0)
            {
                source.GetMetadata()->SetIntervalPrecision(in_source.m_leading);
            }
            if (in_source.m_fraction >= 0)
            {
                source.GetMetadata()->SetPrecision(in_source.m_fraction);
            }
            std::unique_ptr<ICToSqlConverter> converter = m_converters.CreateNewCToSqlConverter(source, *m_data.back(), &m_warnings);
            m_converters.SetConversionFlagsSource(nullptr);
            return converter;
        }

        /// Converts the bytes; the result is written as ResultText does, except that the two
        /// precision errors of interval text read "LeadingPrecision" and "FractionalPrecision".
        Outcome RunInterval(
            std::int16_t in_cType,
            const std::string& in_value,
            const Target& in_target,
            SourcePrecisions in_source = {},
            bool in_pad = false)
        {
            const std::unique_ptr<ICToSqlConverter> converter = MakeIntervalConverter(in_cType, in_target, in_source, in_pad);
            std::unique_ptr<SqlTypeMetadata> metadata = MakeTargetMetadata(in_target);
            std::unique_ptr<SqlData> target = m_dataFactory.CreateNewSqlData(metadata.get());
            SqlCData source(&m_cMetadataFactory, in_cType);
            std::vector<char> bytes(in_value.begin(), in_value.end());
            source.SetDataPointer(bytes.data());
            source.SetLength(static_cast<std::int64_t>(in_value.size()));
            const std::unique_ptr<ConversionResult> result = converter->Convert(source, *target);
            Outcome outcome;
            outcome.m_result = ResultText(result.get());
            if (nullptr != result)
            {
                const std::string key = result->GetMessageKey().GetAsUTF8();
                if ("InvalidLeadingPrecision" == key)
                {
                    outcome.m_result = "LeadingPrecision";
                }
                else if ("InvalidFractionalPrecision" == key)
                {
                    outcome.m_result = "FractionalPrecision";
                }
            }
            outcome.m_isNull = target->IsNull();
            outcome.m_convertedLength = target->GetConvertedLength();
            outcome.m_length = target->GetLength();
            const auto* data = static_cast<const unsigned char*>(target->GetBuffer());
            const std::uint32_t shown = std::min(outcome.m_convertedLength, outcome.m_length);
            outcome.m_bytes.assign(data, data + shown);
            return outcome;
        }
    };
}
