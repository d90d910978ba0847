/*
 * Holds what the text filters share: a character holder for the row's value and the encoding that
 * goes with it. GetData exposes the holder to be filled, and DecodeData turns its bytes back into
 * a string for a derived filter's comparison. ConvertToEncoding goes the other way and, being
 * static, works without a holder.
 */
#include "DSI/Client/StringMetadataFilter.h"

#include <algorithm>
#include <sqlext.h>

#include "DSI/IConnection.h"
#include "Support/Assertions.h"
#include "Support/PlatformAbstraction/ICU/IWStringConverter.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    StringMetadataFilter::StringMetadataFilter(IConnection* in_connection, std::int32_t in_columnTag, bool in_isWide) :
        DSIMetadataFilter(in_columnTag),
        m_connection(in_connection)
    {
        KELVO_ASSERT(m_connection);
        m_metadata = m_connection->GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(
            in_isWide ? SQL_WVARCHAR : SQL_VARCHAR, false);
        m_data = m_connection->GetSqlDataFactory()->CreateNewSqlData(m_metadata.get());
        // The encoding is read from the new metadata, so it follows from the wide or narrow choice
        // and stays fixed for the filter's life.
        m_encoding = m_metadata->GetEncoding();
    }

    StringMetadataFilter::~StringMetadataFilter() = default;

    Support::SqlData* StringMetadataFilter::GetData()
    {
        return m_data.get();
    }

    bool StringMetadataFilter::IsWide() const
    {
        return SQL_WVARCHAR == m_metadata->GetSqlType();
    }

    kelvo_wstring StringMetadataFilter::DecodeData() const
    {
        return kelvo_wstring(m_data->GetBuffer(), static_cast<std::int32_t>(m_data->GetLength()), m_encoding);
    }

    std::vector<std::uint8_t> StringMetadataFilter::ConvertToEncoding(
        const kelvo_wstring& in_value,
        Support::EncodingType in_encoding,
        Support::IWStringConverter& in_converter)
    {
        std::vector<std::uint8_t> bytes;
        if (in_value.IsNull())
        {
            return bytes;
        }
        const std::int32_t size = in_converter.GetLengthAsEncoding(in_value, in_encoding);
        // An empty string ends here as well, so the result does not tell NULL from empty.
        if (size <= 0)
        {
            return bytes;
        }
        bytes.resize(static_cast<std::size_t>(size));
        bool isTruncated = false;
        const std::int32_t written = in_converter.ConvertFromWString(
            in_value, bytes.data(), static_cast<std::int32_t>(bytes.size()), in_encoding, &isTruncated);
        KELVO_ASSERT(!isTruncated);
        // Shrinks the buffer to what was really written and never grows it: of 6 bytes reserved, 4
        // written leaves 4, and a negative count leaves none.
        bytes.resize(std::min(bytes.size(), static_cast<std::size_t>(std::max<std::int32_t>(written, 0))));
        return bytes;
    }
}
