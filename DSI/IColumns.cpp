#include "DSI/IColumns.h"

namespace Kelvo::DSI
{
    IColumns::~IColumns() = default;
}
