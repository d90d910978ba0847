#pragma once

#include <memory>

#include "shared-driversupport/Source/Core/DSCommonDriver.h"

namespace Kelvo::ThriftExtension
{
    class TEGSSAPIWrapper;

    /// The Thrift extension's layer of the driver object: the driver's own log file, the
    /// per-process choice of Kerberos credentials, and the process's GSSAPI wrapper.
    ///
    /// The driver object is made anew on every connect cycle of the driver manager; each
    /// one drops the wrapper holder when it goes and the next one makes it again. Credential
    /// factories log to the driver log, so none may outlive the driver object; they share
    /// the wrapper, so one going after the holder was dropped still finds its library.
    class TEDriver : public DriverSupport::DSCommonDriver
    {
    public:
        /// Sets the driver log: a driver-support logger for the product's driver log file.
        TEDriver();

        /// Drops the process's wrapper holder.
        ~TEDriver() override;

        TEDriver(const TEDriver&) = delete;
        TEDriver& operator=(const TEDriver&) = delete;

        /// The support library's credentials when the driver-wide "UseOnlySSPI" is "1" or
        /// "true" (any case) or the MIT Kerberos library cannot be loaded; otherwise a
        /// TECredentialFactory over the process's wrapper (made by the first such call).
        std::unique_ptr<Support::ICredentialFactory> CreateCredentialFactory() override;

        /// Driver property 20 (integrated security) = UInt32 1; the driver object calls it
        /// after setting its own properties.
        virtual void SetTEDriverProperties();

        /// The process's wrapper, null before a factory needed it (and after the driver
        /// object went).
        static std::shared_ptr<TEGSSAPIWrapper> GetGSSAPIWrapper();

    protected:
        /// Whether the MIT Kerberos library can be loaded (TEUtils::IsMITKerberosInstalled).
        virtual bool IsGSSAPILibraryAvailable();
    };
}
