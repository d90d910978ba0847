#pragma once

#include "Support/kelvo_wstring.h"

namespace Kelvo::Support
{
    class ILogger;
    class SupportException;

    /// A dynamic library loaded for the life of the object (or the process's own
    /// executable), and symbol lookups in it. Every failure becomes a SupportException whose
    /// parameters name the library and the loader's error text.
    ///
    /// Load only libraries whose names the build chose: never a path taken from a
    /// connection string, a DSN or another outside input.
    ///
    /// Not synchronised: one thread at a time. Separate objects on one library each hold
    /// their own reference.
    class SharedLibrary
    {
    public:
        /// Loads the library at in_sharedLibraryPath (a file name is searched the loader's
        /// usual way), or takes the process's executable for a NULL path. All symbols are
        /// bound now, so a library with unresolved dependencies fails here. Throws
        /// "LibLoadErr" (escaped path, error text) or, for the executable,
        /// "ProcessHandleError" ("dlopen", error text). in_logger may be null.
        SharedLibrary(const kelvo_wstring& in_sharedLibraryPath, ILogger* in_logger);

        /// Releases the reference taken by the constructor.
        ~SharedLibrary();

        SharedLibrary(const SharedLibrary&) = delete;
        SharedLibrary& operator=(const SharedLibrary&) = delete;

        /// The address of a symbol; null when it is missing and not required. A missing
        /// required symbol throws "LibFunctLoadErr" (escaped path, symbol, error text) or,
        /// for the executable, "MainProcFunctLoadErr" (symbol, error text); the object stays
        /// usable.
        ///
        /// In the executable only symbols the executable itself exports are found, not
        /// those of the libraries loaded into the process.
        void* GetSymbol(const char* in_symbol, bool in_required);

        /// GetSymbol on the process's executable, through a temporary object released before
        /// returning (the executable stays loaded, so the address stays valid).
        static void* GetProcessSymbol(const char* in_symbol, bool in_required, ILogger* in_logger);

    private:
        /// Runs the load; throws CreateLoadException's exception on failure.
        void LoadSharedLibrary();

        /// The exception of a failed load, with the loader's error text.
        static SupportException CreateLoadException(const kelvo_wstring& in_sharedLibraryPath,
                                                    const kelvo_string& in_errorText);

        /// The form of a path used in messages: in double quotes, inner double quotes
        /// doubled; "<NULL>" for NULL.
        static kelvo_wstring Escape(const kelvo_wstring& in_path);

        ILogger* m_logger;

        /// The caller's path, unchanged; NULL for the executable.
        kelvo_wstring m_sharedLibraryPath;

        /// The loader's handle, on which this object holds one reference.
        void* m_module = nullptr;
    };
}
