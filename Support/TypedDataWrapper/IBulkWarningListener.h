#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/IConversionListener.h"

namespace Kelvo::Support
{
    /// The listener of one bound column's bulk conversion: the outcomes a conversion posts
    /// are charged to the row number it keeps. The owner (one per bound column) numbers the
    /// rows of each rowset from 1; a bulk converter advances the number by one after each
    /// row it handles, so that what a row posts carries that row's number.
    ///
    /// One converter, its listener and its row number are used by one thread at a time.
    class IBulkWarningListener : public IConversionListener
    {
    public:
        /// The address of the current row number; stays valid while the listener lives.
        virtual std::uint32_t* GetRowNumberPtr() = 0;

        virtual void SetRowNumber(std::uint32_t in_rowNumber) = 0;

        /// Forgets the rows recorded with warnings or errors so far.
        virtual void ClearWarningRows() = 0;
    };
}
