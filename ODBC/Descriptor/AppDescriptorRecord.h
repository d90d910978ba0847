#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <memory>

#include "ODBC/Descriptor/DescriptorRecord.h"

namespace Kelvo::Support
{
    class SqlCData;
    class SqlCTypeMetadata;
    class SqlTypeMetadata;
}

namespace Kelvo::ODBC
{
    class AppDescriptor;

    /// One bound column or parameter of an application descriptor: the C type (kept in
    /// the C data's metadata), the buffer, the length and indicator addresses, and where
    /// the current row sits in them.
    class AppDescriptorRecord : public DescriptorRecord
    {
    public:
        /// in_owner is null for a descriptor's default record, which answers reads of
        /// unbound records and is never written.
        AppDescriptorRecord(DSI::IConnection& in_connection, AppDescriptor* in_owner, SQLUSMALLINT in_recNumber);
        ~AppDescriptorRecord() override;

        bool IsSupportedType(SQLSMALLINT in_type) const override;
        bool SetConciseType(SQLSMALLINT in_conciseType) override;

        /// True for the fields an application record answers.
        static bool IsRecordField(SQLSMALLINT in_fieldIdent);

        /// Writes the field at its ODBC width; HY000 "InvalidDescFieldIdent" for a field
        /// an application record does not have.
        void GetField(SQLSMALLINT in_fieldIdent, SQLPOINTER out_value, SQLINTEGER* out_length) const;

        /// in_value points at the typed value (is the value for pointer fields). Every
        /// write but the three pointer fields unbinds the record; a write that changes a
        /// value makes the record inconsistent and counts as a change.
        void SetField(SQLSMALLINT in_fieldIdent, SQLPOINTER in_value);

        SQLSMALLINT GetConciseType() const;

        Support::SqlCData& GetCData()
        {
            return *m_cData;
        }

        Support::SqlCTypeMetadata& GetCTypeMetadata() const;

        SQLPOINTER GetDataPtr() const;

        SQLLEN* GetIndicatorPtr() const
        {
            return m_indicatorPtr;
        }

        SQLLEN* GetOctetLengthPtr() const
        {
            return m_octetLengthPtr;
        }

        SQLUSMALLINT GetRecordNumber() const
        {
            return m_recNumber;
        }

        /// Positions the record on row in_row (1-based) of the bound arrays.
        void SetOffset(SQLULEN in_row);

        /// The addresses of the current row (null where the bound pointer is null).
        SQLPOINTER GetDataPtrAtOffset() const;
        SQLLEN* GetIndicatorPtrAtOffset() const;
        SQLLEN* GetOctetLengthPtrAtOffset() const;

        std::ptrdiff_t GetDataStride() const
        {
            return m_dataStride;
        }

        std::ptrdiff_t GetIndicatorStride() const
        {
            return m_indicatorStride;
        }

        std::ptrdiff_t GetBindOffset() const
        {
            return m_bindOffset;
        }

        /// The current row's length says SQL_DATA_AT_EXEC or SQL_LEN_DATA_AT_EXEC(n), and
        /// its indicator is not SQL_NULL_DATA.
        bool NeedsDataAtExecution() const;

        /// For SQL_C_DEFAULT: the encoding of the default C type of the parameter's SQL
        /// type (the driver manager's for wide text, the application's for narrow text).
        void ResolveDefaultEncoding(const Support::SqlTypeMetadata& in_parameterMetadata);

    private:
        void OnValueChanged();

        std::unique_ptr<Support::SqlCData> m_cData;
        SQLLEN* m_indicatorPtr = nullptr;
        SQLLEN* m_octetLengthPtr = nullptr;
        std::ptrdiff_t m_bindOffset = 0;
        std::ptrdiff_t m_indicatorOffset = 0;
        std::ptrdiff_t m_indicatorStride = 0;
        std::ptrdiff_t m_dataStride = 0;
        AppDescriptor* m_owner;
        SQLUSMALLINT m_recNumber;
    };
}
