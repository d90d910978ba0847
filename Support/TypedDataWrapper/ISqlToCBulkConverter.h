#pragma once

namespace Kelvo::Support
{
    /// A converter that turns a block of rows of one result column into the application's
    /// bound C array in one call. Made by a connection's bulk converter factory and owned by
    /// the caller, who deletes it through this interface.
    ///
    /// The conversion operations come with the bulk converters themselves; until then no
    /// factory makes a converter, so every column is fetched row by row.
    class ISqlToCBulkConverter
    {
    public:
        virtual ~ISqlToCBulkConverter() = default;

        /// Whether the converter leaves every length and indicator in its final ODBC form.
        virtual bool WritesFinalIndicators() const
        {
            return false;
        }
    };
}
