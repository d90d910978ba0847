/*
 * Asserts that the driver pointer it is given is not null, keeps it, and passes descriptor
 * requests unchanged to TypeDescriptor's standard mapping.
 */
#include "DSI/ServerSemantics.h"

#include "Support/Assertions.h"

namespace Kelvo::DSI
{
    ServerSemantics::ServerSemantics(IDriver* in_driver) : m_driver(in_driver)
    {
        KELVO_ASSERT(in_driver);
    }

    ServerSemantics::~ServerSemantics() = default;

    TypeDescriptor ServerSemantics::GetTypeDescriptor(const Support::SqlTypeMetadata& in_metadata)
    {
        return TypeDescriptor::GetDescriptorForStandardType(in_metadata);
    }
}
