#pragma once

#include <memory>

namespace Kelvo::SQLEngine
{
    class AEStatement;
    class DSIExtSqlDataEngine;
    class PSParseNode;

    /// Builds the algebraic statement of a parse tree for a data engine; dynamic parameters
    /// register themselves in the engine's context while it builds.
    class AEStatementBuilder
    {
    public:
        AEStatementBuilder() = delete;

        /// Until the builders are part of this driver every tree is refused with the engine
        /// error SE_ERR_OPT_FEAT_NOT_IMPL (HYC00).
        static std::unique_ptr<AEStatement> Build(const PSParseNode& in_root, DSIExtSqlDataEngine& in_dataEngine);
    };
}
