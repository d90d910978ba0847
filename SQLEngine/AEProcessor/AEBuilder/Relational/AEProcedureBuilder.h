#pragma once

#include <memory>

#include "SQLEngine/AEProcessor/AEBuilder/AEParseTreeVisitor.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEProcedure;
    class AEQueryScopeRegistry;
    class DSIExtProcedure;
    class DSIExtDataEngineFrame;

    /// Builds a procedure call ({call p(...)} or {? = call p(...)}) into a procedure node over
    /// the stored procedure the data engine opens. The arguments are built in a scope without
    /// tables, so they cannot name columns; empty parentheses call the procedure with the
    /// defaults of all its parameters. One object serves one Build.
    class AEProcedureBuilder : public AEParseTreeVisitor
    {
    public:
        /// A null data engine is an assertion failure.
        explicit AEProcedureBuilder(DSIExtDataEngineFrame* in_dataEngine);

        ~AEProcedureBuilder() override;

        /// A null node is SEInvalidArgumentException; a node other than a procedure call is
        /// SEInvalidParseTreeException. An unknown procedure is StoredProcedureNotFound.
        std::unique_ptr<AEProcedure> Build(PSParseNode* in_node);

        /// After Build: the scopes the arguments were built in, for the statement to keep.
        const std::shared_ptr<AEQueryScopeRegistry>& GetScopeRegistry() const
        {
            return m_registry;
        }

        void VisitNonTerminalParseNode(PSNonTerminalParseNode* in_node) override;

    private:
        /// What the call names: the opened procedure, its arguments (the return-value marker
        /// first when written) and whether a return-value marker was written.
        struct ProcInfo
        {
            Support::SharedPtr<DSIExtProcedure> m_procedure;
            std::unique_ptr<AEValueList> m_arguments;
            bool m_hasReturnValue = false;
        };

        void BuildProcedureCall(PSParseNode* in_node);

        ProcInfo BuildProcInfo(PSParseNode* in_node);

        void BuildParamsList(PSParseNode* in_node, ProcInfo& io_procInfo);

        DSIExtDataEngineFrame* m_dataEngine;
        std::unique_ptr<AEProcedure> m_node;
        std::shared_ptr<AEQueryScopeRegistry> m_registry;
    };
}
