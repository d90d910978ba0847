/*
 * Builds the type metadata factory that the driver uses, logging entry and destruction, and hands
 * the borrowed logger pointer and the caller's two encodings on to each object it creates.
 */
#include "DataEngine/TolvaUtilityFactory.h"

#include "DataEngine/TolvaSqlTypeMetadataFactory.h"
#include "Support/KelvoLogging.h"

namespace Kelvo::Tolva
{
    namespace
    {
        // Log label only. It is plain text and differs from the C++ namespace around it, so a
        // filter on the log has to look for this spelling.
        constexpr const char* UTILITY_FACTORY_NAMESPACE = "Kelvo::QuarventisODBC";
        constexpr const char* UTILITY_FACTORY_CLASS = "TolvaUtilityFactory";
    }

    // Stores the pointer without using it, so a null logger is accepted here.
    TolvaUtilityFactory::TolvaUtilityFactory(Support::ILogger* in_logger) : m_logger(in_logger)
    {
    }

    TolvaUtilityFactory::~TolvaUtilityFactory()
    {
        // Logs during destruction, so the logger has to be still alive when the factory goes, not
        // just while it is in use.
        KELVO_LOG_TRACE(m_logger, UTILITY_FACTORY_NAMESPACE, UTILITY_FACTORY_CLASS, "%s", "~TolvaUtilityFactory");
    }

    std::unique_ptr<Support::SqlTypeMetadataFactory> TolvaUtilityFactory::CreateSqlTypeMetadataFactory(
        Support::EncodingType in_charEncoding,
        Support::EncodingType in_wideCharEncoding)
    {
        KELVO_LOG_FUNCTION_ENTRANCE(m_logger, UTILITY_FACTORY_NAMESPACE, UTILITY_FACTORY_CLASS);
        // Every call makes a new object and keeps no reference to it. The caller owns the result,
        // which can outlive this factory but still holds the same logger pointer.
        return std::make_unique<TolvaSqlTypeMetadataFactory>(m_logger, in_charEncoding, in_wideCharEncoding);
    }
}
