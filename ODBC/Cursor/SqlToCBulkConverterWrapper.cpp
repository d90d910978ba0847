/*
 * Converts one bound column of a rowset block by block: a converter from a factory writes values
 * and lengths straight into the application's buffers, and the wrapper then brings the lengths
 * into the form the bindings ask for. Two positions are kept across blocks: m_rowsConverted, the
 * 0-based offset into the buffers, and m_currentRow, the 1-based row that the listener charges
 * outcomes to. Reset has to come before the first block of each further rowset, since Convert goes
 * on from where the last block ended. The rows with warnings and errors gather in the listener
 * until the next Reset.
 */
#include "ODBC/Cursor/SqlToCBulkConverterWrapper.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "DSI/Client/ISqlToCBulkConverterFactory.h"
#include "ODBC/ODBCDiagnostics/DiagManager.h"
#include "Support/Assertions.h"
#include "Support/Exceptions/InvalidTypeConversionException.h"
#include "Support/TypedDataWrapper/BulkSourceBlock.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ISqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"

namespace Kelvo::ODBC
{
    namespace
    {
        // Turns the factory's null answer, meaning it has no converter for this pair of types,
        // into an exception, so that the constructor never ends with a null m_converter.
        std::unique_ptr<Support::ISqlToCBulkConverter> CreateBulkConverter(
            Support::SqlTypeMetadata* in_columnMetadata,
            Support::SqlCTypeMetadata* in_targetMetadata,
            DiagManager& in_diagManager,
            const Support::TypeConversionInfo& in_typeConversionInfo,
            DSI::ISqlToCBulkConverterFactory& in_factory)
        {
            KELVO_ASSERT((nullptr != in_columnMetadata) && (nullptr != in_targetMetadata));
            std::unique_ptr<Support::ISqlToCBulkConverter> converter =
                in_factory.Create(in_columnMetadata, in_targetMetadata, &in_diagManager);
            if (nullptr == converter)
            {
                // The message parameters are positional: the source type's name first, then the
                // target's.
                std::vector<Support::LocalizableString> parameters;
                parameters.reserve(2);
                parameters.emplace_back(in_typeConversionInfo.GetNameStringForTypeMetadata(in_columnMetadata));
                parameters.emplace_back(in_typeConversionInfo.GetNameStringForTypeMetadata(in_targetMetadata));
                throw Support::InvalidTypeConversionException(
                    Support::SupportError(Support::KV_ERR_DATA_CONV_ALG_NOT_SUPPORTED), std::move(parameters));
            }
            return converter;
        }

        /// Application length and indicator elements may sit at any address (row-wise
        /// binding of packed structures): read and written bytewise.
        SQLLEN LoadBulkLength(const SQLLEN* in_slot)
        {
            SQLLEN value = 0;
            std::memcpy(&value, in_slot, sizeof(value));
            return value;
        }

        void StoreBulkLength(SQLLEN* in_slot, SQLLEN in_value)
        {
            std::memcpy(in_slot, &in_value, sizeof(in_value));
        }

        // The stride is in bytes, not elements: with a stride of 40, row 3 lies 120 bytes past the
        // base. It is widened before the multiplication, which in 32 bits could wrap for large
        // rowsets.
        const SQLLEN* BulkLengthAt(const SQLLEN* in_base, std::int32_t in_stride, std::uint32_t in_row)
        {
            return reinterpret_cast<const SQLLEN*>(
                reinterpret_cast<const unsigned char*>(in_base) + static_cast<std::ptrdiff_t>(in_stride) * in_row);
        }
    }

    // The listener keeps the address of m_currentRow, so this object must stay where it was built.
    // It takes a 1-based column number: index 0 is posted as column 1.
    SqlToCBulkConverterWrapper::SqlToCBulkConverterWrapper(
        std::uint16_t in_columnIndex,
        Support::SqlTypeMetadata* in_columnMetadata,
        Support::SqlCTypeMetadata* in_targetMetadata,
        const BulkColumnBuffers& in_buffers,
        DiagManager& in_diagManager,
        const Support::TypeConversionInfo& in_typeConversionInfo,
        DSI::ISqlToCBulkConverterFactory& in_factory) :
        m_converter(CreateBulkConverter(in_columnMetadata, in_targetMetadata, in_diagManager, in_typeConversionInfo, in_factory)),
        m_columnIndex(in_columnIndex),
        m_buffers(in_buffers),
        m_listener(static_cast<std::uint16_t>(in_columnIndex + 1), &m_currentRow, in_diagManager)
    {
    }

    SqlToCBulkConverterWrapper::~SqlToCBulkConverterWrapper() = default;

    // Starts a rowset over on the given buffers while the converter and the scratch lengths are
    // kept. Clearing the listener also drops held warnings that were not posted, so the warning
    // and error rows have to be read before this call.
    void SqlToCBulkConverterWrapper::Reset(const BulkColumnBuffers& in_buffers)
    {
        m_buffers = in_buffers;
        m_currentRow = 1;
        m_rowsConverted = 0;
        m_listener.ClearWarningRows();
    }

    // Steps by the application's stride, so it must not be used on the scratch lengths, which are
    // packed.
    SQLLEN* SqlToCBulkConverterWrapper::LengthSlot(SQLLEN* in_base, std::uint32_t in_row) const
    {
        return const_cast<SQLLEN*>(BulkLengthAt(in_base, m_buffers.m_lengthStride, in_row));
    }

    bool SqlToCBulkConverterWrapper::ReadsLayout(std::uint32_t in_layout) const
    {
        return m_converter->ReadsLayout(in_layout);
    }

    std::uint32_t SqlToCBulkConverterWrapper::Convert(const Support::BulkSourceBlock& in_block)
    {
        const std::uint32_t rowCount = in_block.m_rowCount;
        if (0 == rowCount)
        {
            return 0;
        }
        // Taken before the conversion, because the converter moves m_currentRow on through the
        // listener.
        const std::uint32_t firstRowNumber = m_currentRow;

        SQLLEN* lengths = nullptr;
        std::int32_t lengthStride = m_buffers.m_lengthStride;
        if (nullptr != m_buffers.m_octetLength)
        {
            // The octet length array wins when both arrays are bound; SplitLengthsAndIndicators
            // relies on finding the NULL markers there.
            lengths = LengthSlot(m_buffers.m_octetLength, m_rowsConverted);
        }
        else if (nullptr == m_buffers.m_indicator)
        {
            // Nothing of the application's to write lengths into: the converter still needs
            // them, and a NULL among them is an error of its row.
            if (m_scratchLengths.size() < rowCount)
            {
                m_scratchLengths.resize(rowCount, 0);
            }
            // Scratch entries start at 0 for every block, unlike the application's arrays, which
            // go on at m_rowsConverted.
            lengths = m_scratchLengths.data();
            lengthStride = static_cast<std::int32_t>(sizeof(SQLLEN));
        }
        else
        {
            lengths = LengthSlot(m_buffers.m_indicator, m_rowsConverted);
        }

        // A null data pointer is passed on as null, without an offset. Otherwise, after 100 rows
        // with a stride of 4, the next block starts 400 bytes in.
        void* data = (nullptr == m_buffers.m_data)
            ? nullptr
            : static_cast<unsigned char*>(m_buffers.m_data) + static_cast<std::ptrdiff_t>(m_buffers.m_dataStride) * m_rowsConverted;

        std::uint32_t written = 0;
        try
        {
            written = m_converter->Convert(
                in_block, data, m_buffers.m_bufferLength, m_buffers.m_dataStride, lengths, lengthStride, m_listener);
        }
        catch (...)
        {
            // The rows before the failing one keep their warnings.
            m_listener.PostHeldWarnings();
            // m_rowsConverted is not advanced, and the lengths of this block are neither finished
            // nor split.
            throw;
        }
        m_listener.PostHeldWarnings();
        KELVO_ASSERT_MSG(written <= rowCount, "%s", "written <= in_block.m_rowCount");
        if (!m_converter->WritesFinalIndicators())
        {
            // No raw marker, and no negative length but SQL_NULL_DATA, reaches the application.
            Support::SqlToCBulk::FinishCustomLengths(lengths, lengthStride, written);
        }
        // Has to run before m_rowsConverted grows, since it locates the block's rows in the
        // application's arrays from the old value.
        SplitLengthsAndIndicators(lengths, lengthStride, written, firstRowNumber);
        m_rowsConverted += written;
        return written;
    }

    void SqlToCBulkConverterWrapper::SplitLengthsAndIndicators(
        const SQLLEN* in_lengths,
        std::int32_t in_lengthStride,
        std::uint32_t in_rowCount,
        std::uint32_t in_firstRowNumber)
    {
        SQLLEN* const octetLength = m_buffers.m_octetLength;
        SQLLEN* const indicator = m_buffers.m_indicator;
        if ((nullptr != octetLength) && (octetLength != indicator) && (nullptr != indicator))
        {
            for (std::uint32_t row = 0; row < in_rowCount; ++row)
            {
                const std::uint32_t rowsetRow = m_rowsConverted + row;
                // in_lengths is the octet length array itself here, so the marker is read before a
                // 0 replaces it. Lengths of 5, SQL_NULL_DATA, 7 end as 5, 0, 7, with indicators 0,
                // SQL_NULL_DATA, 0.
                if (SQL_NULL_DATA == LoadBulkLength(BulkLengthAt(in_lengths, in_lengthStride, row)))
                {
                    StoreBulkLength(LengthSlot(octetLength, rowsetRow), 0);
                    StoreBulkLength(LengthSlot(indicator, rowsetRow), SQL_NULL_DATA);
                }
                else
                {
                    StoreBulkLength(LengthSlot(indicator, rowsetRow), 0);
                }
            }
            return;
        }
        if (nullptr != indicator)
        {
            // One array for both, or only an indicator array: the values are final.
            return;
        }
        // No indicator array: each NULL is its row's error. The rows are renumbered so that
        // the error carries its own row.
        m_listener.SetRowNumber(in_firstRowNumber);
        // The number moves on for every row, NULL or not: in a block that starts at row 101, a
        // NULL at index 2 is posted for row 103. The loop leaves the number one past the last
        // written row, where the next block begins.
        for (std::uint32_t row = 0; row < in_rowCount; ++row)
        {
            if (SQL_NULL_DATA == LoadBulkLength(BulkLengthAt(in_lengths, in_lengthStride, row)))
            {
                m_listener.PostWarning(Support::ConversionResult::MAKE_NULL_IND_PTR_NOT_SUPPLIED());
            }
            m_listener.SetRowNumber(*m_listener.GetRowNumberPtr() + 1);
        }
    }
}
