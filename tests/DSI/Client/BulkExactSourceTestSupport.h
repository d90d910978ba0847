#pragma once

// Blocks of bit, binary, exact and integer values through a bulk converter with the
// awkward layouts an application may bind: odd strides for values, targets and lengths,
// targets and slots poisoned beforehand, NULL rows anywhere, no target at all.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sqlext.h>

#include "BulkFactoryTestSupport.h"
#include "Support/kelvo_wstring.h"

namespace KelvoTest
{
    /// What one block left, row by row.
    struct BulkBlockRun
    {
        std::vector<std::vector<unsigned char>> m_elements;  ///< each row's target element
        std::vector<SQLLEN> m_lengths;                       ///< each row's length slot
        std::vector<std::string> m_posted;                   ///< "row:result" in posting order
        std::uint32_t m_rowNumberAfter = 0;
        bool m_gapsIntact = true;  ///< no byte outside the elements and slots was written
    };

    /// The bytes of a value of type T.
    template <typename T>
    std::vector<unsigned char> ValueBytes(const T& in_value)
    {
        std::vector<unsigned char> bytes(sizeof(T));
        std::memcpy(bytes.data(), &in_value, sizeof(T));
        return bytes;
    }

    /// Converts in_values as one block: fixed-size sources (in_valueSize > 0) strided with
    /// three bytes between values, others as cells; rows in in_nullRows are NULL. Targets
    /// of in_element bytes lie five bytes apart, slots three bytes apart, all poisoned;
    /// without a target (in_withTarget false) the converter gets a null target.
    inline BulkBlockRun RunBulkBlock(
        Kelvo::Support::ISqlToCBulkConverter& in_converter,
        const std::vector<std::vector<unsigned char>>& in_values,
        std::uint32_t in_valueSize,
        std::int32_t in_element,
        const std::set<std::size_t>& in_nullRows = {},
        bool in_withTarget = true,
        std::uint32_t in_firstRow = 1)
    {
        using namespace Kelvo::Support;
        const std::size_t rows = in_values.size();
        const std::int32_t targetStride = in_element + 5;
        const std::int32_t slotStride = static_cast<std::int32_t>(sizeof(SQLLEN)) + 3;
        std::vector<unsigned char> targets(rows * static_cast<std::size_t>(targetStride) + 1, FunctorTest::POISON);
        std::vector<unsigned char> slots(rows * static_cast<std::size_t>(slotStride) + 1, FunctorTest::POISON);

        const std::int32_t valueStride = static_cast<std::int32_t>(in_valueSize) + 3;
        std::vector<unsigned char> data(rows * static_cast<std::size_t>(valueStride) + 1, FunctorTest::POISON);
        std::vector<std::int32_t> lengths(rows);
        std::vector<BulkSourceCell> cells(rows);
        for (std::size_t row = 0; row < rows; ++row)
        {
            const bool isNull = (0 != in_nullRows.count(row));
            lengths[row] = isNull ? BULK_NULL_LENGTH : static_cast<std::int32_t>(in_values[row].size());
            cells[row] = BulkSourceCell{in_values[row].data(), lengths[row]};
        }
        BulkSourceBlock block;
        block.m_rowCount = static_cast<std::uint32_t>(rows);
        if (0 == in_valueSize)
        {
            block.m_layout = BULK_LAYOUT_CELLS;
            block.m_cells = cells.data();
        }
        else
        {
            block.m_layout = BULK_LAYOUT_STRIDED;
            block.m_data = data.data() + 1;
            block.m_dataStride = valueStride;
            block.m_lengths = lengths.data();
            block.m_lengthStride = sizeof(std::int32_t);
            // The values start one byte in, so that none of them is aligned.
            for (std::size_t row = 0; row < rows; ++row)
            {
                if (!in_values[row].empty())
                {
                    std::memcpy(data.data() + 1 + row * static_cast<std::size_t>(valueStride), in_values[row].data(), in_valueSize);
                }
            }
        }
        BulkTestListener listener;
        listener.m_row = in_firstRow;
        unsigned char* target = in_withTarget ? targets.data() + 1 : nullptr;
        in_converter.Convert(block, target, in_element, targetStride, reinterpret_cast<SQLLEN*>(slots.data() + 1), slotStride, listener);

        BulkBlockRun run;
        const auto isPoison = [](unsigned char in_byte) { return FunctorTest::POISON == in_byte; };
        run.m_gapsIntact = isPoison(targets.front()) && isPoison(slots.front());
        for (std::size_t row = 0; row < rows; ++row)
        {
            const auto gap = targets.begin() + 1 + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(targetStride) + static_cast<std::size_t>(in_element));
            const auto slotGap = slots.begin() + 1 + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(slotStride) + sizeof(SQLLEN));
            run.m_gapsIntact = run.m_gapsIntact && std::all_of(gap, gap + 5, isPoison) && std::all_of(slotGap, slotGap + 3, isPoison);
        }
        run.m_posted = listener.m_posted;
        run.m_rowNumberAfter = listener.m_row;
        for (std::size_t row = 0; row < rows; ++row)
        {
            const unsigned char* element = targets.data() + 1 + row * static_cast<std::size_t>(targetStride);
            run.m_elements.emplace_back(element, element + in_element);
            SQLLEN slot = 0;
            std::memcpy(&slot, slots.data() + 1 + row * static_cast<std::size_t>(slotStride), sizeof(slot));
            run.m_lengths.push_back(slot);
        }
        return run;
    }

    /// The text of a target element up to its first NUL.
    inline std::string ElementText(const std::vector<unsigned char>& in_element)
    {
        std::string text;
        for (unsigned char byte : in_element)
        {
            if (0 == byte)
            {
                break;
            }
            text += static_cast<char>(byte);
        }
        return text;
    }

    /// "row:result" as the bulk listener records it.
    inline std::string PostedAt(std::size_t in_row, const std::string& in_result)
    {
        return std::to_string(in_row) + ":" + in_result;
    }

    /// The bulk factory fixture with the metadata of the last converter made kept alive; the
    /// driver manager's wide encoding (which BIT and binary text follow) is UTF-16LE for
    /// the test and restored afterwards.
    class BulkExactSourceFixture : public BulkFactoryFixture
    {
    protected:
        void SetUp() override
        {
            BulkFactoryFixture::SetUp();
            Kelvo::Support::kelvo_wstring::SetDriverManagerEncoding(Kelvo::Support::ENC_UTF16_LE);
        }

        void TearDown() override
        {
            Kelvo::Support::kelvo_wstring::SetDriverManagerEncoding(m_savedEncoding);
            BulkFactoryFixture::TearDown();
        }

        /// The converter of the pair, its target bound with in_bound bytes.
        std::unique_ptr<Kelvo::Support::ISqlToCBulkConverter> Make(int in_source, int in_target, std::int64_t in_bound)
        {
            m_sourceMetadata = Source(in_source);
            m_targetMetadata = Target(in_target, in_bound);
            return Remake();
        }

        /// The converter of the kept metadata, as the test changed them.
        std::unique_ptr<Kelvo::Support::ISqlToCBulkConverter> Remake()
        {
            std::unique_ptr<Kelvo::Support::ISqlToCBulkConverter> converter =
                m_factory->Create(m_sourceMetadata.get(), m_targetMetadata.get(), nullptr);
            EXPECT_TRUE(converter) << m_sourceMetadata->GetTDWType() << " -> " << m_targetMetadata->GetTDWType();
            return converter;
        }

        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> m_sourceMetadata;
        std::unique_ptr<Kelvo::Support::SqlCTypeMetadata> m_targetMetadata;
        Kelvo::Support::EncodingType m_savedEncoding = Kelvo::Support::kelvo_wstring::GetDriverManagerEncoding();
    };

    /// The boundary values of the integer tables and their neighbours: 0, ±1, 127/128,
    /// 255/256, 32767/32768, 65535/65536, 2^31, 2^32, 2^63, 2^64 − 1 and the minima.
    inline const std::vector<__int128>& IntegerBoundaries()
    {
        constexpr auto power2 = [](int in_exponent) { return static_cast<__int128>(1) << in_exponent; };
        static const std::vector<__int128>* values = new std::vector<__int128>{
            0, 1, -1, 127, 128, -128, -129, 255, 256, 32767, 32768, -32768, -32769, 65535, 65536,
            power2(31) - 1, power2(31), -power2(31), -power2(31) - 1, power2(32) - 1, power2(32),
            power2(63) - 1, power2(63), -power2(63), power2(64) - 1};
        return *values;
    }

    /// The low in_size bytes of the value (two's complement, little-endian).
    inline std::vector<unsigned char> LowBytes(__int128 in_value, std::uint32_t in_size)
    {
        std::vector<unsigned char> bytes(in_size);
        unsigned __int128 bits = static_cast<unsigned __int128>(in_value);
        for (std::uint32_t i = 0; i < in_size; ++i)
        {
            bytes[i] = static_cast<unsigned char>(bits & 0xFF);
            bits >>= 8;
        }
        return bytes;
    }
}
