#pragma once

// Shared pieces of the bulk factory tests: a connection with its switches set, metadata of
// any SQL or C type index, a listener that numbers rows, and one conversion on each road
// (single value and bulk) with what it left.

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "../../Support/TypedDataWrapper/ValueTestHelpers.h"
#include "../ConnectionTestSupport.h"
#include "DSI/Client/ISqlToCBulkConverterFactory.h"
#include "DSI/DSIConnProperties.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/BulkSourceBlock.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlCells.h"
#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IBulkWarningListener.h"
#include "Support/TypedDataWrapper/ISqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"

namespace KelvoTest
{
    /// The ODBC code of each C type index 0 to 34.
    inline constexpr std::int16_t BULK_C_TYPE_CODES[Kelvo::Support::TDW_C_GUID + 1] = {
        SQL_C_CHAR, SQL_C_BIT, SQL_C_WCHAR, SQL_C_BINARY, SQL_C_NUMERIC, SQL_C_STINYINT, SQL_C_UTINYINT,
        SQL_C_TINYINT, SQL_C_SBIGINT, SQL_C_UBIGINT, SQL_C_SSHORT, SQL_C_USHORT, SQL_C_SHORT, SQL_C_SLONG,
        SQL_C_ULONG, SQL_C_LONG, SQL_C_FLOAT, SQL_C_DOUBLE, SQL_C_TYPE_DATE, SQL_C_TYPE_TIME,
        SQL_C_TYPE_TIMESTAMP, SQL_C_INTERVAL_DAY, SQL_C_INTERVAL_DAY_TO_HOUR, SQL_C_INTERVAL_DAY_TO_MINUTE,
        SQL_C_INTERVAL_DAY_TO_SECOND, SQL_C_INTERVAL_HOUR, SQL_C_INTERVAL_HOUR_TO_MINUTE,
        SQL_C_INTERVAL_HOUR_TO_SECOND, SQL_C_INTERVAL_MINUTE, SQL_C_INTERVAL_MINUTE_TO_SECOND,
        SQL_C_INTERVAL_MONTH, SQL_C_INTERVAL_SECOND, SQL_C_INTERVAL_YEAR, SQL_C_INTERVAL_YEAR_TO_MONTH,
        SQL_C_GUID};

    /// The ODBC code of each SQL type index 39 to 78.
    inline constexpr std::int16_t BULK_SQL_TYPE_CODES[Kelvo::Support::TDW_SQL_GUID - Kelvo::Support::TDW_SQL_CHAR + 1] = {
        SQL_CHAR, SQL_VARCHAR, SQL_LONGVARCHAR, SQL_WCHAR, SQL_WVARCHAR, SQL_WLONGVARCHAR, SQL_BIT, SQL_BINARY,
        SQL_VARBINARY, SQL_LONGVARBINARY, SQL_NUMERIC, SQL_DECIMAL, SQL_TINYINT, SQL_TINYINT, SQL_SMALLINT,
        SQL_SMALLINT, SQL_INTEGER, SQL_INTEGER, SQL_BIGINT, SQL_BIGINT, SQL_REAL, SQL_FLOAT, SQL_DOUBLE,
        SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP, SQL_INTERVAL_DAY, SQL_INTERVAL_DAY_TO_HOUR,
        SQL_INTERVAL_DAY_TO_MINUTE, SQL_INTERVAL_DAY_TO_SECOND, SQL_INTERVAL_HOUR, SQL_INTERVAL_HOUR_TO_MINUTE,
        SQL_INTERVAL_HOUR_TO_SECOND, SQL_INTERVAL_MINUTE, SQL_INTERVAL_MINUTE_TO_SECOND, SQL_INTERVAL_MONTH,
        SQL_INTERVAL_SECOND, SQL_INTERVAL_YEAR, SQL_INTERVAL_YEAR_TO_MONTH, SQL_GUID};

    using BulkTestListener = Kelvo::Support::FunctorTest::BulkRowListener;

    /// The typed cells whose bulk converter is not the single value's functor in the bulk
    /// template (their own tests compare them): TIME into SQL_C_TYPE_TIMESTAMP (one date per
    /// block), GUID into SQL_C_WCHAR (target encoding) and SQL_C_BINARY (the SQLGUID).
    inline bool IsOwnFormBulkCell(std::int32_t in_source, std::int32_t in_target)
    {
        using namespace Kelvo::Support;
        return ((TDW_SQL_TYPE_TIME == in_source) && (TDW_C_TYPE_TIMESTAMP == in_target)) ||
               ((TDW_SQL_GUID == in_source) && ((TDW_C_WCHAR == in_target) || (TDW_C_BINARY == in_target)));
    }

    /// What one value left on one road: bytes of the element, the length or indicator, the
    /// last result posted ("" for none) or the error raised.
    struct RoadOutcome
    {
        std::vector<unsigned char> m_bytes;
        std::int64_t m_length = 0;
        std::string m_result;

        bool operator==(const RoadOutcome&) const = default;
    };

    std::string RoadText(const RoadOutcome& in_outcome);

    inline void PrintTo(const RoadOutcome& in_outcome, std::ostream* io_stream)
    {
        *io_stream << RoadText(in_outcome);
    }

    inline std::string RoadText(const RoadOutcome& in_outcome)
    {
        std::string hex;
        for (unsigned char byte : in_outcome.m_bytes)
        {
            static const char DIGITS[] = "0123456789ABCDEF";
            hex += DIGITS[byte >> 4];
            hex += DIGITS[byte & 15];
        }
        return hex + " len " + std::to_string(in_outcome.m_length) + " [" + in_outcome.m_result + "]";
    }

    /// A connection with the conversion switches that change texts set, its bulk factory,
    /// and metadata of any type index.
    class BulkFactoryFixture : public ConnectionFixture
    {
    protected:
        void SetUp() override
        {
            using Kelvo::Support::AttributeData;
            m_connection = MakeConnection();
            m_connection->SetProperty(Kelvo::DSI::DSI_CONN_KEEP_NUMSTRING_LEADING_ZERO, AttributeData::MakeNewUInt32AttributeData(1));
            m_connection->SetProperty(Kelvo::DSI::DSI_CONN_PAD_LEADING_INTERVAL_FIELD, AttributeData::MakeNewUInt32AttributeData(1));
            m_connection->SetProperty(Kelvo::DSI::DSI_CONN_KEEP_TIMESTAMPSTRING_FRACTION_ZERO, AttributeData::MakeNewUInt32AttributeData(1));
            m_factory = m_connection->GetSqlToCBulkConverterFactory();
        }

        /// Standard metadata of the SQL type index in_type (39 to 78), from the connection.
        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> Source(std::int32_t in_type)
        {
            const bool isUnsigned = (Kelvo::Support::TDW_SQL_UTINYINT == in_type) || (Kelvo::Support::TDW_SQL_USMALLINT == in_type) ||
                                    (Kelvo::Support::TDW_SQL_UINTEGER == in_type) || (Kelvo::Support::TDW_SQL_UBIGINT == in_type);
            std::unique_ptr<Kelvo::Support::SqlTypeMetadata> metadata = m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(
                BULK_SQL_TYPE_CODES[in_type - Kelvo::Support::TDW_SQL_CHAR], isUnsigned);
            EXPECT_EQ(in_type, metadata->GetTDWType());
            return metadata;
        }

        /// Standard metadata of the C type index in_type (0 to 34) bound with in_bound bytes.
        std::unique_ptr<Kelvo::Support::SqlCTypeMetadata> Target(std::int32_t in_type, std::int64_t in_bound)
        {
            std::unique_ptr<Kelvo::Support::SqlCTypeMetadata> metadata =
                m_connection->GetSqlCTypeMetadataFactory()->CreateNewSqlCTypeMetadata(BULK_C_TYPE_CODES[in_type]);
            metadata->SetTDWType(static_cast<Kelvo::Support::TDWType>(in_type));
            metadata->SetBufferLength(in_bound);
            return metadata;
        }

        /// One value through the single-value converter of the connection's factory.
        RoadOutcome SingleRoad(
            Kelvo::Support::SqlTypeMetadata& in_source,
            Kelvo::Support::SqlCTypeMetadata& in_target,
            const std::vector<unsigned char>& in_value,
            std::int32_t in_bound)
        {
            using namespace Kelvo::Support;
            std::unique_ptr<SqlData> source = SqlDataFactory().CreateNewSqlData(&in_source);
            if (0 == Kelvo::Support::CToSqlCells::FixedTargetSize(in_source.GetTDWType()))
            {
                source->SetLength(static_cast<std::uint32_t>(in_value.size()));
            }
            if (!in_value.empty())
            {
                std::memcpy(source->GetBuffer(), in_value.data(), in_value.size());
            }
            SqlCData target(m_connection->GetSqlCTypeMetadataFactory(), &in_target);
            RoadOutcome outcome;
            outcome.m_bytes.assign(static_cast<std::size_t>(in_bound), FunctorTest::POISON);
            target.SetDataPointer(outcome.m_bytes.data());
            Kelvo::Support::Testing::RecordingWarningListener diagnostics;
            try
            {
                std::unique_ptr<ISqlToCConverter> converter =
                    m_connection->GetSqlConverterFactory()->CreateNewSqlToCConverter(*source, target, &diagnostics);
                std::unique_ptr<ConversionResult> result = converter->Convert(*source, target);
                if (result)
                {
                    FunctorTest::RecordingListener text;
                    text.PostWarning(*result);
                    outcome.m_result = text.m_text;
                }
                // The bulk road leaves SQL_NO_TOTAL where a length is not available.
                outcome.m_length = (target.GetConvertedLength() < 0) ? SQL_NO_TOTAL : target.GetConvertedLength();
            }
            catch (const std::exception& e)
            {
                outcome.m_result = std::string("threw ") + e.what();
            }
            return outcome;
        }

        /// One value as a one-row block (cells for text and binary, strided otherwise)
        /// through the bulk converter.
        RoadOutcome BulkRoad(
            Kelvo::Support::SqlTypeMetadata& in_source,
            Kelvo::Support::SqlCTypeMetadata& in_target,
            const std::vector<unsigned char>& in_value,
            std::int32_t in_bound)
        {
            using namespace Kelvo::Support;
            RoadOutcome outcome;
            outcome.m_bytes.assign(static_cast<std::size_t>(in_bound), FunctorTest::POISON);
            try
            {
                std::unique_ptr<ISqlToCBulkConverter> converter = m_factory->Create(&in_source, &in_target, nullptr);
                if (!converter)
                {
                    outcome.m_result = "no converter";
                    return outcome;
                }
                const std::uint32_t valueSize = CToSqlCells::FixedTargetSize(in_source.GetTDWType());
                const std::int32_t length = static_cast<std::int32_t>(in_value.size());
                const BulkSourceCell cell{in_value.data(), length};
                BulkSourceBlock block;
                block.m_rowCount = 1;
                if (0 == valueSize)
                {
                    block.m_layout = BULK_LAYOUT_CELLS;
                    block.m_cells = &cell;
                }
                else
                {
                    block.m_data = in_value.data();
                    block.m_dataStride = static_cast<std::int32_t>(valueSize);
                    block.m_lengths = &length;
                }
                SQLLEN slot = 0;
                BulkTestListener listener;
                // As the bound column's wrapper does: a fixed-size C type's elements are its size.
                const std::int32_t element = static_cast<std::int32_t>(in_target.GetOctetLength());
                converter->Convert(block, outcome.m_bytes.data(), element, element, &slot, sizeof(SQLLEN), listener);
                outcome.m_length = slot;
                outcome.m_result = listener.m_last;
            }
            catch (const std::exception& e)
            {
                outcome.m_result = std::string("threw ") + e.what();
            }
            return outcome;
        }

        std::unique_ptr<TestConnection> m_connection;
        Kelvo::DSI::ISqlToCBulkConverterFactory* m_factory = nullptr;
    };
}
