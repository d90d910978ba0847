/*
 * Builds the record of the driver manager's name and version from fixed values. The constructor
 * fetches the override text through a function pointer held in a process-wide atomic and compares
 * it with the name; a mismatch leads to a warning and leaves both fields as they are. A reader
 * therefore has to be registered before the record is built to have an effect.
 */
#include "Support/DMCharacteristics.h"

#include <atomic>

#include "Support/ILogger.h"
#include "Support/KelvoLogging.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        std::atomic<DMCharacteristics::OverrideDMReader> s_overrideDMReader{nullptr};

        kelvo_string ReadOverrideDM()
        {
            // One load into a local, so the pointer tested is the pointer called.
            const DMCharacteristics::OverrideDMReader reader = s_overrideDMReader.load(std::memory_order_acquire);
            return (nullptr != reader) ? reader() : kelvo_string();
        }
    }

    DMCharacteristics::DMCharacteristics() :
        m_name(GetUnixODBCName()),
        m_version("Unknown")
    {
        const kelvo_string overrideDM = ReadOverrideDM();
        if (overrideDM.empty() || EqualsNoCase(overrideDM, m_name))
        {
            return;
        }
        try
        {
            KELVO_LOG_WARNING(&ILogger::GetGlobalLogger(), "Kelvo::Support", "DMCharacteristics",
                              "Ignoring invalid value for OverrideDM: '%s'", overrideDM.c_str());
        }
        catch (...)
        {
            // A warning that cannot be written must not stop the start-up.
            KELVO_TRACE(KELVO_TRACE_ERROR, "Exception thrown during %s", "WARNING_LOG");
        }
    }

    void DMCharacteristics::SetOverrideDMReader(OverrideDMReader in_reader) noexcept
    {
        s_overrideDMReader.store(in_reader, std::memory_order_release);
    }

    const kelvo_string& DMCharacteristics::GetUnixODBCName()
    {
        // Never destroyed: readers may outlive static destruction at process exit.
        static const kelvo_string* const s_name = new kelvo_string("unixODBC");
        return *s_name;
    }
}
