/*
 * Clones each posted result, so the copy held here stays valid after the caller's object is gone.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/ConversionResultHolder.h"

#include "Support/TypedDataWrapper/ConversionResult.h"

namespace Kelvo::Support
{
    ConversionResultHolder::~ConversionResultHolder() = default;

    void ConversionResultHolder::PostWarning(const ConversionResult& in_result)
    {
        m_result = in_result.Clone();
    }
}
