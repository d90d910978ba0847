#pragma once

#include <bit>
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

        /// The warnings of up to 64 rows in one call: for each set bit k of in_rows, from
        /// the lowest, row in_firstRow + k posts in_second where bit k of in_seconds is set,
        /// else in_first, as PostWarning with the row number on that row would (the number
        /// is left on the last of them). A converter whose rows mostly warn alike hands
        /// them over a word at a time; a listener that records them as rows can take the
        /// word as it is.
        virtual void PostRowWarnings(std::uint32_t in_firstRow,
                                     std::uint64_t in_rows,
                                     std::uint64_t in_seconds,
                                     const ConversionResult& in_first,
                                     const ConversionResult& in_second)
        {
            std::uint32_t* rowNumber = GetRowNumberPtr();
            for (; 0 != in_rows; in_rows &= in_rows - 1)
            {
                const auto bit = static_cast<std::uint32_t>(std::countr_zero(in_rows));
                *rowNumber = in_firstRow + bit;
                PostWarning((0 != ((in_seconds >> bit) & 1U)) ? in_second : in_first);
            }
        }
    };
}
