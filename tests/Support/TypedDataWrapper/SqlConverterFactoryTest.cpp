/*
 * Checks how a SqlConverterFactory finds the converter for a pair of types, with tables whose
 * makers return converters that only remember how they were made. TestFills gives the factory
 * three fill functions, which store template-made function pointers in flat tables; a converter
 * that comes out carries a Made record for the test to read. The fixture owns the metadata and
 * holders that the lookups take by reference. CustomFactory passes no fill functions and overrides
 * the hooks instead, which shows that hooks are asked first. The fills report through variables at
 * namespace scope, so a test that reads the fill order clears it first.
 */
#include "Support/TypedDataWrapper/SqlConverterFactory.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sqlext.h>

#include "Support/Exceptions/InvalidTypeConversionException.h"
#include "Support/TypedDataWrapper/ConversionResult.h"
#include "Support/TypedDataWrapper/ICToSqlConverter.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlFixedLengthType.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "Support/TypedDataWrapper/UtilityFactory.h"
#include "TDWTestHelpers.h"
#include "ValueTestHelpers.h"

namespace Kelvo::Support
{
    namespace
    {
        /// Which cell made a converter: the source index as the metadata says, the column of
        /// the cell, and the flags source it was given.
        struct Made
        {
            std::int32_t m_sourceIndex;
            // Comes from the maker's template argument and not from metadata, so comparing it with
            // m_targetIndex shows whether the factory read the cell that belongs to the type it
            // passed on.
            std::int32_t m_cellColumn;
            std::int32_t m_targetIndex;
            // Borrowed and compared by address only; the record doesn't own the flags source.
            IConversionFlagsSource* m_flags;
        };

        // A test casts the returned interface back to this class to read m_made. The cast is to a
        // reference, so a converter of another class throws std::bad_cast and fails the test
        // instead of being misread.
        class RecordingSqlToC : public ISqlToCConverter
        {
        public:
            explicit RecordingSqlToC(Made in_made) : m_made(in_made)
            {
            }

            std::unique_ptr<ConversionResult> Convert(SqlData&, SqlCData&) override
            {
                // No test here runs a conversion, so there is no result to build.
                return nullptr;
            }

            Made m_made;
        };

        class RecordingCToSql : public ICToSqlConverter
        {
        public:
            explicit RecordingCToSql(Made in_made) : m_made(in_made)
            {
            }

            std::unique_ptr<ConversionResult> Convert(SqlCData&, SqlData&) override
            {
                return nullptr;
            }

            Made m_made;
        };

        // For this direction the tests look only at whether a converter came back, not at its
        // m_made.
        class RecordingSqlToSql : public ISqlToSqlConverter
        {
        public:
            explicit RecordingSqlToSql(Made in_made) : m_made(in_made)
            {
            }

            std::unique_ptr<ConversionResult> Convert(SqlData&, SqlData&) override
            {
                return nullptr;
            }

            Made m_made;
        };

        /// One maker per column, so that the converter tells which cell made it.
        template <int COLUMN>
        std::unique_ptr<ISqlToCConverter> MakeSqlToC(SqlTypeMetadata& in_source, SqlCTypeMetadata& in_target,
            IConversionFlagsSource* in_flags)
        {
            // Only the column is fixed by the cell. The source index is read from the metadata at
            // call time, so it tells what the caller passed and not which row was used.
            return std::make_unique<RecordingSqlToC>(Made{in_source.GetTDWType(), COLUMN, in_target.GetTDWType(), in_flags});
        }

        template <int COLUMN>
        std::unique_ptr<ICToSqlConverter> MakeCToSql(SqlCTypeMetadata& in_source, SqlTypeMetadata& in_target,
            IConversionFlagsSource* in_flags)
        {
            return std::make_unique<RecordingCToSql>(Made{in_source.GetTDWType(), COLUMN, in_target.GetTDWType(), in_flags});
        }

        template <int COLUMN>
        std::unique_ptr<ISqlToSqlConverter> MakeSqlToSql(SqlTypeMetadata& in_source, SqlTypeMetadata& in_target,
            IConversionFlagsSource* in_flags)
        {
            return std::make_unique<RecordingSqlToSql>(Made{in_source.GetTDWType(), COLUMN, in_target.GetTDWType(), in_flags});
        }

        // COLUMNS is deduced from the index_sequence argument and expands to one maker per index,
        // so entry 5 holds &MakeSqlToC<5>. The array spans the whole range of type indexes,
        // although the fill uses only the C columns, so that a type index can be used directly
        // without subtracting an offset.
        template <std::size_t... COLUMNS>
        constexpr std::array<SqlConverterFactory::SqlToCConverterMaker, TDW_TYPE_COUNT> SqlToCColumns(
            std::index_sequence<COLUMNS...>)
        {
            return {&MakeSqlToC<static_cast<int>(COLUMNS)>...};
        }

        // The target is a SQL type in this direction, so the fill reads the entries from
        // TDW_SQL_CHAR upward.
        template <std::size_t... COLUMNS>
        constexpr std::array<SqlConverterFactory::CToSqlConverterMaker, TDW_TYPE_COUNT> CToSqlColumns(
            std::index_sequence<COLUMNS...>)
        {
            return {&MakeCToSql<static_cast<int>(COLUMNS)>...};
        }

        template <std::size_t... COLUMNS>
        constexpr std::array<SqlConverterFactory::SqlToSqlConverterMaker, TDW_TYPE_COUNT> SqlToSqlColumns(
            std::index_sequence<COLUMNS...>)
        {
            return {&MakeSqlToSql<static_cast<int>(COLUMNS)>...};
        }

        // The fill functions are plain function pointers without a context argument, so they
        // report here. Factories built by other tests in the same process append to the same
        // vector.
        std::vector<std::string> s_fillOrder;
        // Starts at a non-null address that is never dereferenced. A nullptr found here later
        // therefore proves that FillSqlToC ran and was given no flags source, which a null start
        // value could not show.
        IConversionFlagsSource* s_flagsAtFill = reinterpret_cast<IConversionFlagsSource*>(1);

        /// Every SQL row to every C column, except SQL_GUID to SQL_C_DOUBLE.
        void FillSqlToC(IConversionFlagsSource* in_flags, SqlConverterFactory::SqlToCConverterMaker* io_table)
        {
            s_fillOrder.push_back("SqlToC");
            s_flagsAtFill = in_flags;
            constexpr auto columns = SqlToCColumns(std::make_index_sequence<TDW_TYPE_COUNT>());
            // SQL indexes run from TDW_SQL_CHAR to the end of the type range, while the C indexes
            // are the block from TDW_C_CHAR to TDW_C_CUSTOM. Cells outside these ranges are not
            // touched.
            for (int s = TDW_SQL_CHAR; s < TDW_TYPE_COUNT; ++s)
            {
                for (int c = TDW_C_CHAR; c <= TDW_C_CUSTOM; ++c)
                {
                    // Leaves one gap in an otherwise full block, so that the tests have a pair of
                    // ordinary types that must be reported as unsupported.
                    if ((TDW_SQL_GUID != s) || (TDW_C_DOUBLE != c))
                    {
                        // The source picks the row and the target the column. For the first SQL
                        // type, index 39, the cell of C column c is 39 * TDW_TYPE_COUNT + c.
                        io_table[s * TDW_TYPE_COUNT + c] = columns[static_cast<std::size_t>(c)];
                    }
                }
            }
        }

        /// Every C row to every SQL column.
        void FillCToSql(IConversionFlagsSource*, SqlConverterFactory::CToSqlConverterMaker* io_table)
        {
            s_fillOrder.push_back("CToSql");
            constexpr auto columns = CToSqlColumns(std::make_index_sequence<TDW_TYPE_COUNT>());
            for (int c = TDW_C_CHAR; c <= TDW_C_CUSTOM; ++c)
            {
                for (int s = TDW_SQL_CHAR; s < TDW_TYPE_COUNT; ++s)
                {
                    // The same layout with the roles exchanged: the C type is now the source and
                    // picks the row. Using the SQL index as the row would fill cells that a
                    // C-to-SQL lookup doesn't read.
                    io_table[c * TDW_TYPE_COUNT + s] = columns[static_cast<std::size_t>(s)];
                }
            }
        }

        /// INTEGER to VARCHAR only.
        void FillSqlToSql(IConversionFlagsSource*, SqlConverterFactory::SqlToSqlConverterMaker* io_table)
        {
            s_fillOrder.push_back("SqlToSql");
            constexpr auto columns = SqlToSqlColumns(std::make_index_sequence<TDW_TYPE_COUNT>());
            // Only this direction is filled, so the reverse pair, VARCHAR to INTEGER, shows
            // whether a lookup mixes up row and column.
            io_table[TDW_SQL_SINTEGER * TDW_TYPE_COUNT + TDW_SQL_VARCHAR] = columns[TDW_SQL_VARCHAR];
        }

        // The members are set by name, so the order of these assignments doesn't decide the order
        // in which the factory runs the fills.
        SqlConverterFactory::TableFills TestFills()
        {
            SqlConverterFactory::TableFills fills;
            fills.m_sqlToC = &FillSqlToC;
            fills.m_sqlToSql = &FillSqlToSql;
            fills.m_cToSql = &FillCToSql;
            return fills;
        }

        // Owns what the lookups refer to, so that a test can create holders inline in a call
        // without keeping them itself. Everything lives until the fixture is destroyed at the end
        // of the test.
        class SqlConverterFactoryTest : public testing::Test
        {
        protected:
            SqlConverterFactoryTest()
            {
                // The fixture is built anew for each test, so the services are in place before the
                // test body creates its first metadata.
                Testing::InstallTypedDataServices();
            }

            /// A holder whose metadata says the type index.
            SqlFixedLengthType<std::int64_t>& SqlHolder(TDWType in_index)
            {
                // The metadata starts as SQL_BIGINT whatever index is asked for, and only its type
                // index is replaced. That is enough because the lookups here choose by index and
                // no value is ever converted.
                m_metadata.push_back(Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_BIGINT));
                m_metadata.back()->SetTDWType(in_index);
                m_holders.push_back(std::make_unique<SqlFixedLengthType<std::int64_t>>(m_metadata.back().get()));
                // The vectors may reallocate as more holders are added, but they store
                // unique_ptrs, so the holder itself doesn't move and earlier references remain
                // valid. Two calls within one expression are therefore fine.
                return *m_holders.back();
            }

            SqlCData& CHolder(std::int16_t in_cType)
            {
                m_cHolders.push_back(std::make_unique<SqlCData>(&m_cFactory, in_cType));
                return *m_cHolders.back();
            }

            // Declared before the holders that are given its address, and m_metadata before
            // m_holders for the same reason: members are destroyed in reverse order, so the
            // holders go first.
            SqlCTypeMetadataFactory m_cFactory{nullptr, ENC_UTF8};
            std::vector<std::unique_ptr<SqlTypeMetadata>> m_metadata;
            std::vector<std::unique_ptr<SqlFixedLengthType<std::int64_t>>> m_holders;
            std::vector<std::unique_ptr<SqlCData>> m_cHolders;
            Testing::RecordingWarningListener m_listener;
        };

        TEST_F(SqlConverterFactoryTest, TablesAreFilledOnceInOrderBeforeTheFlagsAreSet)
        {
            // Removes entries left by factories of earlier tests. It must come before the
            // constructor below, which is what runs the fills.
            s_fillOrder.clear();
            SqlConverterFactory factory(TestFills());
            EXPECT_EQ((std::vector<std::string>{"SqlToC", "SqlToSql", "CToSql"}), s_fillOrder);
            EXPECT_EQ(nullptr, s_flagsAtFill);

            EXPECT_TRUE(factory.HasSqlToCConverter(TDW_SQL_SINTEGER, TDW_C_SLONG));
            // The one cell FillSqlToC leaves out.
            EXPECT_FALSE(factory.HasSqlToCConverter(TDW_SQL_GUID, TDW_C_DOUBLE));
            EXPECT_TRUE(factory.HasCToSqlConverter(TDW_C_SBIGINT, TDW_SQL_SBIGINT));
            EXPECT_TRUE(factory.HasSqlToSqlConverter(TDW_SQL_SINTEGER, TDW_SQL_VARCHAR));
            EXPECT_FALSE(factory.HasSqlToSqlConverter(TDW_SQL_VARCHAR, TDW_SQL_SINTEGER));

            // The flags given later reach every converter made.
            Testing::ConversionFlags flags(true);
            factory.SetConversionFlagsSource(&flags);
            auto converter = factory.CreateNewSqlToCConverter(SqlHolder(TDW_SQL_SINTEGER), CHolder(SQL_C_SLONG), &m_listener);
            // Address comparison: the maker must receive the very object set after construction,
            // although the tables were filled while no flags source was known.
            EXPECT_EQ(&flags, dynamic_cast<RecordingSqlToC&>(*converter).m_made.m_flags);
        }

        TEST_F(SqlConverterFactoryTest, DefaultCTypeIsResolvedForEverySqlType)
        {
            SqlConverterFactory factory(TestFills());
            // The C column SQL_C_DEFAULT stands for, for SQL type indexes 39 to 78.
            const TDWType expected[] = {TDW_C_CHAR, TDW_C_CHAR, TDW_C_CHAR, TDW_C_WCHAR, TDW_C_WCHAR, TDW_C_WCHAR,
                TDW_C_BIT, TDW_C_BINARY, TDW_C_BINARY, TDW_C_BINARY, TDW_C_CHAR, TDW_C_CHAR, TDW_C_STINYINT,
                TDW_C_UTINYINT, TDW_C_SSHORT, TDW_C_USHORT, TDW_C_SLONG, TDW_C_ULONG, TDW_C_SBIGINT, TDW_C_UBIGINT,
                TDW_C_FLOAT, TDW_C_DOUBLE, TDW_C_DOUBLE, TDW_C_TYPE_DATE, TDW_C_TYPE_TIME, TDW_C_TYPE_TIMESTAMP,
                TDW_C_INTERVAL_DAY, TDW_C_INTERVAL_DAY_TO_HOUR, TDW_C_INTERVAL_DAY_TO_MINUTE,
                TDW_C_INTERVAL_DAY_TO_SECOND, TDW_C_INTERVAL_HOUR, TDW_C_INTERVAL_HOUR_TO_MINUTE,
                TDW_C_INTERVAL_HOUR_TO_SECOND, TDW_C_INTERVAL_MINUTE, TDW_C_INTERVAL_MINUTE_TO_SECOND,
                TDW_C_INTERVAL_MONTH, TDW_C_INTERVAL_SECOND, TDW_C_INTERVAL_YEAR, TDW_C_INTERVAL_YEAR_TO_MONTH,
                TDW_C_GUID};
            // One entry per SQL type from TDW_SQL_CHAR to TDW_SQL_GUID: 78 - 39 + 1 = 40. Adding a
            // type in between breaks the build here until its default is listed.
            static_assert(std::size(expected) == TDW_SQL_GUID - TDW_SQL_CHAR + 1);
            for (int s = TDW_SQL_CHAR; s <= TDW_SQL_GUID; ++s)
            {
                // Adds the SQL type index to the failure messages, since the checks below are the
                // same for each round.
                SCOPED_TRACE(s);
                const TDWType sqlIndex = static_cast<TDWType>(s);
                // For example, SQL index 45 reads expected[6], TDW_C_BIT, and index 52 reads
                // expected[13], TDW_C_UTINYINT.
                const TDWType cIndex = expected[s - TDW_SQL_CHAR];

                auto fetch = factory.CreateNewSqlToCConverter(SqlHolder(sqlIndex), CHolder(SQL_C_DEFAULT), &m_listener);
                const Made made = dynamic_cast<RecordingSqlToC&>(*fetch).m_made;
                EXPECT_EQ(s, made.m_sourceIndex);
                EXPECT_EQ(cIndex, made.m_cellColumn);
                EXPECT_EQ(cIndex, made.m_targetIndex); // the cell sees the chosen type's own metadata

                // A parameter bound as SQL_C_DEFAULT: the row of the same C type.
                auto send = factory.CreateNewCToSqlConverter(CHolder(SQL_C_DEFAULT), SqlHolder(sqlIndex), &m_listener);
                const Made sent = dynamic_cast<RecordingCToSql&>(*send).m_made;
                // In this direction the maker still sees the holder's own metadata, so the source
                // index stays TDW_C_DEFAULT, unlike the fetch above, where the target metadata is
                // that of the resolved type.
                EXPECT_EQ(TDW_C_DEFAULT, sent.m_sourceIndex);
                EXPECT_EQ(s, sent.m_cellColumn);
            }

            // A type without default C type: the lookup's error passes through.
            const Testing::RaisedError error = Testing::CatchError(
                [&] { factory.CreateNewSqlToCConverter(SqlHolder(TDW_SQL_NOTYPE), CHolder(SQL_C_DEFAULT), &m_listener); });
            EXPECT_EQ("InvalidArgumentParam", error.m_key);
            // Stops the test here if there are no parameters, because the next line reads the
            // first one.
            ASSERT_FALSE(error.m_parameters.empty());
            EXPECT_EQ("in_srcTDWType", error.m_parameters[0]);
        }

        TEST_F(SqlConverterFactoryTest, UnsupportedPairNamesBothTypes)
        {
            SqlConverterFactory factory(TestFills());
            // Made from SQL_GUID itself and not through SqlHolder, whose metadata starts as
            // SQL_BIGINT, because this test compares the type names in the error.
            const auto guid = Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_GUID);
            SqlFixedLengthType<std::int64_t> source(guid.get());
            const Testing::RaisedError error = Testing::CatchError(
                [&] { factory.CreateNewSqlToCConverter(source, CHolder(SQL_C_DOUBLE), &m_listener); });
            EXPECT_EQ("DataConvAlgorithmNotSupported", error.m_key);
            EXPECT_EQ((std::vector<std::string>{"SQL_GUID", "SQL_C_DOUBLE"}), error.m_parameters);
            // CatchError gives the key and parameters; the lookup is repeated to check the
            // exception's class as well.
            EXPECT_THROW(factory.CreateNewSqlToCConverter(source, CHolder(SQL_C_DOUBLE), &m_listener),
                InvalidTypeConversionException);

            const auto varchar = Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_VARCHAR);
            const std::unique_ptr<SqlData> text = SqlDataFactory().CreateNewSqlData(varchar.get());
            const auto integer = Testing::MetadataFactory().CreateNewSqlTypeMetadata(SQL_INTEGER);
            const std::unique_ptr<SqlData> number = SqlDataFactory().CreateNewSqlData(integer.get());
            // The source is named first and the target second. The same two holders succeed in the
            // opposite order below, since FillSqlToSql filled that cell alone.
            EXPECT_EQ((std::vector<std::string>{"SQL_VARCHAR", "SQL_INTEGER"}),
                Testing::CatchError([&] { factory.CreateNewSqlToSqlConverter(*text, *number, &m_listener); }).m_parameters);
            EXPECT_NE(nullptr, factory.CreateNewSqlToSqlConverter(*number, *text, &m_listener));

            // The standard tables, before the conversion families fill them, support nothing
            // through a factory that was never given type-conversion info.
            SqlConverterFactory standard(SqlConverterFactory::TableFills{nullptr, nullptr, nullptr});
            EXPECT_EQ(&TypeConversionInfo::s_defaultTypeConversionInfo, &standard.GetTypeConversionInfo());
            EXPECT_EQ((std::vector<std::string>{"SQL_C_CHAR", "SQL_INTEGER"}),
                Testing::CatchError([&] { standard.CreateNewCToSqlConverter(CHolder(SQL_C_CHAR), *number, &m_listener); })
                    .m_parameters);
        }

        /// A driver's factory with one type of its own: BIGINT to SQL_C_BINARY and back.
        class CustomFactory : public SqlConverterFactory
        {
        public:
            // Without fill functions the tables offer nothing, so a converter that comes out of
            // this factory must be the work of a hook.
            CustomFactory() : SqlConverterFactory(TableFills{nullptr, nullptr, nullptr})
            {
            }

            std::unique_ptr<ISqlToCConverter> CreateCustomSqlToCConverter(
                SqlData& in_source, SqlCData& in_target, IWarningListener*) override
            {
                ++m_hookCalls;
                // The type indexes are compared, and both must match. Returning nullptr for other
                // pairs declines them, and the lookup then goes on to the tables.
                if ((TDW_SQL_SBIGINT == in_source.GetMetadata()->GetTDWType()) &&
                    (TDW_C_BINARY == in_target.GetMetadata()->GetTDWType()))
                {
                    // The value -1 can't come from a table maker, whose column is an index
                    // starting at 0, so it marks the converter as the hook's own.
                    return std::make_unique<RecordingSqlToC>(Made{-1, -1, -1, nullptr});
                }
                return nullptr;
            }

            std::unique_ptr<ICToSqlConverter> CreateCustomCToSqlConverter(
                SqlCData&, SqlData&, IWarningListener*) override
            {
                ++m_hookCalls;
                // Accepts whatever pair it is asked for, so a lookup in this direction succeeds
                // even with empty tables.
                return std::make_unique<RecordingCToSql>(Made{-1, -1, -1, nullptr});
            }

            std::unique_ptr<ISqlToSqlConverter> CreateCustomSqlToSqlConverter(
                SqlData&, SqlData&, IWarningListener*) override
            {
                ++m_hookCalls;
                return std::make_unique<RecordingSqlToSql>(Made{-1, -1, -1, nullptr});
            }

            // Counts calls to the three hooks together, including those that return nullptr.
            int m_hookCalls = 0;
        };

        TEST_F(SqlConverterFactoryTest, CustomHooksComeBeforeTheTables)
        {
            CustomFactory factory;
            auto custom = factory.CreateNewSqlToCConverter(SqlHolder(TDW_SQL_SBIGINT), CHolder(SQL_C_BINARY), &m_listener);
            EXPECT_EQ(-1, dynamic_cast<RecordingSqlToC&>(*custom).m_made.m_cellColumn);
            EXPECT_EQ(1, factory.m_hookCalls);
            // The hook is asked and declines SQL_C_CHAR, then the empty table has no maker either,
            // so the usual error for an unsupported pair results.
            EXPECT_EQ("DataConvAlgorithmNotSupported",
                Testing::RaisedKey([&] {
                    factory.CreateNewSqlToCConverter(SqlHolder(TDW_SQL_SBIGINT), CHolder(SQL_C_CHAR), &m_listener);
                }));
            EXPECT_NE(nullptr, factory.CreateNewCToSqlConverter(CHolder(SQL_C_CHAR), SqlHolder(TDW_SQL_GUID), &m_listener));
            EXPECT_NE(nullptr,
                factory.CreateNewSqlToSqlConverter(SqlHolder(TDW_SQL_GUID), SqlHolder(TDW_SQL_CHAR), &m_listener));
            // One call each for the accepted SQL_C_BINARY, the declined SQL_C_CHAR, the C-to-SQL
            // lookup and the SQL-to-SQL lookup.
            EXPECT_EQ(4, factory.m_hookCalls);

            // Every lookup needs a listener, before any hook is asked.
            EXPECT_THROW(factory.CreateNewSqlToCConverter(SqlHolder(TDW_SQL_SBIGINT), CHolder(SQL_C_BINARY), nullptr),
                std::runtime_error);
            EXPECT_THROW(factory.CreateNewCToSqlConverter(CHolder(SQL_C_CHAR), SqlHolder(TDW_SQL_GUID), nullptr),
                std::runtime_error);
            EXPECT_THROW(factory.CreateNewSqlToSqlConverter(SqlHolder(TDW_SQL_GUID), SqlHolder(TDW_SQL_CHAR), nullptr),
                std::runtime_error);
            // Still 4: the three lookups with a null listener threw before they reached a hook.
            EXPECT_EQ(4, factory.m_hookCalls);
        }

        TEST_F(SqlConverterFactoryTest, ConversionChecksReadTheTables)
        {
            SqlConverterFactory factory(TestFills());
            // The two objects refer to each other: the info reads the factory's tables, and the
            // factory is then told to use this info in place of the default one.
            const TypeConversionInfo info(nullptr, nullptr, &factory);
            factory.SetTypeConversionInfo(&info);
            EXPECT_EQ(&info, &factory.GetTypeConversionInfo());

            EXPECT_TRUE(info.CanConvertSqlToC(SQL_INTEGER, SQL_C_SLONG));
            EXPECT_FALSE(info.CanConvertSqlToC(SQL_GUID, SQL_C_DOUBLE));
            // The default C type is resolved before the table is read. For SQL_GUID it is
            // TDW_C_GUID, whose cell is filled, so the answer is true although the same row lacks
            // SQL_C_DOUBLE.
            EXPECT_TRUE(info.CanConvertSqlToC(SQL_GUID, SQL_C_DEFAULT));
            EXPECT_TRUE(info.CanConvertCToSql(SQL_C_CHAR, SQL_GUID));
            // A number that isn't accepted as a SQL type raises an error instead of answering
            // false, so callers must tell the two outcomes apart.
            EXPECT_EQ("InvalidParamSqlDataType", Testing::RaisedKey([&] { info.CanConvertCToSql(SQL_C_CHAR, 99); }));

            // Driver-defined C types ask the custom checks, which refuse in the base.
            EXPECT_FALSE(info.CanConvertSqlToC(SQL_INTEGER, 16500));
            EXPECT_FALSE(info.CanConvertCToSql(16500, SQL_INTEGER));
        }

        TEST(UtilityFactoryConvertersTest, MakesTheConverterAndHolderFactories)
        {
            UtilityFactory utilities;
            EXPECT_NE(nullptr, utilities.CreateSqlConverterFactory());
            EXPECT_NE(nullptr, utilities.CreateSqlDataFactory());
        }
    }
}
