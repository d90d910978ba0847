/*
 * Exercises the encryption of stored secrets along two routes, and strict Base64 coding. Values
 * marked DPAPI_ depend on a key file for the user or for the machine, so their tests share a
 * fixture that redirects the key folders. AES values depend on the pass bytes and optional salt
 * held in the settings and need no fixture. Failing calls run inside CaptureFailure, whose result
 * lets a test compare the message key, component and parameters of the error.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "shared-driversupport/DSTestSupport.h"
#include "Support/PlatformAbstraction/DataProtection/DataProtection.h"
#include "shared-driversupport/Source/GeneralUtils/DSCryptoUtils.h"

namespace
{
    using namespace Kelvo::DriverSupport;
    using Kelvo::Support::DataProtection;
    using Kelvo::Support::DataProtectionScope;
    using KelvoTest::CaptureFailure;

    const std::uint8_t PASS[] = {'s', 'e', 'c', 'r', 'e', 't'};
    // Differs from PASS only in its last byte and has the same length, so a failed decryption with
    // it cannot be put down to the length.
    const std::uint8_t OTHER_PASS[] = {'s', 'e', 'c', 'r', 'e', 'T'};
    const std::uint8_t SALT[8] = {1, 2, 3, 4, 5, 6, 7, 8};

    // The length goes along with the pointer because the pass arrays have no terminating zero. The
    // last constructor argument asks for a salt; it is false here, so the null salt is accepted.
    DSEncryptionSettings AesSettings(const std::uint8_t* in_key = PASS, std::uint16_t in_length = sizeof(PASS))
    {
        return DSEncryptionSettings(in_key, nullptr, DSEncryptionSettings::MODE_AES, "", "_", false, "_", in_length, false);
    }

    // Returns the plain text and, on request, the flag from DecryptValue, which is true for a
    // value encrypted for the machine. An error passes through to the caller and leaves
    // out_machine untouched.
    std::string Decrypted(const std::string& in_stored, const DSEncryptionSettings& in_settings, bool* out_machine = nullptr)
    {
        std::string plain;
        const bool machine = DSCryptoUtils::DecryptValue(in_stored, plain, in_settings);
        if (nullptr != out_machine)
        {
            *out_machine = machine;
        }
        return plain;
    }

    mode_t ModeOf(const std::string& in_path)
    {
        struct stat info = {};
        // lstat reports on a symbolic link itself and not on its target. If it fails, the zeroed
        // struct makes the function return 0 after the failure is recorded.
        EXPECT_EQ(0, ::lstat(in_path.c_str(), &info)) << in_path;
        // Drops the file type and keeps the permission bits with setuid, setgid and sticky:
        // 0100600 becomes 0600.
        return info.st_mode & 07777;
    }

    /// Stored secrets with both key folders in a temporary folder.
    class StoredSecretTest : public ::testing::Test
    {
    protected:
        std::string Encrypt(const std::string& in_plain, bool in_machine)
        {
            std::string stored;
            DSCryptoUtils::EncryptValue(in_plain, stored, DSEncryptionSettings::ForStoredPasswords(), in_machine);
            return stored;
        }

        // GoogleTest builds a new fixture for each test, so each test gets its own ScopedHives.
        KelvoTest::ScopedHives m_hives;
    };

    TEST_F(StoredSecretTest, UserAndMachineValuesRoundTrip)
    {
        const std::string user = Encrypt("p@ss word", false);
        const std::string machine = Encrypt("p@ss word", true);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check.
        EXPECT_EQ(0u, user.rfind("DPAPI_", 0));
        EXPECT_EQ(0u, machine.rfind("DPAPI_", 0));
        EXPECT_EQ('_', machine.back());
        EXPECT_EQ(std::string::npos, user.find("p@ss"));

        // Starts as true so that the false expected for the user's value must come from the call.
        bool isMachine = true;
        EXPECT_EQ("p@ss word", Decrypted(user, DSEncryptionSettings::ForStoredPasswords(), &isMachine));
        EXPECT_FALSE(isMachine);
        EXPECT_EQ("p@ss word", Decrypted(machine, DSEncryptionSettings::ForStoredPasswords(), &isMachine));
        EXPECT_TRUE(isMachine);
        // The prefix is recognised in any case.
        EXPECT_EQ("p@ss word", Decrypted("dpapi_" + user.substr(6), DSEncryptionSettings::ForStoredPasswords()));
        // One text protected twice gives two values.
        EXPECT_NE(user, Encrypt("p@ss word", false));
    }

    TEST_F(StoredSecretTest, KeyFilesBelongToTheirOwnerAlone)
    {
        // Encrypting once in each scope creates both key files, which have to exist before their
        // modes are read.
        Encrypt("x", false);
        Encrypt("x", true);
        const std::string userKey = DataProtection::GetKeyFilePath(DataProtectionScope::CURRENT_USER);
        EXPECT_EQ(m_hives.UserFolder() + "/dataprotection.key", userKey);
        EXPECT_EQ(0600u, ModeOf(userKey));
        EXPECT_EQ(0700u, ModeOf(m_hives.UserFolder()));
        // Other accounts may read the machine's key file but not write it, whereas the user's key
        // file and folder are closed to them.
        EXPECT_EQ(0644u, ModeOf(DataProtection::GetKeyFilePath(DataProtectionScope::LOCAL_MACHINE)));
        EXPECT_EQ(32u, std::filesystem::file_size(userKey));
    }

    TEST_F(StoredSecretTest, ChangedValueOrOtherKeyFailsToDecrypt)
    {
        // With the machine's key file in place, the value whose scope byte is changed below cannot
        // fail merely because that file is absent.
        Encrypt("machine key made", true);
        const std::string stored = Encrypt("secret value", false);
        std::string tampered = stored;
        // Swapping 0 and 1 always changes the digit and keeps it valid hexadecimal, so the value
        // still parses and the error has to come from checking its content.
        char& digit = tampered[tampered.size() - 40];
        digit = ('0' == digit) ? '1' : '0';
        std::string scopeChanged = stored;
        // The marker fills positions 0 to 5, so positions 8 and 9 are the two digits of the second
        // byte.
        scopeChanged[9] = '2'; // scope byte 01 -> 02

        // The lambda runs at once: it deletes the user's key file and encrypts again, which
        // creates a new key. From here on stored is intact but belongs to a key that is gone, so
        // it is the third failing value of the loop below.
        const std::string otherKeyValue = [&] {
            const std::string keyPath = DataProtection::GetKeyFilePath(DataProtectionScope::CURRENT_USER);
            std::filesystem::remove(keyPath);
            return Encrypt("secret value", false);
        }();

        for (const std::string& value : {tampered, scopeChanged, stored})
        {
            const KelvoTest::Failure failure =
                CaptureFailure([&] { Decrypted(value, DSEncryptionSettings::ForStoredPasswords()); });
            ASSERT_TRUE(failure.m_thrown) << value;
            EXPECT_EQ("DSDecryptError", failure.m_keyOrText);
            EXPECT_EQ(110, failure.m_component);
            // The parameters end up in the error's message, so none of them may contain the plain
            // text.
            for (const std::string& parameter : failure.m_parameters)
            {
                EXPECT_EQ(std::string::npos, parameter.find("secret value"));
            }
        }
        // The new key does work, which ties the failures above to the values and not to a broken
        // key file.
        EXPECT_EQ("secret value", Decrypted(otherKeyValue, DSEncryptionSettings::ForStoredPasswords()));
    }

    TEST_F(StoredSecretTest, KeyFileOpenToOthersOrLinkedIsRefused)
    {
        const std::string stored = Encrypt("v", false);
        const std::string keyPath = DataProtection::GetKeyFilePath(DataProtectionScope::CURRENT_USER);
        // Only the mode changes and the key stays correct, yet both decryption and encryption must
        // refuse the file.
        ASSERT_EQ(0, ::chmod(keyPath.c_str(), 0644));
        KelvoTest::Failure failure = CaptureFailure([&] { Decrypted(stored, DSEncryptionSettings::ForStoredPasswords()); });
        EXPECT_EQ("DSDecryptError", failure.m_keyOrText);
        failure = CaptureFailure([&] { Encrypt("v", false); });
        EXPECT_EQ("DSEncryptError", failure.m_keyOrText);

        // The mode is put right first so that the link is the only remaining reason for a refusal.
        // Its target still holds the correct key with mode 0600, so code that followed the link
        // would succeed.
        ASSERT_EQ(0, ::chmod(keyPath.c_str(), 0600));
        std::filesystem::rename(keyPath, keyPath + ".real");
        std::filesystem::create_symlink(keyPath + ".real", keyPath);
        failure = CaptureFailure([&] { Decrypted(stored, DSEncryptionSettings::ForStoredPasswords()); });
        EXPECT_EQ("DSDecryptError", failure.m_keyOrText);
    }

    TEST_F(StoredSecretTest, MalformedHexRaisesAndTheProcessLives)
    {
        // ABC has an odd number of digits, and G and Z are no hexadecimal digits. The two values
        // without a marker fail the same way although these settings hold no AES key: the digits
        // are checked before the key. Well-formed 414243 gets past that check and reports the
        // missing key.
        for (const std::string stored : {"DPAPI_ABC", "DPAPI_ABCG", "ABC", "ZZ"})
        {
            const KelvoTest::Failure failure = CaptureFailure([&] { Decrypted(stored, DSEncryptionSettings::ForStoredPasswords()); });
            ASSERT_TRUE(failure.m_thrown) << stored;
            EXPECT_EQ("DSDecryptError", failure.m_keyOrText) << stored;
        }
        // Without the marker a value takes the AES path, which this record has no key for.
        EXPECT_EQ("DSOpenSSLDecryptKeyMissingErr",
                  CaptureFailure([] { Decrypted("414243", DSEncryptionSettings::ForStoredPasswords()); }).m_keyOrText);
        const KelvoTest::Failure failure = CaptureFailure([] { Decrypted("ABC", AesSettings()); });
        EXPECT_EQ("DSDecryptError", failure.m_keyOrText);
    }

    TEST(DSCryptoUtilsTest, AesValuesAreRandomizedAndAuthenticated)
    {
        std::string first;
        std::string second;
        DSCryptoUtils::EncryptValue("token text", first, AesSettings(), false);
        DSCryptoUtils::EncryptValue("token text", second, AesSettings(), false);
        // Equal text under an equal key gives different values, so a stored value cannot be tested
        // by encrypting again and comparing.
        EXPECT_NE(first, second);
        EXPECT_EQ("token text", Decrypted(first, AesSettings()));
        EXPECT_EQ("token text", Decrypted(second, AesSettings()));

        std::string tampered = first;
        tampered[30] = ('A' == tampered[30]) ? 'B' : 'A';
        for (const auto& [value, settings] : {std::make_pair(first, AesSettings(OTHER_PASS, sizeof(OTHER_PASS))),
                                              std::make_pair(tampered, AesSettings())})
        {
            // The init captures give the lambda its own names for the pair's parts, since C++17
            // lambdas cannot capture structured bindings directly.
            const KelvoTest::Failure failure = CaptureFailure([&, &v = value, &s = settings] { Decrypted(v, s); });
            ASSERT_TRUE(failure.m_thrown);
            EXPECT_EQ("DSDecryptError", failure.m_keyOrText);
        }
    }

    TEST(DSCryptoUtilsTest, AesKeyAndSaltChecks)
    {
        struct Case
        {
            DSEncryptionSettings m_settings;
            const char* m_encryptError;
            const char* m_decryptError;
        };
        // Each row lacks one thing: the key pointer, the key length, or a salt that the last
        // argument demands. Encryption and decryption report it under separate message keys.
        const Case cases[] = {
            {AesSettings(nullptr, 6), "DSOpenSSLEncryptKeyMissingErr", "DSOpenSSLDecryptKeyMissingErr"},
            {AesSettings(PASS, 0), "DSOpenSSLEncryptKeyMissingErr", "DSOpenSSLDecryptKeyMissingErr"},
            {DSEncryptionSettings(PASS, nullptr, 0, "", "_", false, "_", sizeof(PASS), true), "DSOpenSSLEncryptSaltMissingErr",
             "DSOpenSSLDecryptSaltMissingErr"}};
        for (const Case& testCase : cases)
        {
            std::string out;
            EXPECT_EQ(testCase.m_encryptError,
                      CaptureFailure([&] { DSCryptoUtils::EncryptValue("x", out, testCase.m_settings, false); }).m_keyOrText);
            // 00 is well-formed hexadecimal, so the call gets as far as the key and salt checks.
            EXPECT_EQ(testCase.m_decryptError, CaptureFailure([&] { Decrypted("00", testCase.m_settings); }).m_keyOrText);
            // Empty input is empty output, key or not.
            out = "old";
            DSCryptoUtils::EncryptValue("", out, testCase.m_settings, false);
            EXPECT_EQ("", out);
            EXPECT_EQ("", Decrypted("", testCase.m_settings));
        }
        // The same demand for a salt is met here by SALT, and one settings object serves both
        // directions.
        const DSEncryptionSettings salted(PASS, SALT, 7, "", "", false, "", sizeof(PASS), true);
        std::string stored;
        DSCryptoUtils::EncryptValue("salted", stored, salted, false);
        EXPECT_EQ("salted", Decrypted(stored, salted));
    }

    TEST(DSCryptoUtilsTest, AesPrefixMarksEncryptedValues)
    {
        // With the prefix switched on, its presence decides how a value is read. A value that
        // begins with AES:, in any case, is decrypted; any other is only decoded from hexadecimal,
        // so 414243 gives the bytes 41 42 43, which is ABC.
        const DSEncryptionSettings prefixed(PASS, nullptr, 0, "", "", true, "AES:", sizeof(PASS), false);
        std::string stored;
        DSCryptoUtils::EncryptValue("abc", stored, prefixed, false);
        EXPECT_EQ(0u, stored.rfind("AES:", 0));
        EXPECT_EQ("abc", Decrypted(stored, prefixed));
        EXPECT_EQ("abc", Decrypted("aes:" + stored.substr(4), prefixed));
        // Without the prefix the text is plain hexadecimal.
        EXPECT_EQ("ABC", Decrypted("414243", prefixed));
    }

    TEST(DSCryptoUtilsTest, Base64RoundTripAndStrictDecoding)
    {
        // One byte needs two padding signs, two bytes need one and three need none. The last input
        // starts with a zero byte, so its length of 3 has to be given explicitly.
        const std::pair<std::string, std::string> cases[] = {
            {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {std::string("\0\xff\x10", 3), "AP8Q"}};
        for (const auto& [bytes, text] : cases)
        {
            std::string encoded;
            DSCryptoUtils::Base64Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), encoded);
            EXPECT_EQ(text, encoded);
            std::vector<std::uint8_t> decoded;
            DSCryptoUtils::Base64Decode(text, decoded);
            // The decoder appends one zero byte, so the vector is one longer than the data, and
            // even empty text yields one element. Code that uses the result must subtract it from
            // size().
            ASSERT_EQ(bytes.size() + 1, decoded.size()) << text;
            EXPECT_EQ(bytes, std::string(decoded.begin(), decoded.end() - 1));
            EXPECT_EQ(0, decoded.back());
        }
        std::vector<std::uint8_t> decoded;
        // Missing padding is accepted: three characters carry 18 bits, enough for two bytes.
        DSCryptoUtils::Base64Decode("YWI", decoded);
        EXPECT_EQ((std::vector<std::uint8_t>{'a', 'b', 0}), decoded);

        // Five characters leave one over after a group of four, and its 6 bits cannot fill a byte.
        // The error carries the length as its only parameter.
        const KelvoTest::Failure lengthFailure = CaptureFailure([&] { DSCryptoUtils::Base64Decode("YWJjZ", decoded); });
        EXPECT_EQ("DSInvalidBase64EncodedStringLenError", lengthFailure.m_keyOrText);
        EXPECT_EQ(std::vector<std::string>{"5"}, lengthFailure.m_parameters);
        // These texts are 4 or 8 characters long, so they pass the length check and fail on a
        // character: a foreign sign, padding in the middle, a space and a line break.
        for (const char* text : {"YW*j", "Y=Jj", "YWJj YWJ", "YW\nj"})
        {
            const KelvoTest::Failure failure = CaptureFailure([&] { DSCryptoUtils::Base64Decode(text, decoded); });
            EXPECT_EQ("DSInvalidBase64EncodedStringError", failure.m_keyOrText) << text;
        }
    }
}
