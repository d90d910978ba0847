#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSettings.h"

#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    SqlToCFunctorSettings MakeSqlToCFunctorSettings(
        const SqlTypeMetadata& in_sourceMetadata,
        const SqlCTypeMetadata& in_targetMetadata,
        const IConversionFlagsSource* in_flagsSource)
    {
        SqlToCFunctorSettings settings;
        settings.m_bufferLength = ConversionUtilities::SaturateLength(in_targetMetadata.GetOctetLength());
        if (ENC_INVALID != in_targetMetadata.GetEncoding())
        {
            settings.m_targetEncoding = in_targetMetadata.GetEncoding();
        }
        if (ENC_INVALID != in_sourceMetadata.GetEncoding())
        {
            settings.m_sourceEncoding = in_sourceMetadata.GetEncoding();
        }
        settings.m_driverManagerEncoding = kelvo_wstring::GetDriverManagerEncoding();
        settings.m_targetPrecision = in_targetMetadata.GetPrecision();
        settings.m_targetScale = in_targetMetadata.GetScale();
        settings.m_leadingPrecision = in_targetMetadata.GetIntervalPrecision();
        settings.m_secondsPrecision = in_targetMetadata.GetPrecision();
        settings.m_sourcePrecision = in_sourceMetadata.GetPrecision();
        settings.m_sourceLeadingPrecision = in_sourceMetadata.GetIntervalPrecision();

        const IConversionFlagsSource* flags =
            (nullptr != in_flagsSource) ? in_flagsSource : in_sourceMetadata.GetConversionFlagsSource();
        if (nullptr != flags)
        {
            settings.m_keepLeadingZero = flags->KeepNumStringLeadingZero();
            settings.m_truncateZero = flags->TruncateNumStringZero();
            settings.m_padLeadingField = flags->PadLeadingIntervalField();
            settings.m_keepFractionZero = (TDW_SQL_TYPE_TIME == in_sourceMetadata.GetTDWType())
                                              ? flags->KeepTimeStringFractionZero()
                                              : flags->KeepTimestampStringFractionZero();
        }
        return settings;
    }
}
