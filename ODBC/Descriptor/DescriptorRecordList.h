#pragma once

#include <sql.h>

#include <memory>
#include <vector>

#include "ODBC/Descriptor/DescriptorHeader.h"

namespace Kelvo::ODBC
{
    /// The list rules application and parameter descriptors share: entry n is record n or
    /// empty (unbound), and SQL_DESC_COUNT follows the list's end.
    template <typename TRecord>
    class DescriptorRecordList
    {
    public:
        DescriptorRecordList() = delete;

        static bool Has(const std::vector<std::unique_ptr<TRecord>>& in_records, SQLUSMALLINT in_recNumber)
        {
            return (in_recNumber < in_records.size()) && (nullptr != in_records[in_recNumber]);
        }

        /// A number at or beyond the end grows the list to it and raises the count to it.
        static void Reach(
            std::vector<std::unique_ptr<TRecord>>& io_records,
            DescriptorHeader& io_header,
            SQLUSMALLINT in_recNumber)
        {
            if (in_recNumber >= io_records.size())
            {
                io_records.resize(static_cast<std::size_t>(in_recNumber) + 1);
                io_header.SetCount(static_cast<SQLSMALLINT>(in_recNumber));
            }
        }

        /// Destroys record n (which exists); dropping the last record lowers the count to
        /// the highest record still bound (0 when none) and cuts the list after it. Entry 0
        /// stays, as the bookmark record's place.
        static void Drop(
            std::vector<std::unique_ptr<TRecord>>& io_records,
            DescriptorHeader& io_header,
            SQLUSMALLINT in_recNumber)
        {
            io_records[in_recNumber].reset();
            if (in_recNumber != io_header.GetCount())
            {
                return;
            }
            SQLUSMALLINT highest = in_recNumber;
            while ((highest > 0) && (nullptr == io_records[highest]))
            {
                --highest;
            }
            io_header.SetCount(static_cast<SQLSMALLINT>(highest));
            io_records.resize(static_cast<std::size_t>(highest) + 1);
        }
    };
}
