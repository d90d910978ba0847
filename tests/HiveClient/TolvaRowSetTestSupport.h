/*
 * Lets tests fill a result page in memory and read it back through the driver's own buffer, cursor
 * and retriever factory. A test fills the page through PageFixture, makes it current with Fetched,
 * and reads it through retrievers that share the fixture's cursor. The free functions turn
 * outcomes into plain values that can be compared: a raised error becomes texts, a fixed-length
 * value becomes a decimal string. The page has to be filled before Fetched, which moves the buffer
 * onto the page's first non-empty step.
 */
#pragma once
// Pages built by hand for the row-set buffer and retriever tests, and the error-reading
// helpers they share.

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriverCommon/TolvaSettings.h"
#include "HiveClient/TolvaDataRetrieverFactory.h"
#include "HiveClient/TolvaRowCursor.h"
#include "HiveClient/TolvaRowSetBuffer.h"
#include "Support/ErrorException.h"
#include "Support/SQLState.h"
#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWType.h"
#include "Support/TypedDataWrapper/ValueTestHelpers.h"

namespace Kelvo::Tolva::RowSetTesting
{
    namespace thrift = apache::hive::service::cli::thrift;

    /// The key and parameter texts of the error in_call raises (empty key: none raised).
    struct RaisedError
    {
        std::string m_key;
        std::vector<std::string> m_params;
        /// The SQLSTATE of the raised error ("" when none was raised).
        std::string m_state;
    };

    template <typename TCall>
    RaisedError CatchError(TCall&& in_call)
    {
        RaisedError raised;
        // Other exception types pass through to the test, so they are not mistaken for the empty
        // result of a call that raised nothing.
        try
        {
            in_call();
        }
        catch (const Support::ErrorException& e)
        {
            raised.m_key = e.GetLocalizableDiagnostic().GetMessageKey().GetAsUTF8();
            // A custom state wins over the diagnostic one. The SQLState built for the second case
            // is a temporary that lives until the assignment has copied its text.
            raised.m_state = e.HasCustomState() ? e.GetCustomState().GetCString()
                                                : Support::SQLState(e.GetDiagState()).GetCString();
            for (const Support::LocalizableString& param : e.GetLocalizableDiagnostic().GetParameters())
            {
                raised.m_params.push_back(param.ToString().GetAsUTF8());
            }
        }
        return raised;
    }

    /// A buffer with a settings record of its own, a cursor on it and the SQL types of
    /// the columns read.
    class PageFixture
    {
    public:
        PageFixture()
        {
            m_buffer = TolvaRowSetBuffer::CreateRowSetBuffer(nullptr, m_settings, false);
            // The cursor holds a plain pointer, so a test that replaces m_buffer has to set it
            // again.
            m_cursor.m_rowSetBuffer = m_buffer.get();
        }

        thrift::TRowSet& Page()
        {
            // Thrift records in __isset whether a field is present, and writing the member
            // directly does not update it.
            m_buffer->m_fetchResultsResp.__isset.results = true;
            return m_buffer->m_fetchResultsResp.results;
        }

        /// Makes the page current as a fetch would: rows counted, new row set, first step.
        bool Fetched(std::uint32_t in_rowCount, std::int64_t in_rowsToSkip = 0)
        {
            // The count comes from the caller and is not derived from the columns, so it has to
            // match what the test put in the page.
            m_buffer->m_rowSetRowCount = in_rowCount;
            m_buffer->m_rowsToSkip = in_rowsToSkip;
            m_buffer->NewRowSetFetched();
            const bool hasRows = m_buffer->MoveToNextNonEmptySubPage();
            // Read after the move, so the cursor takes the start row of the step just entered. It
            // is set even when no row was found; check the result before reading.
            m_cursor.m_currentRow = m_buffer->m_subPageStartRow;
            return hasRows;
        }

        // The fixture owns the record. Each one is allocated separately, so pointers handed out
        // earlier stay valid when the vector grows.
        Support::SqlTypeMetadata* Metadata(std::int16_t in_sqlType, std::int16_t in_scale = 0)
        {
            m_metadata.push_back(Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(in_sqlType));
            // A scale of 0 means "leave what the factory gave"; it is not set explicitly.
            if (0 != in_scale)
            {
                m_metadata.back()->SetScale(in_scale);
            }
            return m_metadata.back().get();
        }

        std::unique_ptr<Support::SqlData> Data(Support::SqlTypeMetadata* in_metadata)
        {
            return m_dataFactory.CreateNewSqlData(in_metadata);
        }

        // The request points at the fixture's own cursor, so the fixture has to outlive the
        // retriever.
        std::unique_ptr<ITolvaDataRetriever> Retriever(TolvaResultShape in_shape,
                                                       std::int16_t in_typeIndex,
                                                       std::int16_t in_sourceKind,
                                                       Support::SqlTypeMetadata* in_metadata,
                                                       std::uint16_t in_column = 0,
                                                       Support::IWarningListener* in_listener = nullptr)
        {
            TolvaRetrieverRequest request;
            request.m_metadata = in_metadata;
            request.m_warningListener = in_listener;
            request.m_column = in_column;
            request.m_rowCursor = &m_cursor;
            return TolvaDataRetrieverFactory::CreateRetriever(in_shape, in_typeIndex, in_sourceKind, request);
        }

        void AddPreparer(std::int16_t in_typeIndex, std::int16_t in_sourceKind, std::uint16_t in_column)
        {
            m_buffer->m_colPreparers.push_back(TolvaDataRetrieverFactory::CreatePreparer(in_typeIndex, in_sourceKind, in_column));
        }

        // Declaration order matters: the settings point at the locks and the buffer is given the
        // settings, so destruction in reverse order ends each user before what it uses.
        Support::CriticalSection m_locks[3];
        TolvaSettings m_settings{&m_locks[0], &m_locks[1], &m_locks[2]};
        std::unique_ptr<TolvaRowSetBuffer> m_buffer;
        TolvaRowCursor m_cursor;
        std::vector<std::unique_ptr<Support::SqlTypeMetadata>> m_metadata;
        Support::SqlDataFactory m_dataFactory;
    };

    /// The value a fixed-length target holds, as text.
    inline std::string FixedValueText(std::int16_t in_typeIndex, const void* in_value)
    {
        // The argument only carries the type to read. Copying the bytes avoids any demand on the
        // alignment of in_value.
        auto read = [in_value](auto in_sample) {
            decltype(in_sample) value;
            std::memcpy(&value, in_value, sizeof(value));
            if constexpr (std::is_floating_point_v<decltype(value)>)
            {
                return std::to_string(value);
            }
            else
            {
                // Widening by signedness keeps the sign: the byte 0xFF reads as "255" through
                // uint8_t and as "-1" through int8_t.
                return std::to_string(static_cast<std::conditional_t<std::is_signed_v<decltype(value)>, long long, unsigned long long>>(value));
            }
        };
        switch (in_typeIndex)
        {
        case Support::TDW_SQL_BIT:
        case Support::TDW_SQL_UTINYINT: return read(std::uint8_t{});
        case Support::TDW_SQL_STINYINT: return read(std::int8_t{});
        case Support::TDW_SQL_SSMALLINT: return read(std::int16_t{});
        case Support::TDW_SQL_USMALLINT: return read(std::uint16_t{});
        case Support::TDW_SQL_SINTEGER: return read(std::int32_t{});
        case Support::TDW_SQL_UINTEGER: return read(std::uint32_t{});
        case Support::TDW_SQL_SBIGINT: return read(std::int64_t{});
        case Support::TDW_SQL_UBIGINT: return read(std::uint64_t{});
        case Support::TDW_SQL_REAL: return read(float{});
        // An index not listed is read as a double, so the target must hold at least sizeof(double)
        // bytes.
        default: return read(double{});
        }
    }

    // Signed and unsigned indexes share one SQL type, so the mapping cannot be reversed. The
    // default matches the double that FixedValueText falls back to.
    inline std::int16_t SqlTypeOf(std::int16_t in_typeIndex)
    {
        switch (in_typeIndex)
        {
        case Support::TDW_SQL_BIT: return SQL_BIT;
        case Support::TDW_SQL_STINYINT:
        case Support::TDW_SQL_UTINYINT: return SQL_TINYINT;
        case Support::TDW_SQL_SSMALLINT:
        case Support::TDW_SQL_USMALLINT: return SQL_SMALLINT;
        case Support::TDW_SQL_SINTEGER:
        case Support::TDW_SQL_UINTEGER: return SQL_INTEGER;
        case Support::TDW_SQL_SBIGINT:
        case Support::TDW_SQL_UBIGINT: return SQL_BIGINT;
        case Support::TDW_SQL_REAL: return SQL_REAL;
        default: return SQL_DOUBLE;
        }
    }

    /// A null bitmap with the given rows set.
    inline std::string NullBits(std::uint32_t in_rows, const std::vector<std::uint32_t>& in_setRows)
    {
        // Rounded up to whole bytes: 9 rows take 2 bytes, 8 rows take 1, and 0 rows give an empty
        // string.
        std::string bits((in_rows + 7) / 8, '\0');
        for (const std::uint32_t row : in_setRows)
        {
            // The lowest bit comes first: row 10 sets bit 2 of byte 1, which is 0x04. A repeated
            // row changes nothing, but each row must lie below in_rows or the index can leave the
            // string.
            bits[row / 8] = static_cast<char>(static_cast<unsigned char>(bits[row / 8]) | (1U << (row % 8)));
        }
        return bits;
    }
}
