#include "DSI/IDriver.h"

#include <filesystem>
#include <system_error>

#include "DSI/ODBCSemantics.h"
#include "DSI/ServerSemantics.h"
#include "Support/AttributeData.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::DSI
{
    using Support::kelvo_wstring;

    namespace
    {
        /// Removes a spill folder and what is in it. A symbolic link is removed, never
        /// followed; failures are ignored (the folder is then left behind and traced).
        void RemoveSpillFolder(const kelvo_wstring& in_path) noexcept
        {
            try
            {
                // Without its final '/', which would make the system follow a link.
                kelvo_string text = in_path.GetAsUTF8();
                while ((text.size() > 1) && ('/' == text.back()))
                {
                    text.pop_back();
                }
                const std::filesystem::path path(text);
                std::error_code error;
                const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
                if (error || !std::filesystem::is_directory(status))
                {
                    return;
                }
                std::filesystem::remove_all(path, error);
                if (error)
                {
                    KELVO_TRACE(1, "Cannot remove folder \"%s\": %s", path.c_str(), error.message().c_str());
                }
            }
            catch (...)
            {
                // Removing the spill folder is best-effort: a folder left over harms nothing.
                KELVO_TRACE(1, "%s", "Cannot remove the spill folder");
            }
        }
    }

    IDriver::IDriver() = default;

    IDriver::~IDriver()
    {
        if (m_chilbertFilePath.GetLength() > 0)
        {
            RemoveSpillFolder(m_chilbertFilePath);
        }
    }

    bool IDriver::KeepNumStringLeadingZero() const
    {
        return IsPropertyOne(17);
    }

    bool IDriver::TruncateNumStringZero() const
    {
        return IsPropertyOne(27);
    }

    bool IDriver::PadLeadingIntervalField() const
    {
        return IsPropertyOne(21);
    }

    bool IDriver::KeepTimestampStringFractionZero() const
    {
        return IsPropertyOne(25);
    }

    bool IDriver::KeepTimeStringFractionZero() const
    {
        return IsPropertyOne(26);
    }

    std::unique_ptr<ODBCSemantics> IDriver::CreateODBCSemantics()
    {
        return std::make_unique<ODBCSemantics>();
    }

    std::unique_ptr<ServerSemantics> IDriver::CreateServerSemantics()
    {
        return std::make_unique<ServerSemantics>(this);
    }

    void IDriver::SetChilbertFilePath(const kelvo_wstring& in_path)
    {
        m_chilbertFilePath = in_path;
    }

    bool IDriver::IsPropertyOne(std::int32_t in_key) const
    {
        return 1 == GetProperty(in_key)->GetUInt32Value();
    }
}
