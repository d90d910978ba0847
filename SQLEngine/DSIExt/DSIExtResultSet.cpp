/*
 * Supplies the default behaviour that tables inherit. Operations that need storage support throw
 * an invalid operation error naming the method, batch and row notifications do nothing, and
 * optional queries answer false, null or 65535. The longer batch overloads forward to the shorter
 * ones, so a derived table can override just the short form and still be reached through either.
 */
#include "SQLEngine/DSIExt/DSIExtResultSet.h"

#include "SQLEngine/Common/SEInvalidOperationException.h"

namespace Kelvo::SQLEngine
{
    DSIExtResultSet::~DSIExtResultSet() = default;

    void DSIExtResultSet::AppendRow()
    {
        SETHROW_INVALID_OPR("AppendRow");
    }

    void DSIExtResultSet::CreateIndex(const Support::kelvo_wstring&, const std::vector<std::uint16_t>&, bool)
    {
        SETHROW_INVALID_OPR("CreateIndex");
    }

    void DSIExtResultSet::DeleteRow()
    {
        SETHROW_INVALID_OPR("DeleteRow");
    }

    void DSIExtResultSet::DropIndex(const Support::kelvo_wstring&)
    {
        SETHROW_INVALID_OPR("DropIndex");
    }

    bool DSIExtResultSet::IsOffsetSupported()
    {
        return false;
    }

    // The result is destroyed before the short form runs, so an override of that form can't use
    // it.
    void DSIExtResultSet::OnFinishDMLBatch(std::unique_ptr<DSI::IResult>& io_result)
    {
        io_result.reset();
        OnFinishDMLBatch();
    }

    void DSIExtResultSet::OnFinishDMLBatch()
    {
    }

    void DSIExtResultSet::OnFinishRowUpdate()
    {
    }

    DSIExtIndex* DSIExtResultSet::OpenIndex(DSI::IIndexMetadata*)
    {
        // The refusal leaves by exception, which is why no value is returned here or in the other
        // refusing methods.
        SETHROW_INVALID_OPR("OpenIndex");
    }

    void DSIExtResultSet::SetBookmarkSource(DSIExtBookmarkSource*)
    {
        SETHROW_INVALID_OPR("SetBookmarkSource");
    }

    void DSIExtResultSet::OnStartDMLBatch(
        DSIExtDmlKind in_kind,
        std::int64_t in_rowCount,
        const std::vector<std::uint16_t>& in_requestedColumns)
    {
        // Refusing here, before the short form is called, means that no batch has been started
        // when the error is raised. An empty list passes straight through.
        if (!in_requestedColumns.empty())
        {
            SETHROW_INVALID_OPR("OnStartDMLBatch");
        }
        OnStartDMLBatch(in_kind, in_rowCount);
    }

    void DSIExtResultSet::OnStartDMLBatch(DSIExtDmlKind, std::int64_t)
    {
    }

    // Accepts silently, so a table that can't change rows in place must override this to refuse.
    void DSIExtResultSet::OnStartRowUpdate()
    {
    }

    std::uint16_t DSIExtResultSet::ResolveColumn(const Support::kelvo_wstring&)
    {
        SETHROW_INVALID_OPR("ResolveColumn");
    }

    std::uint16_t DSIExtResultSet::ResolveColumn(const Support::SharedPtr<DSIExtResultSet>&, std::uint16_t)
    {
        return 65535;
    }

    bool DSIExtResultSet::WriteData(std::uint16_t, Support::SqlData*, std::uint32_t, bool)
    {
        SETHROW_INVALID_OPR("WriteData");
    }

    const AEColumnNameIndex* DSIExtResultSet::GetColumnNameIndex() const
    {
        return nullptr;
    }

    const AEColumnNameIndex* DSIExtResultSet::GetMadeColumnNameIndex() const
    {
        return nullptr;
    }

    Support::SharedPtr<DSIExtResultSet> DSIExtResultSet::Duplicate()
    {
        // An empty pointer is an ordinary answer, so callers must test it before use.
        return Support::SharedPtr<DSIExtResultSet>();
    }
}
