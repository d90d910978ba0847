#pragma once

#include <memory>
#include <string>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::SQLEngine
{
    class PSRootParseNode;

    /// Turns statement text into a parse tree.
    class PSParser
    {
    public:
        PSParser() = delete;

        /// The parse tree of the text, owned by the caller (its root owns every node); with
        /// in_skipLimits clear the connection's keyword list and SQL limits apply. Null when
        /// the grammar accepted the text without a statement. A syntax error, and a tree
        /// nested deeper than PS_MAX_PARSE_TREE_DEPTH levels, is a PSParserException (42000).
        static std::unique_ptr<PSRootParseNode> Parse(
            DSI::IConnection* in_connection,
            const Support::kelvo_wstring& in_sqlText,
            bool in_skipLimits);

        /// The same, scanning in_utf8Text: the text's UTF-8 form (its GetAsUTF8 bytes) that the
        /// caller holds already, taken over instead of converted again; empty converts.
        static std::unique_ptr<PSRootParseNode> Parse(
            DSI::IConnection* in_connection,
            const Support::kelvo_wstring& in_sqlText,
            std::string&& in_utf8Text,
            bool in_skipLimits);
    };
}
