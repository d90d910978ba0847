#pragma once

#include <atomic>
#include <memory>

#include "SQLEngine/Common/SEUtilities.h"
#include "SQLEngine/Executor/ETree/Boolean/ETBooleanExpr.h"
#include "SQLEngine/Executor/ETree/Boolean/ETQuantifiedComparison.h"
#include "SQLEngine/Executor/ETree/ETRelationalExpr.h"
#include "SQLEngine/Executor/ETree/Value/ETValueExpr.h"

namespace Kelvo::DSI
{
    class DSIColumnMetadata;
}

namespace Kelvo::SQLEngine
{
    class DSIExtOperatorFunctorFactory;

    /// The quantifier of x op ALL|ANY (subquery), as the algebraic tree gives it.
    using SEQuantifierType = ETQuantifier;
    inline constexpr SEQuantifierType SE_QUANTIFIER_ALL = ET_QUANTIFIER_ALL;
    inline constexpr SEQuantifierType SE_QUANTIFIER_ANY = ET_QUANTIFIER_ANY;

    /// Makes the boolean node of a comparison, x IN (subquery) or a quantified comparison for
    /// the one type both sides were converted to. The operator hook (not null) may supply a
    /// functor of its own, which then evaluates whatever the type; otherwise character types
    /// get a node comparing under a collator of the column's collation (standard or
    /// NULL-as-empty), the numeric, date-time, interval and GUID types a typed node, and
    /// binary types SEInvalidOperationException, other types SE_ERR_INVALID_SQL_TYPE (the
    /// parameters name the operation's refusal site: binary 414, 1281, 707 for ANY and 985
    /// for ALL; others 513, 1286, 806 and 1084). Only character comparisons need the
    /// column's collation. The node is the caller's; on failure everything handed in is
    /// released. The cancel flag (borrowed, may be null) is polled by subquery scans.
    class ETComparisonFactory
    {
    public:
        ETComparisonFactory() = delete;

        static std::unique_ptr<ETBooleanExpr> MakeNewComparison(
            SEComparisonType in_type,
            Support::SqlTypeMetadata* in_metadata,
            DSI::DSIColumnMetadata* in_columnMetadata,
            ETValueExprPtr in_left,
            ETValueExprPtr in_right,
            DSIExtOperatorFunctorFactory* in_hook,
            bool in_nullAsEmpty,
            bool in_blankPadded = false);

        /// The subquery forms compare text exactly: the server pads no value a subquery gives.
        static std::unique_ptr<ETBooleanExpr> MakeNewInPredicate(
            Support::SqlTypeMetadata* in_metadata,
            DSI::DSIColumnMetadata* in_columnMetadata,
            ETValueExprPtr in_left,
            std::unique_ptr<ETRelationalExpr> in_subquery,
            DSIExtOperatorFunctorFactory* in_hook,
            bool in_nullAsEmpty,
            const std::atomic<bool>* in_cancelFlag = nullptr);

        /// Any quantifier but ANY is ALL. No hook is asked.
        static std::unique_ptr<ETBooleanExpr> MakeNewQuantifiedComparison(
            SEQuantifierType in_quantifier,
            SEComparisonType in_type,
            Support::SqlTypeMetadata* in_metadata,
            DSI::DSIColumnMetadata* in_columnMetadata,
            ETValueExprPtr in_left,
            std::unique_ptr<ETRelationalExpr> in_subquery,
            bool in_nullAsEmpty,
            const std::atomic<bool>* in_cancelFlag = nullptr);
    };
}
