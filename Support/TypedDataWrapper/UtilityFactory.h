#pragma once

#include <memory>

#include "Support/EncodingType.h"

namespace Kelvo::Support
{
    class SqlCDataTypeUtilities;
    class SqlCTypeMetadataFactory;
    class SqlConverterFactory;
    class SqlDataFactory;
    class SqlDataTypeUtilities;
    class SqlTypeMetadataFactory;

    /// Where a driver chooses the objects of the typed-data layer: the start-up asks it for
    /// the process-wide instances, each connection for its own. A driver changes one of them
    /// by deriving and overriding that operation alone.
    ///
    /// The factory holds no state; each product belongs to the caller from the moment it is
    /// returned.
    class UtilityFactory
    {
    public:
        UtilityFactory();
        virtual ~UtilityFactory();

        /// The converter factory with its three tables filled, and the value-holder factory.
        virtual std::unique_ptr<SqlConverterFactory> CreateSqlConverterFactory();
        virtual std::unique_ptr<SqlDataFactory> CreateSqlDataFactory();

        virtual std::unique_ptr<SqlDataTypeUtilities> CreateSqlDataTypeUtilities();

        /// A metadata factory for the database's character and wide-character encodings.
        virtual std::unique_ptr<SqlTypeMetadataFactory> CreateSqlTypeMetadataFactory(
            EncodingType in_charEncoding,
            EncodingType in_wideCharEncoding);

        /// The two-argument form with the process-wide database encodings as they are now
        /// (UTF-8 for one never set), called through the virtual table so that an override of
        /// the two-argument form serves this one too.
        virtual std::unique_ptr<SqlTypeMetadataFactory> CreateSqlTypeMetadataFactory();

        virtual std::unique_ptr<SqlCDataTypeUtilities> CreateSqlCDataTypeUtilities();

        /// A C metadata factory recording the application character encoding current now.
        virtual std::unique_ptr<SqlCTypeMetadataFactory> CreateSqlCTypeMetadataFactory();
    };
}
