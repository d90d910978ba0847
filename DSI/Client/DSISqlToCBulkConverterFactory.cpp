/*
 * Chooses the bulk converter that turns a column of one SQL type into a C type. A grid indexed by
 * source and target type holds builder functions and is filled once. Each of two range factories
 * copies its own rows from that grid when constructed, and the outer factory sends a request to
 * one of them by source type. The range factory resolves SQL_C_DEFAULT, looks up the builder and
 * calls it. A null result means that no bulk converter exists for the pair.
 */
#include "DSI/Client/DSISqlToCBulkConverterFactory.h"

#include <array>
#include <string>

#include "DSI/Client/SqlToCBulkBuilders.h"
#include "DSI/IConnection.h"
#include "Support/Assertions.h"
#include "Support/TypedDataWrapper/ConversionFunctors/CharToCharSqlToCConverters.h"
#include "Support/TypedDataWrapper/ISqlToCBulkConverter.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadata.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlTypeMetadata.h"
#include "Support/TypedDataWrapper/TypeConversionInfo.h"

namespace Kelvo::DSI
{
    using Support::TDW_TYPE_COUNT;

    namespace
    {
        using SqlToCBulkBuilderGrid = std::array<SqlToCBulkBuilderFunc, static_cast<std::size_t>(TDW_TYPE_COUNT) * TDW_TYPE_COUNT>;

        // The character loop comes last on purpose: its two cells per character type replace
        // whatever the fill functions put there.
        SqlToCBulkBuilderGrid MakeSqlToCBulkBuilderGrid()
        {
            // The braces set each cell to null, so a pair that no fill function touches reads as
            // having no converter.
            SqlToCBulkBuilderGrid grid{};
            FillSqlToCBulkCharacterAndBinaryRows(grid.data());
            FillSqlToCBulkNumberRows(grid.data());
            FillSqlToCBulkTemporalRows(grid.data());
            // Relies on the character types being numbered without a gap from TDW_SQL_CHAR to
            // TDW_SQL_WLONGVARCHAR; another type numbered between them would get the character
            // builder too.
            for (int s = Support::TDW_SQL_CHAR; s <= Support::TDW_SQL_WLONGVARCHAR; ++s)
            {
                grid[static_cast<std::size_t>(s * TDW_TYPE_COUNT + Support::TDW_C_CHAR)] = &BuildCharToCharSqlToCBulkConverter;
                grid[static_cast<std::size_t>(s * TDW_TYPE_COUNT + Support::TDW_C_WCHAR)] = &BuildCharToCharSqlToCBulkConverter;
            }
            return grid;
        }
    }

    // The connection is unused but stays in the signature so that the function fits a grid cell.
    // Both metadata pointers are dereferenced unchecked, so callers must pass real objects.
    std::unique_ptr<Support::ISqlToCBulkConverter> BuildCharToCharSqlToCBulkConverter(
        IConnection*,
        Support::SqlTypeMetadata* in_source,
        Support::SqlCTypeMetadata* in_target)
    {
        return Support::CreateCharToCharSqlToCBulkConverter(*in_source, *in_target);
    }

    // Takes the two encodings ahead of the usual builder arguments, so it cannot be a grid cell
    // itself; a builder that knows the encodings has to call it.
    std::unique_ptr<Support::ISqlToCBulkConverter> BuildOptimizedSqlToCEncodingConverter(
        Support::EncodingType in_sourceEncoding,
        Support::EncodingType in_targetEncoding,
        IConnection*,
        Support::SqlTypeMetadata* in_source,
        Support::SqlCTypeMetadata* in_target)
    {
        return Support::CreateOptimizedSqlToCEncodingBulkConverter(in_sourceEncoding, in_targetEncoding, *in_source, *in_target);
    }

    namespace Impl
    {
        SqlToCBulkBuilderFunc DefaultSqlToCBulkBuilderFuncGenerator::GetBuilder(std::int32_t in_sourceType, std::int32_t in_targetType)
        {
            // Filled once, on first use, and only read afterwards; never destroyed.
            static const SqlToCBulkBuilderGrid grid = MakeSqlToCBulkBuilderGrid();
            // Both indexes are tested separately because the grid is flat. Source 2 with target
            // TDW_TYPE_COUNT would otherwise land on the cell of source 3 and target 0.
            if ((in_sourceType < 0) || (in_sourceType >= TDW_TYPE_COUNT) || (in_targetType < 0) || (in_targetType >= TDW_TYPE_COUNT))
            {
                return nullptr;
            }
            return grid[static_cast<std::size_t>(in_sourceType * TDW_TYPE_COUNT + in_targetType)];
        }
    }

    template <typename TGenerator, std::int32_t StartSqlType, std::int32_t EndSqlType>
    DSISqlToCBulkConverterFactoryForSqlRange<TGenerator, StartSqlType, EndSqlType>::DSISqlToCBulkConverterFactoryForSqlRange(
        IConnection* in_context) :
        m_context(in_context)
    {
        // Only the C columns are ever set: the table serves C targets.
        for (std::int32_t row = 0; row < ROW_COUNT; ++row)
        {
            for (std::int32_t column = 0; column < TDW_TYPE_COUNT; ++column)
            {
                // Rows count from the start of the range, so row 0 belongs to StartSqlType, while
                // columns keep their absolute type number. Create has to index the same way.
                m_builders[row * TDW_TYPE_COUNT + column] =
                    (column <= Support::TDW_C_CUSTOM) ? TGenerator::GetBuilder(StartSqlType + row, column) : nullptr;
            }
        }
    }

    template <typename TGenerator, std::int32_t StartSqlType, std::int32_t EndSqlType>
    std::unique_ptr<Support::ISqlToCBulkConverter> DSISqlToCBulkConverterFactoryForSqlRange<TGenerator, StartSqlType, EndSqlType>::Create(
        Support::SqlTypeMetadata* in_source,
        Support::SqlCTypeMetadata* in_target,
        Support::IWarningListener*)
    {
        KELVO_ASSERT(in_source);
        KELVO_ASSERT(in_target);
        const std::int32_t sourceType = in_source->GetTDWType();
        // Remembered separately because targetType holds the resolved type from here on, and the
        // end of the method must still know that the application asked for the default.
        const bool isDefault = (Support::TDW_C_DEFAULT == in_target->GetTDWType());
        const std::int32_t targetType = isDefault ? Support::TypeConversionInfo::GetCDefaultType(sourceType) : in_target->GetTDWType();
        // A source below the range is a caller's mistake and raises, whereas one above it just
        // yields null in the next check. The message names the template instance so that the two
        // ranges can be told apart.
        if (sourceType < StartSqlType)
        {
            const std::string name = "Kelvo::DSI::DSISqlToCBulkConverterFactoryForSqlRange<" + std::string(TGenerator::NAME) + "," +
                                     std::to_string(StartSqlType) + "," + std::to_string(EndSqlType) + ">::Create";
            ::Kelvo::Impl::throw_assertion_exception(
                name.c_str(), DSI_SQL_TO_C_BULK_FACTORY_HEADER, DSI_SQL_TO_C_BULK_RANGE_CHECK_SITE, "%s", "sourceType >= StartSqlType");
        }
        // Nothing lies beyond the range's rows or the C columns.
        if ((sourceType > EndSqlType) || (targetType < 0) || (targetType > Support::TDW_C_CUSTOM))
        {
            return nullptr;
        }
        // A source of StartSqlType + 2 with target 5 reads cell 2 * TDW_TYPE_COUNT + 5.
        const SqlToCBulkBuilderFunc builder = m_builders[(sourceType - StartSqlType) * TDW_TYPE_COUNT + targetType];
        if (nullptr == builder)
        {
            return nullptr;
        }
        if (!isDefault)
        {
            return builder(m_context, in_source, in_target);
        }
        // SQL_C_DEFAULT metadata carries none of the chosen type's attributes: the builder
        // reads the chosen type's standard metadata with the octet length the application bound.
        std::unique_ptr<Support::SqlCTypeMetadata> chosen = Support::SqlConverterFactory::CreateDefaultCTypeMetadata(
            m_context->GetSqlCTypeMetadataFactory(), static_cast<Support::TDWType>(targetType), *in_target);
        // The chosen metadata is destroyed when this method returns, so a builder must copy what
        // its converter needs and not keep the pointer.
        return builder(m_context, in_source, chosen.get());
    }

    // The template's members are defined in this source file, so other sources can link only to
    // the ranges instantiated here. A new or moved range needs its own line.
    template class DSISqlToCBulkConverterFactoryForSqlRange<Impl::DefaultSqlToCBulkBuilderFuncGenerator, Support::TDW_SQL_CHAR, Support::TDW_SQL_FLOAT>;
    template class DSISqlToCBulkConverterFactoryForSqlRange<Impl::DefaultSqlToCBulkBuilderFuncGenerator, Support::TDW_SQL_DOUBLE, Support::TDW_SQL_CUSTOM>;

    DSISqlToCBulkConverterFactory::DSISqlToCBulkConverterFactory(IConnection* in_context) : m_context(in_context)
    {
        // Checked before the ranges are built, as both keep the pointer without testing it. The
        // connection is not owned and has to outlive the factory.
        KELVO_ASSERT(in_context);
        m_firstRange = std::make_unique<
            DSISqlToCBulkConverterFactoryForSqlRange<Impl::DefaultSqlToCBulkBuilderFuncGenerator, Support::TDW_SQL_CHAR, Support::TDW_SQL_FLOAT>>(
            in_context);
        m_secondRange = std::make_unique<
            DSISqlToCBulkConverterFactoryForSqlRange<Impl::DefaultSqlToCBulkBuilderFuncGenerator, Support::TDW_SQL_DOUBLE, Support::TDW_SQL_CUSTOM>>(
            in_context);
    }

    DSISqlToCBulkConverterFactory::~DSISqlToCBulkConverterFactory()
    {
        m_secondRange.reset();
        m_firstRange.reset();
    }

    std::unique_ptr<Support::ISqlToCBulkConverter> DSISqlToCBulkConverterFactory::Create(
        Support::SqlTypeMetadata* in_source,
        Support::SqlCTypeMetadata* in_target,
        Support::IWarningListener* in_warningListener)
    {
        KELVO_ASSERT(in_source);
        // The split must match the range bounds: TDW_SQL_FLOAT is the last type of the first range
        // and TDW_SQL_DOUBLE the first of the second. A type below TDW_SQL_CHAR goes to the first
        // range and raises its assertion.
        if (in_source->GetTDWType() > Support::TDW_SQL_FLOAT)
        {
            return m_secondRange->Create(in_source, in_target, in_warningListener);
        }
        return m_firstRange->Create(in_source, in_target, in_warningListener);
    }
}
