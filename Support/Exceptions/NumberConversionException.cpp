/*
 * Defines the destructors of the number conversion exceptions out of line; their constructors are
 * inherited from ProductException.
 */
#include "Support/Exceptions/NumberConversionException.h"

namespace Kelvo::Support
{
    NumberConversionException::~NumberConversionException() = default;
    NumberConversionInvalidDataException::~NumberConversionInvalidDataException() = default;
    NumberConversionOutOfRangeException::~NumberConversionOutOfRangeException() = default;
}
