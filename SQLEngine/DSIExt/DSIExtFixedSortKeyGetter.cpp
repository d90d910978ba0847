/*
 * Answers for fixed-length sort keys: both known properties hold, and any other code is refused.
 */
#include "SQLEngine/DSIExt/DSIExtFixedSortKeyGetter.h"

#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    DSIExtFixedSortKeyGetter::~DSIExtFixedSortKeyGetter() = default;

    bool DSIExtFixedSortKeyGetter::GetSortKeyProperty(std::int32_t in_property)
    {
        switch (in_property)
        {
            case SORTKEY_PROP_FIXED_LENGTH_ZERO_FREE:
            case SORTKEY_PROP_DECODABLE:
                return true;
            default:
                // Where the assertion does not stop execution, an unknown property counts as not
                // held.
                KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(in_property));
                return false;
        }
    }
}
