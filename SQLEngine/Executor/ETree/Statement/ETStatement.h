#pragma once

#include "SQLEngine/Executor/ETree/ETNode.h"
#include "Support/SharedPtr.h"
#include "Support/UnsafeSharedObject.h"

namespace Kelvo::SQLEngine
{
    class ETModifiedRowsStatement;
    class ETProcedureCall;
    class ETQuery;
    class ETRowCountStatement;

    /// A statement of an execution tree: the root that owns an operator tree and whatever the
    /// execution of one parameter set needs. Statements are shared (SharedPtr): a result set
    /// keeps its statement alive while rows are read.
    class ETStatement : public ETNode, public Support::UnsafeSharedObject
    {
    public:
        ~ETStatement() override;

        /// The defaults refuse with SEInvalidOperationException naming the operation; each
        /// statement class answers its own one with itself.
        virtual ETModifiedRowsStatement* GetAsModifiedRowsStatement();
        virtual ETProcedureCall* GetAsProcedureCall();
        virtual ETQuery* GetAsQuery();
        virtual ETRowCountStatement* GetAsRowCountStatement();

        std::size_t GetChildCount() const override
        {
            return 1;
        }
    };

    using ETStatementPtr = Support::SharedPtr<ETStatement>;
}
