/*
 * Takes the snapshot of settings that an SQL-to-C conversion body works with. A recipe, passed as
 * a bit mask, names the values a cell needs; ReadSqlToCValues fills those from the two metadata
 * and the process, and AskSqlToCFlags then adds the flags from whichever source applies. The two
 * public makers share both steps and differ in whose flags they ask: the single-value one asks up
 * to two sources in turn, the bulk one asks its connection. Values are read before flags are
 * asked, since the flags are written into the settings object that the first step returns.
 */
#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCFunctorSettings.h"

#include <algorithm>

#include "Support/TypedDataWrapper/ConversionFunctors/SqlToCConverterRecipes.h"
#include "Support/TypedDataWrapper/ConversionUtilities.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        using namespace SqlToCRecipes;

        /// Asks in_source the flag questions of the recipe, in the order of the interface.
        void AskSqlToCFlags(std::uint32_t in_members, const IConversionFlagsSource& in_source, SqlToCFunctorSettings& io_settings)
        {
            if (0 != (in_members & KEEP_NUM_STRING_LEADING_ZERO))
            {
                io_settings.m_keepLeadingZero = in_source.KeepNumStringLeadingZero();
            }
            if (0 != (in_members & TRUNCATE_NUM_STRING_ZERO))
            {
                io_settings.m_truncateZero = in_source.TruncateNumStringZero();
            }
            if (0 != (in_members & PAD_LEADING_INTERVAL_FIELD))
            {
                io_settings.m_padLeadingField = in_source.PadLeadingIntervalField();
            }
            // This question and the next write the same field, so with both bits set the answer
            // for time text, asked last, would stand.
            if (0 != (in_members & KEEP_TIMESTAMP_STRING_FRACTION_ZERO))
            {
                io_settings.m_keepFractionZero = in_source.KeepTimestampStringFractionZero();
            }
            if (0 != (in_members & KEEP_TIME_STRING_FRACTION_ZERO))
            {
                io_settings.m_keepFractionZero = in_source.KeepTimeStringFractionZero();
            }
        }

        /// The values of the recipe other than the flags, read now.
        SqlToCFunctorSettings ReadSqlToCValues(
            std::uint32_t in_members,
            const SqlTypeMetadata& in_sourceMetadata,
            const SqlCTypeMetadata& in_targetMetadata)
        {
            // Starting from the defaults matters: a field whose bit is clear keeps its default, so
            // it never depends on metadata the recipe did not name.
            SqlToCFunctorSettings settings;
            if (0 != (in_members & TARGET_OCTET_LENGTH))
            {
                // A 64-bit bound length beyond INT32_MAX still fits the 32-bit length word. A
                // negative one is no buffer at all: as a length word it would read as "that
                // many bytes and more" and let a body write into memory never bound.
                settings.m_bufferLength = std::max(0, ConversionUtilities::SaturateLength(in_targetMetadata.GetOctetLength()));
            }
            if ((0 != (in_members & SOURCE_LEADING_PRECISION)))
            {
                settings.m_sourceLeadingPrecision = in_sourceMetadata.GetIntervalPrecision();
            }
            if (0 != (in_members & TARGET_LEADING_PRECISION))
            {
                settings.m_leadingPrecision = in_targetMetadata.GetIntervalPrecision();
            }
            if (0 != (in_members & SOURCE_PRECISION))
            {
                settings.m_sourcePrecision = in_sourceMetadata.GetPrecision();
            }
            if (0 != (in_members & TARGET_PRECISION))
            {
                // The C precision is the fraction digits of the date-time and interval types.
                settings.m_targetPrecision = in_targetMetadata.GetPrecision();
                // One recipe bit stands for both uses, so a precision of 6 lands in both fields
                // and the body picks the one it needs.
                settings.m_secondsPrecision = in_targetMetadata.GetPrecision();
            }
            if (0 != (in_members & TARGET_SCALE))
            {
                settings.m_targetScale = in_targetMetadata.GetScale();
            }
            // Metadata without a valid encoding must not replace the default: ENC_INVALID leaves
            // ENC_UTF8 in place.
            if ((0 != (in_members & SOURCE_ENCODING)) && (ENC_INVALID != in_sourceMetadata.GetEncoding()))
            {
                settings.m_sourceEncoding = in_sourceMetadata.GetEncoding();
            }
            // The same rule holds for the target, where the value left in place is ENC_UTF16_LE.
            if ((0 != (in_members & TARGET_ENCODING)) && (ENC_INVALID != in_targetMetadata.GetEncoding()))
            {
                settings.m_targetEncoding = in_targetMetadata.GetEncoding();
            }
            if (0 != (in_members & DRIVER_MANAGER_ENCODING))
            {
                settings.m_driverManagerEncoding = kelvo_wstring::GetDriverManagerEncoding();
            }
            return settings;
        }
    }

    SqlToCFunctorSettings MakeSqlToCFunctorSettings(
        std::uint32_t in_members,
        const SqlTypeMetadata& in_sourceMetadata,
        const SqlCTypeMetadata& in_targetMetadata,
        const IConversionFlagsSource* in_flagsSource)
    {
        SqlToCFunctorSettings settings = ReadSqlToCValues(in_members, in_sourceMetadata, in_targetMetadata);
        if (0 != (in_members & FLAG_MEMBERS))
        {
            // Metadata made by a factory without a flags source skip that step; with no source
            // at all the driver's defaults hold.
            const IConversionFlagsSource* metadataFlags = in_sourceMetadata.GetConversionFlagsSource();
            // Only m_truncateZero needs setting here, as the other flags already default to false.
            // A recipe without that bit leaves it false too.
            if ((nullptr == metadataFlags) && (nullptr == in_flagsSource))
            {
                settings.m_truncateZero = (0 != (in_members & TRUNCATE_NUM_STRING_ZERO));
            }
            if (nullptr != metadataFlags)
            {
                AskSqlToCFlags(in_members, *metadataFlags, settings);
            }
            // This pass runs second so that its answers win: if the metadata's source says true
            // for truncation and this one says false, the result is false.
            if (nullptr != in_flagsSource)
            {
                AskSqlToCFlags(in_members, *in_flagsSource, settings);
            }
        }
        return settings;
    }

    SqlToCFunctorSettings MakeBulkSqlToCFunctorSettings(
        std::uint32_t in_members,
        const SqlTypeMetadata& in_sourceMetadata,
        const SqlCTypeMetadata& in_targetMetadata,
        const IConversionFlagsSource& in_connection)
    {
        SqlToCFunctorSettings settings = ReadSqlToCValues(in_members, in_sourceMetadata, in_targetMetadata);
        // No branch for defaults is needed here, as the connection is a reference and can always
        // be asked.
        if (0 != (in_members & FLAG_MEMBERS))
        {
            AskSqlToCFlags(in_members, in_connection, settings);
        }
        return settings;
    }
}
