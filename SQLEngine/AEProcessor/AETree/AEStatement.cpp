#include "SQLEngine/AEProcessor/AETree/AEStatement.h"

#include <string>

#include "SQLEngine/AEProcessor/AETree/AEInsertTarget.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/DSIExt/SEInvalidArgumentException.h"
#include "SQLEngine/DSIExt/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/Value/ETParameterData.h"
#include "Support/ILogger.h"

namespace Kelvo::SQLEngine
{
    AEStatement::AEStatement() = default;

    AEStatement::AEStatement(const AEStatement& in_other) : AENode(in_other)
    {
    }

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

    Support::SharedPtr<ETParameterData> AEStatement::GetOrCreateParameterData(std::uint16_t in_paramNumber)
    {
        if ((0 == in_paramNumber) || (AE_DEFAULT_VALUE_PARAMETER_NUMBER == in_paramNumber))
        {
            SETHROW_INVALID_ARG();
        }
        Support::SharedPtr<ETParameterData>& data = m_parameterData[in_paramNumber];
        if (data.IsNull())
        {
            data = Support::SharedPtr<ETParameterData>(new ETParameterData(nullptr, 0, false, nullptr));
        }
        return data;
    }
}
