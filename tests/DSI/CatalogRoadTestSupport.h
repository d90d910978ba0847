/*
 * Lets a test script the catalog rows and watch how they are read. The engine passes a request for
 * a metadata table to the test's function, which typically returns a source over fixed rows; the
 * source notes its moves, closes and requested columns in a log owned by the test. The fixture
 * supplies the connection and statement the engine needs, and its setters change the environment
 * and driver properties. The log must outlive the source, which writes to it even in its
 * destructor.
 */
#pragma once

// Fixtures of the catalog road tests: a scripted metadata source, a data engine that hands it
// out, and a statement and connection over a test driver whose client kind, ODBC version and
// driver-side filtering a test chooses.

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ConnectionTestSupport.h"
#include "DSI/Client/DSIMetadataFilter.h"
#include "DSI/Client/DSIMetadataSource.h"
#include "DSI/DSIDataEngine.h"
#include "DSI/DSIDriverProperties.h"
#include "DSI/DSIEnvironment.h"
#include "DSI/DSITypeUtilities.h"
#include "Support/AttributeData.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"

namespace KelvoTest
{
    /// One cell: NULL, a text or a small integer.
    using Cell = std::variant<std::monostate, std::u16string, std::int16_t>;
    using Row = std::map<std::int32_t, Cell>;

    /// A value holder made by a connection's own typed-data services (the process-wide ones
    /// stay untouched).
    struct ConnectionHolder
    {
        // The data is created from a raw pointer to the metadata, so the metadata is made first.
        // It is also declared first and therefore destroyed last.
        ConnectionHolder(Kelvo::DSI::IConnection& in_connection, std::int16_t in_sqlType)
        {
            m_metadata = in_connection.GetSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(in_sqlType);
            m_data = in_connection.GetSqlDataFactory()->CreateNewSqlData(m_metadata.get());
        }

        /// The holder's character value as UTF-8.
        std::string Text() const
        {
            // Reads the value through the string conversion, so the holder must be of a character
            // type.
            return Kelvo::Support::kelvo_wstring(m_data.get()).GetAsUTF8();
        }

        std::unique_ptr<Kelvo::Support::SqlTypeMetadata> m_metadata;
        std::unique_ptr<Kelvo::Support::SqlData> m_data;
    };

    /// What a scripted source saw.
    struct SourceLog
    {
        // Includes the move that finds the end: reading 2 rows to the end takes 3 moves.
        int m_moves = 0;
        int m_closes = 0;
        // In the order of the calls, repeats included.
        std::vector<std::int32_t> m_requestedTags;
        Kelvo::DSI::DSIMetadataRestrictions m_restrictions;
        // Lives outside the source, so a test can still read it once the source is gone.
        bool m_destroyed = false;
    };

    /// A source over fixed rows; a tag absent from a row is NULL. It ignores restrictions and
    /// patterns, as a source that cannot filter does.
    class ScriptedMetadataSource : public Kelvo::DSI::DSIMetadataSource
    {
    public:
        // The row count is reported as given and is not derived from the rows, so a test can let
        // the two differ.
        ScriptedMetadataSource(
            const Kelvo::DSI::DSIMetadataRestrictions& in_restrictions,
            std::vector<Row> in_rows,
            SourceLog* io_log,
            std::int64_t in_rowCount = -1) :
            DSIMetadataSource(in_restrictions, nullptr),
            m_rows(std::move(in_rows)),
            m_log(io_log),
            m_rowCount(in_rowCount)
        {
            m_log->m_restrictions = in_restrictions;
        }

        ~ScriptedMetadataSource() override
        {
            m_log->m_destroyed = true;
        }

        // Goes back to before the first row, so the next Move starts the rows again.
        void CloseCursor() override
        {
            ++m_log->m_closes;
            m_position = -1;
        }

        // Needs a Move that returned true. Before the first row the position -1 turns into a huge
        // index, and at() throws for it as it does past the end.
        bool GetMetadata(
            std::int32_t in_columnTag,
            Kelvo::Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override
        {
            m_log->m_requestedTags.push_back(in_columnTag);
            const Row& row = m_rows.at(static_cast<std::size_t>(m_position));
            const auto found = row.find(in_columnTag);
            const Cell cell = (row.end() == found) ? Cell() : found->second;
            if (std::holds_alternative<std::u16string>(cell))
            {
                // Only text honours the offset and the size limit; the result is that of the
                // helper, while the other two kinds of cell return false.
                return Kelvo::DSI::DSITypeUtilities::OutputWVarCharStringData(
                    Kelvo::Support::kelvo_wstring(std::get<std::u16string>(cell)), io_data, in_offset, in_maxSize);
            }
            if (std::holds_alternative<std::int16_t>(cell))
            {
                const std::int16_t value = std::get<std::int16_t>(cell);
                io_data->SetNull(false);
                // Copies two raw bytes, so the holder must have been made for a 16-bit integer.
                std::memcpy(io_data->GetBuffer(), &value, sizeof(value));
                return false;
            }
            io_data->SetNull(true);
            return false;
        }

        std::int64_t GetRowCount() override
        {
            return m_rowCount;
        }

        // Goes one row forward whatever direction and offset are asked. With 2 rows the positions
        // are 0, 1 and 2, and the results true, true and false.
        bool Move(std::int32_t /* in_direction */, std::int64_t /* in_offset */) override
        {
            ++m_log->m_moves;
            ++m_position;
            return static_cast<std::size_t>(m_position) < m_rows.size();
        }

    private:
        std::vector<Row> m_rows;
        SourceLog* m_log;
        std::int64_t m_rowCount;
        std::int64_t m_position = -1;
    };

    /// A data engine whose catalog rows come from a function of the test.
    class CatalogDataEngine : public Kelvo::DSI::DSIDataEngine
    {
    public:
        using SourceMaker = std::function<std::unique_ptr<Kelvo::DSI::DSIMetadataSource>(
            std::int32_t in_tableId,
            const Kelvo::DSI::DSIMetadataRestrictions& in_restrictions,
            std::vector<std::unique_ptr<Kelvo::DSI::DSIMetadataFilter>>& in_filters)>;

        // The function may be empty; the engine then has no source for any table.
        CatalogDataEngine(Kelvo::DSI::IStatement* in_statement, SourceMaker in_maker) :
            DSIDataEngine(in_statement),
            m_maker(std::move(in_maker))
        {
        }

        // Throws, so a test that strays from the catalog calls fails clearly.
        std::unique_ptr<Kelvo::DSI::IQueryExecutor> Prepare(const Kelvo::Support::kelvo_wstring&, bool) override
        {
            throw std::logic_error("no statements in the catalog tests");
        }

        std::unique_ptr<Kelvo::DSI::DSIMetadataSource> MakeNewMetadataTable(
            std::int32_t in_tableId,
            const Kelvo::DSI::DSIMetadataRestrictions& in_restrictions,
            std::vector<std::unique_ptr<Kelvo::DSI::DSIMetadataFilter>>& in_filters,
            const Kelvo::Support::kelvo_wstring& /* in_escapeChar */,
            const Kelvo::Support::kelvo_wstring& /* in_identifierQuoteChar */,
            bool /* in_filterAsIdentifier */) override
        {
            // The maker gets the filter list by reference and may add to it. The escape character,
            // the quote character and the identifier flag are not passed on.
            return m_maker ? m_maker(in_tableId, in_restrictions, in_filters) : nullptr;
        }

    private:
        SourceMaker m_maker;
    };

    /// A driver, environment, connection and statement for catalog calls: an ODBC client
    /// (kind 0) of an ODBC 3 application with driver-side filtering on, unless changed.
    class CatalogFixture : public ConnectionFixture
    {
    protected:
        // The properties are set before the connection is made, so they are already in place if it
        // reads them at that point. A test that changes one later does so on a connection that
        // exists.
        CatalogFixture()
        {
            SetOdbcVersion(3);
            SetClientKind(0);
            m_connection = MakeConnection();
            m_statement = std::make_unique<TestStatement>(m_connection.get(), true);
        }

        void SetOdbcVersion(std::int32_t in_version)
        {
            m_environment.SetProperty(
                Kelvo::DSI::DSI_ENV_ODBC_VERSION, Kelvo::Support::AttributeData::MakeNewInt32AttributeData(in_version));
        }

        void SetClientKind(std::int32_t in_kind)
        {
            m_environment.SetProperty(
                Kelvo::DSI::DSI_ENV_CLIENT_KIND, Kelvo::Support::AttributeData::MakeNewInt32AttributeData(in_kind));
        }

        void SetDriverSideFiltering(bool in_isOn)
        {
            m_driver.SetProperty(
                Kelvo::DSI::DSI_DRIVER_FILTER_METADATA,
                Kelvo::Support::AttributeData::MakeNewUInt32AttributeData(in_isOn ? 1 : 0));
        }

        // The engine keeps to the fixture's statement through a raw pointer, so it must not
        // outlive the fixture.
        std::unique_ptr<CatalogDataEngine> MakeEngine(CatalogDataEngine::SourceMaker in_maker = nullptr)
        {
            return std::make_unique<CatalogDataEngine>(m_statement.get(), std::move(in_maker));
        }

        // Declared before the statement, which points to it, so the statement is destroyed first.
        std::unique_ptr<TestConnection> m_connection;
        std::unique_ptr<TestStatement> m_statement;
    };

    // A null pointer gives an empty Variant, which differs from u"", a Variant that holds an empty
    // string.
    inline Kelvo::Support::Variant W(const char16_t* in_text)
    {
        return (nullptr == in_text) ? Kelvo::Support::Variant()
                                    : Kelvo::Support::Variant(Kelvo::Support::kelvo_wstring(in_text));
    }

    // Fixes the type at 16 bits; a bare literal would be an int and could pick another
    // constructor.
    inline Kelvo::Support::Variant I16(std::int16_t in_value)
    {
        return Kelvo::Support::Variant(in_value);
    }
}
