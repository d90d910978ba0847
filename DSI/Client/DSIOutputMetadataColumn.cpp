/*
 * Adds a catalog tag and kind to an ordinary result column and lets its type description and
 * column metadata be exchanged later, while tag and kind stay as constructed.
 */
#include "DSI/Client/DSIOutputMetadataColumn.h"

#include "DSI/DSIColumnMetadata.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::DSI
{
    DSIOutputMetadataColumn::DSIOutputMetadataColumn(
        std::unique_ptr<Support::SqlTypeMetadata> in_metadata,
        std::unique_ptr<DSIColumnMetadata> in_columnMetadata,
        std::int32_t in_columnTag,
        std::int32_t in_columnKind) :
        DSIColumn(std::move(in_metadata), std::move(in_columnMetadata)),
        m_columnTag(in_columnTag),
        m_columnKind(in_columnKind)
    {
    }

    DSIOutputMetadataColumn::~DSIOutputMetadataColumn() = default;

    void DSIOutputMetadataColumn::ReplaceMetadata(
        std::unique_ptr<Support::SqlTypeMetadata> in_metadata,
        std::unique_ptr<DSIColumnMetadata> in_columnMetadata)
    {
        // Checked before either part is moved, so a failed assertion leaves the column as it was.
        KELVO_ASSERT_MSG(m_metadata && m_dsiColumnMetadata, "%s", "!m_metadata.IsNull() && !m_dsiColumnMetadata.IsNull()");
        if (in_metadata)
        {
            m_metadata = std::move(in_metadata);
        }
        // Tested apart from the type description, so an override of one part alone does not clear
        // the other.
        if (in_columnMetadata)
        {
            m_dsiColumnMetadata = std::move(in_columnMetadata);
        }
    }
}
