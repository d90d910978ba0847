#pragma once

#include <cstdint>

#include "Support/TypedDataWrapper/ISortKeyGetter.h"

namespace Kelvo::SQLEngine
{
    /// Sort-key properties a getter may be asked about.
    enum DSIExtSortKeyProperty : std::int32_t
    {
        SORTKEY_PROP_FIXED_LENGTH_ZERO_FREE = 0, ///< keys compare byte-wise without re-encoding
        SORTKEY_PROP_DECODABLE = 1               ///< a key turns back into its value
    };

    /// The base of the getters of fixed-length keys (integers, exact numerics, dates, times,
    /// intervals, GUIDs): such keys compare byte-wise as they are and turn back into their
    /// values, so both properties hold.
    class DSIExtFixedSortKeyGetter : public Support::ISortKeyGetter
    {
    public:
        ~DSIExtFixedSortKeyGetter() override;

        /// True for both properties; any other code is an assertion failure
        /// ("Invalid enum value %lld").
        bool GetSortKeyProperty(std::int32_t in_property) override;
    };
}
