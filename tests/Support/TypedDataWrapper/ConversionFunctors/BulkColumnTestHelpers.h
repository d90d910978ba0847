#pragma once

// Runs a column of source values through a bulk converter in the strided layout the bulk
// fetcher hands over, with poisoned targets and SQLLEN slots, and reads back per row the
// element, the slot and what was posted for the row.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sqltypes.h>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/BulkSourceBlock.h"
#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"
#include "Support/TypedDataWrapper/ISqlToCBulkConverter.h"

namespace Kelvo::Support::FunctorTest
{
    struct BulkColumnRun
    {
        std::vector<std::vector<unsigned char>> m_elements;
        std::vector<SQLLEN> m_slots;
        std::vector<std::string> m_posted;  ///< per row: what was posted for it, "" for nothing
        std::uint32_t m_returned = 0;
        std::uint32_t m_rowAfter = 0;
    };

    /// Converts in_values (row in_null[i] as NULL) at element length in_element.
    template <typename T>
    BulkColumnRun RunBulkColumn(
        ISqlToCBulkConverter& io_converter,
        const std::vector<T>& in_values,
        const std::vector<bool>& in_null,
        std::int32_t in_element)
    {
        const std::size_t rows = in_values.size();
        std::vector<std::int32_t> lengths(rows);
        for (std::size_t row = 0; row < rows; ++row)
        {
            lengths[row] = ((row < in_null.size()) && in_null[row]) ? BULK_NULL_LENGTH : static_cast<std::int32_t>(sizeof(T));
        }
        BulkSourceBlock block;
        block.m_layout = BULK_LAYOUT_STRIDED;
        block.m_rowCount = static_cast<std::uint32_t>(rows);
        block.m_data = in_values.data();
        block.m_dataStride = static_cast<std::int32_t>(sizeof(T));
        block.m_lengths = lengths.data();
        block.m_lengthStride = sizeof(std::int32_t);

        std::vector<unsigned char> target(rows * static_cast<std::size_t>(in_element) + 1, POISON);
        std::vector<SQLLEN> slots(rows + 1);
        std::memset(slots.data(), POISON, slots.size() * sizeof(SQLLEN));
        BulkRowListener listener;
        BulkColumnRun run;
        run.m_returned = io_converter.Convert(
            block, target.data(), in_element, in_element, slots.data(), sizeof(SQLLEN), listener);
        run.m_rowAfter = listener.m_row;
        run.m_posted.assign(rows, "");
        for (const std::string& posted : listener.m_posted)
        {
            const std::size_t colon = posted.find(':');
            const std::size_t row = std::stoul(posted.substr(0, colon)) - 1;
            std::string& text = run.m_posted.at(row);
            text += (text.empty() ? "" : ",") + posted.substr(colon + 1);
        }
        for (std::size_t row = 0; row < rows; ++row)
        {
            const unsigned char* element = target.data() + row * static_cast<std::size_t>(in_element);
            run.m_elements.emplace_back(element, element + in_element);
            run.m_slots.push_back(slots[row]);
        }
        return run;
    }

    /// Text of in_bytes code units of in_encoding as narrow ASCII; "!" where a unit is not.
    inline std::string NarrowOfEncoded(const unsigned char* in_bytes, std::size_t in_byteCount, EncodingType in_encoding)
    {
        std::size_t unit = 1;
        bool bigEndian = false;
        switch (in_encoding)
        {
            case ENC_UTF16_LE: unit = 2; break;
            case ENC_UTF16_BE: unit = 2; bigEndian = true; break;
            case ENC_UTF32_LE: unit = 4; break;
            case ENC_UTF32_BE: unit = 4; bigEndian = true; break;
            default: break;
        }
        std::string text;
        for (std::size_t at = 0; at + unit <= in_byteCount; at += unit)
        {
            std::uint32_t value = 0;
            for (std::size_t b = 0; b < unit; ++b)
            {
                const std::size_t index = bigEndian ? b : (unit - 1 - b);
                value = (value << 8) | in_bytes[at + index];
            }
            text += (value < 128) ? static_cast<char>(value) : '!';
        }
        return text;
    }
}
