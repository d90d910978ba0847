#pragma once

#include <cstdint>
#include <memory>

#include "DSI/DSIColumn.h"

namespace Kelvo::DSI
{
    /// A column of a catalog result: a DSIColumn that also names the catalog output column
    /// (its tag) whose value the metadata source supplies, and the kind the catalog column
    /// factory gives it (200: the value comes from the source; 201: a derived column).
    class DSIOutputMetadataColumn : public DSIColumn
    {
    public:
        /// As DSIColumn; then keeps the tag and the kind.
        DSIOutputMetadataColumn(
            std::unique_ptr<Support::SqlTypeMetadata> in_metadata,
            std::unique_ptr<DSIColumnMetadata> in_columnMetadata,
            std::int32_t in_columnTag,
            std::int32_t in_columnKind);

        ~DSIOutputMetadataColumn() override;

        std::int32_t GetColumnTag() const
        {
            return m_columnTag;
        }

        std::int32_t GetColumnKind() const
        {
            return m_columnKind;
        }

        /// Replaces the type description and the column metadata that are given (the old one
        /// is deleted); an absent argument keeps that part. The column must hold both
        /// (assertion).
        void ReplaceMetadata(
            std::unique_ptr<Support::SqlTypeMetadata> in_metadata,
            std::unique_ptr<DSIColumnMetadata> in_columnMetadata);

    private:
        /// Catalog output-column tags are 16-bit numbers kept in 32 bits.
        std::int32_t m_columnTag;
        std::int32_t m_columnKind;
    };
}
