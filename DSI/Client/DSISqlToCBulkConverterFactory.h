#pragma once

#include <memory>

#include "DSI/Client/ISqlToCBulkConverterFactory.h"

namespace Kelvo::DSI
{
    class IConnection;

    /// The bulk converter factory of one connection, made by the connection on first request
    /// and owned by it.
    ///
    /// This build has no bulk converters yet: every request is answered with an empty
    /// pointer, so every bound column falls back to row-by-row fetch through the single-value
    /// converters. Create only reads, so calls from several statements may run at once.
    class DSISqlToCBulkConverterFactory : public ISqlToCBulkConverterFactory
    {
    public:
        /// The connection (not owned) outlives the factory. A null connection is an
        /// assertion failure.
        explicit DSISqlToCBulkConverterFactory(IConnection* in_context);

        ~DSISqlToCBulkConverterFactory() override;

        DSISqlToCBulkConverterFactory(const DSISqlToCBulkConverterFactory&) = delete;
        DSISqlToCBulkConverterFactory& operator=(const DSISqlToCBulkConverterFactory&) = delete;

        /// Always empty (no bulk conversion for any pair yet).
        std::unique_ptr<Support::ISqlToCBulkConverter> Create(
            Support::SqlTypeMetadata* in_source,
            Support::SqlCTypeMetadata* in_target,
            Support::IWarningListener* in_warningListener) override;

        IConnection* GetContext() const
        {
            return m_context;
        }

    private:
        IConnection* m_context;
    };
}
