#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Support/EncodingType.h"
#include "Support/TypedDataWrapper/TDWType.h"

namespace Kelvo::Support
{
    class IConversionFlagsSource;
    class SqlDataTypeUtilities;
    class SqlTypeMetadata;

    /// Makes every SqlTypeMetadata from a concise ODBC SQL type code, an unsigned flag and a
    /// buffer ownership, filling in the standard attributes of the type. Drivers derive from
    /// it to describe types of their own through the hooks.
    ///
    /// One instance is process-wide (SingletonWrapperT), each connection has its own, which
    /// the connection gives its conversion switches. After that set-up the factory is only
    /// read, from any thread of the connection, but for the standard records it keeps to copy
    /// (each made once, by whichever thread needs it first). Metadata it makes borrows it, so
    /// the factory must outlive them.
    class SqlTypeMetadataFactory
    {
    public:
        /// Narrow character and every non-character type get in_charEncoding, the wide
        /// character types in_wideCharEncoding.
        SqlTypeMetadataFactory(EncodingType in_charEncoding, EncodingType in_wideCharEncoding);

        /// The same with the utilities to use (null: the process-wide ones).
        SqlTypeMetadataFactory(
            SqlDataTypeUtilities* in_utilities,
            EncodingType in_charEncoding,
            EncodingType in_wideCharEncoding);

        virtual ~SqlTypeMetadataFactory();

        SqlTypeMetadataFactory(const SqlTypeMetadataFactory&) = delete;
        SqlTypeMetadataFactory& operator=(const SqlTypeMetadataFactory&) = delete;

        /// Hook for driver-defined types: new metadata for the type, or null to make the
        /// standard metadata. Null in the base.
        virtual std::unique_ptr<SqlTypeMetadata> CreateNewCustomSqlTypeMetadata(
            std::int16_t in_sqlType,
            bool in_isUnsigned,
            TDWBufferOwnership in_ownership);

        /// Hook: true when it reset the metadata to the defaults of the type itself. False in
        /// the base.
        virtual bool SetCustomTypeDefaults(std::int16_t in_sqlType, SqlTypeMetadata& io_metadata);

        /// Hook: true when it changed the signedness itself. False in the base. Its answer
        /// and what it does to the record depend on the record and the flag alone: the
        /// standard record it helped set up is kept and copied for the next of its kind.
        virtual bool SetCustomSignedness(SqlTypeMetadata& io_metadata, bool in_isUnsigned);

        /// Whether the type is unsigned by default: true for TINYINT only in the base.
        virtual bool GetStandardSignednessDefaults(std::int16_t in_sqlType);

        /// New metadata for the type, owned by the caller: the custom hook's, or standard
        /// metadata (a copy of the first standard record of the type, signedness and
        /// ownership, which SetupStandardMetadata set up). An unknown type fails with
        /// SupportException SQLTypeNotSupported (the type's name and its code).
        std::unique_ptr<SqlTypeMetadata> CreateNewSqlTypeMetadata(
            std::int16_t in_sqlType,
            bool in_isUnsigned = false,
            TDWBufferOwnership in_ownership = TDW_BUFFER_OWNED);

        /// Writes the standard attributes of the type into the metadata.
        void SetupStandardMetadata(
            SqlTypeMetadata& io_metadata,
            std::int16_t in_sqlType,
            bool in_isUnsigned,
            TDWBufferOwnership in_ownership);

        /// Resets the metadata to the defaults of the type (the custom hook, or the standard
        /// defaults).
        void SetTypeDefaults(std::int16_t in_sqlType, SqlTypeMetadata& io_metadata);

        /// Resets the metadata to the standard defaults of the type, keeping by type its
        /// length, precision or scale.
        void SetStandardTypeDefaults(std::int16_t in_sqlType, SqlTypeMetadata& io_metadata);

        /// Changes the signedness (nothing when it is already so): the custom hook, or the
        /// standard signedness.
        void SetSignedness(SqlTypeMetadata& io_metadata, bool in_isUnsigned);

        /// Stores the flag; integer types switch index, local name and sizes to the signed
        /// or unsigned variant.
        void SetStandardSignedness(SqlTypeMetadata& io_metadata, bool in_isUnsigned);

        IConversionFlagsSource* GetConversionFlagsSource() const
        {
            return m_conversionFlagsSource;
        }

        void SetConversionFlagsSource(IConversionFlagsSource* in_source)
        {
            m_conversionFlagsSource = in_source;
        }

        /// The utilities in use: the factory's own, or the process-wide ones.
        SqlDataTypeUtilities& GetSqlDataTypeUtilities() const;

        void SetSqlDataTypeUtilities(SqlDataTypeUtilities* in_utilities)
        {
            m_utilities = in_utilities;
        }

        /// True when the factory has utilities of its own.
        bool HasSqlDataTypeUtilities() const
        {
            return nullptr != m_utilities;
        }

        EncodingType GetCharEncoding() const
        {
            return m_charEncoding;
        }

        EncodingType GetWideCharEncoding() const
        {
            return m_wideCharEncoding;
        }

    private:
        SqlDataTypeUtilities* m_utilities;
        EncodingType m_charEncoding;
        EncodingType m_wideCharEncoding;
        IConversionFlagsSource* m_conversionFlagsSource = nullptr;

        /// The first standard record of each type and kind (signedness, buffer ownership) the
        /// base factory made, copied for the next ones; null until one is made. The factory
        /// owns them.
        std::unique_ptr<std::atomic<SqlTypeMetadata*>[]> m_standardRecords;
    };
}
