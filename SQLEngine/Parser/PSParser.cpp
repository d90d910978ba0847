#include "SQLEngine/Parser/PSParser.h"

#include <string>

#include "SQLEngine/Parser/PSGrammarActions.h"
#include "SQLEngine/Parser/PSLimitChecker.h"
#include "SQLEngine/Parser/PSParseTreeBuilder.h"
#include "SQLEngine/Parser/PSParserException.h"
#include "SQLEngine/Parser/PSRootParseNode.h"
#include "tools/kelvo_trace.h"
#include "Support/MessageComponents.h"

namespace Kelvo::SQLEngine
{
    std::unique_ptr<PSRootParseNode> PSParser::Parse(
        DSI::IConnection* in_connection,
        const Support::kelvo_wstring& in_sqlText,
        bool in_skipLimits)
    {
        PSLimitChecker checker(in_connection, true, in_skipLimits);
        PSParseTreeBuilder builder(in_connection, checker, in_sqlText);
        std::unique_ptr<PSRootParseNode> root = builder.Build();
        if (root && (PSParseTreeDepth(root->GetRootNode(), PS_MAX_PARSE_TREE_DEPTH) > PS_MAX_PARSE_TREE_DEPTH))
        {
            // Every later stage walks the tree recursively: a deeper tree is refused here
            // (a syntax error of its own kind, which reaches the application).
            PSParserErrorData error;
            error.m_hasError = true;
            error.m_message = Support::kelvo_wstring(
                ("The statement nests deeper than " + std::to_string(PS_MAX_PARSE_TREE_DEPTH) + " levels").c_str());
            error.m_errorPosition = 1;
            KELVO_THROW(PSNestingTooDeepException(
                error,
                Support::kelvo_wstring(u"ParsingFailure"),
                {Support::LocalizableString(error.m_message),
                 Support::LocalizableString(PSAbstractParseTreeBuilder::MarkErrorPosition(builder.GetSqlText(), 1))}));
        }
        return root;
    }
}
