#pragma once

// The parameter-side conversion tests: a converter made through the standard factory for a
// C type and an SQL target described by a few numbers, and what one conversion left.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ICToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "tests/Support/TypedDataWrapper/ValueTestHelpers.h"

namespace Kelvo::Support::CToSqlTest
{
    /// An SQL parameter type: the ODBC code and what the descriptor may set (negative: the
    /// type's default).
    struct Target
    {
        std::int16_t m_sqlType;
        std::int64_t m_length = -1;
        std::int16_t m_precision = -1;
        std::int16_t m_scale = -1;
        std::int32_t m_leadingPrecision = -1;
        bool m_isUnsigned = false;
    };

    /// What one conversion left in the target.
    struct Outcome
    {
        std::string m_result;  ///< "22001", "22003/0", ... or "" when nothing was returned
        bool m_isNull = false;
        std::uint32_t m_convertedLength = 0;
        std::uint32_t m_length = 0;
        std::vector<unsigned char> m_bytes;  ///< the target's first converted-length bytes

        std::string Text() const
        {
            return std::string(m_bytes.begin(), m_bytes.end());
        }
    };

    /// The result as the tests write it: its SQLSTATE, and the kind where it has one.
    inline std::string ResultText(const ConversionResult* in_result)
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
            case CONV_INTERVAL_FIELD_OVERFLOW:
                return "22015/" + std::to_string(in_result->GetOverflowInfo());
            case CONV_STRING_RIGHT_TRUNCATION:
                return "01004";
            case CONV_STRING_RIGHT_TRUNCATION_ERROR:
                return "22001";
            case CONV_DATETIME_FIELD_OVERFLOW:
                return "22008";
            case CONV_INVALID_CHAR_VAL_FOR_CAST:
                return "22018";
            default:
                return "state" + std::to_string(in_result->GetConversionState());
        }
    }

    /// The bytes of a C value as the application binds it.
    template <typename T>
    std::string BytesOf(T in_value)
    {
        std::string bytes(sizeof(T), '\0');
        std::memcpy(bytes.data(), &in_value, sizeof(T));
        return bytes;
    }

    /// UTF-16LE bytes of ASCII or Latin-1 text.
    inline std::string Utf16(const std::string& in_text)
    {
        std::string bytes;
        for (const char c : in_text)
        {
            bytes.push_back(c);
            bytes.push_back('\0');
        }
        return bytes;
    }

    class CToSqlFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Unsupported pairs are named through the process-wide type tables.
            Testing::InstallTypedDataServices();
        }

        std::unique_ptr<SqlTypeMetadata> MakeTargetMetadata(const Target& in_target)
        {
            std::unique_ptr<SqlTypeMetadata> metadata =
                m_sqlMetadataFactory.CreateNewSqlTypeMetadata(in_target.m_sqlType, in_target.m_isUnsigned);
            if (in_target.m_length >= 0)
            {
                metadata->SetLength(in_target.m_length);
            }
            if (in_target.m_precision >= 0)
            {
                metadata->SetPrecision(in_target.m_precision);
            }
            if (in_target.m_scale >= 0)
            {
                metadata->SetScale(in_target.m_scale);
            }
            if (in_target.m_leadingPrecision >= 0)
            {
                metadata->SetIntervalPrecision(in_target.m_leadingPrecision);
            }
            return metadata;
        }

        /// Wide application text is UTF-16LE here, whatever the process-wide setting says.
        static void SetWideEncoding(SqlCData& io_source)
        {
            if (io_source.GetMetadata()->IsWideCharacterType())
            {
                io_source.GetMetadata()->SetEncoding(ENC_UTF16_LE);
            }
        }

        /// A converter for the C type into the target, made through the factory.
        std::unique_ptr<ICToSqlConverter> MakeConverter(std::int16_t in_cType, const Target& in_target)
        {
            m_metadata.push_back(MakeTargetMetadata(in_target));
            m_data.push_back(m_dataFactory.CreateNewSqlData(m_metadata.back().get()));
            SqlCData source(&m_cMetadataFactory, in_cType);
            SetWideEncoding(source);
            return m_converters.CreateNewCToSqlConverter(source, *m_data.back(), &m_warnings);
        }

        /// Converts the bytes (as the application's value of the C type) with the converter
        /// into a fresh target of in_target's type.
        Outcome Run(ICToSqlConverter& io_converter, std::int16_t in_cType, const std::string& in_value, const Target& in_target)
        {
            std::unique_ptr<SqlTypeMetadata> metadata = MakeTargetMetadata(in_target);
            std::unique_ptr<SqlData> target = m_dataFactory.CreateNewSqlData(metadata.get());
            SqlCData source(&m_cMetadataFactory, in_cType);
            SetWideEncoding(source);
            std::vector<char> bytes(in_value.begin(), in_value.end());
            bytes.push_back('\0');
            source.SetDataPointer(bytes.data());
            source.SetLength(static_cast<std::int64_t>(in_value.size()));
            const std::unique_ptr<ConversionResult> result = io_converter.Convert(source, *target);
            Outcome outcome;
            outcome.m_result = ResultText(result.get());
            outcome.m_isNull = target->IsNull();
            outcome.m_convertedLength = target->GetConvertedLength();
            outcome.m_length = target->GetLength();
            const auto* data = static_cast<const unsigned char*>(target->GetBuffer());
            const std::uint32_t shown = std::min(outcome.m_convertedLength, outcome.m_length);
            outcome.m_bytes.assign(data, data + shown);
            return outcome;
        }

        Outcome Run(std::int16_t in_cType, const std::string& in_value, const Target& in_target)
        {
            const std::unique_ptr<ICToSqlConverter> converter = MakeConverter(in_cType, in_target);
            return Run(*converter, in_cType, in_value, in_target);
        }

        /// The value the target holds, read as T.
        template <typename T>
        static T ValueOf(const Outcome& in_outcome)
        {
            T value{};
            EXPECT_GE(in_outcome.m_bytes.size(), sizeof(T));
            if (in_outcome.m_bytes.size() >= sizeof(T))
            {
                std::memcpy(&value, in_outcome.m_bytes.data(), sizeof(T));
            }
            return value;
        }

        SqlTypeMetadataFactory m_sqlMetadataFactory{ENC_UTF8, ENC_UTF16_LE};
        SqlCTypeMetadataFactory m_cMetadataFactory{nullptr, ENC_UTF8};
        SqlDataFactory m_dataFactory;
        SqlConverterFactory m_converters;
        Testing::RecordingWarningListener m_warnings;
        std::vector<std::unique_ptr<SqlTypeMetadata>> m_metadata;
        std::vector<std::unique_ptr<SqlData>> m_data;
    };
}
