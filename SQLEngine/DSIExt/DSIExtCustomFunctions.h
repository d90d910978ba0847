#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Support/UnsafeSharedObject.h"
#include "Support/kelvo_wstring.h"

#include "SQLEngine/DSIExt/DSIExtParameterValue.h"

namespace Kelvo::Support
{
    class SqlData;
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

        /// Computes the function for the current row; it reads the arguments it needs
        /// through the records (DSIExtParameterValue::Retrieve). A function that cannot run
        /// locally raises SEInvalidOperationException ("Execute").
        virtual void Execute(std::vector<DSIExtParameterValue>& io_arguments);

        /// Serves the result of the last Execute from in_offset, at most in_maxSize bytes (-1:
        /// all); true while more remains. SEInvalidOperationException ("RetrieveData") by
        /// default.
        virtual bool RetrieveData(Support::SqlData* io_data, std::int64_t in_offset, std::int64_t in_maxSize);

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
