/*
 * Supplies the default products of the typed-data layer, each a plain make_unique of the concrete
 * class. Only the CreateSqlTypeMetadataFactory without arguments does more: it reads the
 * process-wide encodings and passes them to the two-argument form. The concrete headers are
 * included here because UtilityFactory.h only forward-declares the products, so a caller that
 * destroys one needs its header too.
 */
#include "Support/TypedDataWrapper/UtilityFactory.h"

#include <stdexcept>

#include "Support/TypedDataWrapper/SqlCDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlCTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/SqlConverterFactory.h"
#include "Support/TypedDataWrapper/SqlDataFactory.h"
#include "Support/TypedDataWrapper/SqlDataTypeUtilities.h"
#include "Support/TypedDataWrapper/SqlTypeMetadataFactory.h"
#include "Support/TypedDataWrapper/TypedDataErrors.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    namespace
    {
        /// The database wide-character encoding as stored, UTF-8 until the start-up sets it.
        EncodingType GetStoredDatabaseWCharEncoding()
        {
            try
            {
                // This getter throws std::runtime_error until SetDatabaseWCharEncoding has run.
                // Catching that type here lets a metadata factory be made earlier; exceptions of
                // unrelated types still reach the caller.
                return kelvo_wstring::GetDataBaseWCharEncoding();
            }
            catch (const std::runtime_error&)
            {
                return ENC_UTF8;
            }
        }
    }

    UtilityFactory::UtilityFactory() = default;

    UtilityFactory::~UtilityFactory() = default;

    std::unique_ptr<SqlConverterFactory> UtilityFactory::CreateSqlConverterFactory()
    {
        return std::make_unique<SqlConverterFactory>();
    }

    std::unique_ptr<SqlDataFactory> UtilityFactory::CreateSqlDataFactory()
    {
        return std::make_unique<SqlDataFactory>();
    }

    std::unique_ptr<SqlDataTypeUtilities> UtilityFactory::CreateSqlDataTypeUtilities()
    {
        return std::make_unique<SqlDataTypeUtilities>();
    }

    std::unique_ptr<SqlTypeMetadataFactory> UtilityFactory::CreateSqlTypeMetadataFactory(
        EncodingType in_charEncoding,
        EncodingType in_wideCharEncoding)
    {
        return std::make_unique<SqlTypeMetadataFactory>(in_charEncoding, in_wideCharEncoding);
    }

    std::unique_ptr<SqlTypeMetadataFactory> UtilityFactory::CreateSqlTypeMetadataFactory()
    {
        // Only the wide encoding needs the fallback, since the character encoding starts as UTF-8
        // and its getter does not throw.
        return CreateSqlTypeMetadataFactory(kelvo_wstring::GetDatabaseCharEncoding(), GetStoredDatabaseWCharEncoding());
    }

    std::unique_ptr<SqlCDataTypeUtilities> UtilityFactory::CreateSqlCDataTypeUtilities()
    {
        return std::make_unique<SqlCDataTypeUtilities>();
    }

    std::unique_ptr<SqlCTypeMetadataFactory> UtilityFactory::CreateSqlCTypeMetadataFactory()
    {
        return std::make_unique<SqlCTypeMetadataFactory>();
    }
}
