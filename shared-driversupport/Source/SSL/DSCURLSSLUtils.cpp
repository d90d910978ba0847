#include "shared-driversupport/Source/SSL/DSCURLSSLUtils.h"

#include <openssl/ssl.h>

#include "shared-driversupport/Include/DSSSLHelperMethods.h"
#include "shared-driversupport/Source/Core/DSSSLSettings.h"
#include "shared-driversupport/Source/SSL/DSSSLUtils.h"

namespace Kelvo::DriverSupport
{
    CURLcode DSCURLSSLUtils::SslCtxFunction(CURL*, void* io_sslContext, void* io_settings)
    {
        if ((nullptr == io_sslContext) || (nullptr == io_settings))
        {
            return CURLE_OK;
        }
        SSL_CTX* const context = static_cast<SSL_CTX*>(io_sslContext);
        DSSSLSettings& settings = *static_cast<DSSSLSettings*>(io_settings);
        const std::uint32_t options = DSSSLHelperMethods::GetMinTlsOptions(settings.m_minTlsVersion);
        if (0 != options)
        {
            SSL_CTX_set_options(context, options);
        }
        DSSSLUtils::ConfigureCertificateVerification(settings, context);
        return CURLE_OK;
    }
}
