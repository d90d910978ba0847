#pragma once

#include <cstdint>

#include <sqltypes.h>

namespace Kelvo::Support
{
    struct BulkSourceBlock;
    class IBulkWarningListener;

    /// A converter that turns a block of rows of one result column into the application's
    /// bound C array in one call. Made by a connection's bulk converter factory and owned by
    /// the caller, who deletes it through this interface.
    class ISqlToCBulkConverter
    {
    public:
        virtual ~ISqlToCBulkConverter() = default;

        /// Converts every row of in_source and returns the number of rows handled. Row i's
        /// target element lies at in_target + i × in_targetStride (no element for any row
        /// when in_target is null) and holds in_elementLength bytes; its length or indicator
        /// is the SQLLEN at in_lengths + i × in_lengthStride (strides in bytes; the usual
        /// length stride is sizeof(SQLLEN)). Per-row outcomes go to in_listener, charged to
        /// its row number.
        virtual std::uint32_t Convert(
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener) = 0;

        /// Whether Convert leaves every length and indicator in its final ODBC form
        /// (SQL_NULL_DATA, SQL_NO_TOTAL or the length) rather than raw markers the caller
        /// must translate.
        virtual bool WritesFinalIndicators() const
        {
            return false;
        }

        /// Whether ConvertCustom reads the custom layout in_layout.
        virtual bool ReadsLayout(std::uint32_t) const
        {
            return false;
        }

        /// The conversion of a custom layout (BULK_LAYOUT_CUSTOM_MIN and above), with the
        /// arguments of Convert; Convert calls it and brings the lengths it leaves into
        /// their final form.
        virtual std::uint32_t ConvertCustom(
            const BulkSourceBlock& in_source,
            void* in_target,
            std::int32_t in_elementLength,
            std::int32_t in_targetStride,
            SQLLEN* in_lengths,
            std::int32_t in_lengthStride,
            IBulkWarningListener& in_listener) = 0;
    };
}
