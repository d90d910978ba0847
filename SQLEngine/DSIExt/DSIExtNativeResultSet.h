#pragma once

#include <memory>
#include <vector>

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

    protected:
        DSIExtNativeResultSet() = default;
    };

    /// A value expression written in the data source's own dialect.
    class DSIExtNativeValue : public Support::UnsafeSharedObject
    {
    public:
        ~DSIExtNativeValue() override;

        /// Fills the missing entries of the parameter types.
        virtual void UpdateParameterMetadata(std::vector<std::unique_ptr<Support::SqlTypeMetadata>>& io_metadata, bool in_isPrepare) = 0;

    protected:
        DSIExtNativeValue() = default;
    };
}
