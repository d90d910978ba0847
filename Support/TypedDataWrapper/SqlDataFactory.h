#pragma once

#include <memory>

namespace Kelvo::Support
{
    class ISqlDataWrapper;
    class SqlData;
    class SqlTypeMetadata;

    /// Makes the value holder that fits a metadata object. A driver with types of its own
    /// derives and overrides the custom hook. One instance is process-wide
    /// (SingletonWrapperT<SqlDataFactory>); each connection has its own from the driver's
    /// UtilityFactory. The factory keeps no state: any thread may use it.
    ///
    /// Holders borrow their metadata: it must outlive them.
    class SqlDataFactory
    {
    public:
        SqlDataFactory();
        virtual ~SqlDataFactory();

        SqlDataFactory(const SqlDataFactory&) = delete;
        SqlDataFactory& operator=(const SqlDataFactory&) = delete;

        /// True when the custom hook makes a holder for the metadata (the probe is deleted at
        /// once).
        virtual bool HasCustomSqlData(SqlTypeMetadata* in_metadata);

        /// Hook for driver-defined holders: a new holder, or null to make a standard one. Null
        /// in the base.
        virtual std::unique_ptr<SqlData> CreateCustomSqlData(SqlTypeMetadata* in_metadata);

        /// A new holder for the metadata: the custom hook's, else by type index a fixed-length
        /// holder, or for the character, wide-character and binary types an owned or an
        /// attached variable-length holder as the metadata's buffer ownership says. The
        /// indexes TDW_SQL_NOTYPE and TDW_SQL_CUSTOM raise SupportException
        /// SQLTDWTypeNotSupported; C type indexes and other ownership values are assertion
        /// failures ("Invalid enum value").
        std::unique_ptr<SqlData> CreateNewSqlData(SqlTypeMetadata* in_metadata);

        /// A pass-through holder of the source type, when the source value can reach a holder
        /// of the target type without a converter (equal exact-numeric scale and enough
        /// precision, FLOAT and DOUBLE, TINYINT to BIT, character data in compatible
        /// encodings, binary data). out_holder receives the wrapper (or is cleared) and the
        /// answer is its wrapping face, or null when no pass-through is possible.
        ISqlDataWrapper* CreateWrapperForStandardEquivalentTypes(
            SqlTypeMetadata* in_sourceMetadata,
            SqlTypeMetadata* in_targetMetadata,
            std::unique_ptr<SqlData>& out_holder);
    };
}
