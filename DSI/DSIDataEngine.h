#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DSI/Client/DSIMetadataRestrictions.h"
#include "DSI/IDataEngine.h"
#include "Support/SharedPtr.h"

namespace Kelvo::DSI
{
    class DSIMetadataFilter;
    class DSIMetadataSource;
    class DSIOutputMetadataColumn;
    class ICollation;
    class IConnection;
    class IStatement;

    /// The base of every driver data engine. It leaves preparing statements and reading the
    /// catalog to the driver (Prepare, MakeNewMetadataTable) and runs the catalog road
    /// itself: the arguments of a catalog function become filters and a restriction map,
    /// the driver's metadata source supplies the rows, the catalog result schema gives the
    /// columns, and a FilteredMetadataResult hands out the rows that pass the filters.
    ///
    /// One engine serves one statement; the statement's calls never overlap.
    class DSIDataEngine : public IDataEngine
    {
    public:
        /// What the catalog result columns need of the connection: the length and the
        /// collation of the catalog string columns. A driver derives its own helper to
        /// answer other lengths.
        class CatalogFunctionHelper
        {
        public:
            /// The connection (not owned) outlives the helper.
            explicit CatalogFunctionHelper(IConnection* in_connection);

            virtual ~CatalogFunctionHelper();

            /// The length of the catalog string column of the tag (the same in every table
            /// in the base): a connection's name-length limit (1024 when the connection
            /// reports 0, no limit known), or a fixed length; 0 for the columns that are no
            /// strings. A tag that names no column raises DSIException "InvalidColumnTag".
            virtual std::uint16_t GetColumnSize(std::int32_t in_columnTag, std::int32_t in_tableId);

            /// The collation of a catalog string column: the process default in the base,
            /// with one more reference for the caller.
            virtual Support::SharedPtr<ICollation> GetCollation(std::int32_t in_columnTag, std::int32_t in_tableId);

        protected:
            IConnection* m_connection;
        };

        /// Reads the client kind and the application's ODBC version from the statement's
        /// environment (properties 4 and 3) and binds the catalog helper to the statement's
        /// connection. The statement (not owned) outlives the engine.
        explicit DSIDataEngine(IStatement* in_statement);

        ~DSIDataEngine() override;

        /// The catalog road; see the class comment.
        std::unique_ptr<IResult> MakeNewMetadataResult(
            std::int32_t in_tableId,
            const std::vector<Support::Variant>& in_restrictions,
            const Support::kelvo_wstring& in_escapeChar,
            const Support::kelvo_wstring& in_identifierQuoteChar,
            bool in_filterAsIdentifier) override;

        void SetInternalFlag() override;

        /// Remembered for the driver's Prepare (IsDirectExecute), which clears it.
        void SetDirectExecute() override;

        /// Set by SetDirectExecute since the last ClearDirectExecute.
        bool IsDirectExecute() const
        {
            return m_isDirectExecute;
        }

        void ClearDirectExecute()
        {
            m_isDirectExecute = false;
        }

        /// The driver's catalog rows for the table, owned by the caller, or null when the
        /// driver has none (the result is then empty). The filters are those of the call;
        /// the restrictions are their values for the source to narrow its own work.
        virtual std::unique_ptr<DSIMetadataSource> MakeNewMetadataTable(
            std::int32_t in_tableId,
            const DSIMetadataRestrictions& in_restrictions,
            std::vector<std::unique_ptr<DSIMetadataFilter>>& in_filters,
            const Support::kelvo_wstring& in_escapeChar,
            const Support::kelvo_wstring& in_identifierQuoteChar,
            bool in_filterAsIdentifier) = 0;

        /// The engine's catalog helper (owned by the engine).
        virtual CatalogFunctionHelper* GetCatalogFunctionHelper();

        /// The result over the source, the columns and the filters, which it takes over (the
        /// vectors come back empty). The base makes a FilteredMetadataResult, over an empty
        /// source when none is given; driver-side filtering is on when a source was given
        /// and the driver's filter setting (driver property 22) is 1.
        virtual std::unique_ptr<IResult> GetMetadataResultImplementation(
            std::int32_t in_tableId,
            const DSIMetadataRestrictions& in_restrictions,
            std::unique_ptr<DSIMetadataSource> in_metadataSource,
            std::vector<std::unique_ptr<DSIOutputMetadataColumn>>& io_columns,
            std::vector<std::unique_ptr<DSIMetadataFilter>>& io_filters);

        /// False for an ODBC 2 application: catalog columns take their ODBC 2 names and the
        /// date and time type codes of SQLGetTypeInfo are the ODBC 2 ones.
        virtual bool IsODBC3Behavior();

        /// Whether the environment's client kind is 3 (schema rowsets).
        bool IsOLEDBClient() const
        {
            return OLEDB_CLIENT_KIND == m_clientKind;
        }

        bool IsInternal() const
        {
            return m_isInternal;
        }

        IStatement* GetStatement() const
        {
            return m_statement;
        }

        /// The SQLGetTypeInfo argument as the metadata source expects it: the date, time and
        /// timestamp codes of the other ODBC version mapped to those of the application's
        /// version (9/91, 10/92, 11/93); for client kind 3 the single code 0 (all types).
        /// Every restriction must be an int16 Variant (assertion).
        std::vector<Support::Variant> MapTypeValuesIfNecessary(
            const std::vector<Support::Variant>& in_restrictions,
            std::int32_t in_clientKind);

        static constexpr std::int32_t ODBC_CLIENT_KIND = 0;
        static constexpr std::int32_t OLEDB_CLIENT_KIND = 3;

    private:
        /// Driver property 22 (catalog rows filtered by the driver) equals 1.
        bool IsDriverSideFilteringOn();

        IStatement* m_statement;

        /// Set by SetInternalFlag; nothing in the base reads it.
        bool m_isInternal;

        bool m_isDirectExecute = false;

        std::int32_t m_clientKind;
        bool m_isODBC3;
        CatalogFunctionHelper m_catalogHelper;
    };
}
