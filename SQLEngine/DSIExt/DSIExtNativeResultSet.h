#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "SQLEngine/DSIExt/DSIExtParameterValue.h"
#include "Support/SharedPtr.h"
#include "Support/UnsafeSharedObject.h"

namespace Kelvo::Support
{
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class DSIResultSetColumns;
}

namespace Kelvo::SQLEngine
{
    class AEValueList;
    class DSIExtResultSet;

    /// A query written in the data source's own dialect, prepared by the data engine. Values
    /// of the passing clause stay bound parameters of the native text: the object receives
    /// them as a list, never spliced into the text.
    class DSIExtNativeResultSet : public Support::UnsafeSharedObject
    {
    public:
        ~DSIExtNativeResultSet() override;

        /// The result columns the query gives for these parameter values; a new collection
        /// the caller owns (null when the query cannot say).
        virtual std::unique_ptr<DSI::DSIResultSetColumns> GetColumns(const AEValueList* in_parameters) = 0;

        /// Fills the missing entries of the parameter types (in_isPrepare at preparation,
        /// false before an execution).
        virtual void UpdateParameterMetadata(std::vector<std::unique_ptr<Support::SqlTypeMetadata>>& io_metadata, bool in_isPrepare) = 0;

        /// Runs the query with the current values of the parameters (read through the
        /// records, one per parameter in order) and returns its result positioned before the
        /// first row; every call is a new execution. SEInvalidOperationException ("Execute")
        /// by default.
        virtual Support::SharedPtr<DSIExtResultSet> Execute(std::vector<DSIExtNamedParameterValue>& io_parameters);

        /// Whether the query's own column types differ from in_expected (one per column the
        /// tree reads, in order). When they do, io_targets (as many entries as in_expected)
        /// receives for each column the type the values are to be converted to, or null for
        /// a column that needs none. False by default.
        virtual bool NeedsConversion(
            const std::vector<const Support::SqlTypeMetadata*>& in_expected,
            std::vector<std::unique_ptr<Support::SqlTypeMetadata>>& io_targets);

        /// The bookmark size of every result Execute returns; 0 (no bookmarks) by default.
        virtual std::uint32_t GetBookmarkSize();

    protected:
        DSIExtNativeResultSet() = default;
    };

    /// Computes one execution of a native value: fills requests from the parameter values
    /// it was made with.
    class DSIExtNativeValueEvaluator
    {
    public:
        virtual ~DSIExtNativeValueEvaluator() = default;

        /// Fills the request (its offset and maximum size honoured); true while more remains.
        virtual bool RetrieveData(Support::DataRequest& io_request) = 0;
    };

    /// A value expression written in the data source's own dialect.
    class DSIExtNativeValue : public Support::UnsafeSharedObject
    {
    public:
        ~DSIExtNativeValue() override;

        /// Fills the missing entries of the parameter types.
        virtual void UpdateParameterMetadata(std::vector<std::unique_ptr<Support::SqlTypeMetadata>>& io_metadata, bool in_isPrepare) = 0;

        /// An evaluator for one execution over the current parameter values (read through
        /// the records). SEInvalidOperationException ("CreateEvaluator") by default.
        virtual std::unique_ptr<DSIExtNativeValueEvaluator> CreateEvaluator(std::vector<DSIExtNamedParameterValue>& io_parameters);

        /// Whether the value can be delivered as in_expected; out_delivered receives the type
        /// it will deliver. False by default.
        virtual bool NegotiateMetadata(const Support::SqlTypeMetadata& in_expected, Support::SqlTypeMetadata& out_delivered);

    protected:
        DSIExtNativeValue() = default;
    };
}
