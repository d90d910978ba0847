/*
 * Converts a GUID parameter into either a binary GUID or its text, narrow or wide. The constructor
 * fixes the room for the result once, and each call tests the text against it before writing.
 * FillCToSqlGuidCells registers the makers that lead to this functor.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/CToSqlGuidFunctor.h"

#include <cstring>

#include <sqltypes.h>

#include "Support/EncodingInfo.h"
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSupport.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/IConversionListener.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TDWGuid.h"

namespace Kelvo::Support
{
    namespace
    {
        /// Every cell of the GUID row is filled: text and GUID.
        constexpr bool IsCToSqlGuidRowTarget(std::int32_t) noexcept
        {
            return true;
        }
    }

    CToSqlGuidFunctorBase::CToSqlGuidFunctorBase(
        TDWType in_target,
        const SqlCTypeMetadata& in_sourceMetadata,
        const SqlTypeMetadata& in_targetMetadata) :
        m_target(in_target),
        m_targetEncoding(in_targetMetadata.GetEncoding()),
        m_maxTargetSize(CToSqlCells::ComputeMaxTargetSize(TDW_C_GUID, in_target, in_sourceMetadata, in_targetMetadata))
    {
    }

    std::uint32_t CToSqlGuidFunctorBase::UpdateMaxTargetSize(std::int32_t) noexcept
    {
        // The size of a GUID does not depend on the value, so the source length is ignored.
        return m_maxTargetSize;
    }

    void CToSqlGuidFunctorBase::operator()(
        const void* in_source,
        std::int32_t,
        void* in_target,
        std::int32_t& io_targetLength,
        IConversionListener& in_listener)
    {
        const TDWGuid guid(SqlToCSupport::Load<SQLGUID>(in_source));
        if (TDW_SQL_GUID == m_target)
        {
            // The binary form has a fixed size and is stored without consulting m_maxTargetSize.
            io_targetLength = static_cast<std::int32_t>(sizeof(TDWGuid));
            SqlToCSupport::Store<TDWGuid>(in_target, guid);
            return;
        }
        const bool wide = CToSqlCells::IsWideTarget(m_target);
        // The room is counted in bytes: with 2-byte code units the text needs twice TEXT_LENGTH.
        const std::uint32_t unit = wide ? EncodingInfo::GetNumBytesInCodeUnit(m_targetEncoding) : 1U;
        // Set before the checks, so both refusals below report a length of 0.
        io_targetLength = 0;
        // A GUID shows whole or not at all.
        if (m_maxTargetSize < TDWGuid::TEXT_LENGTH * unit)
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::KIND_BUFFER));
            return;
        }
        char text[TDWGuid::TEXT_LENGTH + 1];
        guid.ToString(text, true);
        if (!wide)
        {
            // Only the characters are copied, with no terminator; the length tells where the text
            // ends.
            std::memcpy(in_target, text, TDWGuid::TEXT_LENGTH);
            io_targetLength = static_cast<std::int32_t>(TDWGuid::TEXT_LENGTH);
            return;
        }
        // Goes in as the room in bytes and comes back as the length of the wide text.
        std::int32_t length = static_cast<std::int32_t>(m_maxTargetSize);
        // A true result means the conversion failed.
        if (ConversionUtilities::ConvertIntegerTextToWChar(
                text, static_cast<std::int32_t>(TDWGuid::TEXT_LENGTH), in_target, length, m_targetEncoding, false))
        {
            in_listener.PostWarning(ConversionResult::MAKE_NUMERIC_OUT_OF_RANGE(SqlToCSupport::KIND_BUFFER));
            return;
        }
        io_targetLength = length;
    }

    void FillCToSqlGuidCells(SqlConverterFactory::CToSqlConverterMaker* io_firstCell)
    {
        FillCToSqlRow<TDW_C_GUID, &IsCToSqlGuidRowTarget>(io_firstCell);
    }
}
