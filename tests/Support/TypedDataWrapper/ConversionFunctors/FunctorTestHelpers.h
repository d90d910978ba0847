#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctor.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/IBulkWarningListener.h"
#include "Support/TypedDataWrapper/IConversionListener.h"

namespace Kelvo::Support::FunctorTest
{
    /// 10 to the power in_power (at most 38) as a 128-bit magnitude.
    constexpr unsigned __int128 Pow10Of128(int in_power)
    {
        unsigned __int128 value = 1;
        for (int i = 0; i < in_power; ++i)
        {
            value *= 10;
        }
        return value;
    }

    /// Records every result posted as its SQLSTATE and kind ("22003/2", "01004", ...).
    class RecordingListener : public IConversionListener
    {
    public:
        void PostWarning(const ConversionResult& in_result) override
        {
            if (!m_text.empty())
            {
                m_text += ",";
            }
            switch (in_result.GetConversionState())
            {
                case CONV_NUMERIC_OUT_OF_RANGE:
                    m_text += "22003/" + std::to_string(in_result.GetOverflowInfo());
                    break;
                case CONV_FRACTIONAL_TRUNCATION:
                    m_text += "01S07/" + std::to_string(in_result.GetFractionalTruncationInfo());
                    break;
                case CONV_INTERVAL_FIELD_OVERFLOW:
                    m_text += "22015/" + std::to_string(in_result.GetOverflowInfo());
                    break;
                case CONV_STRING_RIGHT_TRUNCATION:
                    m_text += "01004";
                    break;
                case CONV_DATETIME_FIELD_OVERFLOW:
                    m_text += "22008";
                    break;
                case CONV_INVALID_CHAR_VAL_FOR_CAST:
                    m_text += "22018";
                    break;
                default:
                    m_text += "state" + std::to_string(in_result.GetConversionState());
                    break;
            }
        }

        std::string m_text;
    };

    /// What one call left: the length out, the results and the target's bytes.
    struct Outcome
    {
        std::int32_t m_length;
        std::string m_results;
        std::vector<unsigned char> m_bytes;

        std::string Text() const
        {
            return std::string(m_bytes.begin(), m_bytes.end()).c_str();
        }
    };

    constexpr unsigned char POISON = 0xAA;

    /// Calls the body of the cell with a target of in_capacity poisoned bytes (none when
    /// in_capacity is negative), the incoming length in_capacity (or in_incoming when given).
    template <TDWType S, TDWType C>
    Outcome Convert(
        const void* in_source,
        std::int32_t in_sourceLength,
        std::int32_t in_capacity,
        SqlToCFunctorSettings in_settings = SqlToCFunctorSettings(),
        std::int32_t in_incoming = -1)
    {
        std::vector<unsigned char> target(static_cast<std::size_t>((in_capacity < 0) ? 0 : in_capacity), POISON);
        RecordingListener listener;
        std::int32_t length = (in_incoming >= 0) ? in_incoming : ((in_capacity < 0) ? 0 : in_capacity);
        if (0 == in_settings.m_bufferLength)
        {
            in_settings.m_bufferLength = (in_capacity < 0) ? 0 : in_capacity;
        }
        const SqlToCFunctor<S, C> functor(in_settings);
        // A separate allocation of the exact size lets the address sanitizer see overruns.
        std::unique_ptr<unsigned char[]> exact;
        void* address = nullptr;
        if (in_capacity >= 0)
        {
            exact.reset(new unsigned char[static_cast<std::size_t>(in_capacity) + (0 == in_capacity ? 1 : 0)]);
            std::memset(exact.get(), POISON, static_cast<std::size_t>(in_capacity));
            address = exact.get();
        }
        functor(in_source, in_sourceLength, address, length, listener);
        if (!target.empty())
        {
            std::memcpy(target.data(), address, target.size());
        }
        return Outcome{length, listener.m_text, target};
    }

    inline SqlToCFunctorSettings Settings(std::int32_t in_bufferLength)
    {
        SqlToCFunctorSettings settings;
        settings.m_bufferLength = in_bufferLength;
        return settings;
    }

    /// The listener of bulk conversions: keeps the row number (1 at first) and records each
    /// posted result with the row it was charged to ("8:01004"), the last one also alone.
    class BulkRowListener : public IBulkWarningListener
    {
    public:
        void PostWarning(const ConversionResult& in_result) override
        {
            RecordingListener text;
            text.PostWarning(in_result);
            m_posted.push_back(std::to_string(m_row) + ":" + text.m_text);
            m_last = text.m_text;
        }

        std::uint32_t* GetRowNumberPtr() override
        {
            ++m_asked;
            return &m_row;
        }

        void SetRowNumber(std::uint32_t in_rowNumber) override
        {
            m_row = in_rowNumber;
        }

        void ClearWarningRows() override
        {
            m_posted.clear();
        }

        std::uint32_t m_row = 1;
        int m_asked = 0;
        std::vector<std::string> m_posted;
        std::string m_last;
    };

    /// The listener of bulk conversions that only counts what is posted: it never
    /// allocates, so that a test or benchmark measures the converter alone.
    class CountingBulkListener : public IBulkWarningListener
    {
    public:
        void PostWarning(const ConversionResult&) override
        {
            ++m_posted;
        }

        std::uint32_t* GetRowNumberPtr() override
        {
            return &m_row;
        }

        void SetRowNumber(std::uint32_t in_rowNumber) override
        {
            m_row = in_rowNumber;
        }

        void ClearWarningRows() override
        {
        }

        std::uint32_t m_row = 1;
        std::size_t m_posted = 0;
    };

    /// The settings of an interval source's cell: the source's leading precision and
    /// seconds precision, the pad flag and the bound length.
    inline SqlToCFunctorSettings IntervalSettings(
        std::int32_t in_sourceLeading,
        std::int16_t in_sourcePrecision,
        bool in_pad = false,
        std::int32_t in_bufferLength = 0)
    {
        SqlToCFunctorSettings settings;
        settings.m_sourceLeadingPrecision = in_sourceLeading;
        settings.m_sourcePrecision = in_sourcePrecision;
        settings.m_padLeadingField = in_pad;
        settings.m_bufferLength = in_bufferLength;
        return settings;
    }

    /// Expands "0-3,7" into {0, 1, 2, 3, 7}.
    inline std::set<int> TableRanges(const std::string& in_text)
    {
        std::set<int> values;
        std::stringstream stream(in_text);
        std::string item;
        while (std::getline(stream, item, ','))
        {
            const std::size_t dash = item.find('-');
            const int first = std::stoi(item.substr(0, dash));
            const int last = (std::string::npos == dash) ? first : std::stoi(item.substr(dash + 1));
            for (int v = first; v <= last; ++v)
            {
                values.insert(v);
            }
        }
        return values;
    }

    /// Expands "39,41:1,5-19; 40:3" into its cells (source × 81 + target).
    inline std::set<int> TableCells(const std::string& in_text)
    {
        std::set<int> cells;
        std::stringstream stream(in_text);
        std::string group;
        while (std::getline(stream, group, ';'))
        {
            const std::size_t colon = group.find(':');
            for (int s : TableRanges(group.substr(0, colon)))
            {
                for (int c : TableRanges(group.substr(colon + 1)))
                {
                    cells.insert(s * TDW_TYPE_COUNT + c);
                }
            }
        }
        return cells;
    }
}
