#include "SQLEngine/Executor/Materializer/ETResultFactory.h"

namespace Kelvo::SQLEngine
{
    ETResultFactory::Execution::~Execution() = default;

    ETResultFactory::~ETResultFactory() = default;
}
