/*
 * Passes the two character encodings on to the base type metadata factory and answers its
 * signedness question with false whatever the type, tracing calls through the logger given at
 * construction.
 */
#include "DataEngine/TolvaSqlTypeMetadataFactory.h"

#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace
    {
        constexpr const char* TYPE_METADATA_FACTORY_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* TYPE_METADATA_FACTORY_CLASS = "TolvaSqlTypeMetadataFactory";
    }

    TolvaSqlTypeMetadataFactory::TolvaSqlTypeMetadataFactory(Support::ILogger* in_logger,
                                                             Support::EncodingType in_charEncoding,
                                                             Support::EncodingType in_wideCharEncoding)
        : Support::SqlTypeMetadataFactory(in_charEncoding, in_wideCharEncoding), m_logger(in_logger)
    {
    }

    TolvaSqlTypeMetadataFactory::~TolvaSqlTypeMetadataFactory()
    {
        // The destructor still logs through m_logger, so destroying the logger first would leave
        // this line a dangling pointer.
        KELVO_LOG_TRACE(m_logger, TYPE_METADATA_FACTORY_NAMESPACE, TYPE_METADATA_FACTORY_CLASS, "%s",
                        "~TolvaSqlTypeMetadataFactory");
    }

    bool TolvaSqlTypeMetadataFactory::GetStandardSignednessDefaults(std::int16_t)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, TYPE_METADATA_FACTORY_NAMESPACE, TYPE_METADATA_FACTORY_CLASS);
        // The parameter has no name because the answer does not depend on it.
        return false;
    }
}
