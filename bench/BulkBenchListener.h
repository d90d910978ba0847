#pragma once

// The listener of the bulk conversion benchmarks: keeps the row number and counts what was
// posted, nothing more.

#include <cstdint>

#include "Support/TypedDataWrapper/IBulkWarningListener.h"

namespace KelvoBench
{
    class BulkBenchListener : public Kelvo::Support::IBulkWarningListener
    {
    public:
        void PostWarning(const Kelvo::Support::ConversionResult&) override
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
        int m_posted = 0;
    };
}
