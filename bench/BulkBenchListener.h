#pragma once

// The listener of the bulk conversion benchmarks is the tests' counting listener: it keeps the
// row number and counts what was posted, nothing more.

#include "Support/TypedDataWrapper/ConversionFunctors/FunctorTestHelpers.h"

namespace KelvoBench
{
    using BulkBenchListener = Kelvo::Support::FunctorTest::CountingBulkListener;
}
