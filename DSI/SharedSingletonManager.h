#pragma once

#include <cstdint>

namespace Kelvo::DSI
{
    class IDriver;

    /// Brings up, and later tears down, every process-wide object the driver library needs
    /// before the first ODBC call: the platform, the driver-wide setting reader, the DSI
    /// driver, the low-level trace setting, the process thread pool, the security object and
    /// the typed-data objects. The two operations are counted so that independent users in
    /// one process (the ODBC driver object, the DSN setup) share one set: only the first
    /// Initialize does the work and only the last Uninitialize undoes it; a later
    /// Initialize after that starts from scratch (the driver manager unloads and reloads the
    /// driver on every connect cycle).
    ///
    /// Both run entirely under one process-wide lock, so concurrent first calls build one
    /// set and a shutdown never overlaps a start-up.
    ///
    /// The driver object comes from the product through the driver factory (set before the
    /// first Initialize); without one the start-up fails as for a factory that builds
    /// nothing.
    ///
    /// Shutdown order matters: the thread pool is stopped and its threads joined first, so
    /// no pooled task runs while the objects it may use go; the DSI driver, and with it the
    /// last holder of its message source, is deleted before the setting reader is cleared,
    /// because clearing drops the source's setting listener and unregistering an unknown
    /// listener ends the process.
    class SharedSingletonManager
    {
    public:
        /// Builds the process's driver object and writes the driver library's module handle
        /// (any address inside the library) to out_moduleHandle; null when the driver cannot
        /// be built.
        using CreateDriverFunction = IDriver* (*)(void*& out_moduleHandle);

        SharedSingletonManager() = delete;

        /// Counts one more user; the first builds everything, in this order: the platform
        /// with the driver types (DriverType bits; 1 is SERVER), the setting reader pointed
        /// at "kelvo.ini" (or "kelvoserver.ini" with the "Server" branch for SERVER), the
        /// driver (the assertion "dsiDriver" when the factory gives none) installed as the
        /// DSI driver, the TR4CE setting, the version lines, the driver-manager
        /// characteristics (driver type 2), the standard-error switch, the thread pool
        /// (started), the security object, the character encodings and the typed-data
        /// objects. A later user only adds its driver types (SERVER cannot be combined with
        /// others). On failure everything built by the call is undone, the count is as
        /// before and the exception propagates.
        static void Initialize(std::uint32_t in_driverTypes);

        /// Counts one user less; the last one stops the thread pool (deleting it unless
        /// another user still keeps it started), uninstalls and deletes the driver after
        /// telling it of the shutdown, deletes the security and typed-data objects, clears
        /// the setting reader and releases the platform. A call without a matching
        /// Initialize ends the process.
        static void Uninitialize();

        /// The number of Initialize calls not yet matched by Uninitialize.
        static std::uint32_t GetInitCount();

        /// Sets the driver factory the next first Initialize uses; returns the previous one.
        static CreateDriverFunction SetCreateDriverFunction(CreateDriverFunction in_function);

    private:
        /// The first user's start-up, with the lock held and the count already raised.
        static void InitializeFirst(std::uint32_t in_driverTypes, bool in_initDmCharacteristics);

        /// Everything after the driver is installed.
        static void InitializeServices(IDriver& io_driver, bool in_initDmCharacteristics);

        /// The SDK and driver versions and the library path, at INFO in the driver log and
        /// the trace. Never throws.
        static void LogVersionsAndLocation(IDriver* in_driver);

        /// Undoes a start-up; in_resetDmCharacteristics also forgets the driver-manager
        /// characteristics. Never throws.
        static void DoCleanup(bool in_resetDmCharacteristics);

        /// Makes sure the driver-manager characteristics exist.
        static void InitDmCharacteristics();

        /// Deletes the typed-data and security objects. Never throws.
        static void ReleaseSupportSingletons(bool in_resetDmCharacteristics);

        /// Stops the process thread pool when this start-up started it, and deletes it once
        /// no user keeps it started. Never throws.
        static void StopThreadPool();
    };
}
