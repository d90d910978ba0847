#pragma once

#include "SQLEngine/AEProcessor/AETree/AERowCountStatement.h"

namespace Kelvo::SQLEngine
{
    class AENamedRelationalExpr;
    class AEValueList;

    /// What an INSERT tells the dynamic parameters of its VALUES rows: the written column
    /// list and the target table. The INSERT statement node implements it.
    class AEInsertTarget : public AERowCountStatement
    {
    public:
        const AEInsertTarget* GetAsInsertTarget() const override
        {
            return this;
        }

        /// The written insert column list (column references), or null when none was written.
        virtual AEValueList* GetInsertColumnList() const = 0;

        /// The table the rows go to (not owned by the caller).
        virtual AENamedRelationalExpr* GetTargetTable() const = 0;

    protected:
        AEInsertTarget() = default;
        AEInsertTarget(const AEInsertTarget&) = default;
    };
}
