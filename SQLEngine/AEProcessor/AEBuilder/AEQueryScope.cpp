#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"

#include "SQLEngine/Parser/PSParserThrow.h"

namespace Kelvo::SQLEngine
{
    void AEQueryScope::ResolveColumn(const AEQColumnName&, AEColumnInfo&)
    {
        PS_THROW_INVALID_OPR("ResolveColumn", "AEQueryScope");
    }
}
