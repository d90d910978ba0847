#include "SQLEngine/AEProcessor/AETree/AEStatement.h"

#include <string>

#include "Support/ILogger.h"

namespace Kelvo::SQLEngine
{
    AEStatement::~AEStatement() = default;

    const char* AEStatement::GetNodeName() const
    {
        switch (GetNodeType())
        {
            case AE_NT_INSERTION_TABLE:
                return "AEInsertionTable";
            case AE_NT_CREATE_TABLE:
                return "AECreateTable";
            case AE_NT_CREATE_TABLE_AS_SELECT:
                return "AECreateTableAsSelect";
            case AE_NT_DROP_TABLE:
                return "AEDropTable";
            case AE_NT_INSERT:
                return "AEInsert";
            default:
                return "AEStatement";
        }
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
