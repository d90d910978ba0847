#pragma once

#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class PSParseNode;

    /// Builds a native query, {NATIVE 'text' [PASSING (...)] COLUMNS (...)}, into a relation
    /// whose rows come from a result set the data engine prepares for the text. The text goes
    /// to the engine as written; the passing clause's values stay bound parameters of it, with
    /// their types and names, and are never written into the text.
    class AENativeRelationExprBuilder
    {
    public:
        /// A null scope is SEInvalidArgumentException.
        explicit AENativeRelationExprBuilder(Support::SharedPtr<AEQueryScope> in_scope);

        /// A node that is no native query, or one without text, is SEInvalidParseTreeException;
        /// two declared columns of one name are NonUniqueColRef; a parameter whose type neither
        /// the clause nor the engine's result set gives is InvalidSqlTypeSpecified. Errors of
        /// the data engine (a base engine refuses native text: FuncNotSupported) pass through.
        AERelationalExprPtr BuildNativeQuery(const PSParseNode& in_node);

    private:
        Support::SharedPtr<AEQueryScope> m_scope;
    };
}
