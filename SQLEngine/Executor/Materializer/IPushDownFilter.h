#pragma once

namespace Kelvo::SQLEngine
{
    class AEBooleanExpr;

    /// One conjunct offered to the operators below the one that owns it. An operator that
    /// evaluates the conjunct itself marks it pushed down, and the owner then leaves it out
    /// of its own condition.
    class IPushDownFilter
    {
    public:
        virtual ~IPushDownFilter() = default;

        /// The conjunct (borrowed).
        virtual AEBooleanExpr* GetFilter() const = 0;

        /// Marks the conjunct as evaluated below; the mark never clears.
        virtual void SetPushedDown() = 0;

        virtual bool WasPushedDown() const = 0;
    };
}
