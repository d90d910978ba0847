#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/AEProcessor/AETree/AEExprTemplates.h"
#include "SQLEngine/AEProcessor/AETree/AERowCountStatement.h"
#include "SQLEngine/AEProcessor/AETree/AEValueList.h"
#include "SQLEngine/AEProcessor/AETree/Relational/AEProcedure.h"
#include "SQLEngine/DSIExt/DSIExtResultSet.h"
#include "Support/SharedPtr.h"

namespace Kelvo::SQLEngine
{
    using AEModifiedRowsBase = AEBinaryExprT<
        AEStatement,
        AEValueList,
        AERowCountStatement,
        std::unique_ptr<AEValueList>,
        std::unique_ptr<AERowCountStatement>>;

    /// A data-changing statement that returns columns of the rows it changed. Children: 0 the
    /// returned columns, 1 the statement (INSERT, INSERT DEFAULT VALUES, searched DELETE,
    /// UPDATE or UPSERT).
    class AEModifiedRows : public AEModifiedRowsBase
    {
    public:
        /// SEInvalidArgumentException for a null operand or another kind of statement.
        AEModifiedRows(std::unique_ptr<AEValueList> in_columns, std::unique_ptr<AERowCountStatement> in_statement);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// A strict clone: the returned columns must read the copy's target table.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_STMT_MODIFIEDROWS)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(ModifiedRows)

        /// The empty record.
        const DSI::DynamicFunction* GetExecutedSQLInfo() const override;

        /// The column numbers of the list's columns, in order.
        static std::vector<std::uint16_t> ColumnsToIndices(const AEValueList& in_columns);

        /// The data-source table the statement changes.
        Support::SharedPtr<DSIExtResultSet> GetTargetTable() const;

    private:
        AEModifiedRows(const AEModifiedRows& in_other) = default;
    };

    using AEProcedureCallBase = AEUnaryExprT<AEStatement, AEProcedure, std::unique_ptr<AEProcedure>>;

    /// {[? =] CALL procedure(arguments)}.
    class AEProcedureCall : public AEProcedureCallBase
    {
    public:
        /// SEInvalidArgumentException for a null procedure.
        explicit AEProcedureCall(std::unique_ptr<AEProcedure> in_procedure);

        void AcceptVisitor(AENodeVisitor& in_visitor) override;

        /// A strict clone.
        AENode* Clone() const override;

        AE_NODE_KIND_IS(AE_NT_STMT_PROCEDURECALL)

        Support::kelvo_wstring GetLogString() const override;

        AE_OVERRIDE_CAST(ProcedureCall)

        /// "CALL", code 7.
        const DSI::DynamicFunction* GetExecutedSQLInfo() const override;

    private:
        AEProcedureCall(const AEProcedureCall& in_other) = default;
    };
}
