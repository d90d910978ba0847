/*
 * Picks the object that converts a value between SQL and C types, or between two SQL types. Three
 * tables of maker functions, one for each direction, are indexed by source and target type, and a
 * null cell means the pair is not supported. Each create method first asks a virtual hook, then
 * reads the type indexes from the metadata, resolves SQL_C_DEFAULT where a C type is involved, and
 * calls the maker or throws. For streams of values a separate method chooses a data source by the
 * character and binary classes of the two types. The tables are filled in the constructor and only
 * read by the methods here.
 */
#include "Support/TypedDataWrapper/SqlConverterFactory.h"

#include "Support/Assertions.h"
#include "Support/Exceptions/InvalidTypeConversionException.h"
#include "Support/LocalizableString.h"
#include "Support/TypedDataWrapper/BinaryToHexDataSource.h"
#include "Support/TypedDataWrapper/EncodingConvertingDataSource.h"
#include "Support/TypedDataWrapper/HexToBinaryDataSource.h"
#include "Support/TypedDataWrapper/ICToSqlConverter.h"
#include "Support/TypedDataWrapper/ISqlDataWrapper.h"
#include "Support/TypedDataWrapper/ISqlToCConverter.h"
#include "Support/TypedDataWrapper/ISqlToSqlConverter.h"
#include "Support/TypedDataWrapper/MultiPartConvertingDataSource.h"
#include "Support/TypedDataWrapper/PassthroughDataSource.h"
#include "Support/TypedDataWrapper/SingleShotConvertingDataSource.h"
#include "Support/TypedDataWrapper/SqlCData.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlData.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"
#include "tools/kelvo_trace.h"

#include <sqlext.h>

namespace Kelvo::Support
{
    SqlConverterFactory::SqlConverterFactory() : SqlConverterFactory(TableFills())
    {
    }

    SqlConverterFactory::SqlConverterFactory(const TableFills& in_fills) :
        m_sqlToCTable(std::make_unique<SqlToCTable>()),
        m_sqlToSqlTable(std::make_unique<SqlToSqlTable>()),
        m_cToSqlTable(std::make_unique<CToSqlTable>())
    {
        // Every cell starts out null because the fill functions may write only the pairs they
        // support, and the lookups read null as unsupported.
        m_sqlToCTable->fill(nullptr);
        m_sqlToSqlTable->fill(nullptr);
        m_cToSqlTable->fill(nullptr);
        // Without a fill function the whole table stays null. Conversions in that direction then
        // work only through the custom hook, and all others end in InvalidTypeConversionException.
        if (nullptr != in_fills.m_sqlToC)
        {
            in_fills.m_sqlToC(m_flagsSource, m_sqlToCTable->data());
        }
        if (nullptr != in_fills.m_sqlToSql)
        {
            in_fills.m_sqlToSql(m_flagsSource, m_sqlToSqlTable->data());
        }
        if (nullptr != in_fills.m_cToSql)
        {
            in_fills.m_cToSql(m_flagsSource, m_cToSqlTable->data());
        }
    }

    SqlConverterFactory::~SqlConverterFactory() = default;

    // Flattens a pair of type indexes into one cell number, row by row: with a type count of N,
    // source 2 and target 3 give 2 * N + 3. The order matters, since source 3 and target 2 is
    // another cell. The fill functions get the raw table data and have to use the same layout.
    std::size_t SqlConverterFactory::CellOf(std::int32_t in_sourceIndex, std::int32_t in_targetIndex)
    {
        // Both indexes have to be in range on their own. A target that is too large could still
        // give a cell inside the table, but one that belongs to another source type.
        KELVO_ASSERT((in_sourceIndex >= 0) && (in_sourceIndex < TDW_TYPE_COUNT));
        KELVO_ASSERT((in_targetIndex >= 0) && (in_targetIndex < TDW_TYPE_COUNT));
        return static_cast<std::size_t>(in_sourceIndex) * static_cast<std::size_t>(TDW_TYPE_COUNT) +
               static_cast<std::size_t>(in_targetIndex);
    }

    bool SqlConverterFactory::IsCustomCToSqlConversionSupported(std::int16_t, TDWType) const
    {
        return false;
    }

    bool SqlConverterFactory::IsCustomSqlToCConversionSupported(TDWType, std::int16_t) const
    {
        return false;
    }

    // Null means the hook declines and the table decides. A derived class that returns a converter
    // takes over the pair, even one the table supports.
    std::unique_ptr<ISqlToCConverter> SqlConverterFactory::CreateCustomSqlToCConverter(
        SqlData&,
        SqlCData&,
        IWarningListener*)
    {
        return nullptr;
    }

    std::unique_ptr<ICToSqlConverter> SqlConverterFactory::CreateCustomCToSqlConverter(
        SqlCData&,
        SqlData&,
        IWarningListener*)
    {
        return nullptr;
    }

    std::unique_ptr<ISqlToSqlConverter> SqlConverterFactory::CreateCustomSqlToSqlConverter(
        SqlData&,
        SqlData&,
        IWarningListener*)
    {
        return nullptr;
    }

    // Looks only at the table. Conversions offered by the custom hook are not counted, and
    // TDW_C_DEFAULT is looked up as it stands, without being resolved to a concrete type first.
    bool SqlConverterFactory::HasSqlToCConverter(TDWType in_sqlTDWType, TDWType in_cTDWType) const
    {
        return nullptr != (*m_sqlToCTable)[CellOf(in_sqlTDWType, in_cTDWType)];
    }

    bool SqlConverterFactory::HasCToSqlConverter(TDWType in_cTDWType, TDWType in_sqlTDWType) const
    {
        return nullptr != (*m_cToSqlTable)[CellOf(in_cTDWType, in_sqlTDWType)];
    }

    bool SqlConverterFactory::HasSqlToSqlConverter(TDWType in_sourceTDWType, TDWType in_targetTDWType) const
    {
        return nullptr != (*m_sqlToSqlTable)[CellOf(in_sourceTDWType, in_targetTDWType)];
    }

    // Falls back to a shared static object, so callers get a usable reference even when no
    // conversion info was set.
    const TypeConversionInfo& SqlConverterFactory::GetTypeConversionInfo() const
    {
        return (nullptr != m_typeConversionInfo) ? *m_typeConversionInfo
                                                 : TypeConversionInfo::s_defaultTypeConversionInfo;
    }

    // The warning listener is handed only to the custom hook; makers from the table get the two
    // metadata objects and the flags source.
    std::unique_ptr<ISqlToCConverter> SqlConverterFactory::CreateNewSqlToCConverter(
        SqlData& in_source,
        SqlCData& in_target,
        IWarningListener* in_warningListener)
    {
        KELVO_ASSERT(in_warningListener);
        // Asked before the metadata is read, so a driver can handle types whose index has no
        // meaning in the table.
        std::unique_ptr<ISqlToCConverter> custom = CreateCustomSqlToCConverter(in_source, in_target, in_warningListener);
        if (custom)
        {
            return custom;
        }

        SqlTypeMetadata* sourceMeta = in_source.GetMetadata();
        SqlCTypeMetadata* targetMeta = in_target.GetMetadata();
        KELVO_ASSERT(sourceMeta);
        KELVO_ASSERT(targetMeta);

        const TDWType sourceIndex = sourceMeta->GetTDWType();
        TDWType targetIndex = targetMeta->GetTDWType();
        // SQL_C_DEFAULT leaves the choice of C type to the driver, so the SQL source type decides
        // which column of the table is used.
        if (TDW_C_DEFAULT == targetIndex)
        {
            // The converter still sees the target metadata saying SQL_C_DEFAULT.
            targetIndex = TypeConversionInfo::GetCDefaultType(sourceIndex);
        }

        const SqlToCConverterMaker maker = (*m_sqlToCTable)[CellOf(sourceIndex, targetIndex)];
        if (nullptr == maker)
        {
            // Does not return, so maker is not null below. The error is built from the metadata as
            // bound, not from the type that SQL_C_DEFAULT was resolved to.
            ThrowUnsupportedConversionException(sourceMeta, targetMeta);
        }
        // An explicitly bound type passes its own metadata on. For SQL_C_DEFAULT that metadata has
        // element size 0 and no class flags, so a stand-alone description of the resolved type is
        // made instead.
        if (TDW_C_DEFAULT != targetMeta->GetTDWType())
        {
            return maker(*sourceMeta, *targetMeta, m_flagsSource);
        }
        // The cell gets the chosen type's standard metadata with the length the application bound.
        std::unique_ptr<SqlCTypeMetadata> chosen = CreateDefaultCTypeMetadata(in_target.GetMetadataFactory(), targetIndex, *targetMeta);
        // The chosen metadata is destroyed when this method returns, so a maker has to copy what
        // its converter needs and must not keep a reference to it.
        return maker(*sourceMeta, *chosen, m_flagsSource);
    }

    // Turns a type index back into an ODBC code and has a factory build the metadata for it. The
    // position in the code array has to match the type index: 0 gives SQL_C_CHAR, 4 gives
    // SQL_C_NUMERIC and 34 gives SQL_C_GUID.
    std::unique_ptr<SqlCTypeMetadata> SqlConverterFactory::CreateDefaultCTypeMetadata(
        SqlCTypeMetadataFactory* in_factory,
        TDWType in_cTDWType,
        const SqlCTypeMetadata& in_bound)
    {
        // The ODBC C type code of each C type index 0 to 34.
        static constexpr std::int16_t C_TYPE_CODES[TDW_C_GUID + 1] = {
            SQL_C_CHAR, SQL_C_BIT, SQL_C_WCHAR, SQL_C_BINARY, SQL_C_NUMERIC, SQL_C_STINYINT, SQL_C_UTINYINT,
            SQL_C_TINYINT, SQL_C_SBIGINT, SQL_C_UBIGINT, SQL_C_SSHORT, SQL_C_USHORT, SQL_C_SHORT, SQL_C_SLONG,
            SQL_C_ULONG, SQL_C_LONG, SQL_C_FLOAT, SQL_C_DOUBLE, SQL_C_TYPE_DATE, SQL_C_TYPE_TIME,
            SQL_C_TYPE_TIMESTAMP, SQL_C_INTERVAL_DAY, SQL_C_INTERVAL_DAY_TO_HOUR, SQL_C_INTERVAL_DAY_TO_MINUTE,
            SQL_C_INTERVAL_DAY_TO_SECOND, SQL_C_INTERVAL_HOUR, SQL_C_INTERVAL_HOUR_TO_MINUTE,
            SQL_C_INTERVAL_HOUR_TO_SECOND, SQL_C_INTERVAL_MINUTE, SQL_C_INTERVAL_MINUTE_TO_SECOND,
            SQL_C_INTERVAL_MONTH, SQL_C_INTERVAL_SECOND, SQL_C_INTERVAL_YEAR, SQL_C_INTERVAL_YEAR_TO_MONTH,
            SQL_C_GUID};
        // Checked before the array is read, since a larger index, such as one for an SQL type,
        // would read past its 35 entries.
        KELVO_ASSERT((in_cTDWType >= 0) && (in_cTDWType <= TDW_C_GUID));
        std::unique_ptr<SqlCTypeMetadata> chosen;
        if (nullptr != in_factory)
        {
            // Uses the target's own factory, so a resolved SQL_C_CHAR gets the encoding set for
            // that factory.
            chosen = in_factory->CreateNewSqlCTypeMetadata(C_TYPE_CODES[in_cTDWType]);
        }
        else
        {
            // Without a factory a temporary one is enough. It takes the application encoding in
            // force at this moment, and the metadata it makes is owned by the caller, so it
            // outlives the factory.
            SqlCTypeMetadataFactory standard;
            chosen = standard.CreateNewSqlCTypeMetadata(C_TYPE_CODES[in_cTDWType]);
        }
        // New metadata starts with a buffer length of 0. If the default resolves to SQL_C_CHAR and
        // 100 bytes were bound, GetOctetLength would report 0 without this line and reports 100
        // with it. For a fixed-size type it returns the element size either way.
        chosen->SetBufferLength(in_bound.GetBufferLength());
        return chosen;
    }

    std::unique_ptr<ICToSqlConverter> SqlConverterFactory::CreateNewCToSqlConverter(
        SqlCData& in_source,
        SqlData& in_target,
        IWarningListener* in_warningListener)
    {
        KELVO_ASSERT(in_warningListener);
        std::unique_ptr<ICToSqlConverter> custom = CreateCustomCToSqlConverter(in_source, in_target, in_warningListener);
        if (custom)
        {
            return custom;
        }

        SqlCTypeMetadata* sourceMeta = in_source.GetMetadata();
        SqlTypeMetadata* targetMeta = in_target.GetMetadata();
        KELVO_ASSERT(sourceMeta);
        KELVO_ASSERT(targetMeta);

        TDWType sourceIndex = sourceMeta->GetTDWType();
        const TDWType targetIndex = targetMeta->GetTDWType();
        // Here the default is resolved from the target, as that is the SQL side in this direction.
        if (TDW_C_DEFAULT == sourceIndex)
        {
            sourceIndex = TypeConversionInfo::GetCDefaultType(targetIndex);
        }

        const CToSqlConverterMaker maker = (*m_cToSqlTable)[CellOf(sourceIndex, targetIndex)];
        if (nullptr == maker)
        {
            ThrowUnsupportedConversionException(sourceMeta, targetMeta);
        }
        // The maker gets the source metadata as bound. For SQL_C_DEFAULT only the choice of the
        // cell reflects the resolved type; the metadata itself still carries the default index.
        return maker(*sourceMeta, *targetMeta, m_flagsSource);
    }

    std::unique_ptr<ISqlToSqlConverter> SqlConverterFactory::CreateNewSqlToSqlConverter(
        SqlData& in_source,
        SqlData& in_target,
        IWarningListener* in_warningListener)
    {
        KELVO_ASSERT(in_warningListener);
        std::unique_ptr<ISqlToSqlConverter> custom =
            CreateCustomSqlToSqlConverter(in_source, in_target, in_warningListener);
        if (custom)
        {
            return custom;
        }

        SqlTypeMetadata* sourceMeta = in_source.GetMetadata();
        SqlTypeMetadata* targetMeta = in_target.GetMetadata();
        KELVO_ASSERT(sourceMeta);
        KELVO_ASSERT(targetMeta);

        // Both sides are SQL types, so there is no default to resolve and the indexes go straight
        // into the lookup.
        const SqlToSqlConverterMaker maker =
            (*m_sqlToSqlTable)[CellOf(sourceMeta->GetTDWType(), targetMeta->GetTDWType())];
        if (nullptr == maker)
        {
            ThrowUnsupportedConversionException(sourceMeta, targetMeta);
        }
        return maker(*sourceMeta, *targetMeta, m_flagsSource);
    }

    // Always throws; the create methods rely on this and call the maker without another null
    // check. The two names are added source first, then target, and that order fixes which message
    // parameter each one fills.
    void SqlConverterFactory::ThrowUnsupportedConversionException(
        const TypeMetadata* in_sourceMetadata,
        const TypeMetadata* in_targetMetadata) const
    {
        const TypeConversionInfo& info = GetTypeConversionInfo();
        std::vector<LocalizableString> parameters;
        parameters.reserve(2);
        parameters.emplace_back(info.GetNameStringForTypeMetadata(in_sourceMetadata));
        parameters.emplace_back(info.GetNameStringForTypeMetadata(in_targetMetadata));
        KELVO_THROW(InvalidTypeConversionException(SupportError(KV_ERR_DATA_CONV_ALG_NOT_SUPPORTED), std::move(parameters)));
    }

    // The tests run from the cheapest case to the most general one, and the first match wins.
    std::unique_ptr<IDataSource> SqlConverterFactory::CreateConvertingDataSource(
        IDataSource* in_upstream,
        const std::int64_t* in_rowCounter,
        SqlTypeMetadata* in_sourceMetadata,
        SqlTypeMetadata* in_targetMetadata,
        SqlDataFactory* in_sqlDataFactory,
        IWarningListener* in_warningListener)
    {
        KELVO_ASSERT(in_upstream);
        KELVO_ASSERT(in_rowCounter);
        KELVO_ASSERT(in_sourceMetadata);
        KELVO_ASSERT(in_targetMetadata);
        KELVO_ASSERT(in_sqlDataFactory);

        // Receives ownership if the SQL data factory has to create an object for the wrapper. The
        // raw wrapper pointer is what tells whether the types are equivalent, so that one is
        // tested and not the holder.
        std::unique_ptr<SqlData> wrapperHolder;
        ISqlDataWrapper* wrapper =
            in_sqlDataFactory->CreateWrapperForStandardEquivalentTypes(in_sourceMetadata, in_targetMetadata, wrapperHolder);
        if (nullptr != wrapper)
        {
            // Holder and pointer travel together: the data source takes ownership of the holder,
            // which keeps the object that the raw pointer may refer to alive.
            return std::make_unique<PassthroughDataSource>(in_upstream, std::move(wrapperHolder), wrapper);
        }

        const bool sourceIsCharacter = in_sourceMetadata->IsAnyCharacterType();
        const bool targetIsCharacter = in_targetMetadata->IsAnyCharacterType();
        const bool sourceIsBinary = in_sourceMetadata->IsBinaryType();
        const bool targetIsBinary = in_targetMetadata->IsBinaryType();

        if (sourceIsCharacter && targetIsCharacter)
        {
            // Gets neither this factory nor the warning listener, unlike the other converting
            // sources below.
            return std::make_unique<EncodingConvertingDataSource>(
                in_upstream, in_rowCounter, in_sourceMetadata, in_targetMetadata, in_sqlDataFactory);
        }
        if (sourceIsCharacter && targetIsBinary)
        {
            // Character data bound for a binary column is taken as hexadecimal text; the opposite
            // pair below writes it.
            return std::make_unique<HexToBinaryDataSource>(
                in_upstream,
                in_rowCounter,
                in_sourceMetadata,
                in_targetMetadata,
                in_sqlDataFactory,
                *this,
                in_warningListener);
        }
        if (sourceIsBinary && targetIsCharacter)
        {
            return std::make_unique<BinaryToHexDataSource>(
                in_upstream,
                in_rowCounter,
                in_sourceMetadata,
                in_targetMetadata,
                in_sqlDataFactory,
                *this,
                in_warningListener);
        }
        // Reached only when CreateWrapperForStandardEquivalentTypes gave no wrapper; binary types
        // it treats as equivalent have already left through the passthrough above.
        if (sourceIsBinary && targetIsBinary)
        {
            return std::make_unique<MultiPartConvertingDataSource>(
                in_upstream,
                in_rowCounter,
                in_sourceMetadata,
                in_targetMetadata,
                in_sqlDataFactory,
                *this,
                in_warningListener);
        }
        // Takes every remaining pair, including those where only one side is character or binary,
        // such as an integer to text. Whether a converter exists for the pair is not checked in
        // this method.
        return std::make_unique<SingleShotConvertingDataSource>(
            in_upstream,
            in_rowCounter,
            in_sourceMetadata,
            in_targetMetadata,
            in_sqlDataFactory,
            *this,
            in_warningListener);
    }
}
