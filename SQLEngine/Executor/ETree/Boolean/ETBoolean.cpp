/*
 * Negates a three-valued truth value with one explicit case per enumerator.
 */
#include "SQLEngine/Executor/ETree/Boolean/ETBoolean.h"

#include "Support/Assertions.h"

namespace Kelvo::SQLEngine
{
    ETBoolean ETBoolean::operator!() const
    {
        switch (m_value)
        {
            case ET_TRUE:
                return ETBoolean(ET_FALSE);
            case ET_FALSE:
                return ETBoolean(ET_TRUE);
            case ET_UNKNOWN:
                return ETBoolean(ET_UNKNOWN);
        }
        // Reached only when the stored value is none of the three enumerators, since each case
        // returns.
        KELVO_ASSERT_MSG(false, "Invalid enum value %lld", static_cast<long long>(m_value));
        return ETBoolean(ET_UNKNOWN);
    }
}
