/*
 * Builds result-set columns from short specs, creates value holders typed by those columns, and
 * reads raw cells back out of a row block. A holder takes its type from a column's metadata, and
 * both cell readers go through GetCellBuffer, where a null pointer stands for SQL NULL. The
 * assistant only counts blocks: it hands none back, whether asked to retrieve or to release one.
 */
#pragma once

// Columns, value holders and blocks of the row-block and swap-device tests.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sqlext.h>

#include "../../Support/TypedDataWrapper/ValueTestHelpers.h"
#include "DSI/DSIColumnMetadata.h"
#include "DSI/DSIResultSetColumn.h"
#include "DSI/DSIResultSetColumns.h"
#include "DSI/TemporaryTable/ISwapAssistant.h"
#include "DSI/TemporaryTable/RowBlock.h"
#include "DSI/TemporaryTable/RowBlockProperties.h"
#include "Support/SingletonWrapperT.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"

namespace Kelvo::DSI::RowBlockTesting
{
    /// Registers blocks and allows a given number of blocks in service.
    class CountingAssistant : public ISwapAssistant
    {
    public:
        explicit CountingAssistant(std::uint64_t in_allowed = 1000) : m_allowed(in_allowed)
        {
        }

        void AddBlock(RowBlock*) override
        {
            ++m_resident;
        }

        // Admission depends on the count alone: with m_allowed at 2, two AddBlock calls make this
        // false until Reset puts the count back to zero.
        bool CanAllocateBlock(const RowBlockProperties&) override
        {
            return m_resident < m_allowed;
        }

        // The clone takes over the limit but starts with both counts at zero.
        std::unique_ptr<ISwapAssistant> Clone() const override
        {
            return std::make_unique<CountingAssistant>(m_allowed);
        }

        std::uint64_t GetResidentBlockCount() const override
        {
            return m_resident;
        }

        RowBlock* RetrieveBlock(std::uint64_t) override
        {
            return nullptr;
        }

        void OnFinishAppending(RowBlock*) override
        {
            ++m_finished;
        }

        void OnFinishRetrieving(RowBlock*) override
        {
        }

        RowBlock* ReleaseBlock() override
        {
            return nullptr;
        }

        void Reset() override
        {
            m_resident = 0;
        }

        std::uint64_t m_allowed;
        std::uint64_t m_resident = 0;
        // Reset leaves this total alone, so it runs over the assistant's whole life.
        std::uint64_t m_finished = 0;
    };

    struct ColumnSpec
    {
        std::int16_t sqlType;
        std::int64_t length = 0; // octet length for character and binary types
        bool isUnsigned = false;
        const char* name = "c";
    };

    inline std::unique_ptr<DSIResultSetColumns> MakeColumns(const std::vector<ColumnSpec>& in_specs)
    {
        auto columns = std::make_unique<DSIResultSetColumns>();
        for (const ColumnSpec& spec : in_specs)
        {
            std::unique_ptr<Support::SqlTypeMetadata> metadata = Support::Testing::MetadataFactory().CreateNewSqlTypeMetadata(spec.sqlType);
            // A length of 0 keeps whatever length the factory gave the type.
            if (0 != spec.length)
            {
                metadata->SetLength(spec.length);
            }
            if (spec.isUnsigned)
            {
                metadata->SetUnsigned(true);
            }
            auto columnMetadata = std::make_unique<DSIColumnMetadata>();
            columnMetadata->m_catalogName = Support::kelvo_wstring(u"cat");
            columnMetadata->m_schemaName = Support::kelvo_wstring(u"sch");
            // The embedded double quote makes this a name that needs escaping when it is quoted as
            // an SQL identifier.
            columnMetadata->m_tableName = Support::kelvo_wstring(u"t\"1");
            columnMetadata->m_name = Support::kelvo_wstring::CreateFromUTF8(spec.name);
            columns->AddColumn(std::make_unique<DSIResultSetColumn>(std::move(metadata), std::move(columnMetadata)));
        }
        return columns;
    }

    /// A value holder of a column's type.
    inline std::unique_ptr<Support::SqlData> MakeHolder(const IColumns& in_columns, std::uint16_t in_column)
    {
        Support::Testing::InstallTypedDataServices();
        return Support::SingletonWrapperT<Support::SqlDataFactory>::GetInstance()->CreateNewSqlData(
            in_columns.GetColumn(in_column)->GetMetadata());
    }

    // The length comes from the block, so zero bytes inside the cell are kept. A NULL cell gives a
    // marker text that a cell holding the same six characters would match too.
    inline std::string CellText(RowBlock& io_block, std::uint16_t in_column, std::uint64_t in_row)
    {
        std::uint32_t length = 0;
        const std::uint8_t* cell = io_block.GetCellBuffer(in_column, in_row, length);
        return (nullptr == cell) ? std::string("<NULL>") : std::string(reinterpret_cast<const char*>(cell), length);
    }

    // T must be trivially copyable and no wider than the cell, because sizeof(T) bytes are copied
    // whatever length the block reports. A NULL cell gives a value-initialised T, so an integer
    // NULL reads as 0.
    template <typename T>
    T CellValue(RowBlock& io_block, std::uint16_t in_column, std::uint64_t in_row)
    {
        std::uint32_t length = 0;
        const std::uint8_t* cell = io_block.GetCellBuffer(in_column, in_row, length);
        T value{};
        if (nullptr != cell)
        {
            // Copying the bytes puts no alignment demand on the cell's address.
            std::memcpy(&value, cell, sizeof(T));
        }
        return value;
    }
}
