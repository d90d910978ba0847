#pragma once

#include <cstdint>
#include <memory>

#include "DSI/Client/ISqlToCBulkConverterFactory.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::DSI
{
    class IConnection;

    /// A cell of a bulk builder table: makes the converter of one pair of types for the
    /// connection in_context (not kept), from the two metadata as the caller gave them.
    /// Never returns an empty pointer; may throw (allocation, a flag question).
    using SqlToCBulkBuilderFunc = std::unique_ptr<Support::ISqlToCBulkConverter> (*)(
        IConnection* in_context,
        Support::SqlTypeMetadata* in_source,
        Support::SqlCTypeMetadata* in_target);

    namespace Impl
    {
        /// Supplies the builders of the bulk table: the 884 cells of SQL rows 39 to 78 into
        /// the C types 0 to 34 that have a bulk conversion. It covers the single-value
        /// SQL-to-C table except SQL_CHAR, SQL_NUMERIC and SQL_DECIMAL into SQL_C_LONG, which
        /// convert row by row only.
        struct DefaultSqlToCBulkBuilderFuncGenerator
        {
            /// The builder of the cell, null where the pair has no bulk conversion (also for
            /// indexes outside the table).
            static SqlToCBulkBuilderFunc GetBuilder(std::int32_t in_sourceType, std::int32_t in_targetType);

            /// The generator's class text in the names of the range factories.
            static constexpr const char* NAME = "struct Kelvo::DSI::Impl::DefaultSqlToCBulkBuilderFuncGenerator";
        };
    }

    /// The bulk factory of the source types StartSqlType to EndSqlType: a table of builders
    /// by source row and target column, filled once by TGenerator and only read afterwards,
    /// so that a lookup is one index computation.
    template <typename TGenerator, std::int32_t StartSqlType, std::int32_t EndSqlType>
    class DSISqlToCBulkConverterFactoryForSqlRange final : public ISqlToCBulkConverterFactory
    {
    public:
        /// The connection (not owned) is handed to every builder and outlives the factory.
        explicit DSISqlToCBulkConverterFactoryForSqlRange(IConnection* in_context);

        /// SQL_C_DEFAULT is first replaced by the C type it stands for with the source type;
        /// a source type below StartSqlType is an assertion failure; a source type beyond
        /// EndSqlType, a target outside the C types and an empty cell answer empty. The
        /// listener is not read.
        std::unique_ptr<Support::ISqlToCBulkConverter> Create(
            Support::SqlTypeMetadata* in_source,
            Support::SqlCTypeMetadata* in_target,
            Support::IWarningListener* in_warningListener) override;

    private:
        static constexpr std::int32_t ROW_COUNT = EndSqlType - StartSqlType + 1;

        IConnection* m_context;
        SqlToCBulkBuilderFunc m_builders[ROW_COUNT * Support::TDW_TYPE_COUNT];
    };

    /// The source path and line the range factories' source-type check names. The path is
    /// the header's place in the repository, written out: __FILE__ would read as each unit
    /// included the header and change with the build folder.
    inline constexpr const char* DSI_SQL_TO_C_BULK_FACTORY_HEADER = "DSI/Client/DSISqlToCBulkConverterFactory.h";
    inline constexpr int DSI_SQL_TO_C_BULK_RANGE_CHECK_SITE = 159;

    /// The bulk converter factory of one connection, made by the connection on first request
    /// and owned by it. It hands every request to one of two range factories: source types
    /// up to SQL_FLOAT (including invalid ones below SQL_CHAR, which the first one refuses)
    /// and from SQL_DOUBLE on. An empty answer means the pair has no bulk conversion, and the
    /// column is fetched row by row through the single-value converters.
    ///
    /// Create only reads, so calls from several statements of the connection may run at once.
    class DSISqlToCBulkConverterFactory : public ISqlToCBulkConverterFactory
    {
    public:
        /// The connection (not owned) outlives the factory. A null connection is an
        /// assertion failure.
        explicit DSISqlToCBulkConverterFactory(IConnection* in_context);

        ~DSISqlToCBulkConverterFactory() override;

        DSISqlToCBulkConverterFactory(const DSISqlToCBulkConverterFactory&) = delete;
        DSISqlToCBulkConverterFactory& operator=(const DSISqlToCBulkConverterFactory&) = delete;

        std::unique_ptr<Support::ISqlToCBulkConverter> Create(
            Support::SqlTypeMetadata* in_source,
            Support::SqlCTypeMetadata* in_target,
            Support::IWarningListener* in_warningListener) override;

        IConnection* GetContext() const
        {
            return m_context;
        }

    private:
        IConnection* m_context;
        std::unique_ptr<ISqlToCBulkConverterFactory> m_firstRange;
        std::unique_ptr<ISqlToCBulkConverterFactory> m_secondRange;
    };
}
