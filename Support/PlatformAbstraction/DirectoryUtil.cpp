/*
 * Finds the file that holds this code through the dynamic linker and keeps its path, directory and
 * file name in one process-wide record. The two getters lock that record, have it filled on first
 * use and return its strings. The filling hands the found path to
 * ExtractDriverLibDirPathAndLibFileName, which takes no lock itself because the getters already
 * hold it. SplitFilePath does the cutting and, like IsRelativePath, touches no shared state.
 */
#include "Support/PlatformAbstraction/DirectoryUtil.h"

#include <cstdlib>

#include <dlfcn.h>

#include "Support/PlatformAbstraction/Threading/CriticalSection.h"
#include "tools/kelvo_trace.h"

namespace Kelvo::Support
{
    namespace
    {
        // The driver library's location. Process-wide and never destroyed: a thread may ask
        // for it while static destructors run.
        struct DriverLocation
        {
            CriticalSection m_lock;
            kelvo_wstring m_libPath;
            kelvo_wstring m_libDirPath;
            kelvo_wstring m_libFileName;
        };

        DriverLocation& GetDriverLocation()
        {
            static DriverLocation* const s_location = new DriverLocation();
            return *s_location;
        }

        // The module file holding this code, links resolved; empty when unknown.
        kelvo_string FindModulePath()
        {
            Dl_info info{};
            // The function's own address ties the lookup to this module: dladdr names the loaded
            // file that contains it and returns 0 when none does.
            if ((0 == ::dladdr(reinterpret_cast<const void*>(&FindModulePath), &info)) || (nullptr == info.dli_fname))
            {
                return kelvo_string();
            }
            char* resolved = ::realpath(info.dli_fname, nullptr);
            if (nullptr == resolved)
            {
                return kelvo_string();
            }
            kelvo_string path(resolved);
            // realpath allocated the buffer with malloc because it was given a null one, so it is
            // released with free once its text is copied.
            std::free(resolved);
            return path;
        }

        // Fills the location on first use; the caller holds the lock.
        void EnsureLocation(DriverLocation& io_location)
        {
            // A null path is the mark for not yet found. A failed search passes on an empty path,
            // which holds no '/', so the mark stays.
            if (io_location.m_libPath.IsNull())
            {
                DirectoryUtil::ExtractDriverLibDirPathAndLibFileName(kelvo_wstring::CreateFromUTF8(FindModulePath()));
            }
        }
    }

    const kelvo_wstring& DirectoryUtil::GetDriverLibPath()
    {
        DriverLocation& location = GetDriverLocation();
        const CriticalSectionLock guard(location.m_lock);
        EnsureLocation(location);
        return location.m_libPath;
    }

    const kelvo_wstring& DirectoryUtil::GetDriverLibDirPath()
    {
        DriverLocation& location = GetDriverLocation();
        const CriticalSectionLock guard(location.m_lock);
        EnsureLocation(location);
        return location.m_libDirPath;
    }

    bool DirectoryUtil::IsRelativePath(const kelvo_string& in_path)
    {
        return IsRelativePath(kelvo_wstring(in_path));
    }

    bool DirectoryUtil::IsRelativePath(const kelvo_wstring& in_path)
    {
        // Must come before the read of the first character, which an empty path lacks.
        if (in_path.GetLength() <= 0)
        {
            return true;
        }
        const char16_t first = in_path.GetConstBuffer()[0];
        return (u'.' == first) || (u'/' != first);
    }

    void DirectoryUtil::ExtractDriverLibDirPathAndLibFileName(const kelvo_wstring& in_path)
    {
        KELVO_TRACE(1, "%s", in_path.GetAsUTF8().c_str());
        if (-1 == in_path.Find(kelvo_wstring(u"/")))
        {
            return;
        }
        DriverLocation& location = GetDriverLocation();
        location.m_libPath = in_path;
        SplitFilePath(in_path, location.m_libDirPath, location.m_libFileName);
    }

    void SplitFilePath(const kelvo_wstring& in_path, kelvo_wstring& out_directory, kelvo_wstring& out_file)
    {
        for (std::int32_t i = in_path.GetLength() - 1; i >= 0; --i)
        {
            if (u'/' == in_path.GetConstBuffer()[i])
            {
                // For "/a/b.so" the scan stops at i = 2: the directory is "/a/" and the file
                // "b.so". The directory is written before in_path is read again, so the two must
                // be different objects.
                out_directory = in_path.Substr(0, i + 1);
                out_file = in_path.Substr(i + 1);
                return;
            }
        }
        out_file = in_path;
        out_directory = kelvo_wstring();
    }
}
