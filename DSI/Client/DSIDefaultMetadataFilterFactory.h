/*
 * Declares a factory whose methods build one metadata filter per call, for a catalog column given
 * by its tag. Four of them take text with an escape, an identifier quote and a width flag, and two
 * take integers. The methods override those of the base class, so callers can work through
 * DSIMetadataFilterFactory, and the signatures therefore carry arguments that this implementation
 * leaves unused.
 */
#pragma once

#include "DSI/Client/DSIMetadataFilterFactory.h"

namespace Kelvo::DSI
{
    /// The filter factory a connection uses unless its driver supplies another: every
    /// filter it makes works for its connection. The table id is not looked at.
    class DSIDefaultMetadataFilterFactory : public DSIMetadataFilterFactory
    {
    public:
        /// The connection (not owned) must not be null (assertion "m_connection").
        explicit DSIDefaultMetadataFilterFactory(IConnection* in_connection);

        ~DSIDefaultMetadataFilterFactory() override;

        // in_escape and in_identifierQuote have no effect on the result.
        std::unique_ptr<DSIMetadataFilter> CreateOAFilter(
            const Support::kelvo_wstring& in_value,
            const Support::kelvo_wstring& in_escape,
            const Support::kelvo_wstring& in_identifierQuote,
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            bool in_isWide) override;

        // in_escape reaches the filter; in_identifierQuote has no effect.
        std::unique_ptr<DSIMetadataFilter> CreatePVFilter(
            const Support::kelvo_wstring& in_value,
            const Support::kelvo_wstring& in_escape,
            const Support::kelvo_wstring& in_identifierQuote,
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            bool in_isWide) override;

        // in_identifierQuote reaches the filter; in_escape has no effect.
        std::unique_ptr<DSIMetadataFilter> CreateIDFilter(
            const Support::kelvo_wstring& in_value,
            const Support::kelvo_wstring& in_escape,
            const Support::kelvo_wstring& in_identifierQuote,
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            bool in_isWide) override;

        // Uses and ignores the same arguments as CreateIDFilter.
        std::unique_ptr<DSIMetadataFilter> CreateVLFilter(
            const Support::kelvo_wstring& in_value,
            const Support::kelvo_wstring& in_escape,
            const Support::kelvo_wstring& in_identifierQuote,
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            bool in_isWide) override;

        std::unique_ptr<DSIMetadataFilter> CreateSmallIntFilter(
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            std::int16_t in_value) override;

        std::unique_ptr<DSIMetadataFilter> CreateIntegerSetFilter(
            std::int32_t in_tableId,
            std::int32_t in_columnTag,
            const std::vector<std::int32_t>& in_values) override;

    private:
        // Set once and passed to each filter made, so the connection must stay valid while the
        // factory is in use.
        IConnection* const m_connection;
    };
}
