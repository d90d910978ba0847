#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Kelvo::Support
{
    class ILogger;
    class SqlData;
}

namespace Kelvo::DSI
{
    class DSIMetadataRestrictionGenerator;

    /// One argument of a catalog function turned into a test of the rows of the catalog
    /// result: the filter is bound to one output column (its tag), its data holder is filled
    /// with that column's value of the current row, and Match says whether the row passes.
    /// A row is kept when every filter of the call passes it.
    ///
    /// A filter is made once per catalog call and used by one thread at a time; its value
    /// never changes, only the content of its holder.
    class DSIMetadataFilter
    {
    public:
        DSIMetadataFilter(const DSIMetadataFilter&) = delete;
        DSIMetadataFilter& operator=(const DSIMetadataFilter&) = delete;

        virtual ~DSIMetadataFilter();

        /// A new filter of the same kind, column, connection and value. The base raises
        /// InvalidOperationException (KV_ERR_INVALID_OPR, "DSIMetadataFilter::Clone", file,
        /// line).
        virtual std::unique_ptr<DSIMetadataFilter> Clone() const;

        /// Whether the value in the holder passes.
        virtual bool Match() = 0;

        /// The holder to fill with the current row's value of the column; the filter keeps
        /// it.
        virtual Support::SqlData* GetData() = 0;

        /// Writes the filter's argument to the log at TRACE. Never throws for a failure of
        /// the log; a null logger fails the assertion "in_log".
        virtual void LogFilter(Support::ILogger* in_log) = 0;

        /// Hands the filter to the generator's Visit for its kind. A null generator fails
        /// the assertion "in_metadataRestrictionGenerator".
        virtual void Accept(DSIMetadataRestrictionGenerator* in_metadataRestrictionGenerator) = 0;

        /// The catalog output column the filter tests.
        std::int32_t GetColumnTag() const
        {
            return m_columnTag;
        }

    protected:
        explicit DSIMetadataFilter(std::int32_t in_columnTag);

    private:
        const std::int32_t m_columnTag;
    };

    /// The filters of one catalog call, owned.
    using DSIMetadataFilters = std::vector<std::unique_ptr<DSIMetadataFilter>>;
}
