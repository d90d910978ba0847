#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Boolean/ETComparisonFunctor.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETBinaryExprT.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::SQLEngine
{
    using ETComplexBooleanExprBase = ETBinaryExprT<
        ETBooleanExpr,
        ETValueExpr,
        ETRelationalExpr,
        ETValueExprPtr,
        std::unique_ptr<ETRelationalExpr>>;

    /// A value against the rows of a one-column subquery (quantified comparisons, IN). The
    /// subquery stays open between evaluations and is rewound at the start of each; a scan
    /// polls the statement's cancel flag every CANCEL_CHECK_INTERVAL rows.
    class ETComplexBooleanExpr : public ETComplexBooleanExprBase
    {
    public:
        /// Rows read between two looks at the cancel flag.
        static constexpr std::uint64_t CANCEL_CHECK_INTERVAL = 1024;

        ~ETComplexBooleanExpr() override;

        /// Opens the value, then the subquery forward-only without row limit; when the
        /// subquery fails to open, the value is closed again.
        void Open() override;

        /// Closes both only when open.
        void Close() override;

    protected:
        /// Both requests are made for the one metadata (cloned); the comparison functor (owned,
        /// may be null where a typed subclass compares itself) is bound to them. The cancel
        /// flag (borrowed, may be null: no polling) is the statement's.
        ETComplexBooleanExpr(
            Support::SqlTypeMetadata* in_metadata,
            ETValueExprPtr in_value,
            std::unique_ptr<ETRelationalExpr> in_subquery,
            std::unique_ptr<IETComparisonFunctor> in_functor,
            const std::atomic<bool>* in_cancelFlag);

        void ResetOperandRequests();

        /// Clears the left request and retrieves the value into it; true when it is NULL.
        bool FetchValue();

        /// Moves the subquery to its next row, looking at the cancel flag every
        /// CANCEL_CHECK_INTERVAL rows (HY008 "OperationCanceled"); false past the last row.
        bool MoveSubquery();

        /// Retrieves column 0 of the subquery's current row into the right request; true when
        /// it is NULL.
        bool FetchSubqueryValue();

        ETDataRequest m_leftRequest;
        ETDataRequest m_rightRequest;
        std::unique_ptr<IETComparisonFunctor> m_functor;

    private:
        const std::atomic<bool>* m_cancelFlag;
        std::uint64_t m_rowsSinceCheck = 0;
    };
}
