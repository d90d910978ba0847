#pragma once

#include "Support/PlatformAbstraction/Registry/RegistryTypes.h"

namespace Kelvo::Support
{
    /// The registry of this system: named keys holding typed values under two hives, kept
    /// in one text file per hive (format: RegistryHiveFile).
    ///
    /// Where the hives live:
    /// - HIVE_CURRENT_USER: "kelvo/registry.ini" under $XDG_CONFIG_HOME, or under
    ///   ~/.config when that variable is unset, empty or not an absolute path;
    /// - HIVE_LOCAL_MACHINE: "registry.ini" in the folder named by $KELVO_SYSTEM_CONFIG_DIR,
    ///   or in /etc/kelvo when that variable is unset or empty.
    /// SetHiveDirectory moves either hive for the rest of the process (tests, tools).
    ///
    /// Reading (RegistryKey) takes a snapshot of the file and needs no lock. Changes take an
    /// exclusive lock on the hive's folder, read the file, change it and write it back in
    /// one rename, so readers see the old or the new file, never a mix. The current user's
    /// file is written with mode 0600, the machine's with 0644.
    class Registry
    {
    public:
        /// "HKEY_CURRENT_USER" or "HKEY_LOCAL_MACHINE".
        static const char* GetHiveName(RegistryHive in_hive);

        /// The folder of the hive (UTF-8 path), without a final '/'.
        static kelvo_string GetHiveDirectory(RegistryHive in_hive);

        /// The file of the hive.
        static kelvo_string GetHiveFilePath(RegistryHive in_hive);

        /// Moves the hive to another folder; an empty text goes back to the environment and
        /// the default.
        static void SetHiveDirectory(RegistryHive in_hive, const kelvo_string& in_directory);

        /// Whether a change of the hive could be written, without changing anything: SUCCESS,
        /// ACCESS_DENIED (the message names the path) or FAILED.
        static RegistryResult CheckWritable(RegistryHive in_hive);

        /// Creates the key (and the hive's folder and file) when missing.
        static RegistryResult CreateKey(RegistryHive in_hive, const kelvo_wstring& in_path);

        /// Creates the key when missing and sets the value, replacing one of the same name.
        static RegistryResult SetValue(RegistryHive in_hive, const kelvo_wstring& in_path, const RegistryValue& in_value);

        /// NOT_FOUND when the key or the value does not exist.
        static RegistryResult DeleteValue(RegistryHive in_hive, const kelvo_wstring& in_path, const kelvo_wstring& in_name);

        /// Removes the key with every key below it; NOT_FOUND when there was none.
        static RegistryResult DeleteKey(RegistryHive in_hive, const kelvo_wstring& in_path);
    };
}
