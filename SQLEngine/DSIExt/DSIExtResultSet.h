#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/IResult.h"
#include "SQLEngine/DSIExt/IBookmarkable.h"
#include "Support/SharedPtr.h"
#include "Support/UnsafeSharedObject.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::DSI
{
    class IIndexMetadata;
    class IIndexMetadataList;
}

namespace Kelvo::SQLEngine
{
    class AEColumnNameIndex;
    class DSIExtBookmarkSource;
    class DSIExtIndex;

    /// The one cursor type of the engine's results (the DSI's forward-only cursor).
    constexpr std::uint32_t DSI_FORWARD_ONLY = 0;

    /// The kinds of data-modification batch the execution tree announces.
    enum DSIExtDmlKind : std::int32_t
    {
        DSIEXT_DML_INSERT = 0,
        DSIEXT_DML_SEARCHED_UPDATE = 1,
        DSIEXT_DML_SEARCHED_DELETE = 2,
        DSIEXT_DML_SEARCHED_UPSERT = 3
    };

    /// The base of the results and tables a data engine hands to the engine (OpenTable): a
    /// DSI result with the data-modification and index hooks of the execution tree and
    /// bookmarks. Every hook a plain result cannot serve refuses, so a derived table
    /// overrides only what its storage supports. Shared through SharedPtr by the execution
    /// nodes that read it; one statement call uses it at a time.
    ///
    /// UPDATE and DELETE write through the cursor they scan, and UPSERT appends once its scan
    /// is over: a table that takes changes must keep every row appended, and the new version
    /// of every row changed, in a DML batch out of the reach of the cursor's later moves in
    /// that batch, so that no row is visited (and changed) twice. A table that cannot change
    /// a row in place refuses OnStartRowUpdate rather than store the new values as a new row.
    class DSIExtResultSet : public DSI::IResult, public IBookmarkable, public Support::UnsafeSharedObject
    {
    public:
        /// A new empty row to write with WriteData. Refused ("AppendRow").
        virtual void AppendRow();

        /// A new index over the columns. Refused ("CreateIndex").
        virtual void CreateIndex(
            const Support::kelvo_wstring& in_indexName,
            const std::vector<std::uint16_t>& in_columns,
            bool in_isUnique);

        /// Deletes the current row. Refused ("DeleteRow").
        virtual void DeleteRow();

        /// Removes an index. Refused ("DropIndex").
        virtual void DropIndex(const Support::kelvo_wstring& in_indexName);

        virtual void GetCatalogName(Support::kelvo_wstring& out_catalogName) = 0;

        /// The names of the select columns by name, kept by the data engine for every table
        /// over the same columns (valid while this table is), so that a statement need not
        /// read them again; null (here) when it keeps none.
        virtual const AEColumnNameIndex* GetColumnNameIndex() const;

        /// That index only when it is made already (a statement that only wants to know
        /// whether a column is unnamed need not make it); null (here) otherwise.
        virtual const AEColumnNameIndex* GetMadeColumnNameIndex() const;

        /// The descriptions of the table's indexes.
        virtual DSI::IIndexMetadataList* GetIndexMetadataList() = 0;

        virtual void GetSchemaName(Support::kelvo_wstring& out_schemaName) = 0;
        virtual void GetTableName(Support::kelvo_wstring& out_tableName) = 0;

        /// Whether WriteData accepts an offset into a value; false in the base.
        virtual bool IsOffsetSupported();

        /// The end of a batch: deletes what the out-parameter holds, leaves it null and calls
        /// the form without arguments.
        virtual void OnFinishDMLBatch(std::unique_ptr<DSI::IResult>& io_result);
        virtual void OnFinishDMLBatch();

        virtual void OnFinishRowUpdate();

        /// Opens an index described by the table's list: a new index object that the caller
        /// owns and deletes. Refused ("OpenIndex").
        virtual DSIExtIndex* OpenIndex(DSI::IIndexMetadata* in_indexMetadata);

        /// Attaches a source of bookmarks (not owned) whose rows the forward moves visit, or
        /// detaches with null. Refused here ("SetBookmarkSource").
        virtual void SetBookmarkSource(DSIExtBookmarkSource* in_bookmarkSource);

        /// The start of a batch (kind, rows an insert appends or -1, the columns whose values
        /// the statement wants back). With no requested column the two-argument form is
        /// called; a result that cannot return values refuses any ("OnStartDMLBatch").
        virtual void OnStartDMLBatch(
            DSIExtDmlKind in_kind,
            std::int64_t in_rowCount,
            const std::vector<std::uint16_t>& in_requestedColumns);
        virtual void OnStartDMLBatch(DSIExtDmlKind in_kind, std::int64_t in_rowCount);

        virtual void OnStartRowUpdate();

        /// A new table over the same data, for a copy of the tree that reads it on its own;
        /// null (here) when the table cannot be duplicated.
        virtual Support::SharedPtr<DSIExtResultSet> Duplicate();

        /// Whether the rows can be read again once the cursor was closed, so that a tree
        /// holding the table can run again (true here). A table read forward once, from a
        /// statement of its own, says no: a tree that reads it is made anew, from a copy
        /// with a duplicate of the table, for each execution.
        virtual bool CanBeReadAgain() const
        {
            return true;
        }

        /// Goes back before the first row.
        virtual void Reset() = 0;

        /// The column of the name. Refused ("ResolveColumn").
        virtual std::uint16_t ResolveColumn(const Support::kelvo_wstring& in_columnName);

        /// Where a column of in_sourceTable, a table this one was made from by an operation the
        /// data engine took over, stands in this table: 65535 when it is not here (the base:
        /// never).
        virtual std::uint16_t ResolveColumn(const Support::SharedPtr<DSIExtResultSet>& in_sourceTable, std::uint16_t in_column);

        /// Writes a value (null: the column's default with in_useDefault) of the current
        /// row. Refused ("WriteData").
        virtual bool WriteData(
            std::uint16_t in_column,
            Support::SqlData* in_data,
            std::uint32_t in_offset,
            bool in_useDefault);

    protected:
        ~DSIExtResultSet() override;
    };
}
