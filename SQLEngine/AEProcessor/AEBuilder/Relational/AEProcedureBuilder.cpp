/*
 * Turns the parse tree of a stored procedure call into an AEProcedure node. Build starts a visit
 * that returns to this object, checks the node's kind, opens the named procedure through the data
 * engine, collects the argument values and leaves the finished node in m_node. The tree is read by
 * position: child 0 of the call is the return-value marker or a placeholder, and child 1 holds the
 * procedure's name and its arguments. The procedure has to be opened before the arguments are
 * built, because a call with empty parentheses is filled in from the declared parameters. The
 * scope registry made along the way stays in m_registry for the caller to fetch after Build.
 */
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEProcedureBuilder.h"

#include <sqlext.h>

#include <vector>

#include "DSI/DSIConnProperties.h"
#include "SQLEngine/AEProcessor/AEBuilder/AEQueryScope.h"
#include "SQLEngine/AEProcessor/AEBuilder/Relational/AEQuerySpecBuilder.h"
#include "SQLEngine/AEProcessor/AEBuilder/Value/AEValueExprBuilder.h"
#include "SQLEngine/AEProcessor/AETree/AEUtils.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProcedure.h"
#include "SQLEngine/AEProcessor/AETree/Value/AEParameter.h"
#include "SQLEngine/Common/SESqlErrorException.h"
#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineContext.h"
#include "SQLEngine/DSIExt/DSIExtDataEngineFrame.h"
#include "SQLEngine/DSIExt/DSIExtParameterMetadata.h"
#include "SQLEngine/DSIExt/DSIExtProcedure.h"
#include "SQLEngine/Parser/PSNonTerminalType.h"
#include "Support/AttributeData.h"

namespace Kelvo::SQLEngine
{
    using Support::kelvo_wstring;
    using Support::SharedPtr;

    namespace
    {
        constexpr const char* PROCEDURE_BUILDER_UNIT = "AEProcedureBuilder.cpp";
    }

    // The frame is kept as a plain pointer and not deleted here, so it has to outlive the call to
    // Build.
    AEProcedureBuilder::AEProcedureBuilder(DSIExtDataEngineFrame* in_dataEngine) : m_dataEngine(in_dataEngine)
    {
        KELVO_ASSERT_MSG(nullptr != m_dataEngine, "%s", "m_dataEngine");
    }

    // Defined here rather than in the header, where AEProcedure is only forward declared:
    // destroying the unique_ptr in m_node needs the complete type.
    AEProcedureBuilder::~AEProcedureBuilder() = default;

    std::unique_ptr<AEProcedure> AEProcedureBuilder::Build(PSParseNode* in_node)
    {
        // The visit comes back through VisitNonTerminalParseNode, which fills m_node.
        return VisitForResult(in_node, *this, m_node);
    }

    void AEProcedureBuilder::VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        if (PS_NT_PROCEDURE_CALL != in_node->GetNonTerminalType())
        {
            PS_THROW_INVALID_PT(PROCEDURE_BUILDER_UNIT);
        }
        BuildProcedureCall(in_node);
        KELVO_ASSERT(m_node);
    }

    void AEProcedureBuilder::BuildProcedureCall(PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        if ((2 != in_node->GetChildCount()) || (nullptr == in_node->GetChild(1)) || IsNull(in_node->GetChild(1)))
        {
            PS_THROW_INVALID_PT(PROCEDURE_BUILDER_UNIT);
        }
        // m_node is assigned only after the procedure was found and its arguments were built, so
        // an exception from either leaves it unset.
        ProcInfo info = BuildProcInfo(in_node);
        // The node checks the arguments against the procedure's declaration.
        m_node = std::make_unique<AEProcedure>(info.m_procedure, std::move(info.m_arguments), info.m_hasReturnValue);
    }

    AEProcedureBuilder::ProcInfo AEProcedureBuilder::BuildProcInfo(PSParseNode* in_node)
    {
        KELVO_ASSERT(in_node);
        if (2 != in_node->GetChildCount())
        {
            PS_THROW_INVALID_PT(PROCEDURE_BUILDER_UNIT);
        }
        const PSParseNode* procedureNode = in_node->GetChild(1);
        KELVO_ASSERT_MSG(nullptr != procedureNode, "%s", "procedureNode");
        // The procedure node must have two children, the name and the arguments; the latter may be
        // a placeholder but still counts as a child.
        if (!IsParentOfKind(*procedureNode, PS_NT_PROCEDURE) || (2 != procedureNode->GetChildCount()))
        {
            PS_THROW_INVALID_PT(PROCEDURE_BUILDER_UNIT);
        }
        const PSParseNode* nameNode = procedureNode->GetChild(0);
        KELVO_ASSERT_MSG(nullptr != nameNode, "%s", "child0");
        if ((PS_DT_PARENT != nameNode->GetDataType()) || (2 != nameNode->GetChildCount()))
        {
            PS_THROW_INVALID_PT(PROCEDURE_BUILDER_UNIT);
        }
        KELVO_ASSERT_MSG(nullptr != nameNode->GetChild(1), "%s", "child0->GetChild(1)");
        const kelvo_wstring procedureName = nameNode->GetChild(1)->ToString();

        kelvo_wstring catalog;
        kelvo_wstring schema;
        const PSParseNode* qualifiers = nameNode->GetChild(0);
        KELVO_ASSERT(qualifiers);
        // An unqualified name has a placeholder here and leaves both strings empty. Otherwise the
        // part holds exactly two children, catalog first and then schema.
        if (!IsNull(qualifiers))
        {
            if (2 != qualifiers->GetChildCount())
            {
                PS_THROW_INVALID_PT(PROCEDURE_BUILDER_UNIT);
            }
            GetIdentifier(qualifiers->GetChild(0), catalog);
            GetIdentifier(qualifiers->GetChild(1), schema);
        }
        DSIExtDataEngineContext* context = m_dataEngine->GetContext().Get();
        // Runs for unqualified names too. The lookup and the not-found error below both use the
        // catalog and schema as they stand after this call.
        AEUtils::AdjustCatalogAndSchema(context, catalog, schema, true);

        ProcInfo info;
        info.m_procedure = m_dataEngine->OpenProcedure(catalog, schema, procedureName);
        if (info.m_procedure.IsNull())
        {
            const kelvo_wstring separator = context->GetConnectionProperty(DSI::DSI_CONN_CATALOG_NAME_SEPARATOR)->GetWStringValue();
            SETHROW_SQL_ERROR(
                SESqlError(SE_ERR_STORED_PROCEDURE_NOT_FOUND),
                AEMakeTextParams({SEQualifyIdentifier(0 < schema.GetLength(), catalog, schema, procedureName, separator)}));
        }
        // Needs m_procedure to be set, since the declared parameters may be read from it.
        BuildParamsList(in_node, info);
        return info;
    }

    void AEProcedureBuilder::BuildParamsList(PSParseNode* in_node, ProcInfo& io_procInfo)
    {
        KELVO_ASSERT(in_node);
        io_procInfo.m_hasReturnValue = false;
        io_procInfo.m_arguments = std::make_unique<AEValueList>();

        // One scope without tables serves every argument; the statement keeps it.
        m_registry = std::make_shared<AEQueryScopeRegistry>();
        const SharedPtr<AEQueryScope> scope(new AEQueryScope(*m_dataEngine));
        AEQueryScopeRegistry::Register(m_registry, scope);
        // Clears the scope's parse tree links on every way out, early returns and exceptions
        // included. The registry keeps the scope after this method ends, so the links must not
        // stay behind in it.
        AEScopeLinksGuard clearLinks(*scope);
        scope->SetCurrentClause(AE_QS_NONE);
        AEValueExprBuilder valueBuilder(scope);

        PSParseNode* returnValue = in_node->GetChild(0);
        KELVO_ASSERT(returnValue);
        // The marker is built before the arguments, so it stands first in the list: {? = call p(1,
        // 2)} gives three values, the marker, 1 and 2, with m_hasReturnValue set.
        if (!IsNull(returnValue))
        {
            io_procInfo.m_hasReturnValue = true;
            AEValueExprPtr built = valueBuilder.Build(returnValue);
            KELVO_ASSERT_MSG(!built.IsNull(), "%s", "!retVal.IsNull()");
            io_procInfo.m_arguments->AddValue(std::move(built));
        }

        PSParseNode* procedureNode = in_node->GetChild(1);
        KELVO_ASSERT(procedureNode);
        PSParseNode* arguments = procedureNode->GetChild(1);
        KELVO_ASSERT(arguments);
        // A placeholder differs from a list without children: here nothing is added, not even
        // defaults, and the list holds at most the return-value marker.
        if (IsNull(arguments))
        {
            return;
        }
        if (0 == arguments->GetChildCount())
        {
            // Empty parentheses: every parameter but the return value takes its default, each
            // under its own position's number.
            const std::vector<DSIExtParameterMetadata>* declared = io_procInfo.m_procedure->GetParameters();
            // With no declaration, or with a return value as the sole declared entry, there is
            // nothing to take a default.
            if ((nullptr == declared) || ((1 == declared->size()) && (SQL_RETURN_VALUE == declared->front().GetParameterType())))
            {
                return;
            }
            DSIExtDataEngineContext* context = m_dataEngine->GetContext().Get();
            KELVO_ASSERT_MSG(nullptr != context, "%s", "context");
            for (std::size_t i = 0; i < declared->size(); ++i)
            {
                // Skipped without renumbering the rest: for a declared return value followed by
                // two inputs, the parameters made are numbered 2 and 3; without the return value
                // they would be 1 and 2.
                if (SQL_RETURN_VALUE == (*declared)[i].GetParameterType())
                {
                    continue;
                }
                // Checked before the narrowing cast, so no position is registered under this
                // constant or a number above it.
                if (i + 1 >= AE_DEFAULT_VALUE_PARAMETER_NUMBER)
                {
                    PS_THROW_INVALID_PT(PROCEDURE_BUILDER_UNIT);
                }
                SharedPtr<AEParameter> parameter(new AEParameter(static_cast<std::uint16_t>(i + 1), true, context));
                context->RegisterParameter(parameter.Get());
                // A second smart pointer is made from the same raw pointer, which relies on the
                // reference count living in the parameter itself.
                io_procInfo.m_arguments->AddValue(AEValueExprPtr(parameter.Get()));
            }
            return;
        }
        // Written arguments are added in call order and are not compared with the declaration
        // here.
        for (std::uint32_t i = 0; i < arguments->GetChildCount(); ++i)
        {
            PSParseNode* argument = arguments->GetChild(i);
            KELVO_ASSERT_MSG(nullptr != argument, "%s", "psParam");
            AEValueExprPtr built = valueBuilder.Build(argument);
            KELVO_ASSERT_MSG(!built.IsNull(), "%s", "!aeParam.IsNull()");
            io_procInfo.m_arguments->AddValue(std::move(built));
        }
    }
}
