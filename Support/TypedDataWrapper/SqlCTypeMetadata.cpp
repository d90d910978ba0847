/*
 * Checks the one rule a C type description has to meet by itself, a precision that is not negative
 * for SQL_C_NUMERIC.
 */
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"

#include "Support/Exceptions/BadTypeMetadataException.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        constexpr std::int16_t C_TYPE_NUMERIC = 2;
    }

    SqlCTypeMetadata::SqlCTypeMetadata(std::int16_t in_cType) : m_cType(in_cType)
    {
    }

    SqlCTypeMetadata::~SqlCTypeMetadata() = default;

    void SqlCTypeMetadata::CheckValidity() const
    {
        // A precision of 0 passes and -1 throws; a negative precision on another type is ignored.
        if ((C_TYPE_NUMERIC == m_cType) && (m_precision < 0))
        {
            KELVO_THROW(BadPrecisionException(SupportError(KV_ERR_PREC_LESS_THAN_ZERO)));
        }
    }
}
