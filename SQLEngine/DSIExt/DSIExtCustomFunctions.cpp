#include "SQLEngine/DSIExt/DSIExtCustomFunctions.h"

#include "SQLEngine/DSIExt/DSIExtNativeResultSet.h"

namespace Kelvo::SQLEngine
{
    DSIExtCustomScalarFunction::~DSIExtCustomScalarFunction() = default;

    DSIExtCustomAggregateFunction::~DSIExtCustomAggregateFunction() = default;

    DSIExtNativeResultSet::~DSIExtNativeResultSet() = default;

    DSIExtNativeValue::~DSIExtNativeValue() = default;
}
