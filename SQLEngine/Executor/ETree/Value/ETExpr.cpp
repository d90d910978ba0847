/*
 * Anchors the destructor of the expression base class out of line.
 */
#include "SQLEngine/Executor/ETree/Value/ETExpr.h"

namespace Kelvo::SQLEngine
{
    ETExpr::~ETExpr() = default;
}
