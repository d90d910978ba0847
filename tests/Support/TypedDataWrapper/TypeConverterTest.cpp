#include "Support/TypedDataWrapper/TypeConverter.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace Kelvo::Support
{
    namespace
    {
        TEST(TypeConverterTest, BinaryToHex)
        {
            const std::uint8_t bytes[] = {0x01, 0xAB, 0x00, 0xFF};
            std::string text(10, '#');
            TypeConverter::ConvertBinaryToHex(bytes, 2, text.data());
            EXPECT_EQ("01AB######", text);
            TypeConverter::ConvertBinaryToHex(bytes, 4, text.data());
            EXPECT_EQ("01AB00FF##", text);

            const std::uint8_t field[] = {0x01, 0x02, 0x03, 0x04};
            TypeConverter::ConvertBinaryToHex(field, 4, text.data(), true);
            EXPECT_EQ("04030201##", text);

            TypeConverter::ConvertBinaryToHex(field, 0, text.data());
            EXPECT_EQ("04030201##", text);

            std::u16string wide(4, u'#');
            TypeConverter::ConvertBinaryToHex(bytes + 1, 2, wide.data());
            EXPECT_EQ(u"AB00", wide);
        }
    }
}
