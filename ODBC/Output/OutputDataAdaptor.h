#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstdint>

namespace Kelvo::Support
{
    class SqlData;
    class SqlTypeMetadata;
}

namespace Kelvo::ODBC
{
    /// Where an output strategy reads the value of one column or output parameter from,
    /// piece by piece: the holder it fills, the value's SQL type, and how much of the value
    /// is left after the last read (SQL_NO_TOTAL while unknown).
    class OutputDataAdaptor
    {
    public:
        /// in_data is not owned here (a derived adaptor may own it); its metadata is read
        /// once. in_number counts from 1.
        OutputDataAdaptor(Support::SqlData* in_data, std::uint16_t in_number);
        virtual ~OutputDataAdaptor();

        OutputDataAdaptor(const OutputDataAdaptor&) = delete;
        OutputDataAdaptor& operator=(const OutputDataAdaptor&) = delete;

        /// The holder filled from in_offset with at most in_maxSize bytes.
        virtual Support::SqlData* GetData(std::int64_t in_offset, std::uint32_t in_maxSize) = 0;

        /// Reads into another holder from now on.
        virtual void ResetSqlData(Support::SqlData* in_data) = 0;

        /// Part of the value is still to come; a fresh adaptor counts as having data.
        bool DataRemaining() const
        {
            return 0 != m_remaining;
        }

        /// A new conversion of the column begins.
        void Restart()
        {
            m_remaining = SQL_NO_TOTAL;
            m_retrieved = false;
        }

        Support::SqlTypeMetadata* GetMetadata() const
        {
            return m_metadata;
        }

        std::uint16_t GetNumber() const
        {
            return m_number;
        }

        std::int64_t GetRemaining() const
        {
            return m_remaining;
        }

        bool IsRetrieved() const
        {
            return m_retrieved;
        }

    protected:
        Support::SqlData* m_data;
        Support::SqlTypeMetadata* m_metadata;
        std::uint16_t m_number;
        std::int64_t m_remaining = SQL_NO_TOTAL;
        bool m_retrieved = false;
    };
}
