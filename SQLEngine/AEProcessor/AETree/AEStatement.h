#pragma once

#include <cstdint>

#include "SQLEngine/AEProcessor/AETree/AENode.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::SQLEngine
{
    class AEInsertTarget;

    /// The root of the algebraic tree of one statement.
    class AEStatement : public AENode
    {
    public:
        ~AEStatement() override;

        bool IsStatement() const override
        {
            return true;
        }

        AE_OVERRIDE_CAST(Statement)

        /// The INSERT statements answer; SEInvalidOperationException ("GetAsInsertTarget")
        /// elsewhere.
        virtual const AEInsertTarget* GetAsInsertTarget() const;

        /// The class name of the node's kind, as the tree dumps print it.
        virtual const char* GetNodeName() const;

        /// Writes the tree at TRACE, one node per line indented by depth; the root alone here.
        virtual void LogTree(Support::ILogger* in_log, const char* in_namespace, std::uint32_t in_depth = 0) const;

    protected:
        AEStatement() = default;
        AEStatement(const AEStatement&) = default;
    };
}
