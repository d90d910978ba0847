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

        /// Visits the node, appending its text to io_text. Every operation of the generator
        /// appends to the text it is given, so the statement's text is written once, into
        /// one string, however deep the tree.
        void Write(SQLEngine::AENode* in_node, std::string& io_text);

    private:
        void Dispatch(SQLEngine::AENode* in_node, std::string& out_text);

        /// The text the visited node appends to; set by Write for the node's visit.
        std::string* m_output = nullptr;
        SQLizerBase* m_generator;
        SQLizerQueryScopeManager* m_scopeManager;
        SQLizerOptions* m_options;
    };
}
