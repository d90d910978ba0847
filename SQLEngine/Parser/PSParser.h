#pragma once

#include <memory>

#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IConnection;
}

namespace Kelvo::SQLEngine
{
    class PSParseNode;

    /// Turns statement text into a parse tree.
    class PSParser
    {
    public:
        PSParser() = delete;

        /// The owned parse tree of the text; with in_skipLimits clear the connection's keyword
        /// list and SQL limits apply. Until the grammar is part of this driver every text is
        /// refused with the engine error SE_ERR_OPT_FEAT_NOT_IMPL (HYC00), and the driver's
        /// engine falls back to sending the text as it stands.
        static std::unique_ptr<PSParseNode> Parse(
            DSI::IConnection* in_connection,
            const Support::kelvo_wstring& in_sqlText,
            bool in_skipLimits);
    };
}
