#pragma once

#include <string>

#include "SQLEngine/AEProcessor/AETree/AENodeVisitor.h"

namespace Kelvo::SQLizer
{
    class SQLizerBase;
    class SQLizerOptions;
    class SQLizerQueryScopeManager;

    /// Sends every node through one dispatch: query scopes, scope references, the node's
    /// operation on the generator, then its alias or correlation name.
    class SQLizerAETreeVisitor : public SQLEngine::AENodeVisitor
    {
    public:
        SQLizerAETreeVisitor(SQLizerBase* in_generator, SQLizerQueryScopeManager* in_scopeManager, SQLizerOptions* in_options);

        /// Every Visit operation ends here (the base forwards each kind to it).
        void DefaultVisit(SQLEngine::AENode* in_node) override;

        /// The text of the last visited node.
        const std::string& GetOutput() const
        {
            return m_output;
        }

        /// Hands the last visited node's text over, leaving the output empty.
        std::string TakeOutput()
        {
            return std::move(m_output);
        }

    private:
        void Dispatch(SQLEngine::AENode* in_node, std::string& out_text);

        std::string m_output;
        SQLizerBase* m_generator;
        SQLizerQueryScopeManager* m_scopeManager;
        SQLizerOptions* m_options;
    };
}
