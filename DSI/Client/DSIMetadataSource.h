#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DSI/Client/DSIMetadataRestrictions.h"

namespace Kelvo::Support
{
    class SqlData;
    class SqlTypeMetadata;
}

namespace Kelvo::DSI
{
    class DSIColumnMetadata;
    class DSIMetadataFilter;
    class DSIOutputMetadataColumn;
    class IDataEngine;

    /// The base of every catalog metadata source: an object that walks the rows of one
    /// catalog function and answers one column value of the current row at a time,
    /// addressed by catalog output-column tag. A filtered metadata result wraps a source and
    /// applies the catalog call's filters to its rows.
    ///
    /// A source belongs to one statement and is used by one thread at a time.
    class DSIMetadataSource
    {
    public:
        /// Keeps a copy of the restrictions and the data engine that made the source (not
        /// owned).
        DSIMetadataSource(const DSIMetadataRestrictions& in_restrictions, IDataEngine* in_parentDataEngine);

        DSIMetadataSource(const DSIMetadataSource&) = delete;
        DSIMetadataSource& operator=(const DSIMetadataSource&) = delete;

        virtual ~DSIMetadataSource();

        /// Ends the walk; the next Move starts from the first row again.
        virtual void CloseCursor() = 0;

        /// Appends the source's own extra columns to the result's custom columns. The base
        /// appends none.
        virtual void GetCustomColumns(std::vector<std::unique_ptr<DSIOutputMetadataColumn>>& io_columns);

        /// Writes the current row's value of the column into the holder, from the byte
        /// offset and at most in_maxSize bytes (-1: all); true when more remains.
        virtual bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) = 0;

        /// The same for one of the source's custom columns. The base raises DSIException
        /// "FuncNotSupported" (DIAG_GENERAL_ERROR).
        virtual bool GetCustomMetadata(
            std::uint16_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize);

        /// The number of rows, or -1 (the base) when it is not known.
        virtual std::int64_t GetRowCount();

        /// Fills the maps with replacements, by column tag, for the type descriptions and
        /// column metadata of the catalog result's columns. The base has none.
        virtual void GetMetadataOverrides(
            std::map<std::int32_t, std::unique_ptr<Support::SqlTypeMetadata>>& io_typeMetadata,
            std::map<std::int32_t, std::unique_ptr<DSIColumnMetadata>>& io_columnMetadata);

        /// Removes from the catalog call's filters those the source applies itself. The base
        /// removes none.
        virtual void TakeOverFilters(std::vector<std::unique_ptr<DSIMetadataFilter>>& io_filters);

        /// Moves to another row; true while a row is current.
        virtual bool Move(std::int32_t in_direction, std::int64_t in_offset) = 0;

    protected:
        const DSIMetadataRestrictions& GetRestrictions() const
        {
            return m_restrictions;
        }

        IDataEngine* GetParentDataEngine() const
        {
            return m_parentDataEngine;
        }

    private:
        const DSIMetadataRestrictions m_restrictions;
        IDataEngine* const m_parentDataEngine;
    };
}
