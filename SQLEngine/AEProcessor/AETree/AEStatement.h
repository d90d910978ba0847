#pragma once

#include <cstdint>

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::SQLEngine
{
    /// Node types of the algebraic tree that the data-engine frame looks at.
    enum AENodeType : std::int32_t
    {
        AE_NT_UNKNOWN = 0,
        AE_NT_INSERTION_TABLE = 30,
        AE_NT_CREATE_TABLE = 70,
        AE_NT_CREATE_TABLE_AS_SELECT = 71,
        AE_NT_DROP_TABLE = 74,
        AE_NT_INSERT = 77
    };

    /// The root of the algebraic tree of one statement.
    class AEStatement
    {
    public:
        AEStatement() = default;
        AEStatement(const AEStatement&) = delete;
        AEStatement& operator=(const AEStatement&) = delete;

        virtual ~AEStatement();

        virtual AENodeType GetNodeType() const = 0;

        /// The node's name as the tree dumps print it.
        virtual const char* GetNodeName() const;

        /// Writes the tree at TRACE, one node per line indented by depth; the root alone here.
        virtual void LogTree(Support::ILogger* in_log, const char* in_namespace, std::uint32_t in_depth = 0) const;
    };
}
