#pragma once

// Value holders of any SQL type, one converter factory and the outcome of a conversion as a
// short text ("22003/0", "01S07/1", "22018", "01004"; empty when clean), shared by the SQL to
// SQL conversion tests.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlToSqlConversion/SqlToSqlCells.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWDate.h"
#include "Support/TypedDataWrapper/TDWExactNumericType.h"
#include "Support/TypedDataWrapper/TDWTimestamp.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "../TDWTestHelpers.h"
#include "../ValueTestHelpers.h"

namespace Kelvo::Support::SqlToSqlTest
{
    struct Holder
    {
        std::unique_ptr<SqlTypeMetadata> m_meta;
        std::unique_ptr<SqlData> m_data;

        SqlData& operator*() const
        {
            return *m_data;
        }
    };

    /// A text or binary holder whose buffer cannot grow past its capacity: SetLength keeps
    /// the smaller of the asked length and the capacity.
    class CappedHolder : public SqlData
    {
    public:
        CappedHolder(SqlTypeMetadata* in_metadata, std::uint32_t in_capacity) :
            SqlData(in_metadata, 0), m_bytes(in_capacity + 1u, '\xEE'), m_capacity(in_capacity)
        {
        }

        void* GetBuffer() override
        {
            return m_bytes.data();
        }

        void SetLength(std::uint32_t in_length) override
        {
            StoreLength(std::min(in_length, m_capacity));
        }

        /// The byte after the capacity, never to be written.
        char Guard() const
        {
            return m_bytes[m_capacity];
        }

    private:
        std::string m_bytes;
        std::uint32_t m_capacity;
    };

    inline bool IsUnsignedIndex(int in_tdw)
    {
        return (in_tdw >= TDW_SQL_STINYINT) && (in_tdw <= TDW_SQL_UBIGINT) && (1 == (in_tdw - TDW_SQL_STINYINT) % 2);
    }

    /// A holder of the type index; wide text in UTF-16, precision and scale when given.
    inline Holder Make(int in_tdw, std::int16_t in_precision = -1, std::int16_t in_scale = -1)
    {
        Holder holder;
        // The type code table answers 0 for the SQL interval indexes: their codes by hand.
        static constexpr std::int16_t INTERVAL_CODES[] = {
            SQL_INTERVAL_DAY, SQL_INTERVAL_DAY_TO_HOUR, SQL_INTERVAL_DAY_TO_MINUTE, SQL_INTERVAL_DAY_TO_SECOND,
            SQL_INTERVAL_HOUR, SQL_INTERVAL_HOUR_TO_MINUTE, SQL_INTERVAL_HOUR_TO_SECOND, SQL_INTERVAL_MINUTE,
            SQL_INTERVAL_MINUTE_TO_SECOND, SQL_INTERVAL_MONTH, SQL_INTERVAL_SECOND, SQL_INTERVAL_YEAR,
            SQL_INTERVAL_YEAR_TO_MONTH};
        const bool isInterval = (in_tdw >= TDW_SQL_INTERVAL_DAY) && (in_tdw <= TDW_SQL_INTERVAL_YEAR_TO_MONTH);
        holder.m_meta = Testing::MetadataFactory().CreateNewSqlTypeMetadata(
            isInterval ? INTERVAL_CODES[in_tdw - TDW_SQL_INTERVAL_DAY] : TypeConversionInfo::GetSqlTypeForTDWType(in_tdw),
            IsUnsignedIndex(in_tdw));
        EXPECT_EQ(in_tdw, holder.m_meta->GetTDWType());
        if (holder.m_meta->IsWideCharacterType())
        {
            holder.m_meta->SetEncoding(ENC_UTF16_LE);
        }
        if (in_precision >= 0)
        {
            holder.m_meta->SetPrecision(in_precision);
        }
        if (in_scale >= 0)
        {
            holder.m_meta->SetScale(in_scale);
        }
        holder.m_data = SqlDataFactory().CreateNewSqlData(holder.m_meta.get());
        return holder;
    }

    inline void SetBytes(Holder& io_holder, const void* in_bytes, std::size_t in_length)
    {
        io_holder.m_data->SetNull(false);
        io_holder.m_data->SetLength(static_cast<std::uint32_t>(in_length));
        if (0 != in_length)
        {
            std::memcpy(io_holder.m_data->GetBuffer(), in_bytes, in_length);
        }
    }

    template <typename T>
    void SetValue(Holder& io_holder, const T& in_value)
    {
        SetBytes(io_holder, &in_value, sizeof(T));
    }

    inline void SetExact(Holder& io_holder, const std::string& in_text)
    {
        SetValue(io_holder, TDWExactNumericType(in_text.data(), in_text.size(), true));
    }

    /// Narrow text as it stands, wide text as UTF-16 code units (ASCII and Latin-1 only).
    inline void SetText(Holder& io_holder, const std::string& in_text)
    {
        if (!io_holder.m_meta->IsWideCharacterType())
        {
            SetBytes(io_holder, in_text.data(), in_text.size());
            return;
        }
        std::u16string wide;
        for (const char c : in_text)
        {
            wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        }
        SetBytes(io_holder, wide.data(), wide.size() * 2);
    }

    /// The holder's text (wide text narrowed unit by unit).
    inline std::string TextOf(const Holder& in_holder)
    {
        const auto* bytes = static_cast<const char*>(in_holder.m_data->GetBuffer());
        const std::uint32_t length = in_holder.m_data->GetLength();
        if (!in_holder.m_meta->IsWideCharacterType())
        {
            return std::string(bytes, length);
        }
        std::string text;
        for (std::uint32_t i = 0; i + 1 < length; i += 2)
        {
            char16_t unit;
            std::memcpy(&unit, bytes + i, 2);
            text.push_back(static_cast<char>(unit));
        }
        return text;
    }

    template <typename T>
    T ValueOf(const Holder& in_holder)
    {
        T value;
        std::memcpy(&value, in_holder.m_data->GetBuffer(), sizeof(T));
        return value;
    }

    inline std::string OutcomeOf(const ConversionResult* in_result)
    {
        if (nullptr == in_result)
        {
            return "";
        }
        switch (in_result->GetConversionState())
        {
            case CONV_NUMERIC_OUT_OF_RANGE:
                return "22003/" + std::to_string(in_result->GetOverflowInfo());
            case CONV_FRACTIONAL_TRUNCATION:
                return "01S07/" + std::to_string(in_result->GetFractionalTruncationInfo());
            case CONV_STRING_RIGHT_TRUNCATION:
                return "01004";
            case CONV_INVALID_CHAR_VAL_FOR_CAST:
                return "22018";
            case CONV_INTERVAL_FIELD_OVERFLOW:
                return "22015/" + std::to_string(in_result->GetOverflowInfo());
            default:
                return "state " + std::to_string(in_result->GetConversionState());
        }
    }

    /// The standard factory, made once.
    inline SqlConverterFactory& Factory()
    {
        static SqlConverterFactory* factory = new SqlConverterFactory();
        return *factory;
    }

    inline std::unique_ptr<ISqlToSqlConverter> ConverterFor(Holder& in_source, Holder& in_target)
    {
        static Testing::RecordingWarningListener listener;
        return Factory().CreateNewSqlToSqlConverter(*in_source, *in_target, &listener);
    }

    /// Converts once through a new converter of the pair; the outcome text.
    inline std::string Convert(Holder& in_source, Holder& in_target)
    {
        const std::unique_ptr<ConversionResult> result = ConverterFor(in_source, in_target)->Convert(*in_source, *in_target);
        return OutcomeOf(result.get());
    }
    /// An interval holder of the type with its precisions, holding the value image: the
    /// 32-bit fields (fraction included), the sign byte and zero filler.
    inline Holder MakeInterval(int in_tdw, std::int32_t in_leading, std::int16_t in_seconds,
        const std::vector<std::uint32_t>& in_fields, bool in_isNegative)
    {
        Holder holder = Make(in_tdw, in_seconds);
        holder.m_meta->SetIntervalPrecision(in_leading);
        std::vector<unsigned char> image(in_fields.size() * 4 + 4, 0);
        std::memcpy(image.data(), in_fields.data(), in_fields.size() * 4);
        image[in_fields.size() * 4] = in_isNegative ? 1 : 0;
        SqlToSqlTest::SetBytes(holder, image.data(), image.size());
        return holder;
    }

    /// The fields and sign of an interval holder's image.
    inline std::vector<std::uint32_t> FieldsOf(const Holder& in_holder, bool& out_isNegative)
    {
        const std::uint32_t length = in_holder.m_data->GetLength();
        std::vector<std::uint32_t> fields((length - 4) / 4);
        const auto* bytes = static_cast<const unsigned char*>(in_holder.m_data->GetBuffer());
        std::memcpy(fields.data(), bytes, fields.size() * 4);
        out_isNegative = 0 != bytes[length - 4];
        EXPECT_EQ(0, bytes[length - 3] | bytes[length - 2] | bytes[length - 1]);  // filler
        return fields;
    }

    /// An interval target of the type with its precisions, every byte of its fixed image
    /// set to a marker that a refused conversion leaves in place.
    inline Holder MarkedIntervalTarget(int in_type, std::int32_t in_leading, std::int16_t in_seconds)
    {
        Holder target = Make(in_type, in_seconds);
        target.m_meta->SetIntervalPrecision(in_leading);
        target.m_data->SetNull(false);
        std::memset(target.m_data->GetBuffer(), 0xA7, target.m_data->GetLength());
        return target;
    }

    /// The interval target holds the fields and sign, or (no fields) still its marker.
    inline void ExpectIntervalWritten(const Holder& in_target, const std::vector<std::uint32_t>& in_expected, bool in_negative)
    {
        const auto* bytes = static_cast<const unsigned char*>(in_target.m_data->GetBuffer());
        if (in_expected.empty())
        {
            for (std::uint32_t i = 0; i < in_target.m_data->GetLength(); ++i)
            {
                ASSERT_EQ(0xA7, bytes[i]) << "byte " << i << " written";
            }
            return;
        }
        bool negative = false;
        EXPECT_EQ(in_expected, FieldsOf(in_target, negative));
        EXPECT_EQ(in_negative, negative);
        EXPECT_FALSE(in_target.m_data->IsNull());
    }

    /// Sets a number holder from decimal text in its own representation (floating text read
    /// locale-independently and exactly).
    inline void SetNumberText(Holder& io_source, const std::string& in_text)
    {
        const int type = io_source.m_meta->GetTDWType();
        if (SqlToSqlCells::IsExact(type))
        {
            SetExact(io_source, in_text);
            return;
        }
        if (TDW_SQL_REAL == type)
        {
            float value = 0;
            ASSERT_EQ(std::errc(), std::from_chars(in_text.data(), in_text.data() + in_text.size(), value).ec) << in_text;
            SetValue(io_source, value);
            return;
        }
        if (SqlToSqlCells::IsApprox(type))
        {
            double value = 0;
            ASSERT_EQ(std::errc(), std::from_chars(in_text.data(), in_text.data() + in_text.size(), value).ec) << in_text;
            SetValue(io_source, value);
            return;
        }
        if (TDW_SQL_UBIGINT == type)
        {
            SetValue(io_source, static_cast<std::uint64_t>(std::stoull(in_text)));
            return;
        }
        // The low bytes of the little-endian 64-bit value are the narrower integer.
        const std::int64_t value = std::stoll(in_text);
        SetBytes(io_source, &value, static_cast<std::size_t>(SqlToSqlCells::IsBit(type) ? 1 : SqlToSqlCells::IntegerWidth(type)));
    }

    /// One interval into another: the source image, the target's precisions, the outcome and
    /// the target's image (none: left unwritten).
    struct IntervalPairCase
    {
        int m_source;
        std::int16_t m_sourceSeconds;
        std::vector<std::uint32_t> m_fields;
        bool m_negative;
        int m_target;
        std::int32_t m_targetLeading;
        std::int16_t m_targetSeconds;
        const char* m_outcome;
        std::vector<std::uint32_t> m_expected;
    };

    inline void CheckIntervalPair(const IntervalPairCase& in_case)
    {
        SCOPED_TRACE(std::to_string(in_case.m_source) + "(" + std::to_string(in_case.m_sourceSeconds) + ") -> " +
                     std::to_string(in_case.m_target) + "(" + std::to_string(in_case.m_targetLeading) + ", " +
                     std::to_string(in_case.m_targetSeconds) + ")" + (in_case.m_negative ? " negative" : ""));
        Holder source = MakeInterval(in_case.m_source, 9, in_case.m_sourceSeconds, in_case.m_fields, in_case.m_negative);
        Holder target = MarkedIntervalTarget(in_case.m_target, in_case.m_targetLeading, in_case.m_targetSeconds);
        EXPECT_EQ(in_case.m_outcome, Convert(source, target));
        ExpectIntervalWritten(target, in_case.m_expected, in_case.m_negative);
    }

    /// Conversion flags a test sets one by one (all off until set).
    class TestFlags final : public IConversionFlagsSource
    {
    public:
        bool KeepNumStringLeadingZero() const override { return m_keepLeadingZero; }
        bool TruncateNumStringZero() const override { return m_truncateZero; }
        bool PadLeadingIntervalField() const override { return m_pad; }
        bool KeepTimestampStringFractionZero() const override { return m_keepTimestampZero; }
        bool KeepTimeStringFractionZero() const override { return m_keepTimeZero; }

        bool m_keepLeadingZero = false;
        bool m_truncateZero = false;
        bool m_pad = false;
        bool m_keepTimestampZero = false;
        bool m_keepTimeZero = false;
    };

    /// Date-time values from their fields.
    inline TDWTimestamp Stamp(std::int16_t in_y, std::uint16_t in_mo, std::uint16_t in_d, std::uint16_t in_h,
        std::uint16_t in_mi, std::uint16_t in_s, std::uint32_t in_f)
    {
        return Testing::RawTimestamp(in_y, in_mo, in_d, in_h, in_mi, in_s, in_f);
    }

    inline TDWDate Day(std::int16_t in_y, std::uint16_t in_mo, std::uint16_t in_d)
    {
        TDWDate value;
        value.Year = in_y;
        value.Month = in_mo;
        value.Day = in_d;
        return value;
    }

    /// A NULL source of the pair gives a NULL target and no result.
    inline void ExpectNullGivesNull(int in_source, int in_target)
    {
        SCOPED_TRACE(std::to_string(in_source) + " -> " + std::to_string(in_target));
        Holder source = Make(in_source);
        source.m_data->SetNull(true);
        Holder target = Make(in_target);
        EXPECT_EQ("", Convert(source, target));
        EXPECT_TRUE(target.m_data->IsNull());
    }
}
