/*
 * Lists the standard SQL type codes and flattens a metadata record into one labelled text, so a
 * test can loop over the codes and compare whole records as strings.
 */
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::Support::Testing
{
    /// The standard SQL type codes the factory knows, each once.
    inline constexpr std::int16_t STANDARD_SQL_TYPES[] = {0, 1, 12, -1, -8, -9, -10, -7, -2, -3, -4, 2, 3, -6,
        5, 4, -5, 7, 6, 8, 91, 9, 92, 10, 93, 11, -11, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
        112, 113};

    /// Every field of the record, stored and derived, as one text: two records describe the
    /// same type alike when their texts are equal, and a difference shows which field it is.
    inline std::string FieldsOf(const SqlTypeMetadata& in_metadata)
    {
        // Quotes around non-null texts keep null, an empty text and a text with spaces at its ends
        // apart in the joined line.
        const auto text = [](const kelvo_wstring& in_text) {
            return in_text.IsNull() ? std::string("<null>") : "'" + in_text.GetAsUTF8() + "'";
        };
        // The factory's address is part of the text, so only records of the same factory can
        // compare equal. Class and flag bits are printed as 0 or 1 without separators, so their
        // position tells which one differs. The alignment is cast to int to keep a one-byte value
        // from being printed as a character. Derived getters can throw, for instance GetAlignment
        // on a character record without an encoding, so the record must be set up first.
        std::ostringstream out;
        out << "factory " << static_cast<const void*>(in_metadata.GetFactory()) << " tdw " << in_metadata.GetTDWType()
            << " radix " << in_metadata.GetNumPrecRadix() << " length " << in_metadata.GetLength() << " interval "
            << in_metadata.GetIntervalPrecision() << " encoding " << in_metadata.GetEncoding() << " classes "
            << in_metadata.IsApproximateNumericType() << in_metadata.IsBinaryType() << in_metadata.IsCharacterType()
            << in_metadata.IsDateTimeType() << in_metadata.IsExactNumericType() << in_metadata.IsIntegerType()
            << in_metadata.IsIntervalType() << in_metadata.IsLOBType() << in_metadata.HasTimeComponent()
            << in_metadata.IsWideCharacterType() << " sizes " << in_metadata.GetStoredColumnSize() << "/"
            << in_metadata.GetStoredDisplaySize() << "/" << in_metadata.GetStoredOctetLength() << " derived "
            << in_metadata.GetColumnSize() << "/" << in_metadata.GetDisplaySize() << "/"
            << in_metadata.GetOctetLength() << "/" << static_cast<int>(in_metadata.GetAlignment()) << " codes "
            << in_metadata.GetDataSourceType() << "/" << in_metadata.GetSqlType() << "/"
            << in_metadata.GetCustomTypeFlag() << "/" << in_metadata.GetVerboseType() << "/"
            << in_metadata.GetTypeCategory() << "/" << in_metadata.GetDatetimeIntervalCode() << " scale "
            << in_metadata.GetScale() << " precision " << in_metadata.GetPrecision() << " texts "
            << text(in_metadata.GetLiteralPrefix()) << " " << text(in_metadata.GetLiteralSuffix()) << " "
            << text(in_metadata.GetLocalTypeName()) << " " << text(in_metadata.GetTypeName()) << " ownership "
            << in_metadata.GetBufferOwnership() << " modes " << in_metadata.GetCharOctetLengthMode() << "/"
            << in_metadata.GetBinaryOctetLengthMode() << " flags " << in_metadata.IsFixedPrecisionScale()
            << in_metadata.IsUnsigned() << in_metadata.IsWideCharMarker() << in_metadata.AreSizesKnown();
        return out.str();
    }
}
