#pragma once

#include <memory>

#include "SQLEngine/Executor/ETree/ETNodeType.h"
#include "SQLEngine/Executor/ETree/Statement/ETStatement.h"

namespace Kelvo::SQLEngine
{
    class ETProcedure;
    class ETRelationalExpr;

    /// A call of a data-engine procedure the engine runs itself: it owns the procedure
    /// operator, which runs the procedure and exposes its current result.
    class ETProcedureCall : public ETStatement
    {
    public:
        /// Takes the operator; a null one, or one that is not a procedure, raises
        /// SEInvalidArgumentException (and is deleted).
        explicit ETProcedureCall(std::unique_ptr<ETRelationalExpr> in_procedure);

        /// Takes the procedure; null raises SEInvalidArgumentException.
        explicit ETProcedureCall(std::unique_ptr<ETProcedure> in_procedure);

        ~ETProcedureCall() override;

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_PROCEDURE_CALL;
        }

        /// The procedure; another index raises SEInvalidArgumentException.
        ETNode* GetChild(std::size_t in_index) override;

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring(u"ETProcedureCall");
        }

        ETProcedureCall* GetAsProcedureCall() override
        {
            return this;
        }

        ETProcedure* GetProcedure() const;

    private:
        std::unique_ptr<ETProcedure> m_procedure;
    };
}
