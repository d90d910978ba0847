#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Support/TypedDataWrapper/ISqlConverterTables.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class ICToSqlConverter;
    class IConversionFlagsSource;
    class IDataSource;
    class ISqlToCConverter;
    class ISqlToSqlConverter;
    class IWarningListener;
    class SqlCData;
    class SqlCTypeMetadata;
    class SqlCTypeMetadataFactory;
    class SqlData;
    class SqlDataFactory;
    class SqlTypeMetadata;
    class TypeConversionInfo;
    class TypeMetadata;

    /// Makes every value converter: SQL to C (fetching into the application's buffers), C to
    /// SQL (parameters) and SQL to SQL (the SQL engine, casts, parameter coercion), and the
    /// converting data sources of piecewise retrieval.
    ///
    /// It holds three tables of 81 by 81 converter-making functions, one per direction,
    /// indexed by the type index of the source (row) and the target (column). The conversion
    /// families fill them when the factory is built; an empty cell means the pair is not
    /// supported. A driver with types of its own derives and overrides the custom hooks,
    /// which are asked first.
    ///
    /// One factory is process-wide (SingletonWrapperT<SqlConverterFactory>), and each
    /// connection has its own from the driver's UtilityFactory, which then receives the
    /// connection's conversion flags and type-conversion info (once, before it is shared).
    /// The tables are written only while the factory is built, so any thread may make
    /// converters from it.
    class SqlConverterFactory : public ISqlConverterTables
    {
    public:
        using SqlToCConverterMaker = std::unique_ptr<ISqlToCConverter> (*)(
            SqlTypeMetadata& in_sourceMetadata,
            SqlCTypeMetadata& in_targetMetadata,
            IConversionFlagsSource* in_flagsSource);

        using CToSqlConverterMaker = std::unique_ptr<ICToSqlConverter> (*)(
            SqlCTypeMetadata& in_sourceMetadata,
            SqlTypeMetadata& in_targetMetadata,
            IConversionFlagsSource* in_flagsSource);

        using SqlToSqlConverterMaker = std::unique_ptr<ISqlToSqlConverter> (*)(
            SqlTypeMetadata& in_sourceMetadata,
            SqlTypeMetadata& in_targetMetadata,
            IConversionFlagsSource* in_flagsSource);

        static constexpr std::size_t TABLE_SIZE =
            static_cast<std::size_t>(TDW_TYPE_COUNT) * static_cast<std::size_t>(TDW_TYPE_COUNT);

        using SqlToCTable = std::array<SqlToCConverterMaker, TABLE_SIZE>;
        using CToSqlTable = std::array<CToSqlConverterMaker, TABLE_SIZE>;
        using SqlToSqlTable = std::array<SqlToSqlConverterMaker, TABLE_SIZE>;

        /// The routines that write the cells of the pairs a conversion family supports (cell
        /// = source index × 81 + target index); they receive the factory's conversion flags
        /// (still null while the factory is built) and the first cell.
        using SqlToCTableFill = void (*)(IConversionFlagsSource* in_flagsSource, SqlToCConverterMaker* io_firstCell);
        using CToSqlTableFill = void (*)(IConversionFlagsSource* in_flagsSource, CToSqlConverterMaker* io_firstCell);
        using SqlToSqlTableFill =
            void (*)(IConversionFlagsSource* in_flagsSource, SqlToSqlConverterMaker* io_firstCell);

        struct TableFills
        {
            SqlToCTableFill m_sqlToC = &FillSqlToCTable;
            SqlToSqlTableFill m_sqlToSql = &FillSqlToSqlTable;
            CToSqlTableFill m_cToSql = &FillCToSqlTable;
        };

        /// The three tables filled by the conversion families.
        SqlConverterFactory();

        /// The three tables filled by the given routines (null: the table stays empty), in
        /// the order SQL to C, SQL to SQL, C to SQL.
        explicit SqlConverterFactory(const TableFills& in_fills);

        ~SqlConverterFactory() override;

        SqlConverterFactory(const SqlConverterFactory&) = delete;
        SqlConverterFactory& operator=(const SqlConverterFactory&) = delete;

        // The standard fills, one per conversion family.
        static void FillSqlToCTable(IConversionFlagsSource* in_flagsSource, SqlToCConverterMaker* io_firstCell);
        static void FillSqlToSqlTable(IConversionFlagsSource* in_flagsSource, SqlToSqlConverterMaker* io_firstCell);
        static void FillCToSqlTable(IConversionFlagsSource* in_flagsSource, CToSqlConverterMaker* io_firstCell);

        /// A new data source that serves the upstream's value converted from the source type
        /// to the target type in pieces (pass-through, re-encoding, hexadecimal text to and
        /// from binary, piecewise binary copy, or one conversion of the whole value). The
        /// upstream, its row counter, the metadata, the holder factory and the listener are
        /// borrowed and must outlive the data source.
        virtual std::unique_ptr<IDataSource> CreateConvertingDataSource(
            IDataSource* in_upstream,
            const std::int64_t* in_rowCounter,
            SqlTypeMetadata* in_sourceMetadata,
            SqlTypeMetadata* in_targetMetadata,
            SqlDataFactory* in_sqlDataFactory,
            IWarningListener* in_warningListener);

        /// Custom checks of driver-defined types; false in the base.
        bool IsCustomCToSqlConversionSupported(std::int16_t in_cType, TDWType in_sqlTDWType) const override;
        bool IsCustomSqlToCConversionSupported(TDWType in_sqlTDWType, std::int16_t in_cType) const override;

        /// Custom hooks, asked before the tables: a converter, or null to use the tables.
        /// Null in the base.
        virtual std::unique_ptr<ISqlToCConverter> CreateCustomSqlToCConverter(
            SqlData& in_source,
            SqlCData& in_target,
            IWarningListener* in_warningListener);

        virtual std::unique_ptr<ICToSqlConverter> CreateCustomCToSqlConverter(
            SqlCData& in_source,
            SqlData& in_target,
            IWarningListener* in_warningListener);

        virtual std::unique_ptr<ISqlToSqlConverter> CreateCustomSqlToSqlConverter(
            SqlData& in_source,
            SqlData& in_target,
            IWarningListener* in_warningListener);

        /// The table cells (ISqlConverterTables).
        bool HasSqlToCConverter(TDWType in_sqlTDWType, TDWType in_cTDWType) const override;
        bool HasCToSqlConverter(TDWType in_cTDWType, TDWType in_sqlTDWType) const override;

        /// Also answers whether the SQL to SQL table holds a converter for the pair.
        bool HasSqlToSqlConverter(TDWType in_sourceTDWType, TDWType in_targetTDWType) const;

        void SetConversionFlagsSource(IConversionFlagsSource* in_flagsSource)
        {
            m_flagsSource = in_flagsSource;
        }

        IConversionFlagsSource* GetConversionFlagsSource() const
        {
            return m_flagsSource;
        }

        void SetTypeConversionInfo(const TypeConversionInfo* in_typeConversionInfo)
        {
            m_typeConversionInfo = in_typeConversionInfo;
        }

        /// The stored info, or the process-wide default instance.
        const TypeConversionInfo& GetTypeConversionInfo() const;

        /// A new converter for the pair of holders. The listener is required (assertion
        /// failure "in_warningListener"); the custom hook is asked first; SQL_C_DEFAULT as the
        /// target is resolved by the source type (the target metadata still says it). An
        /// unsupported pair raises InvalidTypeConversionException.
        std::unique_ptr<ISqlToCConverter> CreateNewSqlToCConverter(
            SqlData& in_source,
            SqlCData& in_target,
            IWarningListener* in_warningListener);

        /// As above; SQL_C_DEFAULT as the source is resolved by the target type.
        std::unique_ptr<ICToSqlConverter> CreateNewCToSqlConverter(
            SqlCData& in_source,
            SqlData& in_target,
            IWarningListener* in_warningListener);

        /// As above, without a default-type step.
        std::unique_ptr<ISqlToSqlConverter> CreateNewSqlToSqlConverter(
            SqlData& in_source,
            SqlData& in_target,
            IWarningListener* in_warningListener);

        /// Raises InvalidTypeConversionException (DataConvAlgorithmNotSupported) naming the
        /// two types as the type-conversion info prints them.
        [[noreturn]] void ThrowUnsupportedConversionException(
            const TypeMetadata* in_sourceMetadata,
            const TypeMetadata* in_targetMetadata) const;

        /// What a converter of the C type index in_cTDWType (0 to SQL_C_GUID's) that stands
        /// for SQL_C_DEFAULT is made from: the type's standard metadata, made by in_factory
        /// (the standard factory when null), with the octet length the application bound in
        /// in_bound. SQL_C_DEFAULT metadata has none of the chosen type's attributes (no
        /// leading precision, the wide encoding for narrow text).
        static std::unique_ptr<SqlCTypeMetadata> CreateDefaultCTypeMetadata(
            SqlCTypeMetadataFactory* in_factory,
            TDWType in_cTDWType,
            const SqlCTypeMetadata& in_bound);

    private:

        /// The cell index of a pair; indexes outside the table are assertion failures.
        static std::size_t CellOf(std::int32_t in_sourceIndex, std::int32_t in_targetIndex);

        std::unique_ptr<SqlToCTable> m_sqlToCTable;
        std::unique_ptr<SqlToSqlTable> m_sqlToSqlTable;
        std::unique_ptr<CToSqlTable> m_cToSqlTable;
        const TypeConversionInfo* m_typeConversionInfo = nullptr;
        IConversionFlagsSource* m_flagsSource = nullptr;
    };
}
