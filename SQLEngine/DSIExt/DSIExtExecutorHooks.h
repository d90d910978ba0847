#pragma once

namespace Kelvo::SQLEngine
{
    /// What a data engine adds to its query executors; passed through the executor context to
    /// the materializer, which gives it meaning. The base adds nothing.
    class DSIExtExecutorExtension
    {
    public:
        DSIExtExecutorExtension() = default;
        DSIExtExecutorExtension(const DSIExtExecutorExtension&) = delete;
        DSIExtExecutorExtension& operator=(const DSIExtExecutorExtension&) = delete;

        virtual ~DSIExtExecutorExtension();
    };

    /// Options of a data engine's query executors, read by the materializer; both are on in
    /// the base.
    class DSIExtExecutorOptions
    {
    public:
        DSIExtExecutorOptions() = default;
        DSIExtExecutorOptions(const DSIExtExecutorOptions&) = delete;
        DSIExtExecutorOptions& operator=(const DSIExtExecutorOptions&) = delete;

        virtual ~DSIExtExecutorOptions();

        /// Operations may be passed down to the data engine's tables.
        virtual bool IsPassdownEnabled();

        /// Results may be produced as they are fetched rather than all at once.
        virtual bool IsStreamingEnabled();
    };
}
