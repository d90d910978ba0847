#pragma once

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETUnaryExprT.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::SQLEngine
{
    using ETNullPredicateBase = ETUnaryExprT<ETBooleanExpr, ETValueExpr, ETValueExprPtr>;

    /// x IS NULL: TRUE for NULL and, when the data engine treats empty strings as NULL, for an
    /// empty value; never UNKNOWN.
    class ETNullPredicate : public ETNullPredicateBase
    {
    public:
        /// The metadata (cloned) is the operand's type.
        ETNullPredicate(ETValueExprPtr in_operand, Support::SqlTypeMetadata* in_metadata, bool in_emptyStringIsNull);

        void AcceptVisitor(ETNodeVisitor* in_visitor) override;

        ETNodeType GetNodeType() const override
        {
            return ET_NT_NULL_PREDICATE;
        }

        Support::kelvo_wstring GetLogString() const override
        {
            return Support::kelvo_wstring("ETNullPredicate");
        }

        ETBoolean Evaluate() override;

    private:
        ETDataRequest m_request;
        Support::SqlData* m_sqlData;
        bool m_emptyStringIsNull;
    };
}
