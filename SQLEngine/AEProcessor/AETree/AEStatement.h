#pragma once

#include <cstdint>
#include <map>

#include "SQLEngine/AEProcessor/AETree/AENode.h"
#include "Support/SharedPtr.h"

namespace Kelvo::Support
{
    class ILogger;
}

namespace Kelvo::SQLEngine
{
    class AEInsertTarget;
    class ETParameterData;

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

        /// The one execution datum of the parameter number, made on the first request (NULL,
        /// not default, until the executor gives it the value of an execution) and shared by
        /// every execution parameter of that number. SEInvalidArgumentException for 0 and for
        /// the default-value placeholder number (65535), which have no datum.
        Support::SharedPtr<ETParameterData> GetOrCreateParameterData(std::uint16_t in_paramNumber);

        /// The datums made so far, by parameter number (read after materialization to pour
        /// in the values of further parameter sets).
        const std::map<std::uint16_t, Support::SharedPtr<ETParameterData>>& GetParameterData() const
        {
            return m_parameterData;
        }

    protected:
        AEStatement();

        /// The copy has no parameter data: its tree is materialized on its own, and the
        /// listeners of one tree must never be registered with the datums of another.
        AEStatement(const AEStatement& in_other);

    private:
        std::map<std::uint16_t, Support::SharedPtr<ETParameterData>> m_parameterData;
    };
}
