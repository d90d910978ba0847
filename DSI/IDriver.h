#pragma once

#include <cstdint>
#include <memory>

#include "DSI/DSIMessageSource.h"
#include "Support/SharedPtr.h"
#include "Support/TypedDataWrapper/IConversionFlagsSource.h"
#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class AttributeData;
    class ICredentialFactory;
    class ILogger;
    class UtilityFactory;
}

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    class IEnvironment;
    class ODBCSemantics;
    class ServerSemantics;

    /// The data-source interface of the one driver object of the process: its properties,
    /// message source, log and library folder, and the factories of the objects every
    /// environment and connection needs. DSIDriver is the base implementation.
    ///
    /// The conversion flags answer from driver properties 17, 27, 21, 25 and 26 (each true
    /// when the property reads as the unsigned value 1), for typed-data code without a
    /// connection.
    class IDriver : public Support::IConversionFlagsSource
    {
    public:
        IDriver();

        /// Removes the spill folder recorded by SetChilbertFilePath, with the files in it.
        ~IDriver() override;

        IDriver(const IDriver&) = delete;
        IDriver& operator=(const IDriver&) = delete;

        bool KeepNumStringLeadingZero() const override;
        bool TruncateNumStringZero() const override;
        bool PadLeadingIntervalField() const override;
        bool KeepTimestampStringFractionZero() const override;
        bool KeepTimeStringFractionZero() const override;

        /// What every thread of the process thread pool runs when it begins (0, 0) and ends
        /// (1, 0); the same type as ThreadPool::ThreadCallback.
        using ThreadCallback = void (*)(int in_phase, int in_reserved);

        /// A new environment, owned by the caller.
        virtual std::unique_ptr<IEnvironment> CreateEnvironment() = 0;

        /// The function the ODBC layer tells of the start (events 2 to 4, with the DSI
        /// environment, connection or statement) and the end (event 5, with the ODBC function
        /// id in the pointer) of each ODBC function; the same type as the ODBC layer's
        /// DriverEventHandler.
        using EventHandler = void (*)(int in_event, void* in_context);

        /// The driver's event handler, read once when the ODBC driver object starts; none
        /// (null) by default.
        virtual EventHandler GetEventHandler()
        {
            return nullptr;
        }

        /// The callback the start-up gives the process thread pool; none (null) by default.
        virtual ThreadCallback GetThreadStartCallback()
        {
            return nullptr;
        }

        /// The driver log, owned by the driver.
        virtual Support::ILogger* GetDriverLog() = 0;

        /// The driver's extension object, or null.
        virtual void* GetDriverExtension() = 0;

        virtual void* GetModuleInstance() = 0;

        /// A new counted reference to the driver's message source.
        virtual Support::SharedPtr<DSIMessageSource> GetMessageSource() = 0;

        /// The stored value, owned by the driver; an absent id throws DSIException
        /// "DSIDriverPropNotFound".
        virtual const Support::AttributeData* GetProperty(std::int32_t in_key) const = 0;

        virtual bool IsShutdownMarked() = 0;
        virtual void MarkShutdown() = 0;

        /// Stores the handle of the driver library (any address inside it) and records the
        /// library's folder.
        virtual void SetModuleInstance(void* in_moduleInstance) = 0;

        virtual std::unique_ptr<Support::UtilityFactory> CreateUtilityFactory() = 0;

        /// A credential factory bound to the driver log, from the process security object.
        virtual std::unique_ptr<Support::ICredentialFactory> CreateCredentialFactory() = 0;

        /// The folder of the driver library, ending with '/'; empty until SetModuleInstance.
        virtual const kelvo_wstring& GetDriverLibraryFolder() = 0;

        /// A plain ODBCSemantics, owned by the caller.
        virtual std::unique_ptr<ODBCSemantics> CreateODBCSemantics();

        /// A ServerSemantics bound to this driver, owned by the caller.
        virtual std::unique_ptr<ServerSemantics> CreateServerSemantics();

        /// Records the spill folder of the SQL engine's join files, which the destructor
        /// removes.
        virtual void SetChilbertFilePath(const kelvo_wstring& in_path);

    private:
        /// True when the property reads as the unsigned 32-bit value 1.
        bool IsPropertyOne(std::int32_t in_key) const;

        kelvo_wstring m_chilbertFilePath;
    };
}
