#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Support/UnsafeSharedObject.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::SQLEngine
{
    /// A scalar function the data engine supplies itself. The engine's tree asks it for its
    /// name and types; the object keeps its own result type current as its argument types
    /// become known.
    class DSIExtCustomScalarFunction : public Support::UnsafeSharedObject
    {
    public:
        ~DSIExtCustomScalarFunction() override;

        virtual void GetName(Support::kelvo_wstring& out_name) const = 0;

        /// The current result type (owned by the object).
        virtual const Support::SqlTypeMetadata* GetResultMetadata() const = 0;

        /// The types the function expects its arguments in, one per argument (owned by the
        /// object).
        virtual std::vector<const Support::SqlTypeMetadata*> GetArgumentMetadata() const = 0;

        /// Takes the types of the arguments as they stand now (in_isFirstTime when the node is
        /// being built) and answers whether the result type changed.
        virtual bool UpdateMetadata(const std::vector<const Support::SqlTypeMetadata*>& in_argumentTypes, bool in_isFirstTime) = 0;

    protected:
        DSIExtCustomScalarFunction() = default;
    };

    /// An aggregate function the data engine supplies itself.
    class DSIExtCustomAggregateFunction : public Support::UnsafeSharedObject
    {
    public:
        ~DSIExtCustomAggregateFunction() override;

        virtual void GetName(Support::kelvo_wstring& out_name) const = 0;

        /// The current result type (owned by the object).
        virtual const Support::SqlTypeMetadata* GetResultMetadata() const = 0;

        /// 0 ALL, 1 DISTINCT.
        virtual std::int32_t GetSetQuantifier() const = 0;

        /// As for a custom scalar function.
        virtual bool UpdateMetadata(const std::vector<const Support::SqlTypeMetadata*>& in_argumentTypes, bool in_isFirstTime) = 0;

    protected:
        DSIExtCustomAggregateFunction() = default;
    };
}
