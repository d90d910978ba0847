#include "DSI/ODBCSemantics.h"

namespace Kelvo::DSI
{
    ODBCSemantics::ODBCSemantics() = default;

    ODBCSemantics::~ODBCSemantics() = default;
}
