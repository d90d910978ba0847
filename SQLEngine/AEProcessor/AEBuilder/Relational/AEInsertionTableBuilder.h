#pragma once

#include <memory>

#include "DSI/IColumns.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AERelationalExpr.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    class AEQueryScope;
    class PSParseNode;

    /// Builds the VALUES rows of an INSERT into one insertion table whose columns are the
    /// INSERT's target columns: each row is built in the INSERT's source scope, which does not
    /// hold the target table, so a value naming a target column is an unknown column. One
    /// object serves one Build: the target columns go to the table it builds.
    class AEInsertionTableBuilder
    {
    public:
        /// Takes the target columns; a null scope or null columns is SEInvalidArgumentException.
        AEInsertionTableBuilder(Support::SharedPtr<AEQueryScope> in_scope, std::unique_ptr<DSI::IColumns> in_targetColumns);

        /// A null node or row is SEInvalidArgumentException, a node that is no VALUES list
        /// SEInvalidParseTreeException, a second Build SEInvalidOperationException; a row whose
        /// width differs from the target's is InvalidNumberInsertValues. Errors of the values
        /// pass through.
        AERelationalExprPtr Build(const PSParseNode* in_node);

    private:
        Support::SharedPtr<AEQueryScope> m_scope;
        std::unique_ptr<DSI::IColumns> m_targetColumns;
    };
}
