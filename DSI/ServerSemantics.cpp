#include "DSI/ServerSemantics.h"

#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    ServerSemantics::ServerSemantics(IDriver* in_driver) : m_driver(in_driver)
    {
        KELVO_ASSERT(in_driver);
    }

    ServerSemantics::~ServerSemantics() = default;
}
