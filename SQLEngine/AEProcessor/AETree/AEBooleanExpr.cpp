/*
 * Holds the state shared by search conditions: coerced type and column metadata, the optimized
 * mark and the link to the execution node. The type metadata is either owned outright or cloned on
 * first request from a kept record. A copied expression gets its own clones of what is already
 * owned, but shares the pointer to the kept record, so a clone not yet made stays deferred in the
 * copy too.
 */
#include "SQLEngine/AEProcessor/AETree/AEBooleanExpr.h"

#include "SQLEngine/Parser/PSParserThrow.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::SQLEngine
{
    namespace
    {
        constexpr const char* BOOLEAN_EXPR_UNIT = "AEBooleanExpr";
    }

    AE_DEFINE_THROWING_CAST(AEBooleanExpr, BinaryBooleanExpr, BOOLEAN_EXPR_UNIT)

#define AE_BOOLEAN_THROWING_CAST(in_name) AE_DEFINE_THROWING_CAST(AEBooleanExpr, in_name, BOOLEAN_EXPR_UNIT)
    AE_BOOLEAN_CASTS(AE_BOOLEAN_THROWING_CAST)
#undef AE_BOOLEAN_THROWING_CAST

    AEBooleanExpr::AEBooleanExpr(const AEBooleanExpr& in_other)
        : AENode(in_other),
          m_coercedMetadata(in_other.m_coercedMetadata ? in_other.m_coercedMetadata->Clone() : nullptr),
          m_keptCoercedMetadata(in_other.m_keptCoercedMetadata),
          m_coercedColMetadata(in_other.m_coercedColMetadata ? in_other.m_coercedColMetadata->Clone() : nullptr),
          m_isOptimized(in_other.m_isOptimized)
    {
    }

    void AEBooleanExpr::SetCoercedMetadata(std::unique_ptr<Support::SqlTypeMetadata> in_metadata)
    {
        m_coercedMetadata = std::move(in_metadata);
        // Without this, setting null would not last: the next GetCoercedMetadata would clone the
        // old kept record again.
        m_keptCoercedMetadata = nullptr;
    }

    const Support::SqlTypeMetadata* AEBooleanExpr::GetCoercedMetadata() const
    {
        // The clone is made once and returned by later calls, until either setter replaces it and
        // ends the life of pointers handed out earlier.
        if (!m_coercedMetadata && (nullptr != m_keptCoercedMetadata))
        {
            // Its holders may write their copy (they take it as changeable): the kept record
            // is never handed out.
            m_coercedMetadata = m_keptCoercedMetadata->Clone();
        }
        return m_coercedMetadata.get();
    }

    const DSI::DSIColumnMetadata* AEBooleanExpr::GetCoercedColumnMetadata() const
    {
        return m_coercedColMetadata.get();
    }

    DSI::DSIColumnMetadata* AEBooleanExpr::GetCoercedColumnMetadata()
    {
        return m_coercedColMetadata.get();
    }

    void AEBooleanExpr::SetOptimized(bool in_isOptimized)
    {
        m_isOptimized = in_isOptimized;
    }

    bool AEBooleanExpr::IsOptimized() const
    {
        return m_isOptimized;
    }

    void AEBooleanExpr::SetMaterializedExpr(ETBooleanExpr* in_expr)
    {
        // Null is refused before the assignment, so a node set earlier stays in place.
        if (nullptr == in_expr)
        {
            PS_THROW_INVALID_ARG(BOOLEAN_EXPR_UNIT);
        }
        m_materializedExpr = in_expr;
    }
}
