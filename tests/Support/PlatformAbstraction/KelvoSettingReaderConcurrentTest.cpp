#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <type_traits>

#include "Support/PlatformAbstraction/KelvoSettingReader.h"

using namespace Kelvo::Support;

// The name comes back as a copy made under the reader's lock: a reference would be read
// after the lock is left, while another thread may set a new name.
static_assert(!std::is_reference_v<decltype(KelvoSettingReader::GetSettingsFileName())>,
              "the settings file name must be returned by value");

TEST(KelvoSettingReaderConcurrentTest, SettingsFileNameReadWhileAnotherThreadSetsIt)
{
    const kelvo_wstring shortName(u"a.ini");
    const kelvo_wstring longName(u"a-settings-file-name-long-enough-to-live-on-the-heap.ini");
    std::thread setter([&] {
        for (int i = 0; i < 2000; ++i)
        {
            KelvoSettingReader::SetSettingsFileName((0 == i % 2) ? longName : shortName);
        }
    });
    for (int i = 0; i < 2000; ++i)
    {
        const std::string name = KelvoSettingReader::GetSettingsFileName().GetAsUTF8();
        EXPECT_TRUE(name.empty() || (name == "a.ini") || (name == longName.GetAsUTF8())) << name;
    }
    setter.join();
    KelvoSettingReader::Clear();
}
