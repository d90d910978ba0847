#pragma once

#include <memory>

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
        /// in_skipLimits clear the connection's keyword list and SQL limits apply. Until the
        /// grammar's statement rules are part of this driver every text is refused with the
        /// engine error SE_ERR_OPT_FEAT_NOT_IMPL (HYC00), and the driver's engine falls back
        /// to sending the text as it stands.
        static std::unique_ptr<PSRootParseNode> Parse(
            DSI::IConnection* in_connection,
            const Support::kelvo_wstring& in_sqlText,
            bool in_skipLimits);
    };
}
