#pragma once

#include <cstdint>
#include <vector>

#include "DSI/Client/DSIMetadataSource.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::SQLEngine
{
    /// One row of SQLGetTypeInfo as the type-information source builds it.
    struct TypeInfoRow
    {
        std::int16_t m_dataType = 1;
        std::int16_t m_userDataType = 0;
        Support::kelvo_wstring m_typeName;
        Support::kelvo_wstring m_localTypeName;
        std::int32_t m_columnSize = 1;
        Support::kelvo_wstring m_literalPrefix;
        Support::kelvo_wstring m_literalSuffix;
        Support::kelvo_wstring m_createParams;
        std::int16_t m_nullable = 1;
        std::int32_t m_numPrecRadix = 0;
        bool m_caseSensitive = false;
        std::int16_t m_searchable = 3;
        bool m_unsigned = false;
        bool m_fixedPrecScale = false;
        std::int16_t m_autoUnique = -1;
        std::int16_t m_minimumScale = 0;
        std::int16_t m_maximumScale = 0;
        std::int16_t m_intervalPrecision = 0;
        bool m_bestMatch = true;
    };

    /// The frame of SQLGetTypeInfo: walks the fixed list of 36 SQL types, fills a row per
    /// type from the standard type metadata and lets the driver adjust, drop or repeat each
    /// row (PrepareType). Rows come in list order; the engine sorts them by DATA_TYPE.
    class DSIExtTypeInfoMetadataSource : public DSI::DSIMetadataSource
    {
    public:
        /// With the ODBC 3 flag the date and time types are 91 to 93, else 9 to 11.
        DSIExtTypeInfoMetadataSource(const DSI::DSIMetadataRestrictions& in_restrictions, bool in_isODBC3);

        ~DSIExtTypeInfoMetadataSource() override;

        /// Ends the walk: both lists stand at their end.
        void CloseCursor() override;

        bool GetMetadata(
            std::int32_t in_columnTag,
            Support::SqlData* io_data,
            std::int32_t in_offset,
            std::int32_t in_maxSize) override;

        bool Move(std::int32_t in_direction, std::int64_t in_offset) override;

        /// The SQL types walked, in order.
        const std::vector<std::int16_t>& GetSqlTypes() const
        {
            return m_sqlTypes;
        }

        /// Fills the row for one SQL type; a type outside the list raises
        /// SEInvalidArgumentException.
        static void InitializeSqlType(std::int16_t in_sqlType, TypeInfoRow& io_row);

    protected:
        /// Fills the row of a user data type; refused in the base ("InitializeUserDataType").
        virtual void InitializeUserDataType(std::int16_t in_userType, TypeInfoRow& io_row);

        /// The driver's adjustment of the row: 0 drops the type, 1 gives the row and goes on
        /// to the next type, any other value gives the row and asks again for the same type.
        virtual std::int32_t PrepareType(TypeInfoRow& io_row) = 0;

    private:
        std::vector<std::int16_t> m_sqlTypes;
        std::vector<std::int16_t> m_userDataTypes;
        std::size_t m_sqlTypePosition = 0;
        std::size_t m_userDataTypePosition = 0;
        TypeInfoRow m_row;
        bool m_isStarted = false;
        bool m_isSameType = false;
    };
}
