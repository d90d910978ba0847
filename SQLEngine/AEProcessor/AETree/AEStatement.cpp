#include "SQLEngine/AEProcessor/AETree/AEStatement.h"

#include <string>

#include "SQLEngine/AEProcessor/AETree/AEInsertTarget.h"
#include "Support/ILogger.h"

namespace Kelvo::SQLEngine
{
    AEStatement::~AEStatement() = default;

    const AEInsertTarget* AEStatement::GetAsInsertTarget() const
    {
        AEThrowFailedCast("GetAsInsertTarget", "AEStatement", __LINE__);
    }

    const char* AEStatement::GetNodeName() const
    {
        return AEGetNodeClassName(GetNodeType());
    }

    void AEStatement::LogTree(Support::ILogger* in_log, const char* in_namespace, std::uint32_t in_depth) const
    {
        if (nullptr == in_log)
        {
            return;
        }
        const std::string indent(static_cast<std::size_t>(in_depth) * 2, ' ');
        in_log->LogTrace(in_namespace, "AEStatement", "LogTree", "%s%s", indent.c_str(), GetNodeName());
    }
}
