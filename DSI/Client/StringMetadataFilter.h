#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/Client/DSIMetadataFilter.h"
#include "Support/EncodingType.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class IWStringConverter;
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    class IConnection;

    /// The common part of the filters of text arguments: a holder of SQL_WVARCHAR (wide) or
    /// SQL_VARCHAR data made from the connection's typed-data factories, and the encoding of
    /// that holder, into which filter values are converted and from which column bytes are
    /// decoded.
    ///
    /// A row whose value is NULL passes a filter of a non-NULL value in none of the kinds:
    /// the holder keeps the bytes of the last non-NULL row, so the null flag is tested
    /// before the bytes.
    class StringMetadataFilter : public DSIMetadataFilter
    {
    public:
        ~StringMetadataFilter() override;

        Support::SqlData* GetData() override;

        /// The text in the encoding: no bytes for NULL, else the encoded bytes (no
        /// terminator). A truncated conversion fails the assertion "!isTruncated".
        static std::vector<std::uint8_t> ConvertToEncoding(
            const Support::kelvo_wstring& in_value,
            Support::EncodingType in_encoding,
            Support::IWStringConverter& in_converter);

    protected:
        /// The connection must not be null (assertion "m_connection").
        StringMetadataFilter(IConnection* in_connection, std::int32_t in_columnTag, bool in_isWide);

        IConnection* GetConnection() const
        {
            return m_connection;
        }

        Support::EncodingType GetEncoding() const
        {
            return m_encoding;
        }

        /// Whether the holder is of wide character data (what a clone is made with).
        bool IsWide() const;

        /// The holder's value decoded from its encoding (only for a non-NULL value).
        Support::kelvo_wstring DecodeData() const;

    private:
        IConnection* const m_connection;
        std::unique_ptr<Support::SqlTypeMetadata> m_metadata;
        std::unique_ptr<Support::SqlData> m_data;
        Support::EncodingType m_encoding;
    };
}
