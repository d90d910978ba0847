/*
 * Decides which Kerberos credentials the driver's connections use and manages the GSSAPI wrapper
 * that they share. A factory request first consults the driver-wide setting, then probes for the
 * MIT library, and only then creates or reuses the wrapper. The wrapper sits in a process-wide
 * holder behind a mutex; the driver's destructor empties the holder, while factories keep their
 * own reference.
 */
#include "shared-thriftextension/Source/Core/TEDriver.h"
#include "shared-thriftextension/Source/Utils/TESettingKeys.h"

#include <mutex>

#include "DSI/DSIDriverProperties.h"
#include "Support/AttributeData.h"
#include "Support/KelvoLogging.h"
#include "shared-driversupport/Source/GeneralUtils/DSLogger.h"
#include "shared-driversupport/Source/GeneralUtils/DSUtils.h"
#include "shared-driversupport/Source/Product/DSProductSettings.h"
#include "shared-thriftextension/Source/Core/Security/TECredentialFactory.h"
#include "shared-thriftextension/Source/Core/Security/TEGSSAPIWrapper.h"
#include "shared-thriftextension/Source/Utils/TEUtils.h"
#include "shared-thriftextension/Source/thrift/TEError.h"

namespace Kelvo::ThriftExtension
{
    namespace
    {
        constexpr const char* TE_DRIVER_LOG_CLASS = "TEDriver";

        /// The process-wide wrapper holder; the holder itself is never destroyed.
        struct GSSAPIWrapperHolder
        {
            // Guards m_wrapper; creating, copying and dropping it all happen under this lock.
            std::mutex m_lock;
            std::shared_ptr<TEGSSAPIWrapper> m_wrapper;
        };

        // The holder is allocated once and not freed, so code that runs during process exit can
        // still lock the mutex. Initialisation of a local static is thread-safe, so concurrent
        // first calls get the same holder.
        GSSAPIWrapperHolder& WrapperHolder()
        {
            static GSSAPIWrapperHolder* s_holder = new GSSAPIWrapperHolder();
            return *s_holder;
        }

        // Read anew on each call, not cached. A missing value means false; "1" and "TRUE" give
        // true, while "yes" or "0" give false.
        bool IsUseOnlySSPI()
        {
            const kelvo_wstring value = DriverSupport::DSProductSettings::GetDriverWideRegistryValue(
                Keys::UseOnlySSPI.Name(), DriverSupport::IsTurkishDefaultLocale());
            if (value.IsNull())
            {
                return false;
            }
            const kelvo_string text = value.GetAsUTF8();
            return ("1" == text) || Support::EqualsNoCase(text, "true");
        }
    }

    TEDriver::TEDriver()
    {
        // The log has to be set before the entrance line, which writes to it.
        SetDriverLog(std::unique_ptr<Support::ILogger>(
            DriverSupport::CreateDSLogger(DriverSupport::DSProductSettings::GetDriverLogFileName())));
        KELVO_LOG_FUNCTION_ENTRANCE(GetDriverLog(), TE_NAMESPACE, TE_DRIVER_LOG_CLASS);
    }

    TEDriver::~TEDriver()
    {
        KELVO_LOG_TRACE(GetDriverLog(), TE_NAMESPACE, TE_DRIVER_LOG_CLASS, "%s", "~TEDriver");
        GSSAPIWrapperHolder& holder = WrapperHolder();
        std::lock_guard<std::mutex> lock(holder.m_lock);
        // Drops only the holder's reference. The wrapper itself goes when the last factory or
        // context sharing it has gone.
        holder.m_wrapper.reset();
    }

    std::unique_ptr<Support::ICredentialFactory> TEDriver::CreateCredentialFactory()
    {
        KELVO_LOG_FUNCTION_ENTRANCE(GetDriverLog(), TE_NAMESPACE, TE_DRIVER_LOG_CLASS);
        // Asked before the library check, so the probe is skipped when the setting already
        // decides.
        if (IsUseOnlySSPI())
        {
            KELVO_LOG_DEBUG(GetDriverLog(), TE_NAMESPACE, TE_DRIVER_LOG_CLASS, "%s",
                            "UseOnlySSPI is set: the support library's Kerberos credentials are used.");
            return DSCommonDriver::CreateCredentialFactory();
        }
        if (!IsGSSAPILibraryAvailable())
        {
            KELVO_LOG_DEBUG(GetDriverLog(), TE_NAMESPACE, TE_DRIVER_LOG_CLASS, "%s",
                            "The MIT Kerberos library is missing: the support library's Kerberos credentials are used.");
            return DSCommonDriver::CreateCredentialFactory();
        }
        // The shared pointer is copied under the lock and the factory is built after it is
        // released. The copy keeps the wrapper alive even if the holder is emptied in between.
        std::shared_ptr<TEGSSAPIWrapper> wrapper;
        {
            GSSAPIWrapperHolder& holder = WrapperHolder();
            std::lock_guard<std::mutex> lock(holder.m_lock);
            if (!holder.m_wrapper)
            {
                holder.m_wrapper = std::make_shared<TEGSSAPIWrapper>();
            }
            wrapper = holder.m_wrapper;
        }
        return std::make_unique<TECredentialFactory>(GetDriverLog(), std::move(wrapper));
    }

    void TEDriver::SetTEDriverProperties()
    {
        SetProperty(DSI::DSI_DRIVER_INTEGRATED_SECURITY, Support::AttributeData::MakeNewUInt32AttributeData(1));
    }

    // Virtual, so a derived driver can replace the probe and thereby steer
    // CreateCredentialFactory.
    bool TEDriver::IsGSSAPILibraryAvailable()
    {
        return TEUtils::IsMITKerberosInstalled();
    }

    std::shared_ptr<TEGSSAPIWrapper> TEDriver::GetGSSAPIWrapper()
    {
        GSSAPIWrapperHolder& holder = WrapperHolder();
        std::lock_guard<std::mutex> lock(holder.m_lock);
        // Returns a copy made under the lock, so the caller's wrapper stays valid after the holder
        // lets go of it. This call does not create one.
        return holder.m_wrapper;
    }
}
