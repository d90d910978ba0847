/*
 * Lets a condition read the row a join unit stands on through the relation interface. Cell reads
 * go to the unit set last through SetJoinUnit, while column metadata comes from the relation given
 * at construction. Children, visitors, bookmarks and moves are refused with an exception, because
 * whoever owns the unit does the positioning.
 */
#include "SQLEngine/Executor/ETree/Relational/ETJoinedUnitWrapper.h"

#include "SQLEngine/Common/SEInvalidArgumentException.h"
#include "SQLEngine/Common/SEInvalidOperationException.h"
#include "SQLEngine/Common/SESqlEngineException.h"
#include "SQLEngine/Executor/ETree/Relational/JoinAlgorithms/IJoinAlgorithm.h"

namespace Kelvo::SQLEngine
{
    ETJoinedUnitWrapper::ETJoinedUnitWrapper(ETRelationalExpr* in_relation) : m_relation(in_relation)
    {
        // The metadata methods dereference the relation without a check of their own, so null has
        // to stop here.
        if (nullptr == m_relation)
        {
            SETHROW_INVALID_ARG();
        }
    }

    void ETJoinedUnitWrapper::AcceptVisitor(ETNodeVisitor* /*in_visitor*/)
    {
        SETHROW_INVALID_OPR("AcceptVisitor");
    }

    ETNode* ETJoinedUnitWrapper::GetChild(std::size_t /*in_index*/)
    {
        SETHROW_INVALID_OPR("GetChild");
    }

    std::uint32_t ETJoinedUnitWrapper::GetBookmarkSize()
    {
        SETHROW_INVALID_OPR("GetBookmarkSize");
    }

    const void* ETJoinedUnitWrapper::GetBookmark()
    {
        SETHROW_INVALID_OPR("GetBookmark");
    }

    bool ETJoinedUnitWrapper::GotoBookmark(const void* /*in_bookmark*/)
    {
        SETHROW_INVALID_OPR("GotoBookmark");
    }

    bool ETJoinedUnitWrapper::DoMove(const ETMoveRequest& /*in_request*/)
    {
        SETHROW_INVALID_OPR("DoMove");
    }

    bool ETJoinedUnitWrapper::RetrieveData(std::uint16_t in_column, ETDataRequest& io_request)
    {
        // No unit is set after construction, so SetJoinUnit has to come before the first read.
        if (nullptr == m_unit)
        {
            SETHROW_INVALID_OPR("RetrieveData");
        }
        // The index is passed on unchanged: the unit must number its columns as the relation does.
        return m_unit->RetrieveData(in_column, io_request);
    }

    bool ETJoinedUnitWrapper::MarkCell(std::uint16_t in_column)
    {
        if (nullptr == m_unit)
        {
            SETHROW_INVALID_OPR("MarkCell");
        }
        return m_unit->MarkCell(in_column);
    }
}
