#pragma once

#include <cstdint>
#include <memory>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class SqlCDataTypeUtilities;
    class SqlCTypeMetadata;

    /// Makes the SqlCTypeMetadata of an ODBC C type code with the standard attributes of the
    /// type. Drivers derive from it to describe C types of their own.
    ///
    /// One instance is process-wide (SingletonWrapperT), each connection has its own. It is
    /// only read after construction.
    class SqlCTypeMetadataFactory
    {
    public:
        /// SQL_C_CHAR gets the application ANSI encoding current now; the process-wide
        /// C type utilities answer for custom types.
        SqlCTypeMetadataFactory();

        /// SQL_C_CHAR gets in_charEncoding; in_utilities (null: the process-wide ones)
        /// answer for custom types.
        SqlCTypeMetadataFactory(SqlCDataTypeUtilities* in_utilities, EncodingType in_charEncoding);

        virtual ~SqlCTypeMetadataFactory();

        SqlCTypeMetadataFactory(const SqlCTypeMetadataFactory&) = delete;
        SqlCTypeMetadataFactory& operator=(const SqlCTypeMetadataFactory&) = delete;

        /// A driver-defined C type: a code from 16384 up that the utilities support.
        virtual bool IsCustomCType(std::int16_t in_cType) const;

        /// Hook: true when it set the metadata up itself. False in the base.
        virtual bool SetupCustomTypeDefaults(SqlCTypeMetadata& io_metadata);

        /// Metadata of a custom C type; the base raises InvalidOperationException.
        virtual std::unique_ptr<SqlCTypeMetadata> CreateNewCustomSqlCTypeMetadata(std::int16_t in_cType);

        /// New metadata for the C type, owned by the caller. A code without standard
        /// attributes fails with InvalidArgumentException (InvalidArgumentParam).
        std::unique_ptr<SqlCTypeMetadata> CreateNewSqlCTypeMetadata(std::int16_t in_cType);

        /// Sets the metadata back to the defaults of its C type (a pooled holder re-bound to
        /// the same type).
        void ResetToDefaults(SqlCTypeMetadata& io_metadata);

        /// Writes the standard attributes of the metadata's C type.
        void SetupStandardTypeDefaults(SqlCTypeMetadata& io_metadata);

        EncodingType GetCharEncoding() const
        {
            return m_charEncoding;
        }

        /// The encoding of SQL_C_CHAR metadata made from now on. Set while the owning
        /// connection wires its typed-data objects, before metadata is made concurrently.
        void SetCharEncoding(EncodingType in_charEncoding)
        {
            m_charEncoding = in_charEncoding;
        }

        /// The utilities in use: the factory's own, or the process-wide ones.
        SqlCDataTypeUtilities& GetSqlCDataTypeUtilities() const;

        /// True when the factory has utilities of its own.
        bool HasSqlCDataTypeUtilities() const
        {
            return nullptr != m_utilities;
        }

        /// Borrowed; null means the process-wide ones.
        void SetSqlCDataTypeUtilities(SqlCDataTypeUtilities* in_utilities)
        {
            m_utilities = in_utilities;
        }

    private:
        EncodingType m_charEncoding;
        SqlCDataTypeUtilities* m_utilities;
    };
}
